/*
 * Decides which values of a morphology are fit to draw and counts the parts the drawings leave
 * out. A value is sound when it is finite and within farOutside. Points, links, organs and regions
 * are judged through that test, a region together with the regions it links to. of() tallies whole
 * regions and organs over a morphology, while soundPolygon and the joinedPieces field are filled
 * in as a drawing proceeds. Tallies from several drawings are summed with +=, and parts and
 * notDrawn turn the total into translated text.
 */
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
#include <QStringList>

namespace KestrinLab {

namespace {

// The region's own values: its parameters and the links its sides follow.
bool soundValues(const Region *region)
{
    // Null parameter entries are passed over rather than counted against the region.
    for (const RegionParam *param : region->params()) {
        if (param && !LeftOutGeometry::sound(param->value()))
            return false;
    }
    // A null link fails soundLink, so it makes the region unsound.
    for (const RegionsLink *link : region->links()) {
        if (!LeftOutGeometry::soundLink(link))
            return false;
    }
    return true;
}

// Picks the singular form only when n is exactly one, translates it under the LeftOutGeometry
// context and fills %1 with n.
QString count(int n, const char *one, const char *many)
{
    return QCoreApplication::translate("LeftOutGeometry", n == 1 ? one : many).arg(n);
}

} // namespace

bool LeftOutGeometry::sound(double value)
{
    // NaN and infinities fail isfinite; 1e5 itself is sound, while 100000.5 is not.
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
    // Checked first because it rejects null links, so the loop below can call otherRegion on each
    // link.
    if (!soundValues(region))
        return false;
    for (const RegionsLink *link : region->links()) {
        // The neighbour's soundValues also checks its own links, so a bad link between the
        // neighbour and a third region makes this region undrawable too. A link with no other end
        // is judged by its own values only.
        const Region *other = link->otherRegion(region);
        if (other && !soundValues(other))
            return false;
    }
    return true;
}

bool LeftOutGeometry::soundOrgan(const Organ *organ)
{
    // The organ must not be null here.
    if (!sound(organ->position()))
        return false;
    // Every organ that is not of the line kind is read as a SpotOrgan and judged by its rotation.
    if (organ->kind() == OrganKind::LineOrgan) {
        const auto *line = static_cast<const LineOrgan *>(organ);
        return sound(line->end1()) && sound(line->end2());
    }
    return sound(static_cast<const SpotOrgan *>(organ)->rot());
}

LeftOutGeometry LeftOutGeometry::of(const Morphology *morphology)
{
    LeftOutGeometry result;
    // A null morphology counts nothing.
    if (!morphology)
        return result;
    // A region listed twice is judged, and its organs counted, only once.
    QSet<const Region *> seen;
    for (const Region *region : morphology->regions()) {
        if (!region || seen.contains(region))
            continue;
        seen.insert(region);
        // Organs are judged separately, whether or not their region is drawable.
        if (!drawable(region))
            ++result.regions;
        for (const Organ *organ : region->organs()) {
            if (organ && !soundOrgan(organ))
                ++result.organs;
        }
    }
    return result;
}

// Keeps the sound corners in order and counts the rest into this object's areaPoints, which is why
// the method is not static. For example, corners (0,0), (NaN,1) and (2,2) give a two-point polygon
// and add one.
QPolygonF LeftOutGeometry::soundPolygon(const QVector<QPointF> &corners)
{
    QPolygonF polygon;
    polygon.reserve(corners.size());
    for (const QPointF &corner : corners) {
        if (sound(corner))
            polygon << corner;
        else
            ++areaPoints;
    }
    return polygon;
}

QPointF LeftOutGeometry::safePlace(const QPointF &point)
{
    // For example, (3, inf) gives (3, 0).
    return QPointF(sound(point.x()) ? point.x() : 0.0, sound(point.y()) ? point.y() : 0.0);
}

LeftOutGeometry &LeftOutGeometry::operator+=(const LeftOutGeometry &other)
{
    // Adds each count field by field.
    regions += other.regions;
    organs += other.organs;
    areaPoints += other.areaPoints;
    joinedPieces += other.joinedPieces;
    return *this;
}

// Take 2 regions, 1 organ and 3 area points: last becomes "3 area points", the rest join as "2
// regions, 1 organ", and the result is "2 regions, 1 organ and 3 area points".
QString LeftOutGeometry::parts() const
{
    QStringList named;
    if (regions > 0)
        named << count(regions, "%1 region", "%1 regions");
    if (organs > 0)
        named << count(organs, "%1 organ", "%1 organs");
    if (areaPoints > 0)
        named << count(areaPoints, "%1 area point", "%1 area points");
    if (joinedPieces > 0)
        named << count(joinedPieces, "%1 joined piece", "%1 joined pieces");
    if (named.isEmpty())
        return QString();
    const QString last = named.takeLast();
    if (named.isEmpty())
        return last;
    return QCoreApplication::translate("LeftOutGeometry", "%1 and %2")
            .arg(named.join(QStringLiteral(", ")), last);
}

QString LeftOutGeometry::notDrawn() const
{
    if (isEmpty())
        return QString();
    // The singular sentence is chosen by the total, not by how many kinds are named: 1 organ reads
    // "1 organ is not drawn", and 2 regions read "2 regions are not drawn".
    const QString text = total() == 1
            ? QCoreApplication::translate("LeftOutGeometry",
                                          "%1 is not drawn: its values are not finite or lie far "
                                          "outside any worm. The stored values are kept.")
            : QCoreApplication::translate("LeftOutGeometry",
                                          "%1 are not drawn: their values are not finite or lie "
                                          "far outside any worm. The stored values are kept.");
    return text.arg(parts());
}

} // namespace KestrinLab
