/*
 * Prompts again and again until the user cancels, leaves the line empty, or gives a name the
 * database does not yet hold in the given column. Each prompt goes through getWholeText, so a long
 * stored name comes back whole. A taken name gets a warning box before the next prompt.
 */
#include "askUniqueName.h"

#include "DB.h"
#include "longTexts.h"

#include <QLineEdit>
#include <QMessageBox>

namespace KestrinLab {

void askUniqueName(DB *db, QWidget *parent, const QString &title, const QString &type,
                   const QString &field, QString &name)
{
    const QString lowerType = type.toLower();
    const QString lowerField = field.toLower();
    const QString prompt = type + QLatin1Char(' ') + lowerField + QLatin1Char(':');

    // Starts from the caller's name, then keeps the last refused text, so each new prompt is
    // prefilled with it.
    QString text = name;
    for (;;) {
        bool ok = false;
        text = getWholeText(parent, title, prompt, text, &ok);
        // Cancelling and entering nothing both clear name, so the caller cannot tell them apart.
        if (!ok || text.isEmpty()) {
            name.clear();
            return;
        }
        if (!db->exists(type, field, text)) {
            name = text;
            return;
        }
        // Asked again, with the refused name still in the line.
        QMessageBox::warning(parent,
                             type + QStringLiteral(" with same ") + lowerField
                                     + QStringLiteral(" found"),
                             QStringLiteral("The database already contains a ") + lowerType
                                     + QStringLiteral(" with the same ") + lowerField
                                     + QStringLiteral(". Please, specify a different ") + lowerField
                                     + QStringLiteral(" for this ") + lowerType + QLatin1Char('.'),
                             QMessageBox::Ok, QMessageBox::Ok);
    }
}

} // namespace KestrinLab
