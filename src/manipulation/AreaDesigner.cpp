/*
 * Shows an area action's input, the shaded part it affects and its editable outline in one
 * zoomable scene, and turns handle edits into changes of the action's points. setArea rebuilds
 * everything from the action; draw recreates one handle per point, in the order of the action's
 * points, so that an index means the same point in both. Each edit changes the action first, then
 * refreshes the outline, mask and notice through updateArea and the context menu through
 * updateActions, and ends by calling emitChanged.
 */
#include "AreaDesigner.h"

#include "ActionAreaPoint.h"
#include "AreaAction.h"
#include "AreaPoint.h"
#include "LeftOutGeometry.h"
#include "ManipulationItem.h"
#include "ViewNotice.h"

#include <QAction>
#include <QBrush>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QIcon>
#include <QPen>
#include <QStringList>

namespace KestrinLab {

AreaDesigner::AreaDesigner(QWidget *parent, bool maskOutside, const QColor &maskColor,
                           const Texts &texts, std::function<void()> movedSlot)
    : ZoomGraphicsView(parent, true, true)
    , maskOutside(maskOutside)
    , movedSlot(std::move(movedSlot))
    , notice(new ViewNotice(this))
{
    notice->setObjectName(QStringLiteral("geometryNotice"));
    setDragMode(QGraphicsView::RubberBandDrag);
    // The context menu lists the widget's own actions, which updateActions swaps to fit the
    // selection.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    polygonItem = new QGraphicsPolygonItem();
    QPen dashed(Qt::black, 1);
    dashed.setStyle(Qt::DashLine);
    polygonItem->setPen(dashed);
    polygonItem->setBrush(Qt::NoBrush);
    // Stacking: input at -1, mask at 0, outline and handles at 1.
    polygonItem->setZValue(1);
    scene()->addItem(polygonItem);
    maskItem = new QGraphicsPathItem();
    maskItem->setPen(Qt::NoPen);
    maskItem->setBrush(maskColor);
    maskItem->setZValue(0);
    scene()->addItem(maskItem);

    squareAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/shape_handles.png")),
                               texts.square, this);
    squareAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    addPointAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/bullet_add.png")),
                                 tr("&Add point"), this);
    addPointAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    connect(addPointAction, &QAction::triggered, this, &AreaDesigner::addPoint);
    removePointAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/bullet_delete.png")),
                                    tr("&Remove point"), this);
    removePointAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    connect(removePointAction, &QAction::triggered, this, &AreaDesigner::removeSelectedPoint);
    removePointsAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/bullet_delete.png")),
                                     texts.removePoints, this);
    // Shares Ctrl+R with removePointAction; updateActions adds only one of the two at a time, for
    // one selected item or for several.
    removePointsAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    connect(removePointsAction, &QAction::triggered, this, &AreaDesigner::removeSelectedPoints);

    connect(scene(), &QGraphicsScene::selectionChanged, this, &AreaDesigner::updateActions);
    updateActions();
}

AreaDesigner::~AreaDesigner()
{
    // The handles go with the scene; none may report a selection change to
    // a designer half destroyed.
    disconnect(scene(), nullptr, this, nullptr);
}

void AreaDesigner::setArea(AreaAction *areaAction)
{
    clear();
    action = areaAction;
    if (!action)
        return;
    // Drawn below the mask so that the shading covers it.
    inputItem = new ManipulationItem(action->fromAction(), nullptr);
    inputItem->setZValue(-1);
    scene()->addItem(inputItem);
    draw();
    updateActions();
}

void AreaDesigner::draw()
{
    // Deleting a graphics item also takes it out of the scene.
    for (AreaPoint *handle : qAsConst(handles))
        delete handle;
    handles.clear();
    for (int i = 0; i < action->areaPoints().size(); ++i)
        addHandle(i);
    updateArea();
    fitView();
}

QPolygonF AreaDesigner::areaPolygon(int *leftOut) const
{
    if (!action)
        return QPolygonF();
    LeftOutGeometry counted;
    // Points that soundPolygon leaves out are counted in areaPoints, and the caller may ask for
    // that count.
    const QPolygonF polygon = counted.soundPolygon(action->areaPolygon());
    if (leftOut)
        *leftOut = counted.areaPoints;
    return polygon;
}

void AreaDesigner::updateArea()
{
    int leftOut = 0;
    polygonItem->setPolygon(areaPolygon(&leftOut));
    recomputeMask();
    QStringList said;
    if (leftOut > 0) {
        LeftOutGeometry own;
        own.areaPoints = leftOut;
        // own carries only the count, which parts() turns into the text for %1.
        said << (leftOut == 1
                         ? tr("%1 holds values that are not finite or lie far outside any worm: "
                              "the area leaves it out and its handle is shown at a safe place. "
                              "The stored values are kept unless you drag it.")
                         : tr("%1 hold values that are not finite or lie far outside any worm: "
                              "the area leaves them out and their handles are shown at a safe "
                              "place. The stored values are kept unless you drag them."))
                        .arg(own.parts());
    }
    if (inputItem && !inputItem->leftOut().isEmpty())
        said << tr("Input: %1").arg(inputItem->leftOut().notDrawn());
    // An empty list joins to an empty string, which clears the notice.
    notice->setNotice(said.join(QLatin1Char('\n')));
}

void AreaDesigner::addHandle(int index)
{
    auto *handle = new AreaPoint(action->areaPoints().at(index));
    // A dragged handle reaches the designer through the slot given by the subclass.
    connect(handle, &AreaPoint::pointChanged, this, movedSlot);
    handles.insert(index, handle);
    scene()->addItem(handle);
}

void AreaDesigner::recomputeMask()
{
    if (!action || !inputItem) {
        maskItem->setPath(QPainterPath());
        return;
    }
    QPainterPath area;
    area.addPolygon(areaPolygon());
    const QPainterPath input = inputItem->shape();
    // A crop shades the input outside the area; the other kinds shade the input inside it.
    maskItem->setPath(maskOutside ? input.subtracted(area) : input.intersected(area));
}

void AreaDesigner::clear()
{
    action = nullptr;
    notice->setNotice(QString());
    // The list is emptied before the handles are deleted, so a selection change fired meanwhile
    // finds no handle in it.
    const QList<AreaPoint *> old = handles;
    handles.clear();
    qDeleteAll(old);
    polygonItem->setPolygon(QPolygonF());
    maskItem->setPath(QPainterPath());
    if (inputItem) {
        scene()->removeItem(inputItem);
        delete inputItem;
        inputItem = nullptr;
    }
}

QList<AreaPoint *> AreaDesigner::selectedHandles() const
{
    QList<AreaPoint *> selected;
    for (AreaPoint *handle : handles) {
        if (handle->isSelected())
            selected << handle;
    }
    return selected;
}

void AreaDesigner::updateActions()
{
    const QList<QAction *> current = actions();
    for (QAction *entry : current)
        removeAction(entry);
    // Counts every selected scene item, not only handles. For example, nothing selected and no
    // points offers the square, one selected handle offers add and remove point, and three offer
    // remove points.
    const int selected = scene()->selectedItems().size();
    if (selected == 0) {
        if (handles.isEmpty())
            addAction(squareAction);
        else
            addAction(saveImageAction);
    } else if (selected == 1) {
        addAction(addPointAction);
        addAction(removePointAction);
    } else {
        addAction(removePointsAction);
    }
}

void AreaDesigner::createSquare()
{
    // A square is made only for an empty area.
    if (!action || !action->areaPoints().isEmpty())
        return;
    // Corners of a 100 by 100 square centred on the origin, in order around it.
    action->insertAreaPoint(QPointF(50, 50), -1);
    action->insertAreaPoint(QPointF(-50, 50), -1);
    action->insertAreaPoint(QPointF(-50, -50), -1);
    action->insertAreaPoint(QPointF(50, -50), -1);
    draw();
    updateActions();
}

void AreaDesigner::addPoint()
{
    const QList<AreaPoint *> selected = selectedHandles();
    if (!action || selected.isEmpty())
        return;
    AreaPoint *handle = selected.first();
    const int i = handles.indexOf(handle);
    const QPointF from = handle->pos();
    QPointF position;
    // A lone point gets its new neighbour 25 units right and down; otherwise the new point is the
    // midpoint to the next handle, wrapping round: with 4 handles and index 3 selected the next is
    // 0, and points (50,50) and (-50,50) give (0,50).
    if (action->areaPoints().size() == 1)
        position = from + QPointF(25, 25);
    else
        position = (from + handles.at((i + 1) % handles.size())->pos()) / 2;
    // Point and handle go in at the same index, right after the selected one.
    action->insertAreaPoint(position, i + 1);
    addHandle(i + 1);
    updateArea();
    updateActions();
    emitChanged();
}

void AreaDesigner::removeHandle(AreaPoint *handle)
{
    scene()->removeItem(handle);
    // The index is looked up on each call, so removing several handles in turn stays correct as
    // the list shrinks.
    const int i = handles.indexOf(handle);
    action->removeAreaPoint(i);
    if (i >= 0 && i < handles.size())
        handles.removeAt(i);
    // Only the outline is refreshed here; the callers follow with updateArea.
    polygonItem->setPolygon(areaPolygon());
    delete handle;
}

void AreaDesigner::removeSelectedPoint()
{
    const QList<AreaPoint *> selected = selectedHandles();
    if (!action || selected.isEmpty())
        return;
    removeHandle(selected.first());
    updateActions();
    updateArea();
    emitChanged();
}

void AreaDesigner::removeSelectedPoints()
{
    const QList<AreaPoint *> selected = selectedHandles();
    if (!action || selected.isEmpty())
        return;
    for (AreaPoint *handle : selected)
        removeHandle(handle);
    updateActions();
    updateArea();
    emitChanged();
}

void AreaDesigner::handleMoved()
{
    // Moves that arrive without an action are ignored.
    if (!action)
        return;
    updateArea();
    emitChanged();
}

} // namespace KestrinLab
