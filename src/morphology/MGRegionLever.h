#pragma once

#include <QGraphicsEllipseItem>

namespace KestrinLab {

class MGRegion;
class Region;

// One shape parameter of a region: a handle on a ray from the region node,
// its distance beyond 25 units being the parameter's value.
class MGRegionLever : public QGraphicsEllipseItem
{
public:
    enum { Type = UserType + 7 };

    // The lever and its line are both children of the region node.
    MGRegionLever(MGRegion *regionNode, int index);

    int type() const override { return Type; }
    // Direction from the links, distance from the parameter.
    void updatePosition();

    MGRegion *regionNode() const { return m_regionNode; }
    int index() const { return m_index; }
    double value() const { return m_value; }
    double angle() const { return m_angle; }
    QGraphicsLineItem *line() const { return m_line; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    double leverAngle() const;
    void updateLine(const QPointF &at);

    MGRegion *m_regionNode;
    Region *m_region;
    int m_index;
    bool m_positioning = false;
    double m_value = 0;
    double m_angle = 0;
    QGraphicsLineItem *m_line;
};

} // namespace KestrinLab
