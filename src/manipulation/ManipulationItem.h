#pragma once

#include "LeftOutGeometry.h"

#include <QGraphicsItem>

namespace KestrinLab {

class AreaAction;
class CropAction;
class IrradiationAction;
class JoinAction;
class ManipulationAction;
class MorphologyAction;
class RemoveAction;

// The piece of worm an action yields, drawn from its whole branch: the
// worms of the leaves, clipped by crops and removals, joined and covered by
// irradiation films. A snapshot: the actions are read only while it is
// built. An input that is missing shows as an empty piece. Values that are
// not finite or lie far outside any worm are left out: an area corner, the
// second piece of a join whose offset or turn is one, and what the worms
// leave out themselves; leftOut() counts them.
class ManipulationItem : public QGraphicsItem
{
public:
    ManipulationItem(ManipulationAction *action, QGraphicsItem *parent);
    ~ManipulationItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const LeftOutGeometry &leftOut() const { return m_leftOut; }

private:
    QGraphicsItem *createActionItem(ManipulationAction *action);
    QGraphicsItem *createRemoveItem(RemoveAction *action);
    QGraphicsItem *createCropItem(CropAction *action);
    QGraphicsItem *createJoinItem(JoinAction *action);
    QGraphicsItem *createIrradiationItem(IrradiationAction *action);
    QGraphicsItem *createMorphologyItem(MorphologyAction *action);
    QGraphicsItem *createEmptyItem();
    QPainterPath areaPath(const AreaAction *action);

    LeftOutGeometry m_leftOut;
    QGraphicsItem *rootItem;
};

} // namespace KestrinLab
