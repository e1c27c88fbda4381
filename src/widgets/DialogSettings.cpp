#include "DialogSettings.h"

#include <QDialog>
#include <QSettings>

namespace KestrinLab {

void DialogSettings::read(QDialog *dialog, const QString &group, const QSize &defaultSize)
{
    QSettings settings;
    settings.beginGroup(group);
    dialog->resize(settings.value(QStringLiteral("size"), defaultSize).toSize());
    // The state only: showing it now would make the later exec() non-modal.
    if (settings.value(QStringLiteral("maximized"), false).toBool())
        dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    settings.endGroup();
}

void DialogSettings::write(const QDialog *dialog, const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    if (dialog->isMaximized()) {
        settings.setValue(QStringLiteral("maximized"), true);
    } else {
        settings.setValue(QStringLiteral("maximized"), false);
        settings.setValue(QStringLiteral("size"), dialog->size());
    }
    settings.endGroup();
}

} // namespace KestrinLab
