#pragma once

#include <QString>

class QWidget;

namespace KestrinLab {

class DB;
class DBElement;

// Saves the record; a refused save is shown in a critical box titled
// "Cannot save <what>" with the library's reason. The record's id, 0 when
// nothing was saved. A caller whose dialog comes back after the box says so:
// the box's button is then OK, as it leads back to the dialog.
enum class AfterRefusal { Stop, BackToDialog };
int submitOrReport(DBElement *record, DB *db, const QString &what, QWidget *parent,
                   AfterRefusal after = AfterRefusal::Stop);

// "<text> (<the library's last reason as failureReason() words it,
// escaped>)." in rich text, or
// "<text>." when the library gave none.
QString withFailureReason(const QString &text, DB *db);

} // namespace KestrinLab
