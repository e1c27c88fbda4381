#pragma once

#include <QSize>
#include <QString>

class QDialog;

namespace KestrinLab {

// The "size" and "maximized" of a record dialog, kept in a settings group
// named after its class.
class DialogSettings
{
public:
    static void read(QDialog *dialog, const QString &group, const QSize &defaultSize);
    static void write(const QDialog *dialog, const QString &group);
};

} // namespace KestrinLab
