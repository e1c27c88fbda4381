/*
 * Circle node of the graph editor, drawing a label inside a colored ring, with the links attached
 * to it in m_links. Links add and remove themselves through addLink and removeLink; updateLinks
 * redraws them after a move, and the node deletes any still attached when it goes.
 */
#include "MGNode.h"

#include "MGLink.h"
#include "MorphoGraphView.h"
#include "elidedText.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

namespace KestrinLab {

MGNode::MGNode(MorphoGraphView *view, double radius, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_view(view)
    , m_radius(radius)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setZValue(0);
}

MGNode::~MGNode()
{
    // Each MGLink destructor calls removeLink on both nodes: the list is cleared first so that
    // call finds nothing here, and the loop runs over a copy no callback changes.
    const QList<MGLink *> links = m_links;
    m_links.clear();
    qDeleteAll(links);
}

QRectF MGNode::boundingRect() const
{
    const double r = m_radius;
    // Half a unit beyond the circle on each side covers the 1-unit border pen.
    return QRectF(-r - 0.5, -r - 0.5, 2 * r + 1, 2 * r + 1);
}

QPainterPath MGNode::shape() const
{
    QPainterPath path;
    path.addEllipse(QRectF(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius));
    return path;
}

void MGNode::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const double r = m_radius;
    // The view shows y upwards: flip back so that the label reads normally.
    painter->scale(1, -1);
    QPen pen(m_borderColor, 1);
    if (isSelected()) {
        pen.setStyle(Qt::DotLine);
        pen.setWidth(2);
    }
    painter->setPen(pen);
    painter->setBrush(m_fillColor);
    painter->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    QFont font = painter->font();
    font.setPixelSize(m_fontPixelSize);
    painter->setFont(font);
    painter->setPen(m_textColor);
    // The text box is inset 2.5 units from the circle so the label stays inside the ring.
    painter->drawText(QRectF(2.5 - r, 2.5 - r, 2 * r - 5, 2 * r - 5), Qt::AlignCenter, m_text);
}

void MGNode::setText(const QString &text)
{
    // Drawn at every paint: a stored name of megabytes is drawn short.
    m_text = elidedText(text);
    update();
}

void MGNode::addLink(MGLink *link)
{
    m_links.append(link);
}

void MGNode::removeLink(MGLink *link)
{
    m_links.removeOne(link);
}

void MGNode::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void MGNode::updateLinks()
{
    for (MGLink *link : qAsConst(m_links))
        link->updateLine();
}

MorphoGraphView *MGNode::view() const
{
    return m_view.data();
}

void MGNode::focusInEvent(QFocusEvent *event)
{
    // Raised while focused so the node draws over its neighbours; the z is restored on focus out.
    m_savedZ = int(zValue());
    setZValue(10);
    QGraphicsItem::focusInEvent(event);
}

void MGNode::focusOutEvent(QFocusEvent *event)
{
    setZValue(m_savedZ);
    QGraphicsItem::focusOutEvent(event);
}

// Left empty so a double click on a node does nothing.
void MGNode::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *) { }

} // namespace KestrinLab
