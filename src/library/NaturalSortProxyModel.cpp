#include "NaturalSortProxyModel.h"

#include "NaturalCompare.h"
#include "SqliteQueryModel.h"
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

namespace {

// Orders the rows by their keys (0 to keyCount - 1), stably: rows alike
// keep the order they came in.
void sortStably(QVector<int> &rows, const QVector<int> &keys, int keyCount, bool descending)
{
    QVector<int> starts(keyCount + 1, 0);
    for (int row : rows)
        ++starts[(descending ? keyCount - 1 - keys.at(row) : keys.at(row)) + 1];
    for (int key = 0; key < keyCount; ++key)
        starts[key + 1] += starts.at(key);
    QVector<int> sorted(rows.size());
    for (int row : rows)
        sorted[starts[descending ? keyCount - 1 - keys.at(row) : keys.at(row)]++] = row;
    rows = sorted;
}

} // namespace

QVector<int> DataTableView::NaturalSortProxyModel::columnRanks(int column, int *rankCount) const
{
    // Lists repeat their texts (a morphology for thousands of patterns):
    // each distinct text is compared, and read, once.
    const QAbstractItemModel *source = sourceModel();
    const int rows = source->rowCount();
    QVector<QString> texts;
    QVector<int> ranks(rows);
    const quint32 *places = nullptr;
    const auto *query = qobject_cast<const SqliteQueryModel *>(source);
    if (query && query->textColumn(column, &texts, &places)) {
        // The model keeps each row's text as its place among the column's
        // distinct texts; a NULL shows as the empty text.
        const int empty = texts.size();
        texts << QString();
        for (int row = 0; row < rows; ++row)
            ranks[row]
                    = !places || places[row] == SqliteQueryModel::noText ? empty : int(places[row]);
    } else {
        QHash<QString, int> distinct;
        for (int row = 0; row < rows; ++row) {
            const QString text
                    = source->data(source->index(row, column), Qt::DisplayRole).toString();
            auto found = distinct.constFind(text);
            if (found == distinct.constEnd()) {
                found = distinct.insert(text, texts.size());
                texts << text;
            }
            ranks[row] = found.value();
        }
    }
    const QVector<int> rankOf = naturalRanks(texts, Qt::CaseInsensitive, rankCount);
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
    // By the last tie column first: each stable pass keeps the order of the
    // columns after it among rows alike, and the source order last.
    QVector<int> order = tiePlaces;
    for (int i = tieColumns.size() - 1; i >= 0; --i) {
        int rankCount = 0;
        const QVector<int> ranks = columnRanks(tieColumns.at(i), &rankCount);
        sortStably(order, ranks, rankCount, false);
    }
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
    int rankCount = 0;
    const QVector<int> ranks = columnRanks(column, &rankCount);
    // Alike in both directions: the tie order.
    QVector<int> shown(rows);
    for (int row = 0; row < rows; ++row)
        shown[tiePlaces.at(row)] = row;
    sortStably(shown, ranks, rankCount, order == Qt::DescendingOrder);
    places.resize(rows);
    for (int place = 0; place < rows; ++place)
        places[shown.at(place)] = place;
}

bool DataTableView::NaturalSortProxyModel::lessThan(const QModelIndex &left,
                                                    const QModelIndex &right) const
{
    const int column = left.column();
    const Qt::SortOrder order = sortOrder();
    // Every change of the source forgets the places (placedColumn -1): no
    // count is asked for in each of the n log n comparisons.
    if (column != placedColumn || order != placedOrder)
        placeRows(column, order);
    const int a = places.value(left.row(), left.row());
    const int b = places.value(right.row(), right.row());
    // The base class turns the comparison round for a descending sort; the
    // places are already the shown order.
    return order == Qt::AscendingOrder ? a < b : a > b;
}

} // namespace KestrinLab
