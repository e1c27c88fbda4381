/*
 * Keeps an organ node in step with its organ record. updatePosition places the node from the
 * stored position, with m_positioning marking the move as programmatic. A drag by the user arrives
 * in itemChange, where moveOrgan turns the proposed place into a stored position and the view is
 * told. The node always sits organDistance farther out along the stored direction than the
 * position itself.
 */
#include "MGOrgan.h"

#include "GraphGeometry.h"
#include "MGLineOrgan.h"
#include "MGRegion.h"
#include "MGSpotOrgan.h"
#include "MorphoGraphView.h"
#include "Organ.h"

#include <cmath>

namespace KestrinLab {

MGOrgan::MGOrgan(Organ *organ, MGRegion *regionNode, MorphoGraphView *view)
    : MGNode(view, 15, regionNode)
    , m_organ(organ)
    , m_regionNode(regionNode)
{
    m_textColor = Qt::black;
    m_fontPixelSize = 11;
}

bool MGOrgan::isOrganNode(const QGraphicsItem *item)
{
    return item && (item->type() == MGSpotOrgan::Type || item->type() == MGLineOrgan::Type);
}

void MGOrgan::updatePosition()
{
    // While this is set, itemChange lets the move through without writing the record back.
    m_positioning = true;
    const QPointF v = GraphGeometry::soundOr(m_organ->position(), QPointF());
    // A zero-length position has no direction, so the node goes to (0, -organDistance) instead.
    if (GraphGeometry::length(v) > 0)
        setPos(v + GraphGeometry::organDistance * GraphGeometry::unit(v));
    else
        setPos(0, -GraphGeometry::organDistance);
    m_positioning = false;
    updateLinks();
}

QPointF MGOrgan::moveOrgan(const QPointF &proposed)
{
    QPointF p = proposed;
    // This inverts updatePosition. A place at distance organDistance + 10 along angle a stores a
    // position 10 along a. A place nearer than organDistance is pushed out onto that ring and
    // stores a zero vector.
    double d = GraphGeometry::length(p);
    const double a = GraphGeometry::positiveAngle(p);
    if (d < GraphGeometry::organDistance) {
        p = GraphGeometry::organDistance * GraphGeometry::direction(a);
        d = GraphGeometry::organDistance;
    }
    m_organ->setPosition((d - GraphGeometry::organDistance) * GraphGeometry::direction(a));
    return p;
}

QPointF MGOrgan::userMove(const QPointF &proposed)
{
    const QPointF p = moveOrgan(proposed);
    if (m_view)
        m_view->graphItemEdited(this);
    return p;
}

QVariant MGOrgan::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The place returned by userMove, not the proposed one, becomes the node's position.
    if (change == ItemPositionChange && !m_positioning && m_organ)
        return MGNode::itemChange(change, userMove(value.toPointF()));
    if (change == ItemPositionHasChanged)
        updateLinks();
    else if (change == ItemSelectedHasChanged && m_view)
        m_view->organSelectionChanged(this, value.toBool());
    return MGNode::itemChange(change, value);
}

} // namespace KestrinLab
