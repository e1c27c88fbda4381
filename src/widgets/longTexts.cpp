#include "longTexts.h"

#include "elidedText.h"

#include <climits>

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace KestrinLab {

namespace {

constexpr int toolTipLength = 4000;
constexpr int toolTipLineLength = 100;
// Past this a text box stops breaking words anywhere.
constexpr int longBoxText = 100000;

// The whole value of a field too long to edit; unset on any other field.
const char *const storedValueProperty = "tarvelStoredValue";

bool keptAsStored(const QObject *edit)
{
    return edit->property(storedValueProperty).isValid();
}

// The part of a value a field shows: all of it, or the end of a long one,
// from a whole character. A long one is kept as the field's stored value and
// told in its tool tip.
QString shownPart(QWidget *edit, const QString &text)
{
    if (text.size() <= longFieldLength) {
        edit->setProperty(storedValueProperty, QVariant());
        return text;
    }
    int start = text.size() - shownEndLength;
    if (text.at(start).isLowSurrogate())
        --start;
    edit->setProperty(storedValueProperty, text);
    edit->setToolTip(QCoreApplication::translate("longTexts",
                                                 "This value is %L1 characters long, too long to "
                                                 "edit here; it is kept as stored.")
                             .arg(text.size()));
    return text.mid(start);
}

// Read-only refuses typing, pasting, dropping, undo and redo, from keys and
// from the context menu alike: nothing can replace the part not shown.
template<typename Box>
void setBoxText(Box *edit, const QString &text)
{
    const QString shown = shownPart(edit, text);
    if (shown.size() > longBoxText)
        edit->setWordWrapMode(QTextOption::WordWrap);
    edit->setPlainText(shown);
    if (keptAsStored(edit))
        edit->setReadOnly(true);
}

// What a field holds: its text, or the stored value of one too long to edit.
QString heldText(const QObject *edit, const QString &shown)
{
    return keptAsStored(edit) ? edit->property(storedValueProperty).toString() : shown;
}

} // namespace

void setWholeText(QLineEdit *edit, const QString &text)
{
    const QString shown = shownPart(edit, text);
    if (shown.size() > edit->maxLength())
        edit->setMaxLength(INT_MAX);
    edit->setText(shown);
    // Shown from its start, as a short value is.
    edit->setCursorPosition(0);
    if (keptAsStored(edit))
        edit->setReadOnly(true);
}

void setWholeText(QPlainTextEdit *edit, const QString &text)
{
    setBoxText(edit, text);
}

void setWholeText(QTextEdit *edit, const QString &text)
{
    setBoxText(edit, text);
}

QString wholeText(const QLineEdit *edit)
{
    return heldText(edit, edit->text());
}

QString wholeText(const QPlainTextEdit *edit)
{
    return heldText(edit, edit->toPlainText());
}

QString wholeText(const QTextEdit *edit)
{
    return heldText(edit, edit->toPlainText());
}

QString getWholeText(QWidget *parent, const QString &title, const QString &label,
                     const QString &text, bool *ok)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    auto *edit = dialog.findChild<QLineEdit *>();
    if (edit)
        setWholeText(edit, text);
    else
        dialog.setTextValue(text);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    if (!accepted)
        return QString();
    return edit ? wholeText(edit) : dialog.textValue();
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
    // No service takes an address of megabytes: it is shown, not linked.
    if (address.size() > longFieldLength)
        return elidedText(address).toHtmlEscaped();
    return QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(address.toHtmlEscaped(), elidedText(address).toHtmlEscaped());
}

QString elidedLink(const QString &start, const QString &value, const QString &end)
{
    if (qint64(start.size()) + value.size() + end.size() <= longFieldLength)
        return elidedLink(start + value + end);
    // Copying megabytes only to show a few hundred characters of them costs
    // seconds: a stand-in with the same ends elides to the same text.
    QString ends;
    ends.reserve(start.size() + 2 * shownTextLength + end.size());
    ends += start;
    if (value.size() > 2 * shownTextLength) {
        ends += value.leftRef(shownTextLength);
        ends += value.rightRef(shownTextLength);
    } else {
        ends += value;
    }
    ends += end;
    return elidedText(ends).toHtmlEscaped();
}

} // namespace KestrinLab
