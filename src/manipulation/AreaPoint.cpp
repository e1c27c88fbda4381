/*
 * A yellow, movable, selectable 10 by 10 circle centred on its position stands for one area point
 * and writes every drag back into it.
 */
#include "AreaPoint.h"

#include "ActionAreaPoint.h"
#include "LeftOutGeometry.h"

#include <QBrush>
#include <QPen>

namespace KestrinLab {

namespace {

const QColor &handleColor()
{
    static const QColor color(255, 255, 0, 255);
    return color;
}

} // namespace

AreaPoint::AreaPoint(ActionAreaPoint *point)
    : QGraphicsEllipseItem(-5, -5, 10, 10)
    , point(point)
{
    // ItemSendsGeometryChanges is what makes itemChange receive position changes.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setZValue(1);
    setPen(QPen(Qt::black, 1));
    setBrush(handleColor());
    // The flag stops itemChange from writing the safe place back into the point.
    settingPosition = true;
    setPos(LeftOutGeometry::safePlace(point->position()));
    settingPosition = false;
}

AreaPoint::~AreaPoint() = default;

QVariant AreaPoint::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !settingPosition) {
        point->setPosition(value.toPointF());
        emit pointChanged();
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

} // namespace KestrinLab
