#pragma once

#include <QString>

class QWidget;

namespace KestrinLab {

class DB;

// Asks for a name that no row of the table type has in the column field yet.
// On return name holds the accepted name, or is empty when the user cancelled
// or entered nothing.
void askUniqueName(DB *db, QWidget *parent, const QString &title, const QString &type,
                   const QString &field, QString &name);

} // namespace KestrinLab
