/*
 * Line item for a region link or an organ attachment: registers with both nodes, draws between
 * their scene positions with gaps at each end, and for a region link writes back the distance and
 * angle when a node is dragged, keeping its lever in place.
 */
#include "MGLink.h"

#include "GraphGeometry.h"
#include "MGLinkLever.h"
#include "MGRegion.h"
#include "MorphoGraphView.h"
#include "Region.h"
#include "RegionsLink.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

namespace KestrinLab {

using namespace GraphGeometry;

MGLink::MGLink(MGNode *fromNode, MGNode *toNode, MorphoGraphView *view, RegionsLink *regionsLink)
    : m_fromNode(fromNode)
    , m_toNode(toNode)
    , m_regionsLink(regionsLink)
    , m_view(view)
{
    setZValue(-1);
    if (regionsLink) {
        setPen(QPen(Qt::darkRed, 1.5));
        setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    } else {
        setPen(QPen(Qt::darkRed, 1));
    }
    // Only a link between two region nodes carries a ratio, so only it gets a lever.
    if (regionsLink && fromNode->type() == MGRegion::Type && toNode->type() == MGRegion::Type)
        m_lever = new MGLinkLever(this, regionsLink);
    fromNode->addLink(this);
    toNode->addLink(this);
    updateLine();
    if (m_lever)
        m_lever->updatePosition();
}

// Unregisters from both nodes so they hold no dangling pointer.
MGLink::~MGLink()
{
    m_fromNode->removeLink(this);
    m_toNode->removeLink(this);
}

MGNode *MGLink::otherNode(const MGNode *node) const
{
    return node == m_fromNode ? m_toNode : m_fromNode;
}

MorphoGraphView *MGLink::view() const
{
    return m_view.data();
}

void MGLink::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (!isSelected()) {
        QGraphicsLineItem::paint(painter, option, widget);
        return;
    }
    QPen dashed = pen();
    dashed.setStyle(Qt::DashLine);
    dashed.setWidth(2);
    painter->setPen(dashed);
    painter->drawLine(line());
}

void MGLink::updateLine()
{
    // The line starts regionLinkGap from the from-node and stops gap short of the to-node.
    // Example: region nodes 30 apart hide the link (30 is not above 42); an organ attachment needs
    // more than 37. The lever ignores this opacity and stays visible.
    const double gap = m_lever ? regionLinkGap : organLinkGap;
    const QPointF p1 = m_fromNode->scenePos();
    const QPointF p2 = m_toNode->scenePos();
    const double e = length(p2 - p1);
    const QPointF u = unit(p2 - p1);
    if (e > gap + regionLinkGap) {
        setLine(QLineF(p1 + regionLinkGap * u, p1 + (e - gap) * u));
        setOpacity(1);
    } else {
        setLine(QLineF(p1, p1));
        setOpacity(0);
    }
}

void MGLink::nodeMoved(MGRegion *node)
{
    if (m_regionsLink) {
        auto *other = static_cast<MGRegion *>(otherNode(node));
        const QPointF p = node->pos();
        const QPointF q = other->pos();
        const double d = length(q - p);
        const double a = positiveAngle(q - p);
        // The angle before the drag is read first so the organs of both regions can be turned by
        // the old angle minus the new one.
        const double old = m_regionsLink->angleFrom(node->region());
        m_regionsLink->setDist(d);
        m_regionsLink->setAngle(a, node->region());
        if (m_lever)
            m_lever->updatePosition();
        node->rotateOrgans(old - a);
        other->rotateOrgans(old - a);
        other->updateLevers();
    }
    updateLine();
}

QVariant MGLink::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Selectable and movable with the nodes, but it never moves itself.
    if (change == ItemPositionChange)
        return pos();
    return QGraphicsLineItem::itemChange(change, value);
}

void MGLink::focusInEvent(QFocusEvent *event)
{
    // Raised above its neighbours while focused; the saved value is put back on focus out.
    m_savedZ = int(zValue());
    setZValue(10);
    QGraphicsLineItem::focusInEvent(event);
}

void MGLink::focusOutEvent(QFocusEvent *event)
{
    setZValue(m_savedZ);
    QGraphicsLineItem::focusOutEvent(event);
}

} // namespace KestrinLab
