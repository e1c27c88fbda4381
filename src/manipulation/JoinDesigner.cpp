/*
 * Shows a join's two input pieces and turns mouse drags on the second piece into the join's stored
 * offset and turn. setJoinAction rebuilds the scene from the join. A left press on the piece lets
 * the base view drag it, and a left press elsewhere starts a turn by recording the cursor angle.
 * Each move sets the moved or turned flag and calls productChanged, which writes only the flagged
 * values. The scene's changed signal reaches the same slot but does nothing while neither flag is
 * set.
 */
#include "JoinDesigner.h"

#include "JoinAction.h"
#include "LeftOutGeometry.h"
#include "ManipulationItem.h"
#include "ViewNotice.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QStringList>
#include <QtMath>

namespace KestrinLab {

JoinDesigner::JoinDesigner(QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
    , notice(new ViewNotice(this))
{
    notice->setObjectName(QStringLiteral("geometryNotice"));
    connect(scene(), &QGraphicsScene::selectionChanged, this, &JoinDesigner::updateActions);
    connect(scene(), &QGraphicsScene::changed, this, &JoinDesigner::productChanged);
}

JoinDesigner::~JoinDesigner()
{
    // Cuts the scene's selection and change signals from this view, so no scene signal reaches its
    // slots during teardown.
    disconnect(scene(), nullptr, this, nullptr);
}

void JoinDesigner::setJoinAction(JoinAction *joinAction)
{
    // Old items and pointers go before the new join is read; with a null join the view stays
    // empty.
    clear();
    action = joinAction;
    if (!action)
        return;
    firstItem = new ManipulationItem(action->fromAction1(), nullptr);
    secondItem = new ManipulationItem(action->fromAction2(), nullptr);
    // Only the second piece can be dragged; the first stays at the scene origin as the reference.
    secondItem->setFlags(QGraphicsItem::ItemIsMovable);
    scene()->addItem(firstItem);
    scene()->addItem(secondItem);
    // The position shown is not written back here, so showing a join leaves its offset as stored.
    secondItem->setPos(LeftOutGeometry::safePlace(QPointF(action->vectX(), action->vectY())));
    // Item rotation is in degrees, while the join keeps radians.
    secondItem->setRotation(qRadiansToDegrees(shownRot()));
    updateNotice();
    fitView();
}

double JoinDesigner::shownRot() const
{
    return action && LeftOutGeometry::sound(action->rot()) ? action->rot() : 0.0;
}

void JoinDesigner::updateNotice()
{
    if (!action) {
        notice->setNotice(QString());
        return;
    }
    QStringList said;
    if (!LeftOutGeometry::sound(QPointF(action->vectX(), action->vectY())))
        said << tr("The second piece's offset is not finite or lies far outside any worm: the "
                   "piece is shown at a safe place. The stored offset is kept unless you drag "
                   "the piece.");
    if (!LeftOutGeometry::sound(action->rot()))
        said << tr("The second piece's turn is not finite or lies far outside any worm: the "
                   "piece is shown unturned. The stored turn is kept unless you turn the piece.");
    // What either input item leaves out of its drawing is gathered into one line of the notice.
    LeftOutGeometry inputs = firstItem->leftOut();
    inputs += secondItem->leftOut();
    if (!inputs.isEmpty())
        said << tr("Inputs: %1").arg(inputs.notDrawn());
    notice->setNotice(said.join(QLatin1Char('\n')));
}

void JoinDesigner::clear()
{
    scene()->clear();
    action = nullptr;
    firstItem = nullptr;
    secondItem = nullptr;
    notice->setNotice(QString());
    // -1 marks "no turn in progress"; cursorAngle only returns values in [0, 2π), so it never
    // collides with a real angle.
    lastAngle = -1;
    moved = false;
    turned = false;
}

void JoinDesigner::updateActions() { }

void JoinDesigner::productChanged(QList<QRectF>)
{
    // The scene also emits changed for setJoinAction's own setPos and for repaints; without the
    // flags, merely showing a join would overwrite its values.
    if (!action || (!moved && !turned))
        return;
    if (moved) {
        action->setVectX(secondItem->pos().x());
        action->setVectY(secondItem->pos().y());
    }
    if (turned)
        action->setRot(turnedRot);
    // The flags are reset so the next scene change writes nothing unless the curator acts again.
    moved = false;
    turned = false;
    updateNotice();
    emit joinChanged();
}

double JoinDesigner::cursorAngle(const QPoint &viewPoint) const
{
    const QPointF p = secondItem->pos();
    const QPointF m = mapToScene(viewPoint);
    // atan2 gives (-π, π]. For example, with the cursor at offset (0, -1) from the piece it
    // returns -π/2, which becomes 3π/2.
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
    // A press on the piece, or with any button other than the left, leaves the base view to select
    // or drag; only a left press off the piece starts a turn.
    if (!secondItem || event->button() != Qt::LeftButton || onSecond)
        lastAngle = -1;
    else
        lastAngle = cursorAngle(event->pos());
    QGraphicsView::mousePressEvent(event);
}

void JoinDesigner::mouseMoveEvent(QMouseEvent *event)
{
    if (lastAngle == -1 || !secondItem) {
        // Comparing positions before and after the base handler tells whether the drag really
        // moved the piece.
        const QPointF before = secondItem ? secondItem->pos() : QPointF();
        QGraphicsView::mouseMoveEvent(event);
        if (secondItem && action && secondItem->pos() != before) {
            moved = true;
            productChanged({});
        }
        return;
    }
    // Turned in radians from the value shown (the stored one unless that is
    // left out), so no round trip through degrees ever changes it.
    const double angle = cursorAngle(event->pos());
    // For example, a shown turn of 0.5 with the last angle 1.0 and the new angle 1.2 gives 0.7.
    // productChanged stores it at once, so the next move's shownRot already includes it.
    turnedRot = shownRot() + (angle - lastAngle);
    lastAngle = angle;
    secondItem->setRotation(qRadiansToDegrees(turnedRot));
    turned = true;
    productChanged({});
}

void JoinDesigner::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release ends a turn, so later moves go back to the base view.
    lastAngle = -1;
    QGraphicsView::mouseReleaseEvent(event);
}

} // namespace KestrinLab
