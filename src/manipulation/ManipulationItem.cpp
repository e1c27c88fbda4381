/*
 * Builds a tree of graphics items from a tree of manipulation actions by recursing from the root
 * action. Each action becomes an item made from the items of its inputs: removals and crops become
 * clip paths, joins and irradiations become groups, and morphology leaves become worm items. The
 * whole tree hangs from this item, which draws nothing itself and passes on the root item's bounds
 * and shape. What the build drops is tallied in m_leftOut as it goes, so leftOut() is complete
 * once the constructor returns.
 */
#include "ManipulationItem.h"

#include "ClipPathItem.h"
#include "CropAction.h"
#include "IrradiationAction.h"
#include "IrradiationDesigner.h"
#include "JoinAction.h"
#include "MorphologyAction.h"
#include "MorphologyItem.h"
#include "RemoveAction.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QtMath>

namespace KestrinLab {

ManipulationItem::ManipulationItem(ManipulationAction *action, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , rootItem(nullptr)
{
    rootItem = createActionItem(action);
}

// The built items are created with this item, or a group under it, as parent, so QGraphicsItem's
// destructor takes them with it.
ManipulationItem::~ManipulationItem() = default;

QRectF ManipulationItem::boundingRect() const
{
    // rootItem is never null here: createActionItem returns an item for every kind, and an empty
    // path item for a missing action or morphology.
    return rootItem->boundingRect();
}

QPainterPath ManipulationItem::shape() const
{
    return rootItem->shape();
}

// Empty on purpose: the children paint, and this item only carries the bounds and shape of the
// root.
void ManipulationItem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) { }

QPainterPath ManipulationItem::areaPath(const AreaAction *action)
{
    // Qt's path clipping does not survive a corner that is no number.
    QPainterPath path;
    // The path is built from the polygon soundPolygon returns, not from the action's raw corners,
    // so the clipping in the callers only sees corners it accepted.
    path.addPolygon(m_leftOut.soundPolygon(action->areaPolygon()));
    return path;
}

QGraphicsItem *ManipulationItem::createActionItem(ManipulationAction *action)
{
    if (!action)
        return createEmptyItem();
    // MorphologyAction leaves the switch and is built after it.
    switch (action->kind()) {
    case ManipulationActionKind::RemoveAction:
        return createRemoveItem(static_cast<RemoveAction *>(action));
    case ManipulationActionKind::CropAction:
        return createCropItem(static_cast<CropAction *>(action));
    case ManipulationActionKind::JoinAction:
        return createJoinItem(static_cast<JoinAction *>(action));
    case ManipulationActionKind::IrradiationAction:
        return createIrradiationItem(static_cast<IrradiationAction *>(action));
    case ManipulationActionKind::MorphologyAction:
        break;
    }
    return createMorphologyItem(static_cast<MorphologyAction *>(action));
}

QGraphicsItem *ManipulationItem::createRemoveItem(RemoveAction *action)
{
    // Depth first: the whole input branch is built before its area is applied.
    QGraphicsItem *input = createActionItem(action->fromAction());
    // The clip is taken from the input's shape at build time, so a square over the right half of a
    // worm leaves only the left half drawn and framed.
    return new ClipPathItem(input->shape().subtracted(areaPath(action)), input, this);
}

QGraphicsItem *ManipulationItem::createCropItem(CropAction *action)
{
    QGraphicsItem *input = createActionItem(action->fromAction());
    // Same as a removal, but keeps the part of the input inside the area.
    return new ClipPathItem(input->shape().intersected(areaPath(action)), input, this);
}

QGraphicsItem *ManipulationItem::createJoinItem(JoinAction *action)
{
    QGraphicsItem *first = createActionItem(action->fromAction1());
    QGraphicsItem *second = createActionItem(action->fromAction2());
    auto *group = new QGraphicsItemGroup(this);
    group->addToGroup(first);
    if (!LeftOutGeometry::sound(QPointF(action->vectX(), action->vectY()))
        || !LeftOutGeometry::sound(action->rot())) {
        // Nowhere to put it: what it leaves out inside stays counted.
        ++m_leftOut.joinedPieces;
        delete second;
        return group;
    }
    // Stored in radians, turned in degrees about the piece's own origin.
    second->setPos(action->vectX(), action->vectY());
    // Example: rot() of 1.5708 turns the second piece by about 90 degrees.
    second->setRotation(qRadiansToDegrees(action->rot()));
    group->addToGroup(second);
    return group;
}

QGraphicsItem *ManipulationItem::createIrradiationItem(IrradiationAction *action)
{
    QGraphicsItem *input = createActionItem(action->fromAction());
    // The film is cut to the input's shape, so the colour only lands on the worm and never on the
    // empty part of the area.
    auto *film = new QGraphicsPathItem(areaPath(action).intersected(input->shape()), this);
    film->setPen(Qt::NoPen);
    film->setBrush(IrradiationDesigner::irradiationColor());
    auto *group = new QGraphicsItemGroup(this);
    group->addToGroup(input);
    // Added after the input, so with equal z the film is stacked above the worm it covers.
    group->addToGroup(film);
    return group;
}

QGraphicsItem *ManipulationItem::createMorphologyItem(MorphologyAction *action)
{
    // A leaf without a worm shows as an empty piece rather than failing.
    if (!action->morphology())
        return createEmptyItem();
    auto *worm = new MorphologyItem(action->morphology(), this, false, false);
    // The worm's own left-out counts join this item's total, so one notice covers the whole
    // branch.
    m_leftOut.regions += worm->leftOutRegions();
    m_leftOut.organs += worm->leftOutOrgans();
    return worm;
}

QGraphicsItem *ManipulationItem::createEmptyItem()
{
    // With no pen and an empty path it draws nothing and has an empty shape, so a crop of it stays
    // empty and a join simply adds nothing.
    auto *empty = new QGraphicsPathItem(this);
    empty->setPen(Qt::NoPen);
    return empty;
}

} // namespace KestrinLab
