#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPointer>
#include <QString>

namespace KestrinLab {

class MGLink;
class MorphoGraphView;

// A circle of the graph editor with a centred label and the links that end
// on it. The view is told of edits; an item that outlived its view (taken
// into another scene) tells nobody.
class MGNode : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };

    MGNode(MorphoGraphView *view, double radius, QGraphicsItem *parent = nullptr);
    // Deletes every link that ends on it.
    ~MGNode() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    virtual void setText(const QString &text);
    virtual void addLink(MGLink *link);
    virtual void removeLink(MGLink *link);

    void setTextColor(const QColor &color);
    void updateLinks();

    QString text() const { return m_text; }
    QColor textColor() const { return m_textColor; }
    QList<MGLink *> links() const { return m_links; }
    double radius() const { return m_radius; }
    MorphoGraphView *view() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

    QPointer<MorphoGraphView> m_view;
    QList<MGLink *> m_links;
    QString m_text;
    QColor m_textColor = Qt::black;
    int m_fontPixelSize = 13;
    QColor m_fillColor = Qt::white;
    QColor m_borderColor = Qt::darkBlue;
    bool m_positioning = false;
    int m_savedZ = 0;
    double m_radius;
};

} // namespace KestrinLab
