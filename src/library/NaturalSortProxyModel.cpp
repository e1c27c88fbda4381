#include "NaturalSortProxyModel.h"

#include "NaturalCompare.h"
#include "elidedText.h"

#include <algorithm>
#include <numeric>

#include <QHash>

namespace KestrinLab {

DataTableView::NaturalSortProxyModel::NaturalSortProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

void DataTableView::NaturalSortProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // The changes of the source that leave the places stale.
    const auto eachChange = [](auto hook) {
        hook(&QAbstractItemModel::modelAboutToBeReset);
        hook(&QAbstractItemModel::rowsInserted);
        hook(&QAbstractItemModel::rowsRemoved);
        hook(&QAbstractItemModel::rowsMoved);
        hook(&QAbstractItemModel::dataChanged);
        hook(&QAbstractItemModel::layoutAboutToBeChanged);
        hook(&QAbstractItemModel::columnsInserted);
        hook(&QAbstractItemModel::columnsRemoved);
    };
    if (QAbstractItemModel *old = sourceModel())
        eachChange([&](auto signal) {
            disconnect(old, signal, this, &NaturalSortProxyModel::forgetPlaces);
        });
    forgetPlaces();
    // Before the base class connects its own: a re-sort after a change must
    // not compare the places of the rows as they were.
    if (model) {
        eachChange([&](auto signal) {
            connect(model, signal, this, &NaturalSortProxyModel::forgetPlaces);
        });
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void DataTableView::NaturalSortProxyModel::setTieColumns(const QList<int> &columns)
{
    if (columns == tieColumns)
        return;
    tieColumns = columns;
    forgetPlaces();
    invalidate();
}

void DataTableView::NaturalSortProxyModel::forgetPlaces()
{
    places.clear();
    tiePlaces.clear();
    placedColumn = -1;
}

QVariant DataTableView::NaturalSortProxyModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = QSortFilterProxyModel::data(index, role);
    if (role != Qt::DisplayRole || value.type() != QVariant::String)
        return value;
    return elidedText(value.toString());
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

QVector<int> DataTableView::NaturalSortProxyModel::columnRanks(int column) const
{
    // Lists repeat their texts (a morphology for thousands of patterns):
    // each distinct text is compared, and read, once.
    const QAbstractItemModel *source = sourceModel();
    const int rows = source->rowCount();
    QHash<QString, int> distinct;
    QVector<QString> texts;
    QVector<int> ranks(rows);
    for (int row = 0; row < rows; ++row) {
        const QString text = source->data(source->index(row, column), Qt::DisplayRole).toString();
        auto found = distinct.constFind(text);
        if (found == distinct.constEnd()) {
            found = distinct.insert(text, texts.size());
            texts << text;
        }
        ranks[row] = found.value();
    }
    QVector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&texts](int a, int b) {
        return naturalCompare(texts.at(a), texts.at(b), Qt::CaseInsensitive) < 0;
    });
    // Texts that sort alike share a rank.
    QVector<int> rankOf(texts.size());
    int rank = 0;
    for (int i = 0; i < order.size(); ++i) {
        if (i > 0
            && naturalCompare(texts.at(order.at(i - 1)), texts.at(order.at(i)), Qt::CaseInsensitive)
                    != 0)
            ++rank;
        rankOf[order.at(i)] = rank;
    }
    for (int &value : ranks)
        value = rankOf.at(value);
    return ranks;
}

void DataTableView::NaturalSortProxyModel::placeTies() const
{
    const int rows = sourceModel()->rowCount();
    tiePlaces.resize(rows);
    std::iota(tiePlaces.begin(), tiePlaces.end(), 0);
    if (tieColumns.isEmpty())
        return;
    QVector<QVector<int>> keys;
    for (int column : tieColumns)
        keys << columnRanks(column);
    QVector<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) {
        for (const QVector<int> &key : keys) {
            if (key.at(a) != key.at(b))
                return key.at(a) < key.at(b);
        }
        return a < b;
    });
    for (int place = 0; place < rows; ++place)
        tiePlaces[order.at(place)] = place;
}

void DataTableView::NaturalSortProxyModel::placeRows(int column, Qt::SortOrder order) const
{
    const int rows = sourceModel()->rowCount();
    if (tiePlaces.size() != rows)
        placeTies();
    placedColumn = column;
    placedOrder = order;
    // The first tie column ascending is the tie order itself.
    if (order == Qt::AscendingOrder && !tieColumns.isEmpty() && tieColumns.first() == column) {
        places = tiePlaces;
        return;
    }
    const QVector<int> ranks = columnRanks(column);
    QVector<int> shown(rows);
    std::iota(shown.begin(), shown.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    std::sort(shown.begin(), shown.end(), [&](int a, int b) {
        if (ranks.at(a) != ranks.at(b))
            return ascending ? ranks.at(a) < ranks.at(b) : ranks.at(a) > ranks.at(b);
        // Alike in both directions: the tie order.
        return tiePlaces.at(a) < tiePlaces.at(b);
    });
    places.resize(rows);
    for (int place = 0; place < rows; ++place)
        places[shown.at(place)] = place;
}

bool DataTableView::NaturalSortProxyModel::lessThan(const QModelIndex &left,
                                                    const QModelIndex &right) const
{
    const int column = left.column();
    const Qt::SortOrder order = sortOrder();
    if (column != placedColumn || order != placedOrder
        || places.size() != sourceModel()->rowCount())
        placeRows(column, order);
    const int a = places.value(left.row(), left.row());
    const int b = places.value(right.row(), right.row());
    // The base class turns the comparison round for a descending sort; the
    // places are already the shown order.
    return order == Qt::AscendingOrder ? a < b : a > b;
}

} // namespace KestrinLab
