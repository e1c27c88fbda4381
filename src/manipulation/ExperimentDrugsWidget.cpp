/*
 * Shows an experiment's drugs as table rows, and each edit goes straight into the matching
 * ExperimentDrug. Every row has a drug combo over one shared database model, plus start and end
 * day cells. Two hashes map each combo and each day item back to its record, so lookups still hold
 * after sorting; recordOfRow goes through the combo in column 0. The flags fillingRow and
 * updatingCombos mute itemChanged and comboChanged while the widget fills a row itself or
 * re-selects combos after a model refresh. Adding, removing, renaming and creating drugs come from
 * RecordRowTable's buttons.
 */
#include "ExperimentDrugsWidget.h"

#include "DB.h"
#include "Drug.h"
#include "Experiment.h"
#include "ExperimentDrug.h"
#include "RecordRowTable.h"
#include "nameRecord.h"

#include <QComboBox>
#include <QLocale>
#include <QMessageBox>
#include <QSqlQueryModel>
#include <QTableWidget>

namespace KestrinLab {

namespace {

RecordNameQuestion drugQuestion(const QString &title)
{
    return {title, QStringLiteral("Drug name:"), QStringLiteral("Drug"),
            QStringLiteral("Drug with same name found"),
            QStringLiteral("The database already contains a drug with the same name. Please, "
                           "specify a different name for this drug.")};
}

} // namespace

ExperimentDrugsWidget::ExperimentDrugsWidget(Experiment *experiment, DB *db, QWidget *parent)
    : QGroupBox(tr("Drugs"), parent)
    , experiment(experiment)
    , db(db)
{
    // Owned here and deleted in the destructor after the table, whose combos use it.
    drugModel = db->newOrderedTableModel(QStringLiteral("Drug"), QStringLiteral("Name"));
    rows = new RecordRowTable(this, {tr("Name"), tr("Start (d)"), tr("End (d)")},
                              QStringLiteral("drug"));
    table = rows->table();
    // Existing records are loaded with their stored days; rows added later start with empty day
    // cells.
    for (ExperimentDrug *record : experiment->drugs())
        addRow(record, true);
    rows->finishRows({120, 50, 50});
    // Connected only after the initial rows exist, so loading never writes days back into the
    // records.
    connect(table, &QTableWidget::itemChanged, this, &ExperimentDrugsWidget::itemChanged);
    rows->connectButtons(this, &ExperimentDrugsWidget::addDrug, &ExperimentDrugsWidget::removeDrug,
                         &ExperimentDrugsWidget::editDrug, &ExperimentDrugsWidget::newDrug);
}

QList<QWidget *> ExperimentDrugsWidget::focusOrder() const
{
    return rows->focusOrder();
}

ExperimentDrugsWidget::~ExperimentDrugsWidget()
{
    // The combos go before their model.
    delete table;
    delete drugModel;
}

double ExperimentDrugsWidget::daysFromText(const QVariant &value)
{
    // Numbers pass through unparsed. Text is tried in the default locale first: in a locale with a
    // decimal comma, "2,5" gives 2.5. There, "2.5" fails and then succeeds as C notation. Empty or
    // unreadable text gives 0.
    if (value.type() == QVariant::Double || value.type() == QVariant::Int)
        return value.toDouble();
    const QString text = value.toString().trimmed();
    bool ok = false;
    double days = QLocale().toDouble(text, &ok);
    if (!ok)
        days = QLocale::c().toDouble(text, &ok);
    return ok ? days : 0;
}

QComboBox *ExperimentDrugsWidget::newRowCombo(ExperimentDrug *record)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("drugCombo"));
    combo->setModel(drugModel);
    // The combo shows column 1, while the record's drug is matched and read back by id through
    // DB::findRow and DB::getModelRowId.
    combo->setModelColumn(1);
    // A record without a drug searches for id 0.
    combo->setCurrentIndex(DB::findRow(drugModel, record->drug() ? record->drug()->id() : 0));
    // This mapping is what recordOfRow, comboChanged, removeDrug and refreshCombos use to reach
    // the record.
    comboDrugs.insert(combo, record);
    rows->watchCombo(combo);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExperimentDrugsWidget::comboChanged);
    return combo;
}

void ExperimentDrugsWidget::addRow(ExperimentDrug *record, bool withDays)
{
    // A sorted table would move the row between its cells, and setItem
    // reports each cell at once: the row is filled unsorted and unheard,
    // every item known to belong to its record before it is placed.
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    fillingRow = true;
    auto *start = new QTableWidgetItem;
    auto *end = new QTableWidgetItem;
    if (withDays) {
        start->setData(Qt::DisplayRole, record->startTime());
        end->setData(Qt::DisplayRole, record->endTime());
    }
    itemDrugs.insert(start, record);
    itemDrugs.insert(end, record);
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 1, start);
    table->setItem(row, 2, end);
    table->setCellWidget(row, 0, newRowCombo(record));
    fillingRow = false;
    // The previous sorting state comes back only after all three cells are placed, so the new row
    // may move at this point.
    table->setSortingEnabled(sorting);
    rows->updateFocusChain();
}

ExperimentDrug *ExperimentDrugsWidget::recordOfRow(int row) const
{
    auto *combo = qobject_cast<QComboBox *>(table->cellWidget(row, 0));
    return comboDrugs.value(combo, nullptr);
}

void ExperimentDrugsWidget::addRowFor(Drug *drug)
{
    // The experiment creates the record; withDays false leaves both day cells empty.
    ExperimentDrug *record = experiment->newDrug(drug);
    addRow(record, false);
    // Where the sort put it.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (recordOfRow(row) == record)
            table->setCurrentCell(row, 0);
    }
}

void ExperimentDrugsWidget::addDrug()
{
    // With no drugs in the model there is nothing to preselect, so no record is created.
    if (drugModel->rowCount() == 0) {
        QMessageBox::warning(this, tr("No drugs found in the database"),
                             tr("The database contains no drugs. Please, create a new drug first."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // A new row starts with the first drug in the model's order.
    addRowFor(new Drug(DB::getModelRowId(drugModel, 0), db));
}

void ExperimentDrugsWidget::comboChanged(int index)
{
    // Index -1 comes from an emptied combo. updatingCombos is set while refreshCombos re-selects,
    // so those changes are not written back.
    if (index == -1 || updatingCombos)
        return;
    ExperimentDrug *record = comboDrugs.value(qobject_cast<QComboBox *>(sender()), nullptr);
    if (!record)
        return;
    const int id = DB::getModelRowId(drugModel, index);
    // Non-positive ids are ignored, and choosing the record's current drug again does not replace
    // its Drug object.
    if (id > 0 && (!record->drug() || record->drug()->id() != id))
        record->setDrug(new Drug(id, db));
}

void ExperimentDrugsWidget::itemChanged(QTableWidgetItem *item)
{
    if (fillingRow)
        return;
    ExperimentDrug *record = itemDrugs.value(item, nullptr);
    if (!record)
        return;
    // Column 1 is the start day; the only other mapped column, 2, is the end day.
    const double days = daysFromText(item->data(Qt::DisplayRole));
    if (item->column() == 1)
        record->setStartTime(days);
    else
        record->setEndTime(days);
}

void ExperimentDrugsWidget::removeDrug()
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    auto *combo = qobject_cast<QComboBox *>(table->cellWidget(row, 0));
    // Both hashes drop their entries before removeRow deletes the combo and the items, so no key
    // outlives its object.
    ExperimentDrug *record = comboDrugs.take(combo);
    itemDrugs.remove(table->item(row, 1));
    itemDrugs.remove(table->item(row, 2));
    table->removeRow(row);
    if (record)
        experiment->removeDrug(record);
}

void ExperimentDrugsWidget::newDrug()
{
    Drug *drug
            = newNamedRecord<Drug>(db, this, drugQuestion(tr("New drug")), QStringLiteral("drug"));
    if (!drug)
        return;
    // The model is reloaded first so the new drug's id can be found when the new row's combo is
    // built.
    refreshCombos();
    addRowFor(drug);
}

void ExperimentDrugsWidget::editDrug()
{
    const int row = table->currentRow();
    ExperimentDrug *record = row >= 0 ? recordOfRow(row) : nullptr;
    if (!record || !record->drug())
        return;
    // The combos are refreshed only when renameRecord reports success.
    if (renameRecord(record->drug(), db, this, drugQuestion(tr("Edit drug")),
                     QStringLiteral("drug")))
        refreshCombos();
}

void ExperimentDrugsWidget::refreshCombos()
{
    updatingCombos = true;
    // A reload can change row positions, so each combo is set again by its record's drug id rather
    // than keeping its old index.
    db->refreshModel(drugModel);
    for (auto it = comboDrugs.constBegin(); it != comboDrugs.constEnd(); ++it) {
        const Drug *drug = it.value()->drug();
        it.key()->setCurrentIndex(DB::findRow(drugModel, drug ? drug->id() : 0));
    }
    updatingCombos = false;
}

} // namespace KestrinLab
