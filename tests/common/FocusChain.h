#pragma once

#include <QStringList>

class QWidget;

namespace KestrinLab {
namespace Testing {

// What a reader of a failed focus test needs to tell a widget: its object
// name, else a button's text (or tool tip), else the text of the label whose
// buddy it is, else its accessible name, else its class.
QString focusName(const QWidget *widget);

// The widget of `window` that takes the focus and that focusName calls
// `name`; null when there is none.
QWidget *focusableNamed(QWidget *window, const QString &name);

// Shows `window` (if it is not shown), makes it active, gives `first` the
// focus and presses Tab until the focus comes back to `first`, to a widget
// outside the window, or `maxSteps` presses were made. Gives the names of
// the widgets that had the focus, `first` included, in order.
QStringList tabChain(QWidget *window, QWidget *first, int maxSteps = 60);

// The same with Shift+Tab (Qt::Key_Backtab), for the way back.
QStringList backtabChain(QWidget *window, QWidget *first, int maxSteps = 60);

} // namespace Testing
} // namespace KestrinLab
