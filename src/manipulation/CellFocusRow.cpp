/*
 * An event filter, owned by the table and installed on each watched cell widget, makes a cell
 * widget's row current when that widget takes the focus.
 */
#include "CellFocusRow.h"

#include <QEvent>
#include <QTableWidget>

namespace KestrinLab {

CellFocusRow::CellFocusRow(QTableWidget *table)
    : QObject(table)
    , table(table)
{ }

void CellFocusRow::watch(QWidget *cellWidget)
{
    cellWidget->installEventFilter(this);
}

bool CellFocusRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                // Only the row is compared, so focusing another widget in the current row leaves
                // the current cell unchanged.
                if (table->cellWidget(row, column) == watched && table->currentRow() != row)
                    table->setCurrentCell(row, column);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace KestrinLab
