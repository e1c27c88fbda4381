#pragma once

#include <QList>

class QFocusEvent;
class QWidget;

namespace KestrinLab {

// Parts of an editor that wait to be seen (result sets, their cards) hold a
// place in the Tab order until they build their fields.

// The fields of a widget just built take its place in the window's Tab
// chain, and the widget itself takes the focus no more.
void takeTabPlace(QWidget *widget, const QList<QWidget *> &fields);
// Shows the children of a widget built in sight now rather than by its
// layout's queued call, so that a field given the focus at once can be
// scrolled into sight.
void showBuiltChildren(QWidget *widget);
// The focus that reached a widget as it was built goes on to its first
// field, or back to the last on Shift+Tab.
void handFocusOn(const QFocusEvent *event, const QList<QWidget *> &fields);

} // namespace KestrinLab
