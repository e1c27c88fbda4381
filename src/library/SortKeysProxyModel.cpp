/*
 * Orders the source rows by a list of key columns, compared one after another with naturalCompare
 * and case ignored, and breaks full ties by source row so the order is stable. Setting a source
 * sorts at once, and dynamic sorting keeps that order after the source changes.
 */
#include "SortKeysProxyModel.h"

#include "NaturalCompare.h"

namespace KestrinLab {

SortKeysProxyModel::SortKeysProxyModel(const QList<int> &keyColumns, QObject *parent)
    : QSortFilterProxyModel(parent)
    , keyColumns(keyColumns)
{
    // Re-sorted whenever the source is refreshed.
    setDynamicSortFilter(true);
}

void SortKeysProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    QSortFilterProxyModel::setSourceModel(sourceModel);
    // Any column: the keys decide, whichever column is named.
    if (sourceModel)
        sort(0, Qt::AscendingOrder);
}

bool SortKeysProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QAbstractItemModel *source = sourceModel();
    for (int column : keyColumns) {
        const QString a = source->index(left.row(), column, left.parent()).data().toString();
        const QString b = source->index(right.row(), column, right.parent()).data().toString();
        const int result = naturalCompare(a, b, Qt::CaseInsensitive);
        if (result != 0)
            return result < 0;
    }
    // Tied on every key: rows 3 and 5 give 3 < 5, so row 3 stays above row 5.
    return left.row() < right.row();
}

} // namespace KestrinLab
