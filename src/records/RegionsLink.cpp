/*
 * Joins two regions of a morphology with a distance, an angle and a ratio, all seen from the from
 * region; the to region sees the opposite angle and one minus the ratio. The constructors enter
 * the link into both regions' angle-sorted lists. Only a new link lets the regions change their
 * parameter counts, since copied and loaded regions already hold their parameters. setAngle and
 * detach keep both regions' lists in step with the link.
 */
#include "RegionsLink.h"

#include "Angles.h"
#include "Morphology.h"
#include "Region.h"
#include "Schema.h"

namespace KestrinLab {

// The morphology comes from the from region. With a null from region the link has none, and detach
// then does nothing.
RegionsLink::RegionsLink(Region *from, Region *to, double dist, double angle, double ratio)
    : m_morphology(from ? from->morphology() : nullptr)
    , m_fromRegion(from)
    , m_toRegion(to)
    , m_dist(dist)
    , m_ang(normalizedAngle(angle))
    , m_ratio(ratio)
    , m_element(Schema::RegionsLink::table)
{
    if (m_fromRegion)
        m_fromRegion->insertLink(this, true);
    if (m_toRegion)
        m_toRegion->insertLink(this, true);
}

RegionsLink::RegionsLink(const RegionsLink &other, Morphology *morphology, Region *from, Region *to,
                         bool copyId)
    : m_morphology(morphology)
    , m_fromRegion(from)
    , m_toRegion(to)
    , m_dist(other.m_dist)
    , m_ang(other.m_ang)
    , m_ratio(other.m_ratio)
    , m_storedDist(other.m_storedDist)
    , m_storedRatio(other.m_storedRatio)
    , m_storedAng(other.m_storedAng)
    , m_element(other.m_element, copyId)
{
    if (m_fromRegion)
        m_fromRegion->insertLink(this, false);
    if (m_toRegion)
        m_toRegion->insertLink(this, false);
}

RegionsLink::RegionsLink(Morphology *morphology, DBElementData &morphologyData,
                         const QHash<int, Region *> &regions)
    : m_morphology(morphology)
    , m_element(Schema::RegionsLink::table, morphologyData)
{
    // Region ids not found in the hash give null, which makes the link unsound, so it is entered
    // into no region.
    m_fromRegion = regions.value(m_element.value(Schema::RegionsLink::FromRegion).toInt(), nullptr);
    m_toRegion = regions.value(m_element.value(Schema::RegionsLink::ToRegion).toInt(), nullptr);
    const QVariant dist = m_element.value(Schema::RegionsLink::Dist);
    const QVariant ratio = m_element.value(Schema::RegionsLink::Ratio);
    const QVariant ang = m_element.value(Schema::RegionsLink::Ang);
    m_dist = dist.toDouble();
    m_ratio = ratio.toDouble();
    // Kept as stored unless it lies outside [0, 2 pi), which would break
    // the angle order around the regions.
    m_ang = normalizedAngle(ang.toDouble());
    m_storedDist = StoredNumber(dist, m_dist);
    m_storedRatio = StoredNumber(ratio, m_ratio);
    m_storedAng = StoredNumber(ang, m_ang);
    m_element.clearQueries();
    if (isSound()) {
        m_fromRegion->insertLink(this, false);
        m_toRegion->insertLink(this, false);
    }
}

int RegionsLink::id() const
{
    return m_element.id();
}

bool RegionsLink::isSound() const
{
    return m_fromRegion && m_toRegion && m_fromRegion != m_toRegion;
}

int RegionsLink::submit(DB *db)
{
    // A missing region is written as id 0.
    return m_element.submit(
            db,
            {{Schema::RegionsLink::FromRegion, m_fromRegion ? m_fromRegion->id() : 0},
             {Schema::RegionsLink::ToRegion, m_toRegion ? m_toRegion->id() : 0},
             {Schema::RegionsLink::Dist, m_storedDist.toWrite(m_dist)},
             {Schema::RegionsLink::Ratio, m_storedRatio.toWrite(m_ratio)},
             {Schema::RegionsLink::Ang, m_storedAng.toWrite(m_ang)}});
}

bool RegionsLink::erase()
{
    return m_element.erase();
}

double RegionsLink::angleFrom(const Region *region) const
{
    // Example: with m_ang 0.5, the from region sees 0.5, and any other region, the to region
    // included, sees opposite(0.5).
    return region == m_fromRegion ? m_ang : opposite(m_ang);
}

double RegionsLink::ratioFrom(const Region *region) const
{
    return region == m_fromRegion ? m_ratio : 1.0 - m_ratio;
}

// Example: with ratio 0.3 and dist 100, this gives 30 from the from region and 70 from the other.
double RegionsLink::distFrom(const Region *region) const
{
    return ratioFrom(region) * m_dist;
}

Region *RegionsLink::otherRegion(const Region *region) const
{
    return region == m_fromRegion ? m_toRegion : m_fromRegion;
}

void RegionsLink::setAngle(double angle, Region *region)
{
    angle = normalizedAngle(angle);
    // The angle is stored from the from region's side, so an angle given from the to region is
    // turned with opposite first. Both regions are then told their own view so they can reorder
    // their links.
    if (region == m_fromRegion) {
        m_ang = angle;
        if (m_fromRegion)
            m_fromRegion->updateLinkAngle(this, angle);
        if (m_toRegion)
            m_toRegion->updateLinkAngle(this, opposite(angle));
    } else {
        m_ang = normalizedAngle(opposite(angle));
        if (m_fromRegion)
            m_fromRegion->updateLinkAngle(this, m_ang);
        if (m_toRegion)
            m_toRegion->updateLinkAngle(this, angle);
    }
}

void RegionsLink::detach()
{
    if (!m_morphology)
        return;
    if (m_fromRegion)
        m_fromRegion->takeLink(this);
    // A link whose two ends are the same region is taken out of it only once.
    if (m_toRegion && m_toRegion != m_fromRegion)
        m_toRegion->takeLink(this);
    Morphology *morphology = m_morphology;
    // The pointer is cleared before removeLink, so a repeated detach returns early.
    m_morphology = nullptr;
    morphology->removeLink(this);
}

bool RegionsLink::operator==(const RegionsLink &other) const
{
    // Only the geometry is compared, exactly; the linked regions and ids are not.
    return m_dist == other.m_dist && m_ratio == other.m_ratio && m_ang == other.m_ang;
}

} // namespace KestrinLab
