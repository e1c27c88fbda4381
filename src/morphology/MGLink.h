#pragma once

#include <QGraphicsLineItem>
#include <QPointer>

namespace KestrinLab {

class MGLinkLever;
class MGNode;
class MGRegion;
class MorphoGraphView;
class RegionsLink;

// A line between two region nodes (a link of the body plan, with a lever
// for its ratio) or from a region node to one of its organ nodes. It stays
// at the scene origin and draws in scene coordinates.
class MGLink : public QGraphicsLineItem
{
public:
    enum { Type = UserType + 5 };

    // Adds itself to both nodes; regionsLink is null for an organ's attachment.
    MGLink(MGNode *fromNode, MGNode *toNode, MorphoGraphView *view, RegionsLink *regionsLink);
    ~MGLink() override;

    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    MGNode *fromNode() const { return m_fromNode; }
    MGNode *toNode() const { return m_toNode; }
    MGNode *otherNode(const MGNode *node) const;
    RegionsLink *regionsLink() const { return m_regionsLink; }
    MGLinkLever *lever() const { return m_lever; }
    MorphoGraphView *view() const;

    void updateLine();
    // Writes the distance and angle after one end was dragged.
    void nodeMoved(MGRegion *node);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class MGLinkLever;

    MGNode *m_fromNode;
    MGNode *m_toNode;
    RegionsLink *m_regionsLink;
    MGLinkLever *m_lever = nullptr;
    QPointer<MorphoGraphView> m_view;
    int m_savedZ = -1;
};

} // namespace KestrinLab
