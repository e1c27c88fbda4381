#include "ClipPathItem.h"

#include <QBrush>
#include <QPen>

namespace KestrinLab {

ClipPathItem::ClipPathItem(const QPainterPath &clipPath, QGraphicsItem *child,
                           QGraphicsItem *parent)
    : QGraphicsPathItem(parent)
    , clipPath(clipPath)
    , bounds(clipPath.boundingRect())
{
    if (child)
        child->setParentItem(this);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    setPen(Qt::NoPen);
    setBrush(Qt::NoBrush);
}

ClipPathItem::~ClipPathItem() = default;

QRectF ClipPathItem::boundingRect() const
{
    return bounds;
}

QPainterPath ClipPathItem::shape() const
{
    return clipPath;
}

} // namespace KestrinLab
