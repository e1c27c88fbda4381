#pragma once

#include <cmath>

#include <QPointF>

namespace KestrinLab {

// Distances and vector helpers of the graph editor's items, in scene units.
namespace GraphGeometry {

constexpr double regionRadius = 20;
constexpr double organRadius = 15;
// An organ node never comes closer to its region node than this.
constexpr double organDistance = 35;
constexpr double regionLeverBase = 25;
constexpr double lineOrganEndDistance = 18.5;
constexpr double regionLinkGap = 21;
constexpr double organLinkGap = 16;
constexpr double lengthGuard = 0.0001;

inline double length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

// (0, 0) for a vector too short to have a direction.
inline QPointF unit(const QPointF &v)
{
    const double l = length(v);
    if (!(l > lengthGuard))
        return QPointF();
    return v / l;
}

inline QPointF direction(double angle)
{
    return QPointF(std::cos(angle), std::sin(angle));
}

// atan2 raised into [0, 2 pi).
inline double positiveAngle(const QPointF &v)
{
    const double a = std::atan2(v.y(), v.x());
    return a < 0 ? a + 2 * M_PI : a;
}

inline bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Values from a library edited by other means may be infinite or no number:
// no item is put at such a place.
inline QPointF finiteOr(const QPointF &p, const QPointF &fallback)
{
    return isFinite(p) ? p : fallback;
}

inline double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// No worm reaches this far: a stored value beyond it (or no number at all)
// puts no item far out of every view.
constexpr double farOutside = 1e5;

inline bool isSound(double v)
{
    return std::isfinite(v) && std::abs(v) <= farOutside;
}

inline bool isSound(const QPointF &p)
{
    return isSound(p.x()) && isSound(p.y());
}

inline QPointF soundOr(const QPointF &p, const QPointF &fallback)
{
    return isSound(p) ? p : fallback;
}

inline double soundOr(double v, double fallback)
{
    return isSound(v) ? v : fallback;
}

} // namespace GraphGeometry

} // namespace KestrinLab
