#include "JoinDesigner.h"

#include "JoinAction.h"
#include "ManipulationItem.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QtMath>

namespace KestrinLab {

JoinDesigner::JoinDesigner(QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
{
    connect(scene(), &QGraphicsScene::selectionChanged, this, &JoinDesigner::updateActions);
    connect(scene(), &QGraphicsScene::changed, this, &JoinDesigner::productChanged);
}

JoinDesigner::~JoinDesigner()
{
    disconnect(scene(), nullptr, this, nullptr);
}

void JoinDesigner::setJoinAction(JoinAction *joinAction)
{
    clear();
    action = joinAction;
    if (!action)
        return;
    firstItem = new ManipulationItem(action->fromAction1(), nullptr);
    secondItem = new ManipulationItem(action->fromAction2(), nullptr);
    secondItem->setFlags(QGraphicsItem::ItemIsMovable);
    scene()->addItem(firstItem);
    scene()->addItem(secondItem);
    secondItem->setPos(action->vectX(), action->vectY());
    secondItem->setRotation(qRadiansToDegrees(action->rot()));
    fitView();
}

void JoinDesigner::clear()
{
    scene()->clear();
    action = nullptr;
    firstItem = nullptr;
    secondItem = nullptr;
    lastAngle = -1;
    moved = false;
    turned = false;
}

void JoinDesigner::updateActions() { }

void JoinDesigner::productChanged(QList<QRectF>)
{
    if (!action || (!moved && !turned))
        return;
    if (moved) {
        action->setVectX(secondItem->pos().x());
        action->setVectY(secondItem->pos().y());
    }
    if (turned)
        action->setRot(turnedRot);
    moved = false;
    turned = false;
    emit joinChanged();
}

double JoinDesigner::cursorAngle(const QPoint &viewPoint) const
{
    const QPointF p = secondItem->pos();
    const QPointF m = mapToScene(viewPoint);
    double angle = qAtan2(m.y() - p.y(), m.x() - p.x());
    if (angle < 0)
        angle += 2 * M_PI;
    return angle;
}

void JoinDesigner::mousePressEvent(QMouseEvent *event)
{
    // Where the press is, not where the pointer is now.
    const bool onSecond = secondItem
            && secondItem->contains(secondItem->mapFromScene(mapToScene(event->pos())));
    if (!secondItem || event->button() != Qt::LeftButton || onSecond)
        lastAngle = -1;
    else
        lastAngle = cursorAngle(event->pos());
    QGraphicsView::mousePressEvent(event);
}

void JoinDesigner::mouseMoveEvent(QMouseEvent *event)
{
    if (lastAngle == -1 || !secondItem) {
        const QPointF before = secondItem ? secondItem->pos() : QPointF();
        QGraphicsView::mouseMoveEvent(event);
        if (secondItem && action && secondItem->pos() != before) {
            moved = true;
            productChanged({});
        }
        return;
    }
    // Turned in radians from the stored value, so no round trip through
    // degrees ever changes it.
    const double angle = cursorAngle(event->pos());
    turnedRot = action->rot() + (angle - lastAngle);
    lastAngle = angle;
    secondItem->setRotation(qRadiansToDegrees(turnedRot));
    turned = true;
    productChanged({});
}

void JoinDesigner::mouseReleaseEvent(QMouseEvent *event)
{
    lastAngle = -1;
    QGraphicsView::mouseReleaseEvent(event);
}

} // namespace KestrinLab
