/*
 * Radian helpers that reduce by whole turns with floor, so negative angles reduce the same way as
 * positive ones.
 */
#include "Angles.h"

#include <cmath>

namespace KestrinLab {

namespace {
const double fullTurn = 2.0 * M_PI;
}

double opposite(double a)
{
    return a >= M_PI ? a - M_PI : a + M_PI;
}

double angleDiff(double a, double b)
{
    // Example: a = 0.1 and b = 2π − 0.1 give d = 0.2.
    const double d = (a - b) - std::floor((a - b) / fullTurn) * fullTurn;
    return d > M_PI ? fullTurn - d : d;
}

double normalizedAngle(double a)
{
    if (!std::isfinite(a))
        return 0.0;
    const double reduced = a - std::floor(a / fullTurn) * fullTurn;
    // A tiny negative angle reduces to exactly 2 pi.
    if (reduced >= fullTurn || reduced < 0.0)
        return 0.0;
    return reduced;
}

} // namespace KestrinLab
