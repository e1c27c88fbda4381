#include "DialogSettings.h"

#include <QDialog>
#include <QSettings>

namespace KestrinLab {

namespace {

// A child of the dialog: children go while the dialog is still a whole
// widget with its size and state, after its own destructor ran.
class SettingsKeeper : public QObject
{
public:
    SettingsKeeper(QDialog *dialog, const QString &group)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_group(group)
    { }
    ~SettingsKeeper() override { DialogSettings::write(m_dialog, m_group); }

private:
    const QDialog *m_dialog;
    QString m_group;
};

} // namespace

void DialogSettings::keep(QDialog *dialog, const QSize &defaultSize)
{
    // The class name now: while the dialog is torn down it no longer has it.
    const QString group = groupOf(dialog);
    read(dialog, group, defaultSize.isValid() ? defaultSize : dialog->size());
    new SettingsKeeper(dialog, group);
}

QString DialogSettings::groupOf(const QDialog *dialog)
{
    const QString name = QString::fromLatin1(dialog->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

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
