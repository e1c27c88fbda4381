#pragma once

#include "ZoomGraphicsView.h"

#include <QHash>
#include <QPointF>

class QAction;

namespace KestrinLab {

class DB;
class EDGAction;
class Manipulation;
class ManipulationAction;

// The action tree as a graph of round nodes, the root lowest (the y axis
// points up), each join spreading its two branches by their leaves. Its
// menu puts actions above the selected node or deletes the selection.
class ManipulationGraphView : public ZoomGraphicsView
{
    Q_OBJECT

public:
    ManipulationGraphView(Manipulation *manipulation, DB *db, QWidget *parent);
    ~ManipulationGraphView() override;

    EDGAction *node(ManipulationAction *action) const { return nodes.value(action); }
    ManipulationAction *selectedAction() const;
    // Only "Save image..." is offered: a tree that cannot be saved is not
    // edited.
    void setReadOnly(bool readOnly);

signals:
    void signManipulationGraphChanged();
    void signActionSelecChanged(ManipulationAction *action);

public slots:
    void clear();
    void setManipulation(Manipulation *manipulation);
    void updateActions();
    void addRemoveAction2SelecNode();
    void addCropAction2SelecNode();
    void addJoinAction2SelecNode();
    void addIrradiationAction2SelecNode();
    void deleteSelection();

private:
    void rebuild();
    void createNodes(ManipulationAction *action);
    int countLeaves(ManipulationAction *action, QHash<ManipulationAction *, int> &leaves);
    void layOut(ManipulationAction *action, const QPointF &p,
                const QHash<ManipulationAction *, int> &leaves);
    void addEdge(const QPointF &p, const QPointF &q);
    void addedAbove(ManipulationAction *action);

    Manipulation *manipulation;
    DB *db;
    QHash<ManipulationAction *, EDGAction *> nodes;
    QAction *addRemoveAct;
    QAction *addCropAct;
    QAction *addJoinAct;
    QAction *addIrradiationAct;
    QAction *deleteAct;
    QAction *saveImageAct;
    bool readOnly = false;
};

} // namespace KestrinLab
