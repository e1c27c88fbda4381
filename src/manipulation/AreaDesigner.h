#pragma once

#include "ZoomGraphicsView.h"

#include <functional>

#include <QColor>
#include <QList>
#include <QPolygonF>

class QAction;
class QGraphicsPathItem;
class QGraphicsPolygonItem;

namespace KestrinLab {

class AreaAction;
class AreaPoint;
class ManipulationItem;
class ViewNotice;

// What the crop, remove and irradiation designers share: the action's
// input drawn lowest, the mask of what the action affects over it, and the
// dashed outline with one handle per area point on top. Every edit is
// written into the action at once. Corners whose values are not finite or
// lie far outside any worm are left out of the area, their handles shown at
// a safe place, and a notice says so until they are dragged.
class AreaDesigner : public ZoomGraphicsView
{
    Q_OBJECT

public:
    ~AreaDesigner() override;

    AreaAction *areaAction() const { return action; }
    QList<AreaPoint *> handleItems() const { return handles; }
    QGraphicsPathItem *mask() const { return maskItem; }
    QGraphicsPolygonItem *outline() const { return polygonItem; }
    ManipulationItem *input() const { return inputItem; }
    ViewNotice *geometryNotice() const { return notice; }

public slots:
    void clear();
    void updateActions();
    void addPoint();
    void removeSelectedPoint();
    void removeSelectedPoints();

protected:
    struct Texts
    {
        QString square;
        QString removePoints;
    };
    // What differs between the three: whether the mask is the input minus
    // the area (a crop), its colour, the menu texts, and the slot that
    // hears a moved handle.
    AreaDesigner(QWidget *parent, bool maskOutside, const QColor &maskColor, const Texts &texts,
                 std::function<void()> movedSlot);

    // Connected by each kind to its own square slot.
    QAction *squareEntry() const { return squareAction; }

    void setArea(AreaAction *action);
    void createSquare();
    void handleMoved();
    virtual void emitChanged() = 0;

private:
    void draw();
    void recomputeMask();
    // The outline, the mask and the notice, from the action's points.
    void updateArea();
    QPolygonF areaPolygon(int *leftOut = nullptr) const;
    void addHandle(int index);
    void removeHandle(AreaPoint *handle);
    QList<AreaPoint *> selectedHandles() const;

    AreaAction *action = nullptr;
    bool maskOutside;
    std::function<void()> movedSlot;
    QAction *squareAction;
    QAction *addPointAction;
    QAction *removePointAction;
    QAction *removePointsAction;
    ManipulationItem *inputItem = nullptr;
    QGraphicsPathItem *maskItem;
    QList<AreaPoint *> handles;
    QGraphicsPolygonItem *polygonItem;
    ViewNotice *notice;
};

} // namespace KestrinLab
