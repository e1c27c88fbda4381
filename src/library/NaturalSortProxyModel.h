#pragma once

#include "DataTableView.h"

#include <QSortFilterProxyModel>

namespace KestrinLab {

// Sorts the rows of a record table by the natural order of their display
// texts, case aside, and numbers the rows 1 to n as they are shown.
class DataTableView::NaturalSortProxyModel : public QSortFilterProxyModel
{
public:
    explicit NaturalSortProxyModel(QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

} // namespace KestrinLab
