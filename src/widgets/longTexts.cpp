#include "longTexts.h"

#include "elidedText.h"

#include <climits>

#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace KestrinLab {

namespace {

constexpr int toolTipLength = 4000;
constexpr int toolTipLineLength = 100;
// Past this a text box stops breaking words anywhere.
constexpr int longBoxText = 100000;

} // namespace

void setWholeText(QLineEdit *edit, const QString &text)
{
    if (text.size() > edit->maxLength())
        edit->setMaxLength(INT_MAX);
    edit->setText(text);
    // Shown from its start, as a short value is.
    edit->setCursorPosition(0);
}

void setWholeText(QPlainTextEdit *edit, const QString &text)
{
    if (text.size() > longBoxText)
        edit->setWordWrapMode(QTextOption::WordWrap);
    edit->setPlainText(text);
}

void setWholeText(QTextEdit *edit, const QString &text)
{
    if (text.size() > longBoxText)
        edit->setWordWrapMode(QTextOption::WordWrap);
    edit->setPlainText(text);
}

QString getWholeText(QWidget *parent, const QString &title, const QString &label,
                     const QString &text, bool *ok)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    if (auto *edit = dialog.findChild<QLineEdit *>())
        setWholeText(edit, text);
    else
        dialog.setTextValue(text);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}

QString elidedToolTip(const QString &text)
{
    if (text.size() <= toolTipLength)
        return text;
    const QString kept = elidedText(text, toolTipLength);
    QString lines;
    lines.reserve(kept.size() + kept.size() / toolTipLineLength + 1);
    int start = 0;
    while (start < kept.size()) {
        int length = qMin(toolTipLineLength, kept.size() - start);
        // A line ends before a surrogate pair it would split.
        if (start + length < kept.size() && kept.at(start + length - 1).isHighSurrogate())
            --length;
        if (!lines.isEmpty())
            lines += QLatin1Char('\n');
        lines += kept.midRef(start, length);
        start += length;
    }
    return lines;
}

QString elidedLink(const QString &address)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(address.toHtmlEscaped(), elidedText(address).toHtmlEscaped());
}

} // namespace KestrinLab
