#include "ExperimentGenesWidget.h"

#include "CellFocusRow.h"
#include "DB.h"
#include "Experiment.h"
#include "ExperimentGene.h"
#include "Gene.h"
#include "askRecordName.h"
#include "setFocusChain.h"
#include "submitOrReport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQueryModel>
#include <QTableWidget>
#include <QVBoxLayout>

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
    geneModel = db->newOrderedTableModel(QStringLiteral("Gene"), QStringLiteral("Name"));
    table = new QTableWidget(0, 1);
    // Tab leaves the table; the arrows move between its cells.
    table->setTabKeyNavigation(false);
    focusRow = new CellFocusRow(table);
    table->setHorizontalHeaderLabels({tr("Name")});
    for (ExperimentGene *record : experiment->genes())
        addRow(record);
    table->setSortingEnabled(true);
    table->resizeColumnsToContents();
    table->setColumnWidth(0, 120);
    table->setMinimumSize(50, 100);
    table->setMaximumSize(table->verticalScrollBar()->sizeHint().width()
                                  + table->verticalHeader()->sizeHint().width()
                                  + table->columnWidth(0),
                          1000);
    table->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);

    addButton = new QPushButton(tr("Add"));
    removeButton = new QPushButton(tr("Remove"));
    editButton = new QPushButton(tr("Edit"));
    newButton = new QPushButton(tr("New"));
    table->setObjectName(QStringLiteral("geneTable"));
    addButton->setObjectName(QStringLiteral("addGeneButton"));
    removeButton->setObjectName(QStringLiteral("removeGeneButton"));
    editButton->setObjectName(QStringLiteral("editGeneButton"));
    newButton->setObjectName(QStringLiteral("newGeneButton"));
    connect(addButton, SIGNAL(clicked()), this, SLOT(addGene()));
    connect(removeButton, SIGNAL(clicked()), this, SLOT(removeGene()));
    connect(editButton, SIGNAL(clicked()), this, SLOT(editGene()));
    connect(newButton, SIGNAL(clicked()), this, SLOT(newGene()));

    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addWidget(editButton);
    buttons->addWidget(newButton);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
    connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &ExperimentGenesWidget::updateFocusChain);
    updateFocusChain();
}

QList<QWidget *> ExperimentGenesWidget::focusOrder() const
{
    QList<QWidget *> order {table};
    for (int row = 0; row < table->rowCount(); ++row)
        order << table->cellWidget(row, 0);
    order << addButton << removeButton << editButton << newButton;
    return order;
}

void ExperimentGenesWidget::updateFocusChain()
{
    setFocusChain(focusOrder());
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
    combo->setCurrentIndex(DB::findRow(geneModel, record->gene() ? record->gene()->id() : 0));
    comboGenes.insert(combo, record);
    focusRow->watch(combo);
    connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(comboChanged(int)));
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    const int row = table->rowCount();
    table->insertRow(row);
    table->setCellWidget(row, 0, combo);
    table->setSortingEnabled(sorting);
    // The new row's combo follows the rows above it.
    updateFocusChain();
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
    for (int row = 0; row < table->rowCount(); ++row) {
        if (recordOfRow(row) == record)
            table->setCurrentCell(row, 0);
    }
}

void ExperimentGenesWidget::addGene()
{
    if (geneModel->rowCount() == 0) {
        QMessageBox::warning(this, tr("No Genes found in the database"),
                             tr("The database contains no genes. Please, create a new gene first."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    addRowFor(new Gene(DB::getModelRowId(geneModel, 0), db));
}

void ExperimentGenesWidget::comboChanged(int index)
{
    if (index == -1 || updatingCombos)
        return;
    ExperimentGene *record = comboGenes.value(qobject_cast<QComboBox *>(sender()), nullptr);
    if (!record)
        return;
    const int id = DB::getModelRowId(geneModel, index);
    if (id > 0 && (!record->gene() || record->gene()->id() != id))
        record->setGene(new Gene(id, db));
}

void ExperimentGenesWidget::removeGene()
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    ExperimentGene *record = comboGenes.take(qobject_cast<QComboBox *>(table->cellWidget(row, 0)));
    table->removeRow(row);
    if (record)
        experiment->removeGene(record);
}

void ExperimentGenesWidget::newGene()
{
    const QString name = askRecordName(db, this, geneQuestion(tr("New Gene")), QString());
    if (name.isEmpty())
        return;
    auto *gene = new Gene;
    gene->setName(name);
    if (submitOrReport(gene, db, QStringLiteral("gene"), this) <= 0) {
        delete gene;
        return;
    }
    refreshCombos();
    addRowFor(gene);
}

void ExperimentGenesWidget::editGene()
{
    const int row = table->currentRow();
    ExperimentGene *record = row >= 0 ? recordOfRow(row) : nullptr;
    if (!record || !record->gene())
        return;
    Gene *gene = record->gene();
    const QString name = askRecordName(db, this, geneQuestion(tr("Edit Gene")), gene->name());
    if (name.isEmpty())
        return;
    const QString previous = gene->name();
    gene->setName(name);
    if (submitOrReport(gene, db, QStringLiteral("gene"), this) <= 0)
        gene->setName(previous);
    refreshCombos();
}

void ExperimentGenesWidget::refreshCombos()
{
    updatingCombos = true;
    db->refreshModel(geneModel);
    for (auto it = comboGenes.constBegin(); it != comboGenes.constEnd(); ++it) {
        const Gene *gene = it.value()->gene();
        it.key()->setCurrentIndex(DB::findRow(geneModel, gene ? gene->id() : 0));
    }
    updatingCombos = false;
}

} // namespace KestrinLab
