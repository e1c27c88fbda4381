#pragma once

#include <functional>

#include <QList>
#include <QPointF>
#include <QRectF>

namespace KestrinLab {

class Region;

// Where the regions of a body plan go: each connected group is walked
// depth-first from its first region along the links, then the groups are
// set side by side, 25 units apart, each centred on y = 0. The worm drawing
// and the graph editor share it, each with its own items.
class RegionLayout
{
public:
    // Puts the item of a region at a point and returns its rectangle there.
    using Place = std::function<QRectF(Region *region, const QPointF &at)>;

    static void layOut(const QList<Region *> &regions, const Place &place);

private:
    static QRectF walk(Region *first, const QPointF &at, QList<Region *> &unplaced,
                       const Place &place);
};

} // namespace KestrinLab
