#pragma once

#include <QGraphicsPathItem>
#include <QPainterPath>
#include <QRectF>

namespace KestrinLab {

// Shows one child item only inside a fixed outline. Draws nothing of its
// own: its own path stays empty, the outline is its shape.
class ClipPathItem : public QGraphicsPathItem
{
public:
    ClipPathItem(const QPainterPath &clipPath, QGraphicsItem *child, QGraphicsItem *parent);
    ~ClipPathItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

private:
    QPainterPath clipPath;
    QRectF bounds;
};

} // namespace KestrinLab
