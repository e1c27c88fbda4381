#pragma once

#include "MGNode.h"

namespace KestrinLab {

class MGRegion;
class Organ;

// The node of an organ, a child of its region's node. Its distance from the
// region node beyond 35 units is the organ's position in the region.
class MGOrgan : public MGNode
{
public:
    MGOrgan(Organ *organ, MGRegion *regionNode, MorphoGraphView *view);

    Organ *organ() const { return m_organ; }
    MGRegion *regionNode() const { return m_regionNode; }

    // Puts the node where the organ's position says.
    void updatePosition();
    // Puts the organ's own handles where its values say.
    virtual void updateHandles() = 0;

    static bool isOrganNode(const QGraphicsItem *item);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // A drag by the user: writes the record, tells the view, and returns the
    // place the node takes.
    virtual QPointF userMove(const QPointF &proposed);
    // Writes the position for a proposed place and returns the place taken.
    QPointF moveOrgan(const QPointF &proposed);

    Organ *m_organ;
    MGRegion *m_regionNode;
};

} // namespace KestrinLab
