/*
 * Declares a scene item tied to one ManipulationAction, with a label and colours. Paint, shape and
 * boundingRect use one fixed size. The getters expose the action, the label and the outline
 * colour.
 */
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QString>

namespace KestrinLab {

class ManipulationAction;

// The round node of one action in the action graph.
class EDGAction : public QGraphicsItem
{
public:
    EDGAction(ManipulationAction *action, QGraphicsItem *parent);
    ~EDGAction() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setText(const QString &text);
    void setPenColor(const QColor &color);
    ManipulationAction *manipulationAction() const { return action; }
    QString label() const { return text; }
    QColor outlineColor() const { return penColor; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // Not owned by the node: the destructor is defaulted and never deletes it.
    ManipulationAction *action;
    QString text;
    QColor textColor;
    QColor fillColor = Qt::white;
    QColor penColor = Qt::darkBlue;
};

} // namespace KestrinLab
