#include "submitOrReport.h"

#include "DB.h"
#include "DBElement.h"

#include <QMessageBox>
#include <QSqlError>

namespace KestrinLab {

QString withFailureReason(const QString &text, DB *db)
{
    const QString reason = db->lastError().text().trimmed();
    if (reason.isEmpty())
        return text + QLatin1Char('.');
    return text + QStringLiteral(" (") + reason.toHtmlEscaped() + QStringLiteral(").");
}

int submitOrReport(DBElement *record, DB *db, const QString &what, QWidget *parent)
{
    const int id = record->submit(db);
    if (id > 0)
        return id;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Cannot save ") + what,
                    withFailureReason(QStringLiteral("Unable to save the ") + what, db),
                    QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::RichText);
    box.exec();
    return 0;
}

} // namespace KestrinLab
