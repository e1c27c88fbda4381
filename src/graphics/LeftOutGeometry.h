#pragma once

#include <QPointF>
#include <QString>

namespace KestrinLab {

class Morphology;
class Organ;
class Region;
class RegionsLink;

// The parts of a body plan that the drawings leave out because a value they
// are drawn from is not finite or lies far outside any worm. The record keeps
// those values; the views say how many parts were left out.
class LeftOutGeometry
{
public:
    // No worm reaches this far from its first region.
    static constexpr double farOutside = 1e5;

    static bool sound(double value);
    static bool sound(const QPointF &point);
    static bool soundLink(const RegionsLink *link);
    // A region's outline reads its own values and the sides of the regions
    // it is linked to.
    static bool drawable(const Region *region);
    static bool soundOrgan(const Organ *organ);

    static LeftOutGeometry of(const Morphology *morphology);

    int regions = 0;
    int organs = 0;

    bool isEmpty() const { return regions == 0 && organs == 0; }
    int total() const { return regions + organs; }
    // "2 regions and 1 organ"; empty when nothing is left out.
    QString parts() const;
};

} // namespace KestrinLab
