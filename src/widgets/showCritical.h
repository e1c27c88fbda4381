#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace KestrinLab {

// A critical box with a single button (Cancel unless told otherwise; OK when
// the box leads back to a dialog), modal over the parent. The
// text is rich text; each argument is escaped and put in place of its %1,
// %2, ..., so that outside text (names, paths, the library's reasons) shows
// as it is and never as markup, and elided when long.
void showCritical(QWidget *parent, const QString &title, const QString &text,
                  const QStringList &arguments = QStringList(),
                  QMessageBox::StandardButton button = QMessageBox::Cancel);

// The text with its %1, %2, ... replaced by the escaped arguments, in one
// pass: markers inside an argument stay as they are.
QString withEscapedArguments(const QString &text, const QStringList &arguments);

} // namespace KestrinLab
