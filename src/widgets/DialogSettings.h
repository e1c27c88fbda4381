#pragma once

#include <QSize>
#include <QString>

class QDialog;

namespace KestrinLab {

// The "size" and "maximized" of a dialog, kept in a settings group named
// after its class.
class DialogSettings
{
public:
    // One call at the end of the constructor: the settings are read now and
    // written when the dialog is destroyed. Without a default size, the
    // dialog's size at this moment is the default.
    static void keep(QDialog *dialog, const QSize &defaultSize = QSize());

    static void read(QDialog *dialog, const QString &group, const QSize &defaultSize);
    static void write(const QDialog *dialog, const QString &group);
    // "KestrinLab::GeneForm" -> "GeneForm".
    static QString groupOf(const QDialog *dialog);
};

} // namespace KestrinLab
