/*
 * Sends a tool-tip help event at a point of the widget, with the matching global position, and
 * waits for QToolTip to show. It returns the tip's text and hides it, so the next call starts with
 * no tip shown. If the wait times out, the result is empty.
 */
#include "ShownToolTip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWidget>

namespace KestrinLab {
namespace Testing {

QString shownToolTip(QWidget *widget, const QPoint &at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }))
        return QString();
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    return tip;
}

} // namespace Testing
} // namespace KestrinLab
