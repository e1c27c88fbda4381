/*
 * Saves a record through its submit call and, on refusal, reports the library's last error in a
 * critical box; withFailureReason words that error for the box.
 */
#include "submitOrReport.h"

#include "DB.h"
#include "DBElement.h"
#include "WidgetsLogging.h"
#include "failureReason.h"
#include "showCritical.h"

#include <QSqlError>

namespace KestrinLab {

QString withFailureReason(const QString &text, DB *db)
{
    const QString reason = failureReason(db->lastError());
    if (reason.isEmpty())
        return text + QLatin1Char('.');
    // The reason is escaped because the box text is rich text.
    return text + QStringLiteral(" (") + reason.toHtmlEscaped() + QStringLiteral(").");
}

int submitOrReport(DBElement *record, DB *db, const QString &what, QWidget *parent,
                   AfterRefusal after)
{
    if (!record || !db) {
        qCWarning(lcWidgets) << "submitOrReport of a" << what << "without a record or a library";
        return 0;
    }
    const int id = record->submit(db);
    // Any id of zero or below counts as a refusal, and the function then returns 0 whatever submit
    // gave.
    if (id > 0)
        return id;
    showCritical(parent, QStringLiteral("Cannot save ") + what,
                 withFailureReason(QStringLiteral("Unable to save the ") + what, db), {},
                 after == AfterRefusal::BackToDialog ? QMessageBox::Ok : QMessageBox::Cancel);
    return 0;
}

} // namespace KestrinLab
