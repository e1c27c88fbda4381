#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace KestrinLab {

// A stored value of any length in a line edit that edits it: the whole value,
// past the line edit's usual limit of 32767 characters, set once. A line
// edit made with its text keeps the limit for typing and lays the text out
// again; this one does neither.
void setWholeText(QLineEdit *edit, const QString &text);

// The same for a text box. A word of megabytes broken anywhere takes minutes
// to lay out: a long value wraps at word boundaries only.
void setWholeText(QPlainTextEdit *edit, const QString &text);
void setWholeText(QTextEdit *edit, const QString &text);

// QInputDialog::getText for a line that may hold a stored value of any
// length: the same dialog, its line taking the whole value.
QString getWholeText(QWidget *parent, const QString &title, const QString &label,
                     const QString &text, bool *ok);

// The tool tip of an elided value: a tool tip is laid out whole when it
// shows, so a value past a few thousand characters is shown elided to
// them, in lines.
QString elidedToolTip(const QString &text);

// A rich-text link whose target is the whole address and whose visible text
// is the address elided; both escaped.
QString elidedLink(const QString &address);

} // namespace KestrinLab
