#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace KestrinLab {
namespace Testing {

// Hovers the point of the widget as the mouse would (a tool-tip help event)
// and gives the text of the tool tip that shows, then hides it; empty when
// none shows.
QString shownToolTip(QWidget *widget, const QPoint &at);

} // namespace Testing
} // namespace KestrinLab
