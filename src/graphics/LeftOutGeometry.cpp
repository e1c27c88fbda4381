#include "LeftOutGeometry.h"

#include "LineOrgan.h"
#include "Morphology.h"
#include "Organ.h"
#include "Region.h"
#include "RegionParam.h"
#include "RegionsLink.h"
#include "SpotOrgan.h"

#include <cmath>

#include <QCoreApplication>
#include <QSet>

namespace KestrinLab {

namespace {

// The region's own values: its parameters and the links its sides follow.
bool soundValues(const Region *region)
{
    for (const RegionParam *param : region->params()) {
        if (param && !LeftOutGeometry::sound(param->value()))
            return false;
    }
    for (const RegionsLink *link : region->links()) {
        if (!LeftOutGeometry::soundLink(link))
            return false;
    }
    return true;
}

QString count(int n, const char *one, const char *many)
{
    return QCoreApplication::translate("LeftOutGeometry", n == 1 ? one : many).arg(n);
}

} // namespace

bool LeftOutGeometry::sound(double value)
{
    return std::isfinite(value) && std::abs(value) <= farOutside;
}

bool LeftOutGeometry::sound(const QPointF &point)
{
    return sound(point.x()) && sound(point.y());
}

bool LeftOutGeometry::soundLink(const RegionsLink *link)
{
    return link && sound(link->dist()) && sound(link->angle()) && sound(link->ratio());
}

bool LeftOutGeometry::drawable(const Region *region)
{
    if (!soundValues(region))
        return false;
    for (const RegionsLink *link : region->links()) {
        const Region *other = link->otherRegion(region);
        if (other && !soundValues(other))
            return false;
    }
    return true;
}

bool LeftOutGeometry::soundOrgan(const Organ *organ)
{
    if (!sound(organ->position()))
        return false;
    if (organ->kind() == OrganKind::LineOrgan) {
        const auto *line = static_cast<const LineOrgan *>(organ);
        return sound(line->end1()) && sound(line->end2());
    }
    return sound(static_cast<const SpotOrgan *>(organ)->rot());
}

LeftOutGeometry LeftOutGeometry::of(const Morphology *morphology)
{
    LeftOutGeometry result;
    if (!morphology)
        return result;
    QSet<const Region *> seen;
    for (const Region *region : morphology->regions()) {
        if (!region || seen.contains(region))
            continue;
        seen.insert(region);
        if (!drawable(region))
            ++result.regions;
        for (const Organ *organ : region->organs()) {
            if (organ && !soundOrgan(organ))
                ++result.organs;
        }
    }
    return result;
}

QString LeftOutGeometry::parts() const
{
    if (regions > 0 && organs > 0)
        return QCoreApplication::translate("LeftOutGeometry", "%1 and %2")
                .arg(count(regions, "%1 region", "%1 regions"),
                     count(organs, "%1 organ", "%1 organs"));
    if (regions > 0)
        return count(regions, "%1 region", "%1 regions");
    if (organs > 0)
        return count(organs, "%1 organ", "%1 organs");
    return QString();
}

} // namespace KestrinLab
