/*
 * Lever of a region link: its position shows the link's ratio as a point between the nodes, and
 * dragging it projects the pointer onto the link direction to set a new ratio. As a child of a
 * link that stays at the scene origin, its position is in scene coordinates.
 */
#include "MGLinkLever.h"

#include "GraphGeometry.h"
#include "MGLink.h"
#include "MGNode.h"
#include "MorphoGraphView.h"
#include "RegionsLink.h"

#include <algorithm>

#include <QBrush>
#include <QPen>

namespace KestrinLab {

using namespace GraphGeometry;

MGLinkLever::MGLinkLever(MGLink *linkItem, RegionsLink *regionsLink)
    : QGraphicsEllipseItem(-5, -5, 10, 10, linkItem)
    , m_linkItem(linkItem)
    , m_regionsLink(regionsLink)
{
    setPen(QPen(Qt::black, 1));
    setBrush(QColor(0, 255, 0));
    setZValue(1);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges
             | ItemIgnoresParentOpacity);
}

void MGLinkLever::updatePosition()
{
    const QPointF c = m_linkItem->fromNode()->scenePos();
    const double ratio = m_regionsLink->ratio();
    const double dist = m_regionsLink->dist();
    const double ang = m_regionsLink->ang();
    // A link whose numbers reach no worm shows its lever halfway between its
    // nodes, where it can be dragged to set a ratio.
    const QPointF halfway = (c + m_linkItem->toNode()->scenePos()) / 2;
    // Example: ratio 0.25, dist 80 and angle 0 put the lever 20 units right of the from-node.
    const QPointF at = isSound(ratio) && isSound(dist) && isSound(ang)
            ? c + ratio * dist * direction(ang)
            : halfway;
    m_positioning = true;
    // Even the halfway point may be unsound when the nodes are; then the origin is used.
    setPos(soundOr(at, soundOr(halfway, QPointF())));
    m_positioning = false;
}

QVariant MGLinkLever::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_positioning) {
        const QPointF c = m_linkItem->fromNode()->scenePos();
        const double dist = m_regionsLink->dist();
        const QPointF u = direction(m_regionsLink->ang());
        // A link of no length (or of no number) keeps its ratio.
        if (!(dist > 0) || !std::isfinite(dist) || !isFinite(u))
            return c;
        const QPointF v = value.toPointF() - c;
        // Only the part of the drag along the link counts. Example: dist 100, angle 0, dragged to
        // (130, 20) from the node: t = 130, clamped to 100, ratio 1.
        const double t = QPointF::dotProduct(v, u);
        const double d = std::clamp(t, 0.0, dist);
        m_regionsLink->setRatio(d / dist);
        if (MorphoGraphView *view = m_linkItem->view())
            view->graphItemEdited(m_linkItem);
        return c + d * u;
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

void MGLinkLever::focusInEvent(QFocusEvent *event)
{
    // The link is raised rather than the lever, which rises with it as its child; the link's own z
    // is restored on focus out.
    m_savedZ = int(m_linkItem->zValue());
    m_linkItem->setZValue(10);
    QGraphicsEllipseItem::focusInEvent(event);
}

void MGLinkLever::focusOutEvent(QFocusEvent *event)
{
    m_linkItem->setZValue(m_savedZ);
    QGraphicsEllipseItem::focusOutEvent(event);
}

} // namespace KestrinLab
