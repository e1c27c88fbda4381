#include "longTexts.h"

#include "elidedText.h"

#include <climits>

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>

namespace KestrinLab {

namespace {

constexpr int toolTipLength = 4000;
constexpr int toolTipLineLength = 100;
// Past this a text box stops breaking words anywhere.
constexpr int longBoxText = 100000;

// The stored value and how many of its first characters the field keeps
// without showing them.
const char *const storedValueProperty = "tarvelStoredValue";
const char *const keptLengthProperty = "tarvelKeptLength";

int keptLength(const QObject *edit)
{
    return edit->property(keptLengthProperty).toInt();
}

// Whether the whole of what the field shows was selected before its text
// changed: typing over it, or deleting it, replaces the kept start too.
const char *const allSelectedProperty = "tarvelAllSelected";

void forgetKept(QObject *edit)
{
    edit->setProperty(storedValueProperty, QVariant());
    edit->setProperty(keptLengthProperty, QVariant());
    edit->setProperty(allSelectedProperty, QVariant());
    if (auto *widget = qobject_cast<QWidget *>(edit))
        widget->setToolTip(QString());
}

void noteSelection(QObject *edit, bool all)
{
    edit->setProperty(allSelectedProperty, all);
}

void textEdited(QObject *edit, bool empty)
{
    if (empty || edit->property(allSelectedProperty).toBool())
        forgetKept(edit);
}

// The part of a long value a field shows: its end, from a whole character.
QString shownEnd(QObject *edit, const QString &text)
{
    if (text.size() <= longFieldLength) {
        forgetKept(edit);
        return text;
    }
    int kept = text.size() - shownEndLength;
    if (text.at(kept).isLowSurrogate())
        --kept;
    edit->setProperty(storedValueProperty, text);
    edit->setProperty(keptLengthProperty, kept);
    if (auto *widget = qobject_cast<QWidget *>(edit)) {
        widget->setToolTip(QCoreApplication::translate(
                                   "longTexts",
                                   "Only the last %L1 of its %L2 characters are shown here; the "
                                   "others are kept as they are stored. Typing over the whole "
                                   "field, or emptying it, replaces them too.")
                                   .arg(text.size() - kept)
                                   .arg(text.size()));
    }
    return text.mid(kept);
}

QString withKept(const QObject *edit, const QString &shown)
{
    const int kept = keptLength(edit);
    if (kept <= 0)
        return shown;
    const QString stored = edit->property(storedValueProperty).toString();
    QString whole;
    whole.reserve(kept + shown.size());
    whole += stored.leftRef(kept);
    whole += shown;
    return whole;
}

template<typename Box>
void setBoxText(Box *edit, const QString &text)
{
    const QString shown = shownEnd(edit, text);
    if (shown.size() > longBoxText)
        edit->setWordWrapMode(QTextOption::WordWrap);
    edit->setPlainText(shown);
    if (keptLength(edit) > 0) {
        // An emptied box is empty; the kept characters go with the rest.
        // Its selection is gone by the time the text has changed: the change
        // itself tells whether it took all the box held.
        QTextDocument *document = edit->document();
        QObject::connect(
                document, &QTextDocument::contentsChange, edit,
                [edit, document](int position, int removed, int added) {
                    const int before = document->characterCount() + removed - added;
                    textEdited(edit,
                               document->isEmpty()
                                       || (position == 0 && removed > 0 && removed >= before - 1));
                });
    }
}

} // namespace

void setWholeText(QLineEdit *edit, const QString &text)
{
    const QString shown = shownEnd(edit, text);
    if (shown.size() > edit->maxLength())
        edit->setMaxLength(INT_MAX);
    edit->setText(shown);
    // Shown from its start, as a short value is.
    edit->setCursorPosition(0);
    if (keptLength(edit) > 0) {
        QObject::connect(edit, &QLineEdit::selectionChanged, edit, [edit] {
            noteSelection(edit,
                          edit->selectionStart() == 0
                                  && edit->selectedText().size() == edit->text().size());
        });
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [edit](const QString &now) { textEdited(edit, now.isEmpty()); });
    }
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
    return withKept(edit, edit->text());
}

QString wholeText(const QPlainTextEdit *edit)
{
    return withKept(edit, edit->toPlainText());
}

QString wholeText(const QTextEdit *edit)
{
    return withKept(edit, edit->toPlainText());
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
