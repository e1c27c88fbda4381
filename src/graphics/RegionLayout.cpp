#include "RegionLayout.h"

#include "Region.h"
#include "RegionsLink.h"

#include <cmath>

namespace KestrinLab {

namespace {

bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A link that would carry a region farther than any worm reaches is not
// followed: the region starts a group of its own.
bool withinReach(const RegionsLink *link)
{
    const double farOutside = 1e5;
    return std::isfinite(link->dist()) && std::abs(link->dist()) <= farOutside
            && std::isfinite(link->angle()) && std::abs(link->angle()) <= farOutside;
}

} // namespace

void RegionLayout::layOut(const QList<Region *> &regions, const Place &place)
{
    QList<QRectF> groups;
    QList<Region *> unplaced = regions;
    while (!unplaced.isEmpty()) {
        Region *first = unplaced.takeFirst();
        groups << walk(first, QPointF(0, 0), unplaced, place);
    }

    unplaced = regions;
    double x = 0.0;
    for (int k = 0; k < groups.size() && !unplaced.isEmpty(); ++k) {
        Region *first = unplaced.takeFirst();
        double y = -groups.at(k).center().y();
        if (!std::isfinite(y))
            y = 0.0;
        walk(first, QPointF(x, y), unplaced, place);
        if (k + 1 < groups.size()) {
            const double step = groups.at(k).right() - groups.at(k + 1).left() + 25;
            if (std::isfinite(step))
                x += step;
        }
    }
}

// Iterative, so that a long chain from another library cannot exhaust the
// stack; the order is that of the recursive walk.
QRectF RegionLayout::walk(Region *first, const QPointF &at, QList<Region *> &unplaced,
                          const Place &place)
{
    struct Step
    {
        Region *region;
        QPointF at;
        int nextLink;
        QRectF rect;
    };
    QList<Step> path;
    path.append({first, at, 0, place(first, at)});
    QRectF result;
    while (!path.isEmpty()) {
        Step &step = path.last();
        const QList<RegionsLink *> links = step.region->links();
        if (step.nextLink < links.size()) {
            const RegionsLink *link = links.at(step.nextLink++);
            if (!link || !withinReach(link))
                continue;
            Region *other = link->otherRegion(step.region);
            if (!unplaced.removeOne(other))
                continue;
            const double a = link->angleFrom(step.region);
            QPointF next = step.at + link->dist() * QPointF(std::cos(a), std::sin(a));
            // A number that is no number puts the region on its neighbour.
            if (!isFinite(next))
                next = step.at;
            const QPointF from = next;
            path.append({other, from, 0, place(other, from)});
            continue;
        }
        const QRectF rect = step.rect;
        path.removeLast();
        if (path.isEmpty())
            result = rect;
        else
            path.last().rect |= rect;
    }
    return result;
}

} // namespace KestrinLab
