#pragma once

#include "MGNode.h"

namespace KestrinLab {

class MGRegionLever;
class Region;

// The node of one region, with a lever per shape parameter. Dragging it
// writes the distance and angle of its links.
class MGRegion : public MGNode
{
public:
    enum { Type = UserType + 2 };

    MGRegion(Region *region, MorphoGraphView *view);

    int type() const override { return Type; }

    // Also colours the label by the region's type.
    void setText(const QString &text) override;
    // Both rebuild the levers: the parameters follow the links.
    void addLink(MGLink *link) override;
    void removeLink(MGLink *link) override;

    void updateLevers();
    // Turns the organs with the only link of an end region.
    void rotateOrgans(double delta);

    Region *region() const { return m_region; }
    QList<MGRegionLever *> levers() const { return m_levers; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void createLevers();

    Region *m_region;
    QList<MGRegionLever *> m_levers;
};

} // namespace KestrinLab
