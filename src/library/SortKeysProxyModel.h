#pragma once

#include <QList>
#include <QSortFilterProxyModel>

namespace KestrinLab {

// Keeps the rows of its source in the natural order of several key columns,
// one after the other, case aside; rows that tie on every key keep the
// source order. Laid under a DataTableView, whose own sort keeps tied rows
// in the order it is given, the view then shows rows that tie on the column
// it sorts by in the order of the keys.
class SortKeysProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SortKeysProxyModel(const QList<int> &keyColumns, QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QList<int> keyColumns;
};

} // namespace KestrinLab
