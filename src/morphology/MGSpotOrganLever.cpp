/*
 * Keeps a spot organ's rotation handle on the organ node's rim. updatePosition places it from the
 * stored rotation. A drag takes the angle of the pointer about the node centre as the new rotation
 * and snaps the handle back onto the rim.
 */
#include "MGSpotOrganLever.h"

#include "GraphGeometry.h"
#include "MGSpotOrgan.h"
#include "MorphoGraphView.h"
#include "SpotOrgan.h"

#include <QBrush>
#include <QPen>

namespace KestrinLab {

MGSpotOrganLever::MGSpotOrganLever(MGSpotOrgan *organNode)
    : QGraphicsEllipseItem(-3.5, -3.5, 7, 7, organNode)
    , m_organNode(organNode)
    , m_organ(organNode->spotOrgan())
{
    setPen(QPen(Qt::black, 1));
    setBrush(QColor(0, 0, 255));
    setZValue(1);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
}

void MGSpotOrganLever::updatePosition()
{
    m_positioning = true;
    const double rot = GraphGeometry::soundOr(m_organ->rot(), 0.0);
    setPos(GraphGeometry::organRadius * GraphGeometry::direction(rot));
    m_positioning = false;
}

QVariant MGSpotOrganLever::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_positioning) {
        const double a = GraphGeometry::positiveAngle(value.toPointF());
        m_organ->setRot(a);
        // While the organ node itself is being positioned, the rotation is still written, but the
        // view is not told.
        if (!m_organNode->isPositioning()) {
            if (MorphoGraphView *view = m_organNode->view())
                view->graphItemEdited(m_organNode);
        }
        return GraphGeometry::organRadius * GraphGeometry::direction(a);
    }
    // Selecting the handle shows or fades its region's organs, just as selecting the organ node
    // does.
    if (change == ItemSelectedHasChanged) {
        if (MorphoGraphView *view = m_organNode->view())
            view->organSelectionChanged(m_organNode, value.toBool());
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

} // namespace KestrinLab
