#include "NaturalSortProxyModel.h"

#include "NaturalCompare.h"

namespace KestrinLab {

DataTableView::NaturalSortProxyModel::NaturalSortProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

QVariant DataTableView::NaturalSortProxyModel::headerData(int section, Qt::Orientation orientation,
                                                          int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return sourceModel() ? sourceModel()->headerData(section, orientation, role) : QVariant();
}

bool DataTableView::NaturalSortProxyModel::lessThan(const QModelIndex &left,
                                                    const QModelIndex &right) const
{
    const QString a = sourceModel()->data(left, Qt::DisplayRole).toString();
    const QString b = sourceModel()->data(right, Qt::DisplayRole).toString();
    const int result = naturalCompare(a, b, Qt::CaseInsensitive);
    if (result != 0)
        return result < 0;
    // Rows that sort alike keep the source order in both directions, whatever
    // order the rows were in before (a previous sort, a dynamic re-sort).
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row()
                                             : left.row() > right.row();
}

} // namespace KestrinLab
