#pragma once

#include <QPointF>

namespace KestrinLab {

// Angles are radians, counter-clockwise from the +x axis.

// (x cos t + y sin t, y cos t - x sin t): the point turned by -t.
QPointF rotatePoint(const QPointF &point, double t);

// The angle halfway from a to b turning counter-clockwise; it may lie
// beyond 2 pi.
double midAngle(double a, double b);

} // namespace KestrinLab
