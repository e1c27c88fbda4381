/*
 * Gives every record list one shape, driven by the Kind each subclass passes in. Copy, Edit and
 * Delete read the selected ids, call the subclass's pure virtual hooks, then call updateModel to
 * refresh and reselect. updateModel builds the table model once and afterwards only refreshes it.
 * Each refresh ends with a report of read faults, the current selection and a count signal. The
 * subclass's hooks save through saveRecord and erase through eraseRecord. eraseRecord checks the
 * Kind's references before the library is asked and words any refusal with the Kind's texts.
 * Search actions go into a context menu that shows only over a current row.
 */
#include "RecordListWidget.h"

#include "DB.h"
#include "DBElement.h"
#include "DataTableView.h"
#include "LibraryLogging.h"
#include "showCritical.h"
#include "submitOrReport.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQueryModel>

namespace KestrinLab {

// By the time the body runs, RecordTableWidget has built the table and the button box that
// addButton and the menu use.
RecordListWidget::RecordListWidget(DB *db, const Kind &kind, QWidget *parent)
    : RecordTableWidget(db, parent)
    , kind(kind)
{
    createButtons();
    createContextMenu();
}

RecordListWidget::~RecordListWidget()
{
    // Detaches the view before the model is deleted.
    clearModel();
}

void RecordListWidget::createButtons()
{
    newButton = new QPushButton(tr("&New"));
    copyButton = new QPushButton(tr("&Copy"));
    editButton = new QPushButton(tr("&Edit"));
    deleteButton = new QPushButton(tr("&Delete"));
    // The New button is connected by the subclass, to its own new slot.
    connect(copyButton, &QPushButton::clicked, this, &RecordListWidget::copySelected);
    connect(editButton, &QPushButton::clicked, this, &RecordListWidget::editSelected);
    connect(deleteButton, &QPushButton::clicked, this, &RecordListWidget::deleteSelected);
    // The button box keeps this order. Only New starts enabled; the others follow the selection
    // through selectionChanged.
    addButton(newButton, Always);
    addButton(copyButton, OneRow);
    addButton(editButton, OneRow);
    addButton(deleteButton, AnyRows);
}

void RecordListWidget::createContextMenu()
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &RecordListWidget::customContextMenuRequested, this,
            &RecordListWidget::contextMenuCalled);
    contextMenu = new QMenu(this);
}

QAction *RecordListWidget::addSearchAction(const QString &text, const std::function<void()> &slot)
{
    // Parented to this widget, so it lives as long as the list and its menu.
    auto *action = new QAction(QIcon(QStringLiteral(":/Images/silkicons/find.png")), text, this);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    else
        action->setEnabled(false);
    searchActions << action;
    return action;
}

void RecordListWidget::contextMenuCalled(const QPoint &pos)
{
    Q_UNUSED(pos);
    // Cleared first, so the menu never keeps actions from an earlier call, even when it is not
    // shown.
    contextMenu->clear();
    // A list without searches shows no menu at all.
    if (!tableView->currentIndex().isValid() || searchActions.isEmpty())
        return;
    contextMenu->addActions(searchActions);
    contextMenu->popup(QCursor::pos());
}

void RecordListWidget::search(int typeIndex, int fieldIndex)
{
    // Column 1 of the current row, read from the source model; invalid when no row is current, and
    // then no search is made.
    const QVariant name = currentValue(1);
    if (!name.isValid())
        return;
    // Emits the inherited signal of the same name, with operator 1 and the name as the text.
    emit search(typeIndex, fieldIndex, 1, name.toString());
}

void RecordListWidget::updateModel(int selectId)
{
    // Only a warning: the refresh still goes on.
    if (!db->isOpen())
        qCWarning(lcLibrary) << "the" << kind.eleNameP
                             << "list asked for rows with no library open";
    // Once built, the same model is only refreshed. The first call makes it and hands it to the
    // view, with column 1 and ascending order.
    if (model) {
        db->refreshModel(model);
    } else {
        model = db->newTableModel(kind.table);
        if (!model) {
            // Without a model nothing else happens: no count, no selection update.
            emit databaseCorrupted();
            return;
        }
        tableView->setModel(model, 1, Qt::AscendingOrder);
    }
    // A damaged file reads as an empty or partial list; the window closes it.
    if (db->isCorrupt()) {
        emit databaseCorrupted();
        return;
    }
    // A failed statement is reported under the plural name, e.g. "The list of publications could
    // not be read: ...".
    noteListFault(kind.eleNameP);
    // 0 selects nothing; an id that is no longer found is left to DB::findRow.
    if (selectId != 0)
        tableView->selectRow(DB::findRow(model, selectId));
    // A refreshed model drops the selection without saying so.
    selectionChanged();
    // Sends the row count with both names, so the listener can word the total.
    emit nEleChanged(model->rowCount(), kind.eleName, kind.eleNameP);
}

int RecordListWidget::currentId() const
{
    // Column 0 holds the id; with no current row the invalid value converts to 0.
    return currentValue(0).toInt();
}

void RecordListWidget::copySelected()
{
    const int id = currentId();
    if (id == 0)
        return;
    // copyRecord returns 0 when nothing was copied, and then the list is not refreshed.
    const int newId = copyRecord(id);
    if (newId != 0)
        updateModel(newId);
    tableView->setFocus();
}

void RecordListWidget::editSelected()
{
    const int id = currentId();
    if (id == 0)
        return;
    editRecord(id);
    // Refreshed even when the edit was cancelled, with the same id selected again.
    updateModel(id);
    tableView->setFocus();
}

void RecordListWidget::deleteSelected()
{
    // Ids first: nothing may move under the list while records go.
    const QList<int> ids = selectedIds();
    if (ids.isEmpty())
        return;
    if (QMessageBox::warning(this, QStringLiteral("Warning"), kind.deleteQuestion,
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;

    // All the deletes run in one transaction, and each record still checks its references in
    // eraseRecord.
    db->beginTransaction();
    for (int id : ids)
        deleteRecord(id);
    db->endTransaction();

    // 0, since the selected records are gone.
    updateModel(0);
    tableView->setFocus();
}

int RecordListWidget::saveRecord(DBElement *record)
{
    // Reports any refusal under the kind's singular name.
    return submitOrReport(record, db, kind.eleName, this);
}

bool RecordListWidget::eraseRecord(DBElement *record, const QString &name)
{
    // Each pair is a table and a column. The first one that holds this record's id stops the erase
    // before the library is asked.
    for (const auto &reference : kind.references) {
        if (db->exists(reference.first, reference.second, record->id())) {
            showInUse(name);
            return false;
        }
    }
    // Whatever still refers to it makes the library refuse: said the same way.
    if (!record->erase()) {
        showInUse(name);
        return false;
    }
    return true;
}

void RecordListWidget::showInUse(const QString &name)
{
    // The box text is the before text, the name in quotes and the after text; the name fills the
    // %1.
    showCritical(this, kind.inUseTitle,
                 kind.inUseBefore + QStringLiteral("\"%1\"") + kind.inUseAfter, {name});
}

QWidget *RecordListWidget::questionParent()
{
    // Falls back to this widget when it has no parent.
    return parentWidget() ? parentWidget() : this;
}

} // namespace KestrinLab
