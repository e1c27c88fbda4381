#pragma once

#include <QGraphicsEllipseItem>

namespace KestrinLab {

class MGSpotOrgan;
class SpotOrgan;

// The rotation of a spot organ: a handle that runs round the organ node's rim.
class MGSpotOrganLever : public QGraphicsEllipseItem
{
public:
    enum { Type = UserType + 8 };

    explicit MGSpotOrganLever(MGSpotOrgan *organNode);

    int type() const override { return Type; }
    // On the rim in the direction of the organ's rotation.
    void updatePosition();

    MGSpotOrgan *organNode() const { return m_organNode; }
    SpotOrgan *organ() const { return m_organ; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    MGSpotOrgan *m_organNode;
    SpotOrgan *m_organ;
    bool m_positioning = false;
};

} // namespace KestrinLab
