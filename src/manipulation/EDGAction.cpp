/*
 * Draws an action-graph node as a 44-unit circle with its label centred inside. The painter is
 * flipped vertically first so the text reads upright. The setters change the label or the outline
 * colour and schedule a repaint. A selected node swaps its solid outline for a dotted pen twice as
 * wide.
 */
#include "EDGAction.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

namespace KestrinLab {

EDGAction::EDGAction(ManipulationAction *action, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , action(action)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setZValue(0);
}

EDGAction::~EDGAction() = default;

QRectF EDGAction::boundingRect() const
{
    // Half a unit wider on each side than the 44-unit circle that paint draws.
    return QRectF(-22.5, -22.5, 45, 45);
}

QPainterPath EDGAction::shape() const
{
    QPainterPath path;
    // The hit area is the circle itself, so clicks on the square corners of the bounding rect miss
    // the node.
    path.addEllipse(QRectF(-22, -22, 44, 44));
    return path;
}

void EDGAction::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // Upright text in a view whose y axis points up.
    painter->scale(1, -1);
    QPen pen(penColor);
    if (option->state & QStyle::State_Selected) {
        pen.setStyle(Qt::DotLine);
        pen.setWidth(2);
    } else {
        pen.setWidth(1);
    }
    painter->setPen(pen);
    painter->setBrush(QBrush(fillColor));
    painter->drawEllipse(QRectF(-22, -22, 44, 44));
    QFont font = painter->font();
    font.setPixelSize(13);
    painter->setFont(font);
    // textColor is never set here, so it stays invalid and the label is drawn in black.
    painter->setPen(textColor.isValid() ? textColor : QColor(Qt::black));
    painter->drawText(QRectF(-19.5, -19.5, 39, 39), Qt::AlignCenter, text);
}

void EDGAction::setText(const QString &newText)
{
    prepareGeometryChange();
    text = newText;
    update();
}

void EDGAction::setPenColor(const QColor &color)
{
    penColor = color;
    update();
}

void EDGAction::mousePressEvent(QGraphicsSceneMouseEvent *)
{
    // Accepted: the node takes the mouse and is selected on release.
}

} // namespace KestrinLab
