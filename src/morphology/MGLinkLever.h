#pragma once

#include <QGraphicsEllipseItem>

namespace KestrinLab {

class MGLink;
class RegionsLink;

// The ratio of a link: a handle that slides on the line between the two
// region nodes and stays within it.
class MGLinkLever : public QGraphicsEllipseItem
{
public:
    enum { Type = UserType + 6 };

    MGLinkLever(MGLink *linkItem, RegionsLink *regionsLink);

    int type() const override { return Type; }
    void updatePosition();

    MGLink *linkItem() const { return m_linkItem; }
    RegionsLink *regionsLink() const { return m_regionsLink; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    MGLink *m_linkItem;
    RegionsLink *m_regionsLink;
    bool m_positioning = false;
    int m_savedZ = -1;
};

} // namespace KestrinLab
