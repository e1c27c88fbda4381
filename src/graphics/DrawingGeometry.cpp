/*
 * Plane helpers for the drawings: turning a point about the origin and halving the
 * counter-clockwise turn from one angle to another.
 */
#include "DrawingGeometry.h"

#include <cmath>

namespace KestrinLab {

QPointF rotatePoint(const QPointF &point, double t)
{
    const double c = std::cos(t);
    const double s = std::sin(t);
    return QPointF(point.x() * c + point.y() * s, point.y() * c - point.x() * s);
}

double midAngle(double a, double b)
{
    double d = std::atan2(std::sin(b - a), std::cos(b - a));
    if (d < 0)
        d += 2 * M_PI;
    return a + d / 2;
}

} // namespace KestrinLab
