#pragma once

#include <QGraphicsEllipseItem>

namespace KestrinLab {

class MGLineOrgan;

// One end of a line organ: its distance beyond 18.5 units from the organ
// node is the end vector.
class MGLineOrganEnd : public QGraphicsEllipseItem
{
public:
    enum { Type = UserType + 9 };

    MGLineOrganEnd(MGLineOrgan *organNode, int endIndex);

    int type() const override { return Type; }
    void updatePosition();

    MGLineOrgan *organNode() const { return m_organNode; }
    int endIndex() const { return m_endIndex; }
    QGraphicsLineItem *line() const { return m_line; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void updateLine(const QPointF &at);

    MGLineOrgan *m_organNode;
    int m_endIndex;
    bool m_positioning = false;
    QPointF m_position;
    QGraphicsLineItem *m_line;
};

} // namespace KestrinLab
