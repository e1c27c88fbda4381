/*
 * Shows an experiment's genes as a one-column table of combos over one shared gene model, and each
 * choice goes straight into its ExperimentGene. A hash from combo to record is the only link
 * between rows and records, so recordOfRow stays right after sorting. updatingCombos mutes
 * comboChanged while refreshCombos re-selects every combo after the model is reloaded. Adding,
 * removing, renaming and creating genes come from RecordRowTable's buttons.
 */
#include "ExperimentGenesWidget.h"

#include "DB.h"
#include "Experiment.h"
#include "ExperimentGene.h"
#include "Gene.h"
#include "RecordRowTable.h"
#include "nameRecord.h"

#include <QComboBox>
#include <QMessageBox>
#include <QSqlQueryModel>
#include <QTableWidget>

namespace KestrinLab {

namespace {

RecordNameQuestion geneQuestion(const QString &title)
{
    return {title, QStringLiteral("Gene name:"), QStringLiteral("Gene"),
            QStringLiteral("Gene with same name found"),
            QStringLiteral("The database already contains a Gene with the same name. Please, "
                           "specify a different name for this Gene.")};
}

} // namespace

ExperimentGenesWidget::ExperimentGenesWidget(Experiment *experiment, DB *db, QWidget *parent)
    : QGroupBox(tr("Gene"), parent)
    , experiment(experiment)
    , db(db)
{
    // Owned here and deleted in the destructor after the table, whose combos use it.
    geneModel = db->newOrderedTableModel(QStringLiteral("Gene"), QStringLiteral("Name"));
    rows = new RecordRowTable(this, {tr("Name")}, QStringLiteral("gene"));
    table = rows->table();
    for (ExperimentGene *record : experiment->genes())
        addRow(record);
    rows->finishRows({120});
    rows->connectButtons(this, &ExperimentGenesWidget::addGene, &ExperimentGenesWidget::removeGene,
                         &ExperimentGenesWidget::editGene, &ExperimentGenesWidget::newGene);
}

QList<QWidget *> ExperimentGenesWidget::focusOrder() const
{
    return rows->focusOrder();
}

ExperimentGenesWidget::~ExperimentGenesWidget()
{
    // The combos go before their model.
    delete table;
    delete geneModel;
}

void ExperimentGenesWidget::addRow(ExperimentGene *record)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("geneCombo"));
    combo->setModel(geneModel);
    combo->setModelColumn(1);
    // A record without a gene searches for id 0.
    combo->setCurrentIndex(DB::findRow(geneModel, record->gene() ? record->gene()->id() : 0));
    comboGenes.insert(combo, record);
    rows->watchCombo(combo);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExperimentGenesWidget::comboChanged);
    // Sorting is off while inserting, so the new row keeps index row until its combo is placed;
    // the previous state then comes back.
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    const int row = table->rowCount();
    table->insertRow(row);
    table->setCellWidget(row, 0, combo);
    table->setSortingEnabled(sorting);
    rows->updateFocusChain();
}

ExperimentGene *ExperimentGenesWidget::recordOfRow(int row) const
{
    auto *combo = qobject_cast<QComboBox *>(table->cellWidget(row, 0));
    return comboGenes.value(combo, nullptr);
}

void ExperimentGenesWidget::addRowFor(Gene *gene)
{
    ExperimentGene *record = experiment->newGene(gene);
    addRow(record);
    // With sorting restored the new row may have moved, so every row is scanned for the record.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (recordOfRow(row) == record)
            table->setCurrentCell(row, 0);
    }
}

void ExperimentGenesWidget::addGene()
{
    // With no genes in the model there is nothing to preselect, so no record is created.
    if (geneModel->rowCount() == 0) {
        QMessageBox::warning(this, tr("No Genes found in the database"),
                             tr("The database contains no genes. Please, create a new gene first."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // A new row starts with the first gene in the model's order.
    addRowFor(new Gene(DB::getModelRowId(geneModel, 0), db));
}

void ExperimentGenesWidget::comboChanged(int index)
{
    // Index -1 comes from an emptied combo; updatingCombos mutes the re-selection done by
    // refreshCombos.
    if (index == -1 || updatingCombos)
        return;
    ExperimentGene *record = comboGenes.value(qobject_cast<QComboBox *>(sender()), nullptr);
    if (!record)
        return;
    const int id = DB::getModelRowId(geneModel, index);
    // Non-positive ids are ignored, and choosing the current gene again does not replace its Gene
    // object.
    if (id > 0 && (!record->gene() || record->gene()->id() != id))
        record->setGene(new Gene(id, db));
}

void ExperimentGenesWidget::removeGene()
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    // The mapping is taken before removeRow deletes the combo, so no key outlives its widget.
    ExperimentGene *record = comboGenes.take(qobject_cast<QComboBox *>(table->cellWidget(row, 0)));
    table->removeRow(row);
    if (record)
        experiment->removeGene(record);
}

void ExperimentGenesWidget::newGene()
{
    Gene *gene
            = newNamedRecord<Gene>(db, this, geneQuestion(tr("New Gene")), QStringLiteral("gene"));
    if (!gene)
        return;
    // The model is reloaded first so the new gene's id can be found when its row's combo is built.
    refreshCombos();
    addRowFor(gene);
}

void ExperimentGenesWidget::editGene()
{
    const int row = table->currentRow();
    ExperimentGene *record = row >= 0 ? recordOfRow(row) : nullptr;
    if (!record || !record->gene())
        return;
    if (renameRecord(record->gene(), db, this, geneQuestion(tr("Edit Gene")),
                     QStringLiteral("gene")))
        refreshCombos();
}

void ExperimentGenesWidget::refreshCombos()
{
    updatingCombos = true;
    // A reload can change row positions, so each combo is set again by its record's gene id.
    db->refreshModel(geneModel);
    for (auto it = comboGenes.constBegin(); it != comboGenes.constEnd(); ++it) {
        const Gene *gene = it.value()->gene();
        it.key()->setCurrentIndex(DB::findRow(geneModel, gene ? gene->id() : 0));
    }
    updatingCombos = false;
}

} // namespace KestrinLab
