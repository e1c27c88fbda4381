#pragma once

#include <QObject>

class QTableWidget;
class QWidget;

namespace KestrinLab {

// Makes the row of a table's cell widget current when that widget takes
// the focus, so that buttons acting on the current row act on the row the
// keyboard reached.
class CellFocusRow : public QObject
{
    Q_OBJECT

public:
    explicit CellFocusRow(QTableWidget *table);

    void watch(QWidget *cellWidget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *table;
};

} // namespace KestrinLab
