/*
 * Builds and edits the graph of a Morphology: one region node per region, organ nodes as its
 * children joined by attachment links, and a link item per regions link. Menu actions change the
 * morphology records first, then add or delete scene items, then emit signMorphologyChanged, which
 * also refreshes the notice. Creating a region or changing parameter visibility clears the scene
 * and rebuilds it. m_rebuilding and m_clearing silence item callbacks while that happens. Unless
 * all parameters are shown, organ nodes are visible only while their region or one of its organs
 * is selected, and fade out on a timer afterwards.
 */
#include "MorphoGraphView.h"

#include "GraphGeometry.h"
#include "LeftOutGeometry.h"
#include "LineOrgan.h"
#include "LineOrganType.h"
#include "MGLineOrgan.h"
#include "MGLink.h"
#include "MGRegion.h"
#include "MGSpotOrgan.h"
#include "MGSpotOrganLever.h"
#include "Morphology.h"
#include "Region.h"
#include "RegionLayout.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"
#include "TypeIds.h"
#include "TypeRegistry.h"
#include "ViewNotice.h"
#include "elidedText.h"
#include "longTexts.h"

#include <QAction>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>

namespace KestrinLab {

namespace {

// Icons are read from the application's resources by file name.
QIcon silkIcon(const QString &name)
{
    return QIcon(QStringLiteral(":/Images/silkicons/") + name);
}

// Icons follow the position in the type list; a type past the end of its icon list gets an entry
// without an icon.
const QStringList regionTypeIcons = {"bullet_red.png", "bullet_black.png", "bullet_blue.png",
                                     "bullet_green.png", "bullet_white.png"};
const QStringList spotOrganTypeIcons
        = {"bullet_white.png", "bullet_green.png", "bullet_black.png", "bullet_white.png"};
const QStringList lineOrganTypeIcons = {"bullet_green.png"};

// A menu is as wide as its widest entry and never elides one: a type's name
// is shown in the width of this many average characters at most.
constexpr int menuTextChars = 60;

// A type's name may be of megabytes and a menu lays out every entry when it
// opens: an entry shows the name elided in the middle, its tool tip a longer
// part of it. The position in the list, not the text, tells the slot the
// chosen type.
template<class T, class Receiver>
void addTypeActions(QMenu *menu, const QList<T *> &types, const QStringList &icons,
                    Receiver *receiver, void (Receiver::*slot)())
{
    // Without this, the tool tips set below would not show on menu entries.
    menu->setToolTipsVisible(true);
    const QFontMetrics metrics(menu->font());
    const int width = menuTextChars * metrics.averageCharWidth();
    for (int i = 0; i < types.size(); ++i) {
        const QString name = types.at(i) ? types.at(i)->name() : QString();
        // elidedText cuts a long name first, so the font metrics only measure a short string
        // before eliding it in the middle to the menu width.
        const QString shown = metrics.elidedText(elidedText(name), Qt::ElideMiddle, width);
        QAction *action = i < icons.size() ? menu->addAction(silkIcon(icons.at(i)), shown)
                                           : menu->addAction(shown);
        // A name shown whole needs no tool tip.
        if (shown != name)
            action->setToolTip(elidedToolTip(name));
        // senderNumber reads this index back, so the order of the entries must match the order of
        // the view's type list.
        action->setData(i);
        QObject::connect(action, &QAction::triggered, receiver, slot);
    }
}

// Higher values draw on top: line organs 5, eyes 4, brains 3, pharynx 2, and every other spot
// organ 0. A spot organ without a type switches on 0.
int organZ(const Organ *organ)
{
    if (organ->kind() == OrganKind::LineOrgan)
        return 5;
    const SpotOrganType *type = static_cast<const SpotOrgan *>(organ)->type();
    switch (type ? type->id() : 0) {
    case SpotOrganTypeId::Eye:
        return 4;
    case SpotOrganTypeId::RightBrain:
    case SpotOrganTypeId::LeftBrain:
        return 3;
    case SpotOrganTypeId::Pharynx:
        return 2;
    default:
        return 0;
    }
}

QString typeName(const Region *region)
{
    // A region without a type gets an empty label.
    return region->type() ? region->type()->name() : QString();
}

} // namespace

MorphoGraphView::MorphoGraphView(Morphology *morphology, QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
    , m_morphology(morphology)
{
    // The new scene is set before the old one is deleted, so the view never points at a deleted
    // scene.
    QGraphicsScene *old = scene();
    setScene(new QGraphicsScene(this));
    delete old;

    // The type lists are copied once. Menu entries index into these copies, so they must not
    // change while the menus exist.
    TypeRegistry *registry = TypeRegistry::instance();
    m_regionTypes = registry->regionTypes();
    m_spotOrganTypes = registry->spotOrganTypes();
    m_lineOrganTypes = registry->lineOrganTypes();

    setDragMode(QGraphicsView::RubberBandDrag);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &MorphoGraphView::customContextMenuRequested, this,
            &MorphoGraphView::contextMenuCalled);

    // Each single shot of 10 ms runs updateOrgansVis, which restarts the timer while a fade is
    // under way.
    m_fadeTimer = new QTimer(this);
    m_fadeTimer->setSingleShot(true);
    m_fadeTimer->setInterval(10);
    connect(m_fadeTimer, &QTimer::timeout, this, &MorphoGraphView::updateOrgansVis);

    m_notice = new ViewNotice(this);
    m_notice->setObjectName(QStringLiteral("geometryNotice"));
    // Edits may mend or break values: the notice follows every change.
    connect(this, &MorphoGraphView::signMorphologyChanged, this, &MorphoGraphView::updateNotice);

    // The menus need the type lists read above, and rebuild needs the notice made above.
    buildMenus();
    rebuild();
}

MorphoGraphView::~MorphoGraphView()
{
    // clearScene sets m_clearing, so selection changes from the items being deleted do not call
    // back into the view.
    clearScene();
    m_morphology = nullptr;
}

QList<MGRegion *> MorphoGraphView::regionNodes() const
{
    // Nodes are listed in the morphology's region order; a region without a node is skipped.
    QList<MGRegion *> nodes;
    if (!m_morphology)
        return nodes;
    for (Region *region : m_morphology->regions()) {
        if (MGRegion *node = m_regionNodes.value(region))
            nodes << node;
    }
    return nodes;
}

void MorphoGraphView::buildMenus()
{
    m_contextMenu = new QMenu(this);
    m_createRegionMenu = new QMenu(tr("Create region"), this);
    m_createRegionMenu->setIcon(silkIcon(QStringLiteral("add.png")));
    addTypeActions(m_createRegionMenu, m_regionTypes, regionTypeIcons, this,
                   &MorphoGraphView::createNewRegion);
    m_addRegionMenu = new QMenu(tr("Add region"), this);
    m_addRegionMenu->setIcon(silkIcon(QStringLiteral("pill_add.png")));
    addTypeActions(m_addRegionMenu, m_regionTypes, regionTypeIcons, this,
                   &MorphoGraphView::addRegion2SelecNode);
    m_changeTypeMenu = new QMenu(tr("Change type"), this);
    m_changeTypeMenu->setIcon(silkIcon(QStringLiteral("pill_go.png")));
    addTypeActions(m_changeTypeMenu, m_regionTypes, regionTypeIcons, this,
                   &MorphoGraphView::changeRegionType2SelecNode);
    m_addOrganMenu = new QMenu(tr("Add organ"), this);
    m_addOrganMenu->setIcon(silkIcon(QStringLiteral("heart_add.png")));
    // The organ menu holds spot types first and then line types. Each entry's data is its index
    // within its own list, and the slot it connects to says which list.
    addTypeActions(m_addOrganMenu, m_spotOrganTypes, spotOrganTypeIcons, this,
                   &MorphoGraphView::addSpotOrgan2SelecNode);
    addTypeActions(m_addOrganMenu, m_lineOrganTypes, lineOrganTypeIcons, this,
                   &MorphoGraphView::addLineOrgan2SelecNode);

    m_connectRegionsAction
            = new QAction(silkIcon(QStringLiteral("connect.png")), tr("Connect regions"), this);
    connect(m_connectRegionsAction, &QAction::triggered, this,
            &MorphoGraphView::connectSelectedRegions);
    m_deleteSelectionAction
            = new QAction(silkIcon(QStringLiteral("delete.png")), tr("Delete selection"), this);
    connect(m_deleteSelectionAction, &QAction::triggered, this, &MorphoGraphView::deleteSelection);
    // A single separator action is shared by every context menu layout.
    m_separatorAction = new QAction(this);
    m_separatorAction->setSeparator(true);
}

void MorphoGraphView::clear()
{
    clearScene();
    m_morphology = nullptr;
    // With no morphology, the notice shows the state of an empty graph.
    updateNotice();
}

void MorphoGraphView::setMorphology(Morphology *m)
{
    clearScene();
    m_morphology = m;
    rebuild();
}

void MorphoGraphView::updateParamsVisibility(bool show)
{
    m_showAllParams = show;
    // Organ visibility is set only when organ nodes are made, so a change of mode rebuilds the
    // scene.
    clearScene();
    rebuild();
}

void MorphoGraphView::clearScene()
{
    // Deleting selected items changes the selection: nothing may answer it.
    m_clearing = true;
    m_fadeTimer->stop();
    // The fading node is forgotten before scene()->clear() deletes it, so the timer can never
    // touch a deleted item.
    m_organsNode = nullptr;
    m_organOpacity = 0;
    m_regionNodes.clear();
    scene()->clear();
    m_clearing = false;
}

void MorphoGraphView::rebuild()
{
    // While this is set, moves made by layout and node creation do not emit signMorphologyChanged.
    m_rebuilding = true;
    if (m_morphology) {
        for (Region *region : m_morphology->regions()) {
            // A null region is skipped, and a region listed twice gets only one node.
            if (region && !m_regionNodes.contains(region))
                addRegionNode(region);
        }
        layOutNodes();
        for (RegionsLink *link : m_morphology->links()) {
            MGRegion *from = m_regionNodes.value(link->fromRegion());
            MGRegion *to = m_regionNodes.value(link->toRegion());
            // A link is drawn only when both ends have nodes and the ends differ.
            if (from && to && from != to)
                scene()->addItem(new MGLink(from, to, this, link));
        }
    }
    m_rebuilding = false;
    updateNotice();
}

void MorphoGraphView::updateNotice()
{
    const LeftOutGeometry leftOut = LeftOutGeometry::of(m_morphology);
    if (leftOut.isEmpty()) {
        m_notice->setNotice(QString());
        return;
    }
    // The message is singular for exactly one left-out part and plural otherwise; the parts'
    // description fills %1.
    const QString text = leftOut.total() == 1
            ? tr("%1 holds values that are not finite or lie far outside any worm: the worm "
                 "leaves it out and the graph shows it at a safe place. The stored values are "
                 "kept unless you edit them.")
            : tr("%1 hold values that are not finite or lie far outside any worm: the worm "
                 "leaves them out and the graph shows them at a safe place. The stored values "
                 "are kept unless you edit them.");
    m_notice->setNotice(text.arg(leftOut.parts()));
}

MGRegion *MorphoGraphView::addRegionNode(Region *region)
{
    auto *node = new MGRegion(region, this);
    node->setText(typeName(region));
    scene()->addItem(node);
    // The node is registered before its organs are added. Organ nodes are children of the region
    // node, so adding it to the scene takes them along.
    m_regionNodes.insert(region, node);
    for (Organ *organ : region->organs()) {
        if (organ)
            addOrganNode(node, organ);
    }
    return node;
}

void MorphoGraphView::addOrganNode(MGRegion *regionNode, Organ *organ)
{
    MGOrgan *organNode;
    if (organ->kind() == OrganKind::SpotOrgan)
        organNode = new MGSpotOrgan(static_cast<SpotOrgan *>(organ), regionNode, this);
    else
        organNode = new MGLineOrgan(static_cast<LineOrgan *>(organ), regionNode, this);
    organNode->setText(organ->typeName());
    // Stacking follows organZ, which keeps line organs above eyes and eyes above brains.
    organNode->setZValue(organZ(organ));
    organNode->updatePosition();
    // A new organ is shown at once only if all parameters are shown or its region is selected;
    // otherwise it waits for a selection.
    const bool visible = m_showAllParams || regionNode->isSelected();
    organNode->setVisible(visible);
    // The attachment carries no regions link. deleteSelection and rotateOrgans tell it apart from
    // region links by that null.
    auto *attachment = new MGLink(regionNode, organNode, this, nullptr);
    scene()->addItem(attachment);
    attachment->setVisible(visible);
}

void MorphoGraphView::layOutNodes()
{
    // The callback places a node and returns the area taken by its children in scene coordinates.
    // A region without a node returns an empty rect.
    RegionLayout::layOut(m_morphology->regions(), [this](Region *region, const QPointF &at) {
        MGRegion *node = m_regionNodes.value(region);
        if (!node)
            return QRectF();
        node->setPos(at);
        return node->childrenBoundingRect().translated(at);
    });
}

void MorphoGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    ZoomGraphicsView::mouseReleaseEvent(event);
    // Items dragged outside stay reachable.
    scene()->setSceneRect(scene()->itemsBoundingRect());
}

void MorphoGraphView::contextMenuCalled(const QPoint &pos)
{
    // With no morphology there is nothing to offer.
    if (!m_morphology)
        return;
    m_contextMenu->clear();
    const QList<QGraphicsItem *> selected = scene()->selectedItems();
    if (selected.isEmpty()) {
        // New regions can be created from the menu only while the morphology has none; after that,
        // they are added next to a selected region.
        if (m_morphology->regions().isEmpty()) {
            m_contextMenu->addMenu(m_createRegionMenu);
            m_contextMenu->addAction(m_separatorAction);
        }
        m_contextMenu->addAction(saveImageAction);
    } else if (selected.size() == 1) {
        // Region menus appear only for a single selected region; any single item can be deleted.
        if (selected.first()->type() == MGRegion::Type) {
            m_contextMenu->addMenu(m_addRegionMenu);
            m_contextMenu->addMenu(m_changeTypeMenu);
            m_contextMenu->addMenu(m_addOrganMenu);
        }
        m_contextMenu->addAction(m_separatorAction);
        m_contextMenu->addAction(m_deleteSelectionAction);
    } else {
        // Connect is offered only when every selected item is a region node.
        bool allRegions = true;
        for (const QGraphicsItem *item : selected)
            allRegions = allRegions && item->type() == MGRegion::Type;
        if (allRegions)
            m_contextMenu->addAction(m_connectRegionsAction);
        m_contextMenu->addAction(m_separatorAction);
        m_contextMenu->addAction(m_deleteSelectionAction);
    }
    // The menu takes the release of the press that opened it: the item
    // under the mouse must not keep the grab, or it swallows the next press.
    if (QGraphicsItem *grabber = scene()->mouseGrabberItem())
        grabber->ungrabMouse();
    m_contextMenu->popup(viewport()->mapToGlobal(pos));
}

MGRegion *MorphoGraphView::selectedRegionNode() const
{
    // Returns null unless exactly one item is selected and that item is a region node.
    const QList<QGraphicsItem *> selected = scene()->selectedItems();
    if (selected.size() != 1)
        return nullptr;
    return qgraphicsitem_cast<MGRegion *>(selected.first());
}

int MorphoGraphView::senderNumber() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    // A call that does not come from an action gives -1, which every slot below rejects.
    return action ? action->data().toInt() : -1;
}

void MorphoGraphView::createNewRegion()
{
    const int number = senderNumber();
    if (!m_morphology || number < 0 || number >= m_regionTypes.size())
        return;
    m_morphology->addRegion(m_regionTypes.at(number));
    // Adding a region can change the layout, so the whole graph is rebuilt.
    clearScene();
    rebuild();
    emit signMorphologyChanged();
}

void MorphoGraphView::addRegion2SelecNode()
{
    const int number = senderNumber();
    MGRegion *selected = selectedRegionNode();
    if (!m_morphology || !selected || number < 0 || number >= m_regionTypes.size())
        return;
    Region *region = m_morphology->addRegion(m_regionTypes.at(number));
    const double down = 3 * M_PI / 2;
    // The new region hangs 200 units from the selected one at the angle named down, with 0.5 as
    // the last link value. The node is placed at the same offset, starting from the origin when
    // the selected node's position is not finite.
    RegionsLink *link = selected->region()->addLink(region, 200, down, 0.5);
    MGRegion *node = addRegionNode(region);
    node->setPos(GraphGeometry::finiteOr(selected->pos(), QPointF())
                 + 200 * GraphGeometry::direction(down));
    // A link item is added only when the morphology accepted the link.
    if (link)
        scene()->addItem(new MGLink(selected, node, this, link));
    emit signMorphologyChanged();
}

void MorphoGraphView::changeRegionType2SelecNode()
{
    const int number = senderNumber();
    MGRegion *selected = selectedRegionNode();
    if (!m_morphology || !selected || number < 0 || number >= m_regionTypes.size())
        return;
    RegionType *type = m_regionTypes.at(number);
    Region *region = selected->region();
    const int oldId = region->type() ? region->type()->id() : 0;
    // Only a real change of type is written. setText on the region node also recolours the label
    // for the new type.
    if (type && type->id() != oldId) {
        region->setType(type);
        selected->setText(type->name());
    }
    emit signMorphologyChanged();
}

void MorphoGraphView::addSpotOrgan2SelecNode()
{
    const int number = senderNumber();
    MGRegion *selected = selectedRegionNode();
    if (!m_morphology || !selected || number < 0 || number >= m_spotOrganTypes.size())
        return;
    // A new spot organ starts at (20, 0) with rotation 0.
    Organ *organ = selected->region()->addSpotOrgan(m_spotOrganTypes.at(number), QPointF(20, 0), 0);
    addOrganNode(selected, organ);
    emit signMorphologyChanged();
}

void MorphoGraphView::addLineOrgan2SelecNode()
{
    const int number = senderNumber();
    MGRegion *selected = selectedRegionNode();
    if (!m_morphology || !selected || number < 0 || number >= m_lineOrganTypes.size())
        return;
    // A new line organ starts at (20, 0), with its ends at (0, 20) and (0, -20).
    Organ *organ = selected->region()->addLineOrgan(m_lineOrganTypes.at(number), QPointF(20, 0),
                                                    QPointF(0, 20), QPointF(0, -20));
    addOrganNode(selected, organ);
    emit signMorphologyChanged();
}

void MorphoGraphView::connectSelectedRegions()
{
    if (!m_morphology)
        return;
    const QList<QGraphicsItem *> selected = scene()->selectedItems();
    // Any non-region item in the selection cancels the whole action, and nothing is emitted.
    for (const QGraphicsItem *item : selected) {
        if (item->type() != MGRegion::Type)
            return;
    }
    // Each unordered pair is visited once, so three regions give three pairs. A pair that is
    // already linked is skipped.
    for (int i = 0; i < selected.size(); ++i) {
        for (int j = i + 1; j < selected.size(); ++j) {
            auto *a = static_cast<MGRegion *>(selected.at(i));
            auto *b = static_cast<MGRegion *>(selected.at(j));
            if (!a->region()->linkTo(b->region()))
                connectNodes(a, b);
        }
    }
    emit signMorphologyChanged();
}

void MorphoGraphView::connectNodes(MGRegion *a, MGRegion *b)
{
    // The link records the current distance and angle from a to b. For example, b at 100 units to
    // the right of a gives distance 100 and angle 0.
    const QPointF v = b->pos() - a->pos();
    const double d = GraphGeometry::length(v);
    const double angle = GraphGeometry::positiveAngle(v);
    RegionsLink *link = m_morphology->addLink(a->region(), b->region(), d, angle, 0.5);
    if (link)
        scene()->addItem(new MGLink(a, b, this, link));
}

void MorphoGraphView::deleteSelection()
{
    if (!m_morphology)
        return;
    QList<MGLink *> links;
    QList<MGOrgan *> organs;
    QList<MGRegion *> regions;
    // Deletions are collected first and made afterwards, since deleting while walking the
    // selection would change it.
    for (QGraphicsItem *item : scene()->selectedItems()) {
        if (auto *link = qgraphicsitem_cast<MGLink *>(item)) {
            // Only links between regions are deleted directly; attachment links go with their
            // organ node.
            if (link->regionsLink())
                links << link;
        } else if (auto *region = qgraphicsitem_cast<MGRegion *>(item)) {
            regions << region;
        } else if (MGOrgan::isOrganNode(item)) {
            auto *organ = static_cast<MGOrgan *>(item);
            // An organ and its rotation handle may both be selected, so each organ node is listed
            // only once.
            if (!organs.contains(organ))
                organs << organ;
        } else if (auto *lever = qgraphicsitem_cast<MGSpotOrganLever *>(item)) {
            if (!organs.contains(lever->organNode()))
                organs << lever->organNode();
        }
    }
    // An item below a deleted one goes with it: only what is still there.
    m_clearing = true;
    // The order is links, then organs, then regions. This way each listed item is deleted before
    // the region node whose deletion would take it along.
    for (MGLink *link : qAsConst(links)) {
        // Each record is detached from the morphology before its item is deleted.
        link->regionsLink()->detach();
        delete link;
    }
    for (MGOrgan *organ : qAsConst(organs)) {
        organ->organ()->detach();
        delete organ;
    }
    for (MGRegion *node : qAsConst(regions)) {
        node->region()->detach();
        m_regionNodes.remove(node->region());
        // The region that is fading is forgotten, so the timer never reaches a deleted node.
        if (node == m_organsNode) {
            m_fadeTimer->stop();
            m_organsNode = nullptr;
            m_organOpacity = 0;
        }
        delete node;
    }
    m_clearing = false;
    emit signMorphologyChanged();
}

void MorphoGraphView::graphItemEdited(QGraphicsItem *)
{
    // Moves made during rebuild are not edits.
    if (!m_rebuilding)
        emit signMorphologyChanged();
}

void MorphoGraphView::regionSelectionChanged(MGRegion *node, bool selected)
{
    // The selection is ignored when all organs are shown anyway, or while items are being deleted.
    if (!m_showAllParams && !m_clearing)
        showOrgans(node, selected);
}

void MorphoGraphView::organSelectionChanged(MGOrgan *node, bool selected)
{
    if (!m_showAllParams && !m_clearing)
        showOrgans(node->regionNode(), selected);
}

void MorphoGraphView::showOrgans(MGRegion *node, bool selected)
{
    // Moving to another region hides the previous region's organs at once, instead of letting them
    // finish fading.
    if (node != m_organsNode && m_organOpacity != 0) {
        m_organOpacity = 0;
        updateOrgansVis();
    }
    m_organsNode = node;
    // Selecting shows the organs at full opacity. Deselecting starts a fade at 0.9.
    if (selected) {
        m_fadeTimer->stop();
        m_organOpacity = 1;
        updateOrgansVis();
    } else {
        m_organOpacity = 0.9;
        m_fadeTimer->start();
    }
}

void MorphoGraphView::updateOrgansVis()
{
    if (!m_organsNode)
        return;
    // Items at zero or less opacity are hidden as well, so they cannot be clicked.
    const bool visible = m_organOpacity > 0;
    for (QGraphicsItem *child : m_organsNode->childItems()) {
        if (MGOrgan::isOrganNode(child)) {
            child->setVisible(visible);
            child->setOpacity(m_organOpacity);
        }
    }
    for (MGLink *link : m_organsNode->links()) {
        // Attachment links end on the organ node, so only links to organs fade; region links stay.
        if (MGOrgan::isOrganNode(link->toNode())) {
            link->setVisible(visible);
            link->setOpacity(m_organOpacity);
        }
    }
    // From 0.9, each 10 ms tick lowers the opacity by 0.1 until it is no longer between 0 and 1.
    // Full opacity from a selection does not fade.
    if (m_organOpacity > 0 && m_organOpacity < 1) {
        m_organOpacity -= 0.1;
        m_fadeTimer->start();
    }
}

} // namespace KestrinLab
