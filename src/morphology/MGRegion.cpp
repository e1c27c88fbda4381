/*
 * Drives a region node. Its label colour follows the region type, and its levers are rebuilt
 * whenever a region link is added or removed. Moving it passes the move to every link first; the
 * levers and the view hear of it only afterwards. rotateOrgans turns each organ of a region that
 * has a single link, writing the records first and then re-placing the organ nodes and their
 * handles.
 */
#include "MGRegion.h"

#include "Angles.h"
#include "LineOrgan.h"
#include "MGLineOrgan.h"
#include "MGLink.h"
#include "MGRegionLever.h"
#include "MGSpotOrgan.h"
#include "MorphoGraphView.h"
#include "Region.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "SpotOrgan.h"
#include "TypeIds.h"

#include <cmath>

namespace KestrinLab {

namespace {

QColor labelColour(const Region *region)
{
    // A missing region or region type switches on 0.
    switch (region && region->type() ? region->type()->id() : 0) {
    case RegionTypeId::Head:
        return Qt::darkRed;
    case RegionTypeId::Trunk:
        return Qt::darkGray;
    case RegionTypeId::Tail:
        return Qt::darkBlue;
    case RegionTypeId::Neck:
        return Qt::darkGreen;
    case RegionTypeId::Blastema:
        return Qt::darkYellow;
    default:
        return Qt::yellow;
    }
}

double turned(double angle, double delta)
{
    return normalizedAngle(angle - delta);
}

// Turns a vector by -delta and keeps its length. For example, (0, 10) has angle π/2, and with
// delta π/2 it becomes (10, 0).
QPointF turnedVector(const QPointF &v, double delta)
{
    const double length = std::hypot(v.x(), v.y());
    double a = std::atan2(v.y(), v.x());
    // atan2 answers in -π..π, so the angle is moved to 0..2π before it is turned.
    if (a < 0)
        a += 2 * M_PI;
    a = turned(a, delta);
    return length * QPointF(std::cos(a), std::sin(a));
}

} // namespace

MGRegion::MGRegion(Region *region, MorphoGraphView *view)
    : MGNode(view, 20)
    , m_region(region)
{
    createLevers();
}

void MGRegion::setText(const QString &text)
{
    m_textColor = labelColour(m_region);
    MGNode::setText(text);
}

void MGRegion::addLink(MGLink *link)
{
    MGNode::addLink(link);
    if (link->regionsLink())
        createLevers();
}

void MGRegion::removeLink(MGLink *link)
{
    MGNode::removeLink(link);
    if (link->regionsLink())
        createLevers();
}

void MGRegion::createLevers()
{
    // Items taken out of their view are a still picture.
    if (!m_view && !m_levers.isEmpty())
        return;
    for (MGRegionLever *lever : qAsConst(m_levers)) {
        // The line is a child of the region node, not of the lever, so it needs its own delete.
        delete lever->line();
        delete lever;
    }
    m_levers.clear();
    if (!m_region)
        return;
    // Each shape parameter gets one lever, and each lever is told its index.
    const int n = m_region->params().size();
    for (int i = 0; i < n; ++i)
        m_levers << new MGRegionLever(this, i);
}

void MGRegion::updateLevers()
{
    for (MGRegionLever *lever : qAsConst(m_levers))
        lever->updatePosition();
}

void MGRegion::rotateOrgans(double delta)
{
    // Acts only on a region with exactly one link and only for a finite delta.
    if (!m_region || m_region->links().size() != 1 || !std::isfinite(delta))
        return;
    for (MGLink *link : qAsConst(m_links)) {
        if (link->regionsLink())
            continue;
        // A link without a regions link is an organ attachment, and its other end is treated as an
        // organ node.
        auto *organNode = static_cast<MGOrgan *>(link->otherNode(this));
        Organ *organ = organNode->organ();
        if (organ->kind() == OrganKind::SpotOrgan) {
            auto *spot = static_cast<SpotOrgan *>(organ);
            spot->setRot(turned(spot->rot(), delta));
        } else {
            auto *line = static_cast<LineOrgan *>(organ);
            line->setEnd1(turnedVector(line->end1(), delta));
            line->setEnd2(turnedVector(line->end2(), delta));
        }
        // The position turns by the same delta as the organ's own rotation or ends.
        organ->setPosition(turnedVector(organ->position(), delta));
        organNode->updatePosition();
        // The handles show the turned values too.
        organNode->updateHandles();
    }
}

QVariant MGRegion::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged) {
        // Every record first, then the news: the worm is redrawn from them.
        const QList<MGLink *> links = m_links;
        for (MGLink *link : links)
            link->nodeMoved(this);
        // Lever angles are read from the link angles, so they are updated after nodeMoved has run
        // on every link.
        updateLevers();
        if (m_view)
            m_view->graphItemEdited(this);
    } else if (change == ItemSelectedHasChanged) {
        if (m_view)
            m_view->regionSelectionChanged(this, value.toBool());
    }
    return MGNode::itemChange(change, value);
}

} // namespace KestrinLab
