#include "failureReason.h"

#include <QSqlError>
#include <QStringList>

namespace KestrinLab {

namespace {

// What the SQLite driver says of every failure of a step: it names the step,
// not the cause, which SQLite's own message gives.
bool namesOnlyTheStep(const QString &driverText)
{
    static const QStringList steps = {
            QStringLiteral("Unable to fetch row"),
            QStringLiteral("Unable to execute statement"),
            QStringLiteral("Unable to execute multiple statements at a time"),
            QStringLiteral("Unable to reset statement"),
            QStringLiteral("Unable to bind parameters"),
            QStringLiteral("Unable to begin transaction"),
            QStringLiteral("Unable to commit transaction"),
            QStringLiteral("Unable to rollback transaction"),
            QStringLiteral("Error opening database"),
            QStringLiteral("Error closing database"),
    };
    return steps.contains(driverText, Qt::CaseInsensitive);
}

} // namespace

QString failureReason(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (database.isEmpty())
        return driver;
    if (driver.isEmpty() || namesOnlyTheStep(driver)
        || database.contains(driver, Qt::CaseInsensitive))
        return database;
    return database + QStringLiteral("; ") + driver;
}

} // namespace KestrinLab
