#pragma once

namespace KestrinLab {

// Angles are radians, counter-clockwise from the +x axis.

// The same direction seen from the other end.
double opposite(double a);
// The unsigned angle between two directions, in [0, pi].
double angleDiff(double a, double b);
// The angle reduced to [0, 2 pi); a value that rounds up to 2 pi gives 0.
double normalizedAngle(double a);

} // namespace KestrinLab
