/*
 * Asks for a name in a one-line dialog until it is new in the table's Name column, showing the
 * last entry again after each duplicate warning.
 */
#include "askRecordName.h"

#include "DB.h"
#include "longTexts.h"

#include <QLineEdit>
#include <QMessageBox>

namespace KestrinLab {

QString askRecordName(DB *db, QWidget *parent, const RecordNameQuestion &question,
                      const QString &shown)
{
    QString text = shown;
    for (;;) {
        bool ok = false;
        text = getWholeText(parent, question.title, question.label, text, &ok);
        // Both a cancel and an empty entry give an empty string.
        if (!ok || text.isEmpty())
            return QString();
        if (!db->exists(question.table, QStringLiteral("Name"), text))
            return text;
        QMessageBox::warning(parent, question.duplicateTitle, question.duplicateText,
                             QMessageBox::Ok, QMessageBox::Ok);
    }
}

} // namespace KestrinLab
