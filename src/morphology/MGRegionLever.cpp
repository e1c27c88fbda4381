/*
 * Maps one region parameter onto a draggable handle. leverAngle picks the handle's ray from the
 * region's links. updatePosition sets the handle at regionLeverBase plus the value along that ray
 * and redraws its line. A drag is projected onto the ray and written back to the region as the new
 * value.
 */
#include "MGRegionLever.h"

#include "DrawingGeometry.h"
#include "GraphGeometry.h"
#include "MGRegion.h"
#include "MorphoGraphView.h"
#include "Region.h"
#include "RegionsLink.h"

#include <algorithm>

#include <QBrush>
#include <QPen>

namespace KestrinLab {

using namespace GraphGeometry;

MGRegionLever::MGRegionLever(MGRegion *regionNode, int index)
    : QGraphicsEllipseItem(-5, -5, 10, 10, regionNode)
    , m_regionNode(regionNode)
    , m_region(regionNode->region())
    , m_index(index)
{
    setPen(QPen(Qt::black, 1));
    setBrush(QColor(255, 0, 0));
    setZValue(-1);
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    m_line = new QGraphicsLineItem(regionNode);
    m_line->setZValue(-2);
    m_line->setPen(QPen(Qt::black, 1));
    updatePosition();
}

double MGRegionLever::leverAngle() const
{
    const QList<RegionsLink *> links = m_region->links();
    const int n = links.size();
    double a;
    // With no links the levers spread a quarter turn apart. With one link they start a quarter
    // turn past it, so for a link at angle 0, index 0 sits at π/2 and index 1 at π.
    if (n == 0) {
        a = m_index * M_PI / 2;
    } else if (n == 1) {
        a = links.first()->angleFrom(m_region) + (m_index + 1) * M_PI / 2;
    } else {
        // A region with more parameters than links (a library edited by
        // other means) reads its links round again.
        const int i = m_index % n;
        a = midAngle(links.at(i)->angleFrom(m_region), links.at((i + 1) % n)->angleFrom(m_region));
    }
    return soundOr(a, m_index * M_PI / 2);
}

void MGRegionLever::updatePosition()
{
    m_angle = leverAngle();
    m_value = m_region->paramValue(m_index);
    // A negative or unsound value is drawn at the base, while m_value keeps the stored number.
    const double shown = soundOr(std::max(m_value, 0.0), 0.0);
    const QPointF at = (regionLeverBase + shown) * direction(m_angle);
    // This keeps itemChange from treating the move as a drag and writing it back.
    m_positioning = true;
    setPos(at);
    m_positioning = false;
    updateLine(at);
}

void MGRegionLever::updateLine(const QPointF &at)
{
    // The line runs from the node's rim out to the handle.
    m_line->setLine(QLineF(regionRadius * direction(m_angle), at));
}

QVariant MGRegionLever::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_positioning) {
        const QPointF u = direction(m_angle);
        // Only the part of the drag along the ray counts. On a ray at angle 0, a drag to
        // (regionLeverBase + 7, 12) gives t = regionLeverBase + 7 and value 7, and the handle
        // lands at (regionLeverBase + 7, 0). A drag behind the base gives value 0.
        const double t = QPointF::dotProduct(value.toPointF(), u);
        const double d = std::max(regionLeverBase, finiteOr(t, regionLeverBase));
        const QPointF at = d * u;
        m_value = d - regionLeverBase;
        updateLine(at);
        m_region->setParamValue(m_index, m_value);
        if (MorphoGraphView *view = m_regionNode->view())
            view->graphItemEdited(m_regionNode);
        return at;
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

} // namespace KestrinLab
