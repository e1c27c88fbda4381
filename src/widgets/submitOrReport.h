#pragma once

#include <QString>

class QWidget;

namespace KestrinLab {

class DB;
class DBElement;

// Saves the record; a refused save is shown in a critical box titled
// "Cannot save <what>" with the library's reason. The record's id, 0 when
// nothing was saved.
int submitOrReport(DBElement *record, DB *db, const QString &what, QWidget *parent);

// "<text> (<the library's last reason, escaped>)." in rich text, or
// "<text>." when the library gave none.
QString withFailureReason(const QString &text, DB *db);

} // namespace KestrinLab
