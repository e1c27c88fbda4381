/*
 * Builds and shows a rich-text critical box whose %N markers are filled with elided, HTML-escaped
 * arguments in a single left-to-right scan.
 */
#include "showCritical.h"

#include "elidedText.h"

#include <QMessageBox>

namespace KestrinLab {

QString withEscapedArguments(const QString &text, const QStringList &arguments)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            int end = i + 1;
            int number = 0;
            // Digits are read only while the number is under 100, so %1234 reads as marker 123 and
            // the trailing 4 stays as text.
            while (end < text.size() && text.at(end).isDigit() && number < 100)
                number = number * 10 + text.at(end++).digitValue();
            // A marker with no matching argument, such as %0, or %3 with two arguments, is copied
            // unchanged, digits included.
            if (number >= 1 && number <= arguments.size()) {
                result += arguments.at(number - 1).toHtmlEscaped();
                i = end - 1;
                continue;
            }
        }
        result += c;
    }
    return result;
}

void showCritical(QWidget *parent, const QString &title, const QString &text,
                  const QStringList &arguments, QMessageBox::StandardButton button)
{
    // A box names a record short: laying out a name of megabytes freezes it.
    QStringList shown;
    shown.reserve(arguments.size());
    for (const QString &argument : arguments)
        shown << elidedText(argument);
    QMessageBox box(QMessageBox::Critical, title, withEscapedArguments(text, shown), button,
                    parent);
    // Rich text is set explicitly so the box never guesses plain text and shows the markup
    // literally.
    box.setTextFormat(Qt::RichText);
    box.exec();
}

} // namespace KestrinLab
