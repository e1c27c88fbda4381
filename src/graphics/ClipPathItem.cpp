#include "ClipPathItem.h"

#include <cmath>

#include <QBrush>
#include <QPen>

namespace KestrinLab {

namespace {

// An outline reaching no finite place clips everything away: neither the
// scene's index nor the painter's clipping can take it.
QPainterPath finite(const QPainterPath &path)
{
    const QRectF bounds = path.boundingRect();
    if (std::isfinite(bounds.left()) && std::isfinite(bounds.top()) && std::isfinite(bounds.width())
        && std::isfinite(bounds.height()))
        return path;
    return QPainterPath();
}

} // namespace

ClipPathItem::ClipPathItem(const QPainterPath &clipPath, QGraphicsItem *child,
                           QGraphicsItem *parent)
    : QGraphicsPathItem(parent)
    , clipPath(finite(clipPath))
    , bounds(this->clipPath.boundingRect())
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
