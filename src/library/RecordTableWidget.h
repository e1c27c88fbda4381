#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class QDialogButtonBox;
class QModelIndex;
class QAbstractItemModel;
class QPushButton;
class QSqlError;
class QSqlQueryModel;

namespace KestrinLab {

class DataTableView;
class DB;

// What every record tab shares: the records of one query in a DataTableView
// over a row of buttons enabled by the selection, the signals the main
// window listens to, and the ids of the rows chosen. Subclasses build the
// query model and give the buttons their work.
class RecordTableWidget : public QWidget
{
    Q_OBJECT

public:
    ~RecordTableWidget() override;

    // Re-runs or builds the list's query, selects the row of selectId when
    // it is not 0 and reports the count.
    virtual void updateModel(int selectId) = 0;
    // Detaches and deletes the model, before the library is closed.
    virtual void clearModel();

signals:
    void databaseCorrupted();
    void nEleChanged(int n, QString eleName, QString eleNameP);
    void search(int typeIndex, int fieldIndex, int op, QString text);

public slots:
    void selectionChanged();
    virtual void editSelected() = 0;

protected:
    // When a button may be pressed.
    enum Enabling { Always, OneRow, AnyRows };

    RecordTableWidget(DB *db, QWidget *parent);

    // The button goes to the row below the table, after those added before.
    void addButton(QPushButton *button, Enabling enabling);
    // A list whose statement failed shows what it read and says so (through
    // the library's read faults, told once the refresh is done).
    void noteListFault(const QString &what);
    void noteListFault(const QString &what, const QSqlError &error);
    // The row of the query model behind a row of the table, through every
    // sorting proxy in between.
    int sourceRow(const QModelIndex &index) const;
    // The value in a column of the current row; null without a current row.
    QVariant currentValue(int column) const;
    // The ids of the selected rows, read before anything changes the list.
    QList<int> selectedIds() const;
    // The model the table shows the rows of; null while none is built.
    virtual QAbstractItemModel *listModel() const;

    DB *db;
    QSqlQueryModel *model = nullptr;
    DataTableView *tableView = nullptr;

private:
    QDialogButtonBox *buttonBox = nullptr;
    QList<QPair<QPushButton *, Enabling>> buttons;
};

} // namespace KestrinLab
