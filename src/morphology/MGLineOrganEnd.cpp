/*
 * Handle of one line organ end, a child of the organ node: it sits 18.5 units beyond the stored
 * end vector, in its direction, and dragging it writes the end back, the inverse of that
 * placement.
 */
#include "MGLineOrganEnd.h"

#include "GraphGeometry.h"
#include "LineOrgan.h"
#include "MGLineOrgan.h"
#include "MorphoGraphView.h"

#include <QBrush>
#include <QPen>

namespace KestrinLab {

using namespace GraphGeometry;

MGLineOrganEnd::MGLineOrganEnd(MGLineOrgan *organNode, int endIndex)
    : QGraphicsEllipseItem(-3.5, -3.5, 7, 7, organNode)
    , m_organNode(organNode)
    , m_endIndex(endIndex)
{
    setPen(QPen(Qt::black, 1));
    setBrush(QColor(Qt::darkYellow));
    setZValue(0);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    m_line = new QGraphicsLineItem(organNode);
    m_line->setZValue(-1);
    m_line->setPen(QPen(Qt::black, 1));
}

void MGLineOrganEnd::updatePosition()
{
    const LineOrgan *organ = m_organNode->lineOrgan();
    const QPointF e = soundOr(m_endIndex == 1 ? organ->end1() : organ->end2(), QPointF());
    // Example: end (3, 4) puts the handle at (14.1, 18.8), 23.5 from the node. A zero end puts end
    // 1 above and end 2 below, so the handles do not overlap.
    if (length(e) > 0)
        m_position = e + lineOrganEndDistance * unit(e);
    else
        m_position = QPointF(0, m_endIndex == 1 ? lineOrganEndDistance : -lineOrganEndDistance);
    // Set so that itemChange does not write this computed place back into the organ.
    m_positioning = true;
    setPos(m_position);
    m_positioning = false;
    updateLine(m_position);
}

void MGLineOrganEnd::updateLine(const QPointF &at)
{
    m_line->setLine(QLineF(organRadius * unit(at), at));
}

QVariant MGLineOrganEnd::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_positioning) {
        QPointF p = value.toPointF();
        double d = length(p);
        const double a = positiveAngle(p);
        // A handle dragged inside the minimum distance is pushed out to it, giving an end of zero
        // length.
        if (d < lineOrganEndDistance) {
            p = lineOrganEndDistance * direction(a);
            d = lineOrganEndDistance;
        }
        LineOrgan *organ = m_organNode->lineOrgan();
        const QPointF end = (d - lineOrganEndDistance) * direction(a);
        if (m_endIndex == 1)
            organ->setEnd1(end);
        else
            organ->setEnd2(end);
        m_position = p;
        updateLine(p);
        // While the organ node moves itself no edit is reported here; MGLineOrgan reports once.
        if (!m_organNode->isPositioning()) {
            if (MorphoGraphView *view = m_organNode->view())
                view->graphItemEdited(m_organNode);
        }
        return p;
    }
    if (change == ItemSelectedHasChanged) {
        if (MorphoGraphView *view = m_organNode->view())
            view->organSelectionChanged(m_organNode, value.toBool());
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

} // namespace KestrinLab
