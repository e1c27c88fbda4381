#pragma once

#include <QTableView>

namespace KestrinLab {

// The read-only, naturally sorted table of every record list: whole rows,
// the Id column (0) hidden, row numbers in the shown order. Rows and indexes
// handed to its slots are those of the source model.
class DataTableView : public QTableView
{
    Q_OBJECT

public:
    class NaturalSortProxyModel;

    explicit DataTableView(QWidget *parent = nullptr);
    ~DataTableView() override;

    // Attaches the source model (owned by the caller) and sorts it; a null
    // model only detaches the current one.
    virtual void setModel(QAbstractItemModel *model, int sortColumn, Qt::SortOrder order);
    // Rows that sort alike follow the natural order of these columns, one
    // after the other, then the source order (the source order alone when
    // none are given).
    void setTieColumns(const QList<int> &columns);

public slots:
    void setCurrentIndex(const QModelIndex &index);
    void selectRow(int row);
    void selectFirstRow();

private:
    // Replacing the proxy would lose the natural sort.
    using QTableView::setModel;

    NaturalSortProxyModel *proxy;
};

} // namespace KestrinLab
