#include "DataTableView.h"

#include "NaturalSortProxyModel.h"

#include <QHeaderView>

namespace KestrinLab {

DataTableView::DataTableView(QWidget *parent)
    : QTableView(parent)
    , proxy(new NaturalSortProxyModel(this))
{
    QTableView::setModel(proxy);
}

DataTableView::~DataTableView()
{
    if (QAbstractItemModel *source = proxy->sourceModel()) {
        proxy->setSourceModel(nullptr);
        delete source;
    }
}

void DataTableView::setModel(QAbstractItemModel *model, int sortColumn, Qt::SortOrder order)
{
    proxy->setSourceModel(model);
    if (!model)
        return;

    // Fetched whole, so the row count and the sort are complete at once.
    while (proxy->canFetchMore(QModelIndex()))
        proxy->fetchMore(QModelIndex());

    hideColumn(0);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The indicator first: turning sorting on sorts by it, so the rows are
    // sorted once, not by a stale column and then again.
    horizontalHeader()->setSortIndicator(sortColumn, order);
    setSortingEnabled(true);
}

void DataTableView::setTieColumns(const QList<int> &columns)
{
    proxy->setTieColumns(columns);
}

void DataTableView::setCurrentIndex(const QModelIndex &index)
{
    QTableView::setCurrentIndex(proxy->mapFromSource(index));
}

void DataTableView::selectRow(int row)
{
    QAbstractItemModel *source = proxy->sourceModel();
    if (row < 0 || !source) {
        QTableView::setCurrentIndex(QModelIndex());
        return;
    }
    // Column 0 is hidden.
    QTableView::setCurrentIndex(proxy->mapFromSource(source->index(row, 1)));
}

void DataTableView::selectFirstRow()
{
    QTableView::setCurrentIndex(proxy->index(0, 0));
}

} // namespace KestrinLab
