#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace KestrinLab {

// A stored value of any length in a line edit that edits it, set once. A
// line edit made with its text keeps the limit of 32767 characters for
// typing and lays the text out again; this one does neither. Laying out text
// takes tens of bytes a character, so a value past longFieldLength is not
// edited at all: the field shows its last shownEndLength characters, is
// read-only and says in its tool tip that the value is kept as stored. Read
// such a field with wholeText, and leave it read-only with its text as set:
// wholeText gives the stored value whatever the field shows.
constexpr int longFieldLength = 1 << 23;
constexpr int shownEndLength = 50000;
void setWholeText(QLineEdit *edit, const QString &text);

// The same for a text box. A word of megabytes broken anywhere takes minutes
// to lay out: a long value wraps at word boundaries only.
void setWholeText(QPlainTextEdit *edit, const QString &text);
void setWholeText(QTextEdit *edit, const QString &text);

// The value a field set by setWholeText holds now: its text, or the whole
// stored value of a field too long to edit.
QString wholeText(const QLineEdit *edit);
QString wholeText(const QPlainTextEdit *edit);
QString wholeText(const QTextEdit *edit);

// QInputDialog::getText for a line that may hold a stored value of any
// length: the same dialog, its line taking the whole value (one past
// longFieldLength read-only, to be taken as it stands or cancelled).
QString getWholeText(QWidget *parent, const QString &title, const QString &label,
                     const QString &text, bool *ok);

// The tool tip of an elided value: a tool tip is laid out whole when it
// shows, so a value past a few thousand characters is shown elided to
// them, in lines.
QString elidedToolTip(const QString &text);

// A rich-text link whose target is the whole address and whose visible text
// is the address elided; both escaped. An address past longFieldLength is
// shown elided without a link.
QString elidedLink(const QString &address);
// The same for the address start + value + end, which is built only when it
// is linked: of an address past longFieldLength only the ends show.
QString elidedLink(const QString &start, const QString &value, const QString &end);

} // namespace KestrinLab
