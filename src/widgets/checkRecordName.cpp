/*
 * Checks a record form's name before it is accepted. An empty name is refused first, then a
 * changed name already in the column; either case shows its warning and puts the focus back on the
 * edit.
 */
#include "checkRecordName.h"

#include "DB.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace KestrinLab {

bool checkRecordName(QDialog *dialog, QLineEdit *edit, DB *db, const QString &table,
                     const QString &column, const QString &name, const QString &openingName,
                     const QString &emptyTitle, const QString &emptyText, const QString &takenTitle,
                     const QString &takenText)
{
    QString title;
    QString text;
    if (name.isEmpty()) {
        title = emptyTitle;
        text = emptyText;
    } else if (name != openingName && db->exists(table, column, name)) {
        title = takenTitle;
        text = takenText;
    } else {
        return true;
    }
    QMessageBox::warning(dialog, title, text, QMessageBox::Ok, QMessageBox::Ok);
    edit->setFocus();
    return false;
}

} // namespace KestrinLab
