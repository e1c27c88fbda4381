/*
 * Holds the parts that every record tab shares: a DataTableView over a button box, and the one
 * query model that subclasses build into model. A change of selection enables each button by its
 * Enabling rule. Row lookups go from the view's index through every proxy to the query model. The
 * same mapping gives currentValue and selectedIds whole values, whatever the view shows. Read
 * errors of the last query go to the library's read faults.
 */
#include "RecordTableWidget.h"

#include "DB.h"
#include "DataTableView.h"
#include "failureReason.h"

#include <QAbstractProxyModel>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

RecordTableWidget::RecordTableWidget(DB *db, QWidget *parent)
    : QWidget(parent)
    , db(db)
{
    tableView = new DataTableView(this);
    // A double click runs the subclass's edit on the current row.
    connect(tableView, &DataTableView::doubleClicked, this, &RecordTableWidget::editSelected);
    connect(tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RecordTableWidget::selectionChanged);

    buttonBox = new QDialogButtonBox(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tableView);
    layout->addWidget(buttonBox);
}

RecordTableWidget::~RecordTableWidget() = default;

void RecordTableWidget::addButton(QPushButton *button, Enabling enabling)
{
    buttonBox->addButton(button, QDialogButtonBox::ActionRole);
    // Nothing is selected yet, so only Always buttons start enabled.
    button->setEnabled(enabling == Always);
    buttons.append({button, enabling});
}

void RecordTableWidget::noteListFault(const QString &what)
{
    if (!model)
        return;
    // A step that fails while the rows come in is kept by the query alone.
    noteListFault(what,
                  model->lastError().isValid() ? model->lastError() : model->query().lastError());
}

void RecordTableWidget::noteListFault(const QString &what, const QSqlError &error)
{
    // Only a valid error is noted; a list read in full adds no fault.
    if (error.isValid())
        db->noteReadFault(QStringLiteral("The list of %1 could not be read: %2")
                                  .arg(what, failureReason(error)));
}

QAbstractItemModel *RecordTableWidget::listModel() const
{
    return model;
}

void RecordTableWidget::clearModel()
{
    // The view lets go of the model first, so it never holds a deleted one.
    tableView->setModel(nullptr, 1, Qt::AscendingOrder);
    delete model;
    model = nullptr;
    // With no model nothing is selected, so OneRow and AnyRows buttons turn off.
    selectionChanged();
}

void RecordTableWidget::selectionChanged()
{
    const int n = tableView->selectionModel()->selectedRows().size();
    // Always buttons keep the state addButton gave them.
    for (const auto &entry : qAsConst(buttons)) {
        if (entry.second == OneRow)
            entry.first->setEnabled(n == 1);
        else if (entry.second == AnyRows)
            entry.first->setEnabled(n >= 1);
    }
}

int RecordTableWidget::sourceRow(const QModelIndex &index) const
{
    QModelIndex source = index;
    // Unwraps one proxy at a time until the index belongs to a model that is not a proxy, e.g.
    // view index, then sorting proxy, then query model.
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
        source = proxy->mapToSource(source);
    return source.row();
}

QVariant RecordTableWidget::currentValue(int column) const
{
    const QModelIndex current = tableView->currentIndex();
    const QAbstractItemModel *rows = listModel();
    if (!current.isValid() || !rows)
        return QVariant();
    // Reads listModel at the mapped row, so hidden columns and unelided texts are reached whatever
    // the view shows.
    return rows->index(sourceRow(current), column).data();
}

QList<int> RecordTableWidget::selectedIds() const
{
    QList<int> ids;
    const QAbstractItemModel *rows = listModel();
    if (!rows)
        return ids;
    // One id per selected row, in the order the selection model lists them.
    for (const QModelIndex &index : tableView->selectionModel()->selectedRows())
        ids << DB::getModelRowId(rows, sourceRow(index));
    return ids;
}

} // namespace KestrinLab
