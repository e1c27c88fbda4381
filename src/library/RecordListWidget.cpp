#include "RecordListWidget.h"

#include "DB.h"
#include "DBElement.h"
#include "DataTableView.h"
#include "submitOrReport.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QCursor>
#include <QDialogButtonBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

RecordListWidget::RecordListWidget(DB *db, const Kind &kind, QWidget *parent)
    : QWidget(parent), db(db), kind(kind)
{
    createWidgets();
    createContextMenu();
}

RecordListWidget::~RecordListWidget()
{
    clearModel();
}

void RecordListWidget::createWidgets()
{
    tableView = new DataTableView(this);
    connect(tableView, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(editSelected()));
    connect(tableView->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)),
            this, SLOT(selectionChanged()));

    newButton = new QPushButton(tr("&New"));
    copyButton = new QPushButton(tr("&Copy"));
    editButton = new QPushButton(tr("&Edit"));
    deleteButton = new QPushButton(tr("&Delete"));
    copyButton->setEnabled(false);
    editButton->setEnabled(false);
    deleteButton->setEnabled(false);
    // The New button is connected by the subclass, to its own new slot.
    connect(copyButton, SIGNAL(clicked()), this, SLOT(copySelected()));
    connect(editButton, SIGNAL(clicked()), this, SLOT(editSelected()));
    connect(deleteButton, SIGNAL(clicked()), this, SLOT(deleteSelected()));

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(newButton, QDialogButtonBox::ActionRole);
    buttons->addButton(copyButton, QDialogButtonBox::ActionRole);
    buttons->addButton(editButton, QDialogButtonBox::ActionRole);
    buttons->addButton(deleteButton, QDialogButtonBox::ActionRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tableView);
    layout->addWidget(buttons);
}

void RecordListWidget::createContextMenu()
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, SIGNAL(customContextMenuRequested(QPoint)), this,
            SLOT(contextMenuCalled(QPoint)));
    contextMenu = new QMenu(this);
}

QAction *RecordListWidget::addSearchAction(const QString &text, const char *slot)
{
    auto *action = new QAction(QIcon(QStringLiteral(":/Images/silkicons/find.png")), text, this);
    if (slot)
        connect(action, SIGNAL(triggered()), this, slot);
    else
        action->setEnabled(false);
    searchActions << action;
    return action;
}

void RecordListWidget::contextMenuCalled(const QPoint &pos)
{
    Q_UNUSED(pos);
    contextMenu->clear();
    if (!tableView->currentIndex().isValid())
        return;
    contextMenu->addActions(searchActions);
    contextMenu->popup(QCursor::pos());
}

void RecordListWidget::search(int typeIndex, int fieldIndex)
{
    const QModelIndex current = tableView->currentIndex();
    if (!current.isValid() || !model)
        return;
    const QString text = model->index(sourceRow(current), 1).data().toString();
    emit search(typeIndex, fieldIndex, 1, text);
}

void RecordListWidget::updateModel(int selectId)
{
    if (model) {
        db->refreshModel(model);
    } else {
        model = db->newTableModel(kind.table);
        if (!model) {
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
    if (selectId != 0)
        tableView->selectRow(DB::findRow(model, selectId));
    // A refreshed model drops the selection without saying so.
    selectionChanged();
    emit nEleChanged(model->rowCount(), kind.eleName, kind.eleNameP);
}

void RecordListWidget::clearModel()
{
    tableView->setModel(nullptr, 1, Qt::AscendingOrder);
    delete model;
    model = nullptr;
    selectionChanged();
}

void RecordListWidget::selectionChanged()
{
    const int n = tableView->selectionModel()->selectedRows().size();
    copyButton->setEnabled(n == 1);
    editButton->setEnabled(n == 1);
    deleteButton->setEnabled(n >= 1);
}

int RecordListWidget::sourceRow(const QModelIndex &index) const
{
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(tableView->model());
    return proxy ? proxy->mapToSource(index).row() : index.row();
}

int RecordListWidget::currentId() const
{
    const QModelIndex current = tableView->currentIndex();
    if (!current.isValid() || !model)
        return 0;
    return DB::getModelRowId(model, sourceRow(current));
}

void RecordListWidget::copySelected()
{
    const int id = currentId();
    if (id == 0)
        return;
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
    updateModel(id);
    tableView->setFocus();
}

void RecordListWidget::deleteSelected()
{
    const QModelIndexList selected = tableView->selectionModel()->selectedRows();
    if (selected.isEmpty() || !model)
        return;
    if (QMessageBox::warning(this, QStringLiteral("Warning"), kind.deleteQuestion,
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;

    // Ids first: nothing may move under the list while records go.
    QList<int> ids;
    for (const QModelIndex &index : selected)
        ids << DB::getModelRowId(model, sourceRow(index));

    db->beginTransaction();
    for (int id : ids)
        deleteRecord(id);
    db->endTransaction();

    updateModel(0);
    tableView->setFocus();
}

int RecordListWidget::saveRecord(DBElement *record)
{
    return submitOrReport(record, db, kind.eleName, this);
}

bool RecordListWidget::eraseRecord(DBElement *record, const QString &name)
{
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
    QMessageBox box(QMessageBox::Critical, kind.inUseTitle,
                    kind.inUseBefore + QLatin1Char('"') + name.toHtmlEscaped() + QLatin1Char('"')
                            + kind.inUseAfter,
                    QMessageBox::Cancel, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

QWidget *RecordListWidget::questionParent()
{
    return parentWidget() ? parentWidget() : this;
}

} // namespace KestrinLab
