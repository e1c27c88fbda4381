/*
 * Draws a manipulation's action tree and offers context-menu commands that grow or prune it.
 * rebuild is the single path from model to scene: it drops the selection, the nodes and the items,
 * creates one EDGAction per reachable action, counts the morphology leaves under each action, and
 * lays the tree out from the root at the origin. Each edit command changes the manipulation,
 * rebuilds the scene and emits signManipulationGraphChanged. Selection changes go through
 * updateActions, which rewrites the menu to fit the selection and emits the selected action. The
 * nodes hash is emptied whenever the scene is cleared, so it never holds deleted items.
 */
#include "ManipulationGraphView.h"

#include "AreaAction.h"
#include "CropAction.h"
#include "EDGAction.h"
#include "IrradiationAction.h"
#include "JoinAction.h"
#include "Manipulation.h"
#include "RemoveAction.h"
#include "TypeRegistry.h"

#include <QAction>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QIcon>
#include <QPen>

namespace KestrinLab {

namespace {

// levelStep is the distance from an action to its input; leafStep is the sideways spread for each
// leaf of a join branch.
const QPointF levelStep(0, 75);
const QPointF leafStep(50, 0);

QString labelOf(const ManipulationAction *action)
{
    switch (action->kind()) {
    case ManipulationActionKind::RemoveAction:
        return QStringLiteral("Remov");
    case ManipulationActionKind::CropAction:
        return QStringLiteral("Crop");
    case ManipulationActionKind::JoinAction:
        return QStringLiteral("Join");
    case ManipulationActionKind::IrradiationAction:
        return QStringLiteral("Irrad");
    case ManipulationActionKind::MorphologyAction:
        break;
    }
    // Morphology is returned after the switch, so a kind the switch does not name also gets a
    // label.
    return QStringLiteral("Morph");
}

QAction *entry(const QString &icon, const QString &text, QObject *parent)
{
    return new QAction(QIcon(QStringLiteral(":/Images/silkicons/") + icon), text, parent);
}

} // namespace

ManipulationGraphView::ManipulationGraphView(Manipulation *manipulation, DB *db, QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
    , manipulation(manipulation)
    , db(db)
{
    // The right-click menu is the widget's own action list, which updateActions rewrites on every
    // selection change.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addRemoveAct = entry(QStringLiteral("shape_square_delete.png"), tr("Add remove action"), this);
    addCropAct = entry(QStringLiteral("shape_square.png"), tr("Add crop action"), this);
    addJoinAct = entry(QStringLiteral("shape_move_backwards.png"), tr("Add join action"), this);
    addIrradiationAct = entry(QStringLiteral("transmit.png"), tr("Add irradiation action"), this);
    deleteAct = entry(QStringLiteral("delete.png"), tr("Delete selection"), this);
    saveImageAct = entry(QStringLiteral("picture_save.png"), tr("Save image..."), this);
    connect(addRemoveAct, &QAction::triggered, this,
            &ManipulationGraphView::addRemoveAction2SelecNode);
    connect(addCropAct, &QAction::triggered, this, &ManipulationGraphView::addCropAction2SelecNode);
    connect(addJoinAct, &QAction::triggered, this, &ManipulationGraphView::addJoinAction2SelecNode);
    connect(addIrradiationAct, &QAction::triggered, this,
            &ManipulationGraphView::addIrradiationAction2SelecNode);
    connect(deleteAct, &QAction::triggered, this, &ManipulationGraphView::deleteSelection);
    connect(saveImageAct, &QAction::triggered, this,
            QOverload<>::of(&ManipulationGraphView::saveImage));

    connect(scene(), &QGraphicsScene::selectionChanged, this,
            &ManipulationGraphView::updateActions);
    updateActions();
    rebuild();
}

ManipulationGraphView::~ManipulationGraphView()
{
    disconnect(scene(), nullptr, this, nullptr);
    // The scene deletes its items, then the hash is emptied so no pointers to them remain.
    scene()->clear();
    nodes.clear();
}

void ManipulationGraphView::setReadOnly(bool value)
{
    readOnly = value;
    updateActions();
}

void ManipulationGraphView::clear()
{
    // As in rebuild, the selection is cleared while the nodes still exist, because clearing it
    // runs updateActions.
    scene()->clearSelection();
    nodes.clear();
    scene()->clear();
    // With no manipulation, every edit command returns early until setManipulation is called.
    manipulation = nullptr;
}

void ManipulationGraphView::setManipulation(Manipulation *newManipulation)
{
    clear();
    manipulation = newManipulation;
    rebuild();
}

ManipulationAction *ManipulationGraphView::selectedAction() const
{
    const QList<QGraphicsItem *> selected = scene()->selectedItems();
    // Several selected items, or none, give no action; the dynamic_cast also turns away items that
    // are not nodes.
    if (selected.size() != 1)
        return nullptr;
    auto *node = dynamic_cast<EDGAction *>(selected.first());
    return node ? node->manipulationAction() : nullptr;
}

void ManipulationGraphView::updateActions()
{
    const QList<QAction *> current = actions();
    // The menu is rebuilt from scratch each time, so entries from the previous selection never
    // linger.
    for (QAction *action : current)
        removeAction(action);
    const int selected = scene()->selectedItems().size();
    // Read-only outweighs any selection: only image saving is offered.
    if (selected == 0 || readOnly) {
        addAction(saveImageAct);
    } else if (selected == 1) {
        addAction(addCropAct);
        addAction(addRemoveAct);
        addAction(addJoinAct);
        addAction(addIrradiationAct);
        addAction(deleteAct);
    } else {
        addAction(deleteAct);
    }
    // This is emitted on every update, including the constructor's, which runs before the form has
    // connected to it.
    emit signActionSelecChanged(selectedAction());
}

void ManipulationGraphView::rebuild()
{
    // The selection goes first, with the nodes still whole.
    scene()->clearSelection();
    nodes.clear();
    scene()->clear();
    if (!manipulation)
        return;
    ManipulationAction *root = manipulation->rootAction();
    // A manipulation without a root leaves the scene empty, and the view is simply fitted.
    if (root) {
        createNodes(root);
        // The root is told apart by its red pen.
        nodes.value(root)->setPenColor(Qt::red);
        QHash<ManipulationAction *, int> leaves;
        countLeaves(root, leaves);
        layOut(root, QPointF(0, 0), leaves);
    }
    fitView();
}

void ManipulationGraphView::createNodes(ManipulationAction *action)
{
    // A damaged tree may meet an action twice; it gets one node.
    if (!action || nodes.contains(action))
        return;
    auto *node = new EDGAction(action, nullptr);
    scene()->addItem(node);
    node->setText(labelOf(action));
    nodes.insert(action, node);
    const QList<ManipulationAction *> inputs = action->inputs();
    for (ManipulationAction *input : inputs)
        createNodes(input);
}

int ManipulationGraphView::countLeaves(ManipulationAction *action,
                                       QHash<ManipulationAction *, int> &leaves)
{
    if (!action)
        return 0;
    int count = 0;
    // A morphology counts as one leaf; any other action sums its inputs, so an action with no
    // inputs counts 0. For example, a join of two morphologies counts 2, and a crop on top of that
    // join also counts 2.
    if (action->kind() == ManipulationActionKind::MorphologyAction) {
        count = 1;
    } else {
        const QList<ManipulationAction *> inputs = action->inputs();
        for (ManipulationAction *input : inputs)
            count += countLeaves(input, leaves);
    }
    leaves.insert(action, count);
    return count;
}

void ManipulationGraphView::addEdge(const QPointF &p, const QPointF &q)
{
    auto *edge = new QGraphicsLineItem(QLineF(p, q));
    edge->setPen(QPen(Qt::black, 1));
    // A z value of -1 draws the edges beneath the nodes.
    edge->setZValue(-1);
    scene()->addItem(edge);
}

void ManipulationGraphView::layOut(ManipulationAction *action, const QPointF &p,
                                   const QHash<ManipulationAction *, int> &leaves)
{
    EDGAction *node = nodes.value(action);
    // Only actions that createNodes reached are placed.
    if (!node)
        return;
    node->setPos(p);
    if (action->kind() == ManipulationActionKind::MorphologyAction)
        return;
    if (action->kind() == ManipulationActionKind::JoinAction) {
        const auto *join = static_cast<JoinAction *>(action);
        if (ManipulationAction *first = join->fromAction1()) {
            // Each branch moves sideways by its own leaf count. For example, a join at (0, 0)
            // whose first input has 1 leaf and second has 2 puts them at (-50, 75) and (100, 75).
            const QPointF q1 = p + levelStep - leaves.value(first) * leafStep;
            addEdge(p, q1);
            layOut(first, q1, leaves);
        }
        if (ManipulationAction *second = join->fromAction2()) {
            const QPointF q2 = p + levelStep + leaves.value(second) * leafStep;
            addEdge(p, q2);
            layOut(second, q2, leaves);
        }
        return;
    }
    // Every kind other than morphology and join is treated as an area action with a single input.
    if (ManipulationAction *input = static_cast<AreaAction *>(action)->fromAction()) {
        const QPointF q = p + levelStep;
        addEdge(p, q);
        layOut(input, q, leaves);
    }
}

void ManipulationGraphView::addedAbove(ManipulationAction *action)
{
    // Selecting the new node after the rebuild runs updateActions, which emits the new action, so
    // the form opens its designer.
    rebuild();
    emit signManipulationGraphChanged();
    if (EDGAction *node = nodes.value(action))
        node->setSelected(true);
}

namespace {

// Puts in the four corners of a 100 by 100 square centred on the origin.
void addDefaultSquare(AreaAction *action)
{
    action->insertAreaPoint(QPointF(50, 50), -1);
    action->insertAreaPoint(QPointF(-50, 50), -1);
    action->insertAreaPoint(QPointF(-50, -50), -1);
    action->insertAreaPoint(QPointF(50, -50), -1);
}

} // namespace

void ManipulationGraphView::addRemoveAction2SelecNode()
{
    ManipulationAction *node = selectedAction();
    if (!manipulation || !node || readOnly)
        return;
    RemoveAction *action = manipulation->addRemoveAction(node);
    addDefaultSquare(action);
    addedAbove(action);
}

void ManipulationGraphView::addCropAction2SelecNode()
{
    ManipulationAction *node = selectedAction();
    if (!manipulation || !node || readOnly)
        return;
    CropAction *action = manipulation->addCropAction(node);
    addDefaultSquare(action);
    addedAbove(action);
}

void ManipulationGraphView::addJoinAction2SelecNode()
{
    ManipulationAction *node = selectedAction();
    if (!manipulation || !node || readOnly)
        return;
    // The library's own wild type, reused rather than saved once more.
    JoinAction *action
            = manipulation->addJoinAction(node, TypeRegistry::instance()->wildTypeMorphology(db));
    addedAbove(action);
}

void ManipulationGraphView::addIrradiationAction2SelecNode()
{
    ManipulationAction *node = selectedAction();
    if (!manipulation || !node || readOnly)
        return;
    IrradiationAction *action = manipulation->addIrradiationAction(node);
    addDefaultSquare(action);
    addedAbove(action);
}

void ManipulationGraphView::deleteSelection()
{
    if (!manipulation || readOnly)
        return;
    // The actions are collected first, because the selection is gone once it is cleared.
    QList<ManipulationAction *> selected;
    const QList<QGraphicsItem *> items = scene()->selectedItems();
    for (QGraphicsItem *item : items) {
        if (auto *node = dynamic_cast<EDGAction *>(item))
            selected << node->manipulationAction();
    }
    // Clearing the selection first emits a null selected action, so the form's designers let go of
    // these actions before they are removed.
    scene()->clearSelection();
    for (ManipulationAction *action : qAsConst(selected))
        manipulation->removeAction(action);
    rebuild();
    emit signManipulationGraphChanged();
}

} // namespace KestrinLab
