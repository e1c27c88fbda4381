#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector>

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

    // The corners of an area that a drawing can use, in their order; the
    // others are counted in areaPoints.
    QPolygonF soundPolygon(const QVector<QPointF> &corners);
    // Where a part whose place is left out is shown to be edited: each
    // coordinate that is not sound is taken as 0.
    static QPointF safePlace(const QPointF &point);

    int regions = 0;
    int organs = 0;
    int areaPoints = 0;
    // Joins whose second piece cannot be placed: its offset or turn is left
    // out.
    int joinedPieces = 0;

    bool isEmpty() const { return total() == 0; }
    int total() const { return regions + organs + areaPoints + joinedPieces; }
    LeftOutGeometry &operator+=(const LeftOutGeometry &other);
    // "2 regions and 1 organ"; empty when nothing is left out.
    QString parts() const;
    // The sentence a drawing shows: what it leaves out and that the stored
    // values are kept; empty when nothing is left out.
    QString notDrawn() const;
};

} // namespace KestrinLab
