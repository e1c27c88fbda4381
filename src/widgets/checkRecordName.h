#pragma once

#include <QString>

class QDialog;
class QLineEdit;

namespace KestrinLab {

class DB;

// Whether a record form may accept name: it must not be empty, and a name
// other than the opening one must be free in the column of the table. If not,
// warns with the matching box (one Ok) and puts the focus back on edit. A new
// record opens with no name, so its name is always looked up.
bool checkRecordName(QDialog *dialog, QLineEdit *edit, DB *db, const QString &table,
                     const QString &column, const QString &name, const QString &openingName,
                     const QString &emptyTitle, const QString &emptyText, const QString &takenTitle,
                     const QString &takenText);

} // namespace KestrinLab
