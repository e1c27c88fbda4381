#pragma once

#include "DataTableView.h"

#include <QList>
#include <QSortFilterProxyModel>
#include <QVector>

namespace KestrinLab {

// Sorts the rows of a record table by the natural order of their display
// texts, case aside, and numbers the rows 1 to n as they are shown. Rows
// that sort alike keep the tie order: the natural order of the tie columns,
// one after the other, then the source order. Each sort reads the texts it
// compares once and orders them once; the proxy compares their places.
class DataTableView::NaturalSortProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit NaturalSortProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    void setTieColumns(const QList<int> &columns);

    // Display texts elided: a megabyte name would take seconds to lay out.
    // Sorting reads the whole texts from the source.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private slots:
    void forgetPlaces();

private:
    // Each row's place among the column's distinct texts in natural order;
    // texts that sort alike share one. rankCount is one past the highest.
    QVector<int> columnRanks(int column, int *rankCount) const;
    void placeRows(int column, Qt::SortOrder order) const;
    void placeTies() const;

    QList<int> tieColumns;
    // Source row to its place in the shown order, for placedColumn and
    // placedOrder; empty when the source changed since.
    mutable QVector<int> places;
    mutable int placedColumn = -1;
    mutable Qt::SortOrder placedOrder = Qt::AscendingOrder;
    // Source row to its place in the tie order.
    mutable QVector<int> tiePlaces;
};

} // namespace KestrinLab
