// The graph editor driven by the mouse on the real view: the context menu
// for each selection, the edits it offers (also on type names of
// megabytes), every kind of drag checked against the record, the organ
// nodes' fading, and libraries edited by other means.

// Mouse events go through the window as the window system's do: moves carry
// the held button and a right press opens the context menu.
#define QTEST_QPA_MOUSE_HANDLING

#include "DB.h"
#include "GraphGeometry.h"
#include "LineOrgan.h"
#include "LineOrganType.h"
#include "MGLineOrgan.h"
#include "MGLineOrganEnd.h"
#include "MGLink.h"
#include "MGLinkLever.h"
#include "MGRegion.h"
#include "MGRegionLever.h"
#include "MGSpotOrgan.h"
#include "MGSpotOrganLever.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyItem.h"
#include "MorphologyView.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "ShownToolTip.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"
#include "TestMain.h"
#include "elidedText.h"

#include <cmath>
#include <functional>
#include <memory>

#include <QAction>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Angles in the record and in every check below are radians; the helpers that follow bring them
// into [0, 2·Pi) before they are compared.
const double Pi = M_PI;

// Wild type 1 of a new library: trunk 1257 (tail 1259 below, neck 1339
// above), head 1340 above the neck with two eyes and two brain lobes.
const int Trunk = 1257;
const int Tail = 1259;
const int Neck = 1339;
const int Head = 1340;

// A linear search of the morphology's regions by record id that yields nullptr when no region has
// that id. Callers dereference the result directly, so they depend on the library holding the
// wild-type ids named above.
Region *regionById(Morphology *m, int id)
{
    for (Region *region : m->regions()) {
        if (region->id() == id)
            return region;
    }
    return nullptr;
}

// std::fmod keeps the sign of its argument, so a negative remainder is shifted up by 2·Pi.
// Example: -Pi/2 gives fmod -Pi/2, which becomes 3·Pi/2.
double normalized(double a)
{
    a = std::fmod(a, 2 * Pi);
    return a < 0 ? a + 2 * Pi : a;
}

// The shorter way round the circle between two angles, never more than Pi. Example: a = 0.1 and b
// = 2·Pi - 0.1 give normalized(0.2 - 2·Pi) = 0.2, and min(0.2, 2·Pi - 0.2) = 0.2, so angles on
// either side of zero compare as close.
double angleGap(double a, double b)
{
    const double d = normalized(a - b);
    return std::min(d, 2 * Pi - d);
}

// Every part of a drawing, so that two drawings can be compared.
QStringList describe(const QGraphicsItem *item)
{
    // Each item adds one line holding its type number, scene position, rotation and scene bounding
    // rectangle, all to six decimals so that even small drifts make two drawings differ. Children
    // follow depth first in childItems() order, so the order of the lines is part of the
    // comparison as well.
    QStringList parts;
    const QPointF p = item->scenePos();
    const QRectF r = item->sceneBoundingRect();
    parts << QStringLiteral("%1 %2,%3 %4 %5,%6,%7,%8")
                     .arg(item->type())
                     .arg(p.x(), 0, 'f', 6)
                     .arg(p.y(), 0, 'f', 6)
                     .arg(item->rotation(), 0, 'f', 6)
                     .arg(r.x(), 0, 'f', 6)
                     .arg(r.y(), 0, 'f', 6)
                     .arg(r.width(), 0, 'f', 6)
                     .arg(r.height(), 0, 'f', 6);
    for (const QGraphicsItem *child : item->childItems())
        parts << describe(child);
    return parts;
}

// Builds the reference drawing from the record alone on a throwaway scene. The scene owns the item
// and deletes it when it goes out of scope, which happens only after describe has copied
// everything into strings.
QStringList freshDrawing(Morphology *m)
{
    QGraphicsScene scene;
    auto *item = new MorphologyItem(m, nullptr, false, false);
    scene.addItem(item);
    return describe(item);
}

// The real morphology dialog around the editor; its worm view is redrawn
// from the record on every signal of the graph.
struct Editor
{
    // The dialog is made large enough that the graph view has room for the nodes the tests click.
    // ok records whether the window was exposed within QTest's timeout, and every test checks it
    // before clicking. The counting connection uses the form as its context, so it ends when the
    // form is destroyed.
    Editor(Morphology *m, DB *db)
        : form(m, db)
        , morphology(m)
    {
        form.resize(1500, 1000);
        form.show();
        ok = QTest::qWaitForWindowExposed(&form);
        view = form.graphView();
        QObject::connect(view, &MorphoGraphView::signMorphologyChanged, &form,
                         [this] { ++announced; });
    }
    // Declared first so it is built first; view points into it, so the pointer is valid only while
    // this Editor lives.
    MorphologyForm form;
    Morphology *morphology;
    MorphoGraphView *view = nullptr;
    // The number of signMorphologyChanged emissions since construction; tests read it before an
    // action and compare afterwards.
    int announced = 0;
    bool ok = false;

    // What the dialog's worm view shows now.
    QStringList drawing() const
    {
        // A null item gives an empty list, so a comparison with a fresh drawing then fails instead
        // of crashing.
        const MorphologyItem *item = form.morphologyView()->item();
        return item ? describe(item) : QStringList();
    }
    // Maps the item's origin, not the centre of its shape, to viewport pixels; the tests use
    // itemAt on this point to prove that the click really lands on the item.
    QPoint at(const QGraphicsItem *item) const { return view->mapFromScene(item->scenePos()); }
    QPointF scene(const QPoint &p) const { return view->mapToScene(p); }
    QWidget *viewport() const { return view->viewport(); }
    // Scale 1 with y upwards, the item in the middle: a pixel is a unit.
    void unitScaleAround(const QGraphicsItem *item)
    {
        // Dropping the previous transform first makes the mapping independent of any earlier fit.
        // scale(1, -1) flips y, so a mouse move of 10 pixels down the screen is a move of -10
        // scene units, and screen offsets turn into scene offsets with the sign of y inverted.
        view->resetTransform();
        view->scale(1, -1);
        view->centerOn(item);
    }

    // False, and no click, when the item is not in sight: the click would
    // land on another widget of the dialog.
    bool click(const QGraphicsItem *item, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        if (!viewport()->rect().contains(at(item)))
            return false;
        // The click goes to the item's origin; the given modifiers let Control extend a selection
        // instead of replacing it.
        QTest::mouseClick(viewport(), Qt::LeftButton, mods, at(item));
        return true;
    }
    bool rightClick(const QGraphicsItem *item)
    {
        // With no item the press goes to (5, 5) near the viewport's corner, where the tests expect
        // empty space and so the menu offered for no selection.
        const QPoint p = item ? at(item) : QPoint(5, 5);
        if (!viewport()->rect().contains(p))
            return false;
        QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, p);
        return true;
    }
    QStringList menuTexts() const
    {
        QStringList texts;
        // Returns an empty list both when no menu exists and when it is closed, so a comparison
        // with expected entries fails instead of crashing.
        if (!view->contextMenu() || !view->contextMenu()->isVisible())
            return texts;
        // Separators are written as "-" so that expected lists can show where the menu is split.
        for (const QAction *action : view->contextMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    bool pressOk()
    {
        // findChild returns the first button box among the form's descendants. The result is false
        // without an Ok button, and true only when the dialog both reports Accepted and has hidden
        // itself.
        auto *box = form.findChild<QDialogButtonBox *>();
        if (!box || !box->button(QDialogButtonBox::Ok))
            return false;
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return form.result() == QDialog::Accepted && !form.isVisible();
    }
};

// Matches the whole text exactly and returns the first hit, or nullptr when no entry has that
// text.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Clicks through the open context menu: {"Add region", "Tail"}.
bool choose(MorphoGraphView &view, const QStringList &path)
{
    // Each level waits for its menu to be exposed, looks up the entry by exact text and clicks the
    // centre of its rectangle. Every step except the last must open a submenu, which becomes the
    // next level. Example: {"Add region", "Tail"} clicks "Add region" in the context menu, waits
    // until its submenu is visible, then clicks "Tail" in that submenu.
    QMenu *menu = view.contextMenu();
    for (int i = 0; i < path.size(); ++i) {
        if (!menu || !QTest::qWaitForWindowExposed(menu)) {
            qWarning("menu not shown at %d", i);
            return false;
        }
        QAction *action = actionNamed(menu, path.at(i));
        if (!action) {
            QStringList texts;
            for (const QAction *a : menu->actions())
                texts << a->text();
            // Lists the entries that do exist, joined by "|", so a failing path shows what the
            // menu offered instead.
            qWarning("no entry %s in %s", qPrintable(path.at(i)), qPrintable(texts.join("|")));
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(action).center());
        if (i + 1 < path.size()) {
            menu = action->menu();
            if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }))
                return false;
        }
    }
    return true;
}

// QColor::name() gives the "#rrggbb" form, so colours compare by RGB alone and a failed comparison
// prints readable values.
QString hex(const QColor &c)
{
    return c.name();
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows of the slot with the same name without the suffix.
class TestMorphoGraphView : public QObject
{
    Q_OBJECT

private slots:
    void menuFollowsSelection_data();
    void menuFollowsSelection();
    void createRegionInEmptyMorphology();
    void addRegionBelowSelected();
    void changeTypeRelabels();
    void addOrgans_data();
    void addOrgans();
    void connectSelectedRegions();
    void deleteSelectionInOrder();
    void dragWritesRecord_data();
    void dragWritesRecord();
    void endRegionOrgansTurnWithLink();
    void typeMenusFollowRegistry();
    void longTypeNamesInMenus_data();
    void longTypeNamesInMenus();
    void organNodesFade();
    void foreignLibrariesOpen_data();
    void foreignLibrariesOpen();
    void nothingReachesDeletedItems();
    void editedWildTypeRowsAfterSave();
};

void TestMorphoGraphView::menuFollowsSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("entries");

    // selection is a space-separated list of names: the first is clicked plainly, the rest with
    // Control, and the last is right-clicked. The empty row right-clicks empty space and so
    // expects the menu for no selection.
    QTest::newRow("nothing") << "" << QStringList {"Save image..."};
    QTest::newRow("one region") << "trunk"
                                << QStringList {"Add region", "Change type", "Add organ", "-",
                                                "Delete selection"};
    // A single link, organ or lever offers only deletion, placed after a separator.
    QTest::newRow("one link") << "link" << QStringList {"-", "Delete selection"};
    QTest::newRow("one organ") << "organ" << QStringList {"-", "Delete selection"};
    QTest::newRow("one lever") << "lever" << QStringList {"-", "Delete selection"};
    // Two regions selected together offer to connect them instead of the single-region edits.
    QTest::newRow("two regions") << "trunk tail"
                                 << QStringList {"Connect regions", "-", "Delete selection"};
    QTest::newRow("region and link") << "trunk link" << QStringList {"-", "Delete selection"};
}

void TestMorphoGraphView::menuFollowsSelection()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, entries);

    // Each test opens its own library file and stops at once if building it reported an error.
    FixtureLibrary library(QStringLiteral("menu.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // Loads wild type 1, so the trunk, tail, neck and head ids above exist.
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    MGRegion *trunk = editor.view->regionNode(regionById(&m, Trunk));
    MGRegion *tail = editor.view->regionNode(regionById(&m, Tail));
    QVERIFY(trunk && tail);
    // Finds the graph link between the trunk and the tail by asking each of the trunk's links for
    // its other end.
    MGLink *link = nullptr;
    for (MGLink *l : trunk->links()) {
        if (l->otherNode(trunk) == tail)
            link = l;
    }
    QVERIFY(link);

    QGraphicsItem *last = nullptr;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    // SkipEmptyParts makes the empty row select nothing and leaves last null.
    for (const QString &name : selection.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QGraphicsItem *item = nullptr;
        if (name == QLatin1String("trunk")) {
            item = trunk;
        } else if (name == QLatin1String("tail")) {
            item = tail;
        } else if (name == QLatin1String("link")) {
            // A point on the line, away from its lever.
            const QLineF line = link->line();
            const QPointF p = line.pointAt(0.2);
            QTest::mouseClick(editor.viewport(), Qt::LeftButton, mods,
                              editor.view->mapFromScene(p));
            QVERIFY(link->isSelected());
            last = link;
            // Only the first item replaces the selection; every later one is added with Control.
            mods = Qt::ControlModifier;
            continue;
        } else if (name == QLatin1String("organ")) {
            // The trunk is clicked first because a region's organ nodes are shown only while it is
            // selected (organNodesFade checks this). The organ click still uses the current
            // modifiers, so in the single-organ row it replaces the trunk's selection.
            QVERIFY(editor.click(trunk));
            // Keeps the last spot organ child of the trunk; a row that finds none fails at the
            // QVERIFY below.
            const QList<QGraphicsItem *> children = trunk->childItems();
            for (QGraphicsItem *child : children) {
                if (child->type() == MGSpotOrgan::Type)
                    item = child;
            }
        } else if (name == QLatin1String("lever")) {
            // The trunk's first region lever.
            item = trunk->levers().first();
        }
        QVERIFY(item);
        QVERIFY(item->isVisible());
        // itemAt must return the item itself, so nothing drawn on top takes the click.
        QCOMPARE(editor.view->itemAt(editor.at(item)), item);
        QVERIFY(editor.click(item, mods));
        QVERIFY(item->isSelected());
        last = item;
        mods = Qt::ControlModifier;
    }
    // The number of selected items must equal the number of names, so no click may have dropped or
    // added a selection.
    QCOMPARE(editor.view->scene()->selectedItems().size(),
             selection.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());

    // A link's own position need not lie on its line, so the right-click uses the same point at
    // 0.2 along the line as the left click did.
    if (last && last->type() == MGLink::Type) {
        QTest::mouseClick(
                editor.viewport(), Qt::RightButton, Qt::NoModifier,
                editor.view->mapFromScene(static_cast<MGLink *>(last)->line().pointAt(0.2)));
    } else {
        QVERIFY(editor.rightClick(last));
    }
    // The menu appears through the event loop, so the test waits for it before reading its
    // entries.
    QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
    QCOMPARE(editor.menuTexts(), entries);
    // Closing the menu keeps it from staying open after the row ends.
    editor.view->contextMenu()->close();
}

void TestMorphoGraphView::createRegionInEmptyMorphology()
{
    FixtureLibrary library(QStringLiteral("empty.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // A default-built morphology has no regions, so the view starts empty.
    Morphology m;
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    QVERIFY(editor.rightClick(nullptr));
    QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
    QCOMPARE(editor.menuTexts(), (QStringList {"Create region", "-", "Save image..."}));
    QMenu *create = actionNamed(editor.view->contextMenu(), "Create region")->menu();
    QStringList types;
    for (const QAction *action : create->actions())
        types << action->text();
    // The entries follow the type order; the tests below identify Head as id 1, Tail as id 3 and
    // "Blast." as id 5.
    QCOMPARE(types, (QStringList {"Head", "Trunk", "Tail", "Neck", "Blast."}));

    QVERIFY(choose(*editor.view, {"Create region", "Head"}));
    QCOMPARE(m.regions().size(), 1);
    QCOMPARE(m.regions().first()->type()->id(), 1);
    const QList<MGRegion *> nodes = editor.view->regionNodes();
    QCOMPARE(nodes.size(), 1);
    QCOMPARE(nodes.first()->text(), QStringLiteral("Head"));
    QCOMPARE(hex(nodes.first()->textColor()), hex(QColor(Qt::darkRed)));
    // A lone region gets four levers, one per side. angleGap accepts an angle of 2·Pi as well as 0
    // for the first lever.
    QCOMPARE(nodes.first()->levers().size(), 4);
    // Right, up, left and down.
    for (int i = 0; i < 4; ++i)
        QVERIFY(angleGap(nodes.first()->levers().at(i)->angle(), i * Pi / 2) < 1e-12);
    // Only a lower bound on the count, because creating a region may announce more than once.
    QVERIFY(editor.announced >= 1);
    // The dialog's worm view must match a drawing built from the record, which shows that the new
    // region reached the record and not only the graph.
    QCOMPARE(editor.drawing(), freshDrawing(&m));

    // Now that a region exists the menu no longer offers to create one.
    QVERIFY(editor.rightClick(nullptr));
    QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
    QCOMPARE(editor.menuTexts(), QStringList {"Save image..."});
    // Closing the menu keeps it from staying open after the test ends.
    editor.view->contextMenu()->close();
}

void TestMorphoGraphView::addRegionBelowSelected()
{
    FixtureLibrary library(QStringLiteral("add.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    // Clicking selects the tail; the right-click then opens the menu offered for that selection.
    MGRegion *tail = editor.view->regionNode(regionById(&m, Tail));
    QVERIFY(editor.click(tail));
    QVERIFY(editor.rightClick(tail));
    QVERIFY(choose(*editor.view, {"Add region", "Blast."}));

    // The four wild-type regions plus the new one.
    QCOMPARE(m.regions().size(), 5);
    Region *added = m.regions().last();
    QCOMPARE(added->type()->id(), 5);
    // The new link is appended last and runs from the selected tail to the added region.
    RegionsLink *link = m.links().last();
    QCOMPARE(link->fromRegion(), regionById(&m, Tail));
    QCOMPARE(link->toRegion(), added);
    QCOMPARE(link->dist(), 200.0);
    // 4.71238898038469 is 3·Pi/2, where cos is 0 and sin is -1. With a dist of 200 the new node
    // therefore sits at the tail plus (0, -200), which the two position checks below confirm.
    QCOMPARE(link->ang(), 4.71238898038469);
    QCOMPARE(link->ratio(), 0.5);
    MGRegion *node = editor.view->regionNode(added);
    QVERIFY(node);
    QVERIFY(std::abs(node->pos().x() - tail->pos().x()) < 1e-9);
    QVERIFY(std::abs(node->pos().y() - (tail->pos().y() - 200)) < 1e-9);
    // Three levers round the new end; the tail now has two sides.
    QCOMPARE(node->levers().size(), 3);
    QCOMPARE(tail->levers().size(), 2);
    // The redrawn worm view must match a fresh drawing of the record after the addition.
    QCOMPARE(editor.drawing(), freshDrawing(&m));
}

void TestMorphoGraphView::changeTypeRelabels()
{
    FixtureLibrary library(QStringLiteral("retype.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    MGRegion *neck = editor.view->regionNode(regionById(&m, Neck));
    QVERIFY(editor.click(neck));
    QVERIFY(editor.rightClick(neck));
    // The count is read after the right-click, so only the choice of a type is counted.
    const int before = editor.announced;
    QVERIFY(choose(*editor.view, {"Change type", "Tail"}));
    // Choosing "Tail" sets type id 3 in the record, and the node is relabelled in its colour.
    QCOMPARE(regionById(&m, Neck)->type()->id(), 3);
    QCOMPARE(neck->text(), QStringLiteral("Tail"));
    QCOMPARE(hex(neck->textColor()), hex(QColor(Qt::darkBlue)));
    // Exactly one announcement per retype.
    QCOMPARE(editor.announced, before + 1);

    // The same type again changes nothing but is still announced.
    QVERIFY(editor.rightClick(neck));
    QVERIFY(choose(*editor.view, {"Change type", "Tail"}));
    // Retyping to the type the region already has still emits the signal once.
    QCOMPARE(editor.announced, before + 2);
    QCOMPARE(editor.drawing(), freshDrawing(&m));
}

void TestMorphoGraphView::addOrgans_data()
{
    QTest::addColumn<QString>("organ");
    QTest::addColumn<int>("z");
    // z is the organ node's expected stacking value, compared as an int; VNC is the line organ
    // among these types, and the branch on kind() below checks the fields that fit each kind.
    QTest::newRow("eye") << "Eye" << 4;
    QTest::newRow("right brain") << "RBrain" << 3;
    QTest::newRow("pharynx") << "Phar." << 2;
    QTest::newRow("nerve cord") << "VNC" << 5;
}

void TestMorphoGraphView::addOrgans()
{
    QFETCH(QString, organ);
    QFETCH(int, z);

    FixtureLibrary library(QStringLiteral("organs.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    Region *tailRegion = regionById(&m, Tail);
    MGRegion *tail = editor.view->regionNode(tailRegion);
    QVERIFY(editor.click(tail));
    QVERIFY(editor.rightClick(tail));
    QVERIFY(choose(*editor.view, {"Add organ", organ}));

    // The tail starts without organs, so the new organ is its only one.
    QCOMPARE(tailRegion->organs().size(), 1);
    Organ *added = tailRegion->organs().first();
    QCOMPARE(added->typeName(), organ);
    // A new organ is placed 20 units to the right of the region's centre; a spot organ starts
    // unrotated.
    QCOMPARE(added->position(), QPointF(20, 0));
    if (added->kind() == OrganKind::SpotOrgan) {
        QCOMPARE(static_cast<SpotOrgan *>(added)->rot(), 0.0);
    } else {
        // A line organ's ends are stored relative to its position, 20 units above and below it.
        QCOMPARE(static_cast<LineOrgan *>(added)->end1(), QPointF(0, 20));
        QCOMPARE(static_cast<LineOrgan *>(added)->end2(), QPointF(0, -20));
    }
    MGOrgan *node = nullptr;
    // Keeps the last organ node child of the tail; with a single organ that is the new one.
    for (QGraphicsItem *child : tail->childItems()) {
        if (MGOrgan::isOrganNode(child))
            node = static_cast<MGOrgan *>(child);
    }
    QVERIFY(node);
    QCOMPARE(node->organ(), added);
    QCOMPARE(node->text(), organ);
    QCOMPARE(int(node->zValue()), z);
    // 35 units beyond the position, on the same ray.
    QCOMPARE(node->pos(), QPointF(55, 0));
    // The node is visible because the tail is still selected.
    QVERIFY(node->isVisible());
    QCOMPARE(editor.drawing(), freshDrawing(&m));
}

void TestMorphoGraphView::connectSelectedRegions()
{
    FixtureLibrary library(QStringLiteral("connect.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m;
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);
    // Each pass opens the empty-space menu. The first creates a Trunk region through it. Later
    // passes close the menu, add a region of the same type straight to the record, rebuild the
    // graph with setMorphology and refit it so that every node stays in sight for the clicks.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(editor.rightClick(nullptr));
        QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
        if (i == 0) {
            QVERIFY(choose(*editor.view, {"Create region", "Trunk"}));
            continue;
        }
        // Later regions come through "Add region" on a new lone region.
        editor.view->contextMenu()->close();
        m.addRegion(m.regions().first()->type());
        editor.view->setMorphology(&m);
        editor.view->fitView();
    }
    QCOMPARE(m.regions().size(), 3);
    // Regions added this way are not linked.
    QCOMPARE(m.links().size(), 0);
    const QList<MGRegion *> nodes = editor.view->regionNodes();
    // A plain click on the first node, then Control on the others, leaves all three selected.
    QVERIFY(editor.click(nodes.at(0)));
    QVERIFY(editor.click(nodes.at(1), Qt::ControlModifier));
    QVERIFY(editor.click(nodes.at(2), Qt::ControlModifier));
    QVERIFY(editor.rightClick(nodes.at(2)));
    // With three regions selected, connecting links every pair of them.
    QVERIFY(choose(*editor.view, {"Connect regions"}));

    // Three regions make three pairs, so three links.
    QCOMPARE(m.links().size(), 3);
    for (const RegionsLink *link : m.links()) {
        const QPointF a = editor.view->regionNode(link->fromRegion())->pos();
        const QPointF b = editor.view->regionNode(link->toRegion())->pos();
        // Each link's dist is the current distance between its nodes, and its ang points from the
        // from-region's node to the to-region's node in scene coordinates.
        QVERIFY(std::abs(link->dist() - QLineF(a, b).length()) < 1e-9);
        QVERIFY(angleGap(link->ang(), std::atan2(b.y() - a.y(), b.x() - a.x())) < 1e-9);
        QCOMPARE(link->ratio(), 0.5);
    }
    // Each node now has two links and, with them, two levers.
    for (MGRegion *node : nodes)
        QCOMPARE(node->levers().size(), 2);

    // Connecting the same, already linked regions again adds no second link between any pair.
    QVERIFY(editor.rightClick(nodes.at(2)));
    QVERIFY(choose(*editor.view, {"Connect regions"}));
    QCOMPARE(m.links().size(), 3);
    QCOMPARE(editor.drawing(), freshDrawing(&m));
}

void TestMorphoGraphView::deleteSelectionInOrder()
{
    FixtureLibrary library(QStringLiteral("delete.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    Region *neckRegion = regionById(&m, Neck);
    Region *headRegion = regionById(&m, Head);
    MGRegion *neck = editor.view->regionNode(neckRegion);
    MGRegion *head = editor.view->regionNode(headRegion);
    // Finds the graph link joining the neck and the head.
    MGLink *link = nullptr;
    for (MGLink *l : neck->links()) {
        if (l->otherNode(neck) == head)
            link = l;
    }
    QVERIFY(link);

    // An organ with its rotation lever, both selected: removed once.
    QVERIFY(editor.click(head));
    // Picks the spot organ child of the head whose type name is "Eye".
    MGSpotOrgan *eye = nullptr;
    for (QGraphicsItem *child : head->childItems()) {
        if (child->type() == MGSpotOrgan::Type
            && static_cast<MGSpotOrgan *>(child)->organ()->typeName() == QLatin1String("Eye"))
            eye = static_cast<MGSpotOrgan *>(child);
    }
    QVERIFY(eye);
    const Organ *eyeOrgan = eye->organ();
    // Clicking the eye replaces the head's selection; its rotation lever is then selected
    // directly, which makes two selected items belonging to one organ.
    QVERIFY(editor.click(eye));
    eye->rotationLever()->setSelected(true);
    QCOMPARE(editor.view->scene()->selectedItems().size(), 2);
    QVERIFY(editor.rightClick(eye));
    // Read after the right-click, so only the deletion is counted.
    const int before = editor.announced;
    QVERIFY(choose(*editor.view, {"Delete selection"}));
    QCOMPARE(editor.announced, before + 1);
    // The head held four organs, so one is removed, and it is the eye.
    QCOMPARE(headRegion->organs().size(), 3);
    // The const_cast is needed only to match the argument type of contains().
    QVERIFY(!headRegion->organs().contains(const_cast<Organ *>(eyeOrgan)));

    // A link, an organ of the head and both regions of the link.
    link->setSelected(true);
    // The selection is set directly rather than by clicks, so all four items stay selected
    // together: a link with both of its regions, and an organ with its region. The test expects a
    // single announcement and a record without any of them.
    neck->setSelected(true);
    head->setSelected(true);
    // Keeps the last organ node child of the head, whichever organ that is.
    MGOrgan *brain = nullptr;
    for (QGraphicsItem *child : head->childItems()) {
        if (MGOrgan::isOrganNode(child))
            brain = static_cast<MGOrgan *>(child);
    }
    QVERIFY(brain);
    brain->setSelected(true);
    QVERIFY(editor.rightClick(neck));
    QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
    // A mixed selection offers only deletion.
    QCOMPARE(editor.menuTexts(), (QStringList {"-", "Delete selection"}));
    QVERIFY(choose(*editor.view, {"Delete selection"}));
    QCOMPARE(editor.announced, before + 2);
    // The trunk and the tail remain, joined by their single link.
    QCOMPARE(m.regions().size(), 2);
    QCOMPARE(m.links().size(), 1);
    // regionNode gives null for regions that are no longer in the graph.
    QVERIFY(!editor.view->regionNode(neckRegion));
    QVERIFY(!editor.view->regionNode(headRegion));
    // The trunk lost its link to the neck: three sides again.
    QCOMPARE(editor.view->regionNode(regionById(&m, Trunk))->levers().size(), 3);
    // The worm view must still match the record after the combined deletion.
    QCOMPARE(editor.drawing(), freshDrawing(&m));
}

// step is a mouse offset in viewport pixels repeated steps times. Example: (10, -10) five times
// ends 50 pixels right and 50 up; with y flipped that is (50, 50) in scene units.
void TestMorphoGraphView::dragWritesRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPointF>("step");
    QTest::addColumn<int>("steps");

    QTest::newRow("region node away") << "node" << QPointF(10, -10) << 5;
    QTest::newRow("region node one step") << "node" << QPointF(30, 0) << 1;
    QTest::newRow("link lever along") << "linkLever" << QPointF(0, 12) << 4;
    // This row and the next push the lever's projection beyond either end of the link, where the
    // check clamps it to dist or to 0.
    QTest::newRow("link lever past the far node") << "linkLever" << QPointF(0, -60) << 4;
    QTest::newRow("link lever behind the first node") << "linkLever" << QPointF(0, 60) << 4;
    QTest::newRow("region lever outwards") << "regionLever" << QPointF(15, 3) << 3;
    // Dragging towards the tail's centre brings the projection below 25, where the parameter stays
    // at 0.
    QTest::newRow("region lever past the node") << "regionLever" << QPointF(-40, 0) << 4;
    QTest::newRow("organ node") << "organNode" << QPointF(-12, 9) << 3;
    // A node dragged within 35 units of its region's centre puts the organ at the centre.
    QTest::newRow("organ node onto its region") << "organNode" << QPointF(0, -40) << 4;
    QTest::newRow("spot organ lever") << "spotLever" << QPointF(-4, 4) << 4;
    QTest::newRow("line organ end") << "lineEnd" << QPointF(10, 12) << 3;
    // An end dragged within 18.5 units of its cord's position leaves the stored end at zero.
    QTest::newRow("line organ end inwards") << "lineEnd" << QPointF(0, -30) << 3;
    QTest::newRow("line organ node") << "lineNode" << QPointF(10, 0) << 3;
}

void TestMorphoGraphView::dragWritesRecord()
{
    QFETCH(QString, kind);
    QFETCH(QPointF, step);
    QFETCH(int, steps);

    FixtureLibrary library(QStringLiteral("drag.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);
    // The view shows the scene at scale 1, y upwards: a pixel is a unit.

    Region *trunkRegion = regionById(&m, Trunk);
    Region *tailRegion = regionById(&m, Tail);
    MGRegion *trunk = editor.view->regionNode(trunkRegion);
    MGRegion *tail = editor.view->regionNode(tailRegion);
    // The record's link from the trunk to the tail, which the node and link-lever drags change.
    RegionsLink *trunkTail = trunkRegion->linkTo(tailRegion);
    QVERIFY(trunkTail);

    // The item to drag, and what the record must say once it stands at p
    // (in its parent's frame, before the item's own correction).
    QGraphicsItem *item = nullptr;
    // Given the place Qt proposes for the item, check returns an empty string when the record
    // agrees and otherwise a message naming the field that is off.
    std::function<QString(const QPointF &)> check;
    if (kind == QLatin1String("node")) {
        item = tail;
        // Captured before the drag: moving a node must change the link's length and angle but
        // never its ratio.
        const double ratio = trunkTail->ratio();
        check = [=](const QPointF &p) -> QString {
            // v runs from the trunk to where the tail is proposed. dist must equal its length and
            // the angle seen from the trunk must equal atan2 of v.
            const QPointF v = p - trunk->pos();
            if (std::abs(trunkTail->dist() - std::hypot(v.x(), v.y())) > 1e-9)
                return QStringLiteral("Dist %1").arg(trunkTail->dist());
            if (angleGap(trunkTail->angleFrom(trunkRegion), std::atan2(v.y(), v.x())) > 1e-9)
                return QStringLiteral("Ang %1").arg(trunkTail->ang());
            if (trunkTail->ratio() != ratio)
                return QStringLiteral("Ratio changed");
            return QString();
        };
    } else if (kind == QLatin1String("linkLever")) {
        // Finds the graph link whose record is the trunk-to-tail link, so that its lever can be
        // dragged.
        MGLink *link = nullptr;
        for (MGLink *l : trunk->links()) {
            if (l->regionsLink() == trunkTail)
                link = l;
        }
        item = link->lever();
        check = [=](const QPointF &p) -> QString {
            const QPointF c = link->fromNode()->scenePos();
            const QPointF u(std::cos(trunkTail->ang()), std::sin(trunkTail->ang()));
            // The lever's ratio is its projection onto the link's direction, clamped to [0, dist]
            // and divided by dist. Example: with dist 200, a projection of 250 gives d 200 and
            // ratio 1, a projection of -30 gives ratio 0, and 50 gives 0.25.
            const double t = QPointF::dotProduct(p - c, u);
            const double d = std::max(0.0, std::min(t, trunkTail->dist()));
            if (std::abs(trunkTail->ratio() - d / trunkTail->dist()) > 1e-12)
                return QStringLiteral("Ratio %1, expected %2")
                        .arg(trunkTail->ratio())
                        .arg(d / trunkTail->dist());
            return QString();
        };
    } else if (kind == QLatin1String("regionLever")) {
        // The tail's second lever, which the check ties to parameter index 1.
        MGRegionLever *lever = tail->levers().at(1);
        item = lever;
        check = [=](const QPointF &p) -> QString {
            const QPointF u(std::cos(lever->angle()), std::sin(lever->angle()));
            // The lever's distance along its ray, at least 25, minus 25 is the parameter. Example:
            // a projection of 40 gives 15, and a projection of 10 gives d 25 and so 0. The lever
            // must also sit exactly on its ray at d.
            const double d = std::max(25.0, QPointF::dotProduct(p, u));
            if (std::abs(tailRegion->paramValue(1) - (d - 25)) > 1e-9)
                return QStringLiteral("Value %1, expected %2")
                        .arg(tailRegion->paramValue(1))
                        .arg(d - 25);
            if (std::abs(QLineF(lever->pos(), d * u).length()) > 1e-9)
                return QStringLiteral("lever off its ray");
            return QString();
        };
    } else {
        // Organs of the trunk: the pharynx and the two cords.
        MGRegion *node = trunk;
        // Selecting the trunk makes its organ nodes visible so they can be pressed.
        QVERIFY(editor.click(node));
        MGSpotOrgan *pharynx = nullptr;
        MGLineOrgan *cord = nullptr;
        // Keeps the last spot organ child and the first line organ child of the trunk.
        for (QGraphicsItem *child : node->childItems()) {
            if (child->type() == MGSpotOrgan::Type)
                pharynx = static_cast<MGSpotOrgan *>(child);
            else if (child->type() == MGLineOrgan::Type && !cord)
                cord = static_cast<MGLineOrgan *>(child);
        }
        QVERIFY(pharynx && cord);
        if (kind == QLatin1String("organNode")) {
            item = pharynx;
            Organ *organ = pharynx->organ();
            check = [=](const QPointF &p) -> QString {
                double d = std::hypot(p.x(), p.y());
                const double a = std::atan2(p.y(), p.x());
                // The organ's position is the node's point pulled 35 units towards the region's
                // centre, never past it. Example: a node at (55, 0) gives the position (20, 0), as
                // in addOrgans; a node at (20, 0) gives d 35 and the position (0, 0).
                d = std::max(d, 35.0);
                const QPointF expected = (d - 35) * QPointF(std::cos(a), std::sin(a));
                if (QLineF(organ->position(), expected).length() > 1e-9)
                    return QStringLiteral("position %1,%2")
                            .arg(organ->position().x())
                            .arg(organ->position().y());
                return QString();
            };
        } else if (kind == QLatin1String("spotLever")) {
            item = pharynx->rotationLever();
            auto *organ = static_cast<SpotOrgan *>(pharynx->organ());
            check = [=](const QPointF &p) -> QString {
                // The rotation must equal the direction of the proposed point, and the lever must
                // sit 15 units out along that direction.
                if (angleGap(organ->rot(), std::atan2(p.y(), p.x())) > 1e-12)
                    return QStringLiteral("Rot %1").arg(organ->rot());
                if (QLineF(item->pos(),
                           15 * QPointF(std::cos(organ->rot()), std::sin(organ->rot())))
                            .length()
                    > 1e-9)
                    return QStringLiteral("lever off the rim");
                return QString();
            };
        } else if (kind == QLatin1String("lineEnd")) {
            item = cord->end1();
            LineOrgan *organ = cord->lineOrgan();
            check = [=](const QPointF &p) -> QString {
                // As with organ nodes, but with a gap of 18.5. Example: an end handle 30 units out
                // gives a stored end 11.5 units long in the same direction.
                const double d = std::max(std::hypot(p.x(), p.y()), 18.5);
                const double a = std::atan2(p.y(), p.x());
                const QPointF expected = (d - 18.5) * QPointF(std::cos(a), std::sin(a));
                if (QLineF(organ->end1(), expected).length() > 1e-9)
                    return QStringLiteral("end %1,%2")
                            .arg(organ->end1().x())
                            .arg(organ->end1().y());
                return QString();
            };
        } else {
            item = cord;
            LineOrgan *organ = cord->lineOrgan();
            // Dragging the whole cord: its ends are kept as absolute points in the region, so only
            // the position may move, and it must move.
            const QPointF start = organ->position();
            const QPointF end1 = start + organ->end1();
            const QPointF end2 = start + organ->end2();
            check = [=](const QPointF &) -> QString {
                // The ends keep their places in the region.
                if (QLineF(organ->position() + organ->end1(), end1).length() > 1e-9
                    || QLineF(organ->position() + organ->end2(), end2).length() > 1e-9)
                    return QStringLiteral("ends moved");
                if (organ->position() == start)
                    return QStringLiteral("position unchanged");
                return QString();
            };
        }
    }
    // The item must be visible before it can be pressed; organ items are visible because the trunk
    // was selected above.
    QVERIFY(item && item->isVisible());
    editor.unitScaleAround(item);
    const QPoint press = editor.at(item);
    // The press must reach the item itself and not something drawn over it.
    QCOMPARE(editor.view->itemAt(press), item);
    // The start is in the parent's frame, as is the place Qt proposes below.
    const QPointF start = item->pos();

    QTest::mousePress(editor.viewport(), Qt::LeftButton, Qt::NoModifier, press);
    for (int i = 1; i <= steps; ++i) {
        // Each move is the whole offset from the press, so rounding to pixels does not add up over
        // the steps.
        const QPoint to = press + (step * i).toPoint();
        QTest::mouseMove(editor.viewport(), to);
        // The place Qt proposes: the start moved by the mouse in scene units.
        const QPointF proposed = start + editor.scene(to) - editor.scene(press);
        const QString fault = check(proposed);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("move %1: %2").arg(i).arg(fault)));
        // After every move the worm view, redrawn on the graph's signals, must already match the
        // record.
        QCOMPARE(editor.drawing(), freshDrawing(&m));
    }
    // The release ends the drag at the last offset, so no further move is made.
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, Qt::NoModifier,
                        press + (step * steps).toPoint());
    // The scene rectangle must have grown to hold every item after the drag.
    QVERIFY(editor.view->sceneRect().contains(editor.view->scene()->itemsBoundingRect()));
    // Each move must announce at least once.
    QVERIFY(editor.announced >= steps);
}

void TestMorphoGraphView::endRegionOrgansTurnWithLink()
{
    // The head is an end region: dragging the neck round it turns the
    // head's only link, and its organs with it.
    FixtureLibrary library(QStringLiteral("turn.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    Region *headRegion = regionById(&m, Head);
    Region *neckRegion = regionById(&m, Neck);
    MGRegion *head = editor.view->regionNode(headRegion);
    MGRegion *neck = editor.view->regionNode(neckRegion);
    RegionsLink *link = headRegion->linkTo(neckRegion);
    // The link's angle seen from the head before the drag; the turn is measured from it.
    const double angle0 = link->angleFrom(headRegion);

    // Centring on the head keeps the neck's circle round it in sight.
    editor.unitScaleAround(head);
    // A nerve cord too, so that its end handles must follow.
    QVERIFY(editor.click(head));
    QVERIFY(editor.rightClick(head));
    // VNC adds a line organ to the head, so the check covers end vectors as well as positions.
    QVERIFY(choose(*editor.view, {"Add organ", "VNC"}));
    // A snapshot in organs() order. Line organs store a rotation of 0 so that indices stay
    // aligned, and three vectors (position and both ends) instead of one.
    QList<double> rots;
    QList<QList<QPointF>> vectors;
    for (const Organ *organ : headRegion->organs()) {
        if (organ->kind() == OrganKind::SpotOrgan) {
            rots << static_cast<const SpotOrgan *>(organ)->rot();
            vectors << QList<QPointF> {organ->position()};
        } else {
            const auto *line = static_cast<const LineOrgan *>(organ);
            rots << 0;
            vectors << QList<QPointF> {organ->position(), line->end1(), line->end2()};
        }
    }
    // The organ just added comes last and is a line organ.
    QCOMPARE(vectors.last().size(), 3);

    const QPoint press = editor.at(neck);
    QTest::mousePress(editor.viewport(), Qt::LeftButton, Qt::NoModifier, press);
    // A quarter turn round the head, in a few steps.
    const QPointF centre = head->pos();
    // The neck is moved on a circle of its present distance round the head, so only the angle
    // changes.
    const double r = QLineF(centre, neck->pos()).length();
    for (int i = 1; i <= 6; ++i) {
        // Six steps of Pi/12 add up to a quarter turn.
        const double a = angle0 + i * (Pi / 2) / 6;
        const QPointF target = centre + r * QPointF(std::cos(a), std::sin(a));
        // mapFromScene rounds to whole pixels, so the angle reached is only close to the target;
        // the check below allows 0.05 for that.
        QTest::mouseMove(editor.viewport(), editor.view->mapFromScene(target));
        QCOMPARE(editor.drawing(), freshDrawing(&m));
    }
    // Releasing where the neck now stands adds no further move.
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, Qt::NoModifier,
                        editor.view->mapFromScene(neck->pos()));
    const double turn = link->angleFrom(headRegion) - angle0;
    // The normalized turn must be about a quarter turn.
    QVERIFY(std::abs(normalized(turn) - Pi / 2) < 0.05);
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    // Rotates a vector about the region's centre by the measured turn.
    auto turned = [c, s](const QPointF &p) {
        return QPointF(p.x() * c - p.y() * s, p.x() * s + p.y() * c);
    };
    // Each organ's vectors must be its snapshot rotated by the turn, and a spot organ's rotation
    // must have grown by the turn.
    for (int i = 0; i < headRegion->organs().size(); ++i) {
        const Organ *organ = headRegion->organs().at(i);
        QVERIFY(QLineF(organ->position(), turned(vectors.at(i).at(0))).length() < 1e-6);
        if (organ->kind() == OrganKind::SpotOrgan) {
            QVERIFY(angleGap(static_cast<const SpotOrgan *>(organ)->rot(), rots.at(i) + turn)
                    < 1e-9);
        } else {
            const auto *line = static_cast<const LineOrgan *>(organ);
            QVERIFY(QLineF(line->end1(), turned(vectors.at(i).at(1))).length() < 1e-6);
            QVERIFY(QLineF(line->end2(), turned(vectors.at(i).at(2))).length() < 1e-6);
        }
    }
    // The organ nodes, their rotation levers and the cord's end handles show
    // the turned values.
    auto placed
            = [](const QPointF &v, double gap) { return v + gap * v / std::hypot(v.x(), v.y()); };
    // placed(v, gap) pushes v outwards by gap along its own direction. Example: v (20, 0) and gap
    // 35 give (55, 0), the node place seen in addOrgans. Organ nodes use 35 and cord end handles
    // 18.5.
    for (QGraphicsItem *child : head->childItems()) {
        if (!MGOrgan::isOrganNode(child))
            continue;
        auto *node = static_cast<MGOrgan *>(child);
        QVERIFY(QLineF(node->pos(), placed(node->organ()->position(), 35)).length() < 1e-9);
        if (child->type() == MGSpotOrgan::Type) {
            const auto *organ = static_cast<const SpotOrgan *>(node->organ());
            const QPointF lever = static_cast<MGSpotOrgan *>(node)->rotationLever()->pos();
            QVERIFY(angleGap(std::atan2(lever.y(), lever.x()), organ->rot()) < 1e-9);
        } else {
            auto *cord = static_cast<MGLineOrgan *>(node);
            const LineOrgan *organ = cord->lineOrgan();
            QVERIFY(QLineF(cord->end1()->pos(), placed(organ->end1(), 18.5)).length() < 1e-9);
            QVERIFY(QLineF(cord->end2()->pos(), placed(organ->end2(), 18.5)).length() < 1e-9);
        }
    }
}

void TestMorphoGraphView::typeMenusFollowRegistry()
{
    // A sixth region type: an entry in each region-type menu, without icon.
    FixtureLibrary library(QStringLiteral("types.trd"),
                           QStringLiteral("INSERT INTO RegionType (Id, Name) VALUES (6, 'Lobe');"));
    // The inserted row must not make building the library fail.
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);
    MGRegion *tail = editor.view->regionNode(regionById(&m, Tail));
    QVERIFY(editor.click(tail));
    QVERIFY(editor.rightClick(tail));
    QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
    for (const QString &name : {QStringLiteral("Add region"), QStringLiteral("Change type")}) {
        QMenu *menu = actionNamed(editor.view->contextMenu(), name)->menu();
        const QList<QAction *> entries = menu->actions();
        // The five library types plus the inserted one.
        QCOMPARE(entries.size(), 6);
        QCOMPARE(entries.last()->text(), QStringLiteral("Lobe"));
        // The inserted type comes last and has no icon, while each of the five others has one.
        QVERIFY(entries.last()->icon().isNull());
        for (int i = 0; i < 5; ++i)
            QVERIFY(!entries.at(i)->icon().isNull());
    }
    QMenu *organs = actionNamed(editor.view->contextMenu(), "Add organ")->menu();
    QStringList names;
    for (const QAction *action : organs->actions())
        names << action->text();
    // The organ menu lists the organ types in this order.
    QCOMPARE(names, (QStringList {"Eye", "RBrain", "Phar.", "LBrain", "VNC"}));

    // The new type retypes a region, whose node is labelled in yellow.
    QVERIFY(choose(*editor.view, {"Change type", "Lobe"}));
    // The new type's name becomes the label, drawn in yellow.
    QCOMPARE(tail->text(), QStringLiteral("Lobe"));
    QCOMPARE(hex(tail->textColor()), hex(QColor(Qt::yellow)));
    QCOMPARE(editor.drawing(), freshDrawing(&m));
}

void TestMorphoGraphView::longTypeNamesInMenus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("typeId");
    // The name is "head", twice this many characters, "tail".
    QTest::addColumn<int>("half");

    // The name is built in SQLite: hex(zeroblob(n)) gives 2·n zeros. Example: 5 << 20 is
    // 5,242,880, giving 10,485,760 zeros, hence "10 Mi". The organ row's 32 << 20 gives 64 Mi
    // zeros.
    QTest::newRow("create region, 10 Mi") << "Create region"
                                          << "RegionType" << 5 << (5 << 20);
    QTest::newRow("add region") << "Add region"
                                << "RegionType" << 3 << 5000;
    QTest::newRow("change type") << "Change type"
                                 << "RegionType" << 1 << 5000;
    QTest::newRow("add organ, 64 Mi") << "Add organ"
                                      << "SpotOrganType" << 2 << (32 << 20);
    QTest::newRow("add line organ") << "Add organ"
                                    << "LineOrganType" << 1 << 5000;
}

void TestMorphoGraphView::longTypeNamesInMenus()
{
    QFETCH(QString, menu);
    QFETCH(QString, table);
    QFETCH(int, typeId);
    QFETCH(int, half);

    // One UPDATE renames a single type of the chosen table; || concatenates in SQLite.
    FixtureLibrary library(
            QStringLiteral("longtypes.trd"),
            QStringLiteral(
                    "UPDATE %1 SET Name = 'head' || hex(zeroblob(%2)) || 'tail' WHERE Id = %3;")
                    .arg(table)
                    .arg(half)
                    .arg(typeId));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // The same name built on this side, for comparison with the record.
    const QString name
            = QLatin1String("head") + QString(2 * half, QLatin1Char('0')) + QLatin1String("tail");
    const bool creating = menu == QLatin1String("Create region");
    // Creating a region needs an empty morphology; every other menu works on wild type 1.
    const auto morphology = creating ? std::make_unique<Morphology>()
                                     : std::make_unique<Morphology>(1, library.db());
    Morphology &m = *morphology;
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    MGRegion *neck = creating ? nullptr : editor.view->regionNode(regionById(&m, Neck));
    MGRegion *tail = creating ? nullptr : editor.view->regionNode(regionById(&m, Tail));
    // The neck is retyped, the tail gets the new region or organ, and nothing is selected when
    // creating.
    MGRegion *selected = menu == QLatin1String("Change type") ? neck : tail;
    if (selected)
        QVERIFY(editor.click(selected));
    // With nothing selected the right-click goes to empty space, which offers "Create region".
    QVERIFY(editor.rightClick(selected));
    QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
    QAction *opener = actionNamed(editor.view->contextMenu(), menu);
    QVERIFY(opener && opener->menu());
    QMenu *types = opener->menu();
    // A one-step path only clicks the entry that opens the type submenu.
    QVERIFY(choose(*editor.view, {menu}));
    QVERIFY(QTest::qWaitFor([types] { return types->isVisible(); }));

    // Every entry is short, whatever its type's name, and seen whole.
    QAction *entry = nullptr;
    for (QAction *action : types->actions()) {
        // Only the first 40 characters are printed on failure, so a message never carries
        // megabytes.
        QVERIFY2(action->text().size() <= shownTextLength, qPrintable(action->text().left(40)));
        QVERIFY(action->toolTip().size() <= 5000);
        // Each entry must lie wholly inside the menu, so the menu has not grown beyond its
        // entries.
        QVERIFY(types->rect().contains(types->actionGeometry(action)));
        // The long name is the only entry starting with "head0".
        if (action->text().startsWith(QLatin1String("head0")))
            entry = action;
    }
    QVERIFY(entry);
    const QString shown = entry->text();
    // The shown text keeps both the start and the end and puts the ellipsis U+2026 between them.
    QVERIFY(shown.endsWith(QLatin1String("0tail")));
    QVERIFY(shown.contains(QChar(0x2026)));

    // Its tool tip shows more of the name, bounded too.
    QVERIFY(types->toolTipsVisible());
    const QPoint at = types->actionGeometry(entry).center();
    // What the helper reports as the tool tip shown at the entry's centre.
    const QString tip = shownToolTip(types, at);
    // The tip shows more than the entry but stays bounded.
    QVERIFY(tip.size() > shownTextLength);
    QVERIFY(tip.size() <= 5000);
    QVERIFY(tip.startsWith(QLatin1String("head0")));
    QVERIFY(tip.endsWith(QLatin1String("0tail")));

    // The entry still does what it says, with the type of that name.
    QTest::mouseClick(types, Qt::LeftButton, Qt::NoModifier, at);
    // Choosing the entry closes the submenu.
    QVERIFY(QTest::qWaitFor([types] { return !types->isVisible(); }));
    if (table == QLatin1String("RegionType")) {
        // The affected region is the one created, the retyped neck, or the last one added.
        Region *region = creating                      ? m.regions().value(0)
                : menu == QLatin1String("Change type") ? neck->region()
                                                       : m.regions().last();
        QVERIFY(region && region->type());
        QCOMPARE(region->type()->id(), typeId);
        // QVERIFY rather than QCOMPARE, so that a failure does not print a name of megabytes.
        QVERIFY(region->type()->name() == name);
        MGRegion *node = editor.view->regionNode(region);
        QVERIFY(node);
        // The node shows the name as elidedText shortens it.
        QCOMPARE(node->text(), elidedText(name));
        // One region after creating, five after adding, and four after retyping.
        QCOMPARE(m.regions().size(), creating ? 1 : menu == QLatin1String("Add region") ? 5 : 4);
    } else {
        const QList<Organ *> organs = tail->region()->organs();
        QCOMPARE(organs.size(), 1);
        // Either kind of organ gives its type as a LookupType, so one id check serves both tables.
        const LookupType *type = organs.first()->kind() == OrganKind::SpotOrgan
                ? static_cast<const LookupType *>(static_cast<SpotOrgan *>(organs.first())->type())
                : static_cast<LineOrgan *>(organs.first())->type();
        // The organ's kind must match the table whose type was renamed.
        QCOMPARE(organs.first()->kind() == OrganKind::SpotOrgan,
                 table == QLatin1String("SpotOrganType"));
        QVERIFY(type);
        QCOMPARE(type->id(), typeId);
        QVERIFY(organs.first()->typeName() == name);
    }
    // The worm view must match a fresh drawing even with the long name in the record.
    QCOMPARE(editor.drawing(), freshDrawing(&m));
}

void TestMorphoGraphView::organNodesFade()
{
    FixtureLibrary library(QStringLiteral("fade.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);

    MGRegion *head = editor.view->regionNode(regionById(&m, Head));
    MGRegion *trunk = editor.view->regionNode(regionById(&m, Trunk));
    // The organ nodes among a region node's children.
    auto organNodes = [](MGRegion *node) {
        QList<QGraphicsItem *> organs;
        for (QGraphicsItem *child : node->childItems()) {
            if (MGOrgan::isOrganNode(child))
                organs << child;
        }
        return organs;
    };
    // No region is selected at first, so the head's organs are hidden.
    for (QGraphicsItem *organ : organNodes(head))
        QVERIFY(!organ->isVisible());

    QVERIFY(editor.click(head));
    for (QGraphicsItem *organ : organNodes(head)) {
        QVERIFY(organ->isVisible());
        QCOMPARE(organ->opacity(), 1.0);
    }
    // Clicking on empty space deselects: the organs fade, then go.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // A click on empty space clears the head's selection.
    QVERIFY(!head->isSelected());
    // Within half a second the organs are still shown but already fading, and within a second they
    // are hidden.
    QVERIFY(QTest::qWaitFor(
            [&] {
                const QGraphicsItem *organ = organNodes(head).first();
                return organ->isVisible() && organ->opacity() < 0.9;
            },
            500));
    QVERIFY(QTest::qWaitFor([&] { return !organNodes(head).first()->isVisible(); }, 1000));

    // Selecting another region hides the first one's organs at once.
    QVERIFY(editor.click(head));
    // Selecting another region hides the first region's organs without waiting for a fade.
    QVERIFY(editor.click(trunk));
    for (QGraphicsItem *organ : organNodes(head))
        QVERIFY(!organ->isVisible());
    for (QGraphicsItem *organ : organNodes(trunk))
        QVERIFY(organ->isVisible());

    // Showing every parameter shows every organ, whatever is selected.
    editor.view->updateParamsVisibility(true);
    // The head's node is looked up again instead of reusing the earlier pointer.
    head = editor.view->regionNode(regionById(&m, Head));
    for (QGraphicsItem *organ : organNodes(head))
        QVERIFY(organ->isVisible());
}

void TestMorphoGraphView::foreignLibrariesOpen_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("trunkLevers");
    QTest::addColumn<QString>("trunkLabel");

    // trunkLevers is the lever count expected on the trunk. Adding parameters 2 to 4 to its two
    // gives five levers; removing all of them gives none. -1 marks the row whose library has no
    // regions.
    QTest::newRow("too many parameters")
            << "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (1257, 2, 70),"
               " (1257, 3, 71), (1257, 4, 72);"
            << 5 << "Trunk";
    QTest::newRow("no parameters")
            << "DELETE FROM RegionParam WHERE Region = 1257;" << 0 << "Trunk";
    // A type id that the library does not list leaves the trunk's label empty.
    QTest::newRow("unknown type") << "UPDATE Region SET Type = 42 WHERE Id = 1257;" << 2 << "";
    // 9e999 is beyond the range of a double, so the stored value is infinite.
    QTest::newRow("infinite distance")
            << "UPDATE RegionsLink SET Dist = 9e999 WHERE Id = 838;" << 2 << "Trunk";
    QTest::newRow("infinite angle and ratio")
            << "UPDATE RegionsLink SET Ang = 9e999, Ratio = -9e999 WHERE Id = 841;" << 2 << "Trunk";
    QTest::newRow("infinite parameter and organ")
            << "UPDATE RegionParam SET Value = 9e999 WHERE Region = 1257;"
               "UPDATE Organ SET VecX = 9e999 WHERE Region = 1257;"
               "UPDATE SpotOrgan SET Rot = -9e999 WHERE Id = 1973;"
               "UPDATE LineOrgan SET VecEnd1X = 9e999 WHERE Id = 799;"
            << 2 << "Trunk";
    QTest::newRow("no regions") << "DELETE FROM RegionsLink; DELETE FROM Organ;"
                                   " DELETE FROM RegionParam; DELETE FROM Region;"
                                << -1 << "";
}

void TestMorphoGraphView::foreignLibrariesOpen()
{
    QFETCH(QString, edits);
    QFETCH(int, trunkLevers);
    QFETCH(QString, trunkLabel);

    FixtureLibrary library(QStringLiteral("foreign.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    Editor editor(&m, library.db());
    QVERIFY(editor.ok);
    // Showing all parameters brings every organ and lever into the scene for the checks below.
    editor.view->updateParamsVisibility(true);

    // No item at a place that is no number.
    const QList<QGraphicsItem *> items = editor.view->scene()->items();
    // No item may sit at an infinite or not-a-number place, however bad the stored values are.
    for (const QGraphicsItem *item : items) {
        const QPointF p = item->scenePos();
        QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()),
                 qPrintable(QStringLiteral("item of type %1").arg(item->type())));
    }
    // An empty library offers creation, and the created region enters the record.
    if (trunkLevers < 0) {
        QVERIFY(editor.view->regionNodes().isEmpty());
        QVERIFY(editor.rightClick(nullptr));
        QVERIFY(QTest::qWaitFor([&] { return editor.view->contextMenu()->isVisible(); }));
        QCOMPARE(editor.menuTexts(), (QStringList {"Create region", "-", "Save image..."}));
        QVERIFY(choose(*editor.view, {"Create region", "Tail"}));
        QCOMPARE(m.regions().size(), 1);
        return;
    }
    MGRegion *trunk = editor.view->regionNode(regionById(&m, Trunk));
    QCOMPARE(trunk->levers().size(), trunkLevers);
    QCOMPARE(trunk->text(), trunkLabel);

    // Every lever and node can still be dragged.
    editor.unitScaleAround(trunk);
    // The trunk node, its levers and the levers of its links.
    QList<QGraphicsItem *> handles {trunk};
    for (MGRegionLever *lever : trunk->levers())
        handles << lever;
    for (MGLink *link : trunk->links()) {
        if (link->lever())
            handles << link->lever();
    }
    for (QGraphicsItem *handle : qAsConst(handles)) {
        const QPoint press = editor.at(handle);
        // Handles that are out of sight or covered by another item are skipped.
        if (!editor.viewport()->rect().contains(press) || editor.view->itemAt(press) != handle)
            continue;
        QTest::mousePress(editor.viewport(), Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(editor.viewport(), press + QPoint(7, 5));
        QTest::mouseMove(editor.viewport(), press + QPoint(14, 9));
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, Qt::NoModifier,
                            press + QPoint(14, 9));
        // After each drag the worm view must match the record.
        QCOMPARE(editor.drawing(), freshDrawing(&m));
    }
}

void TestMorphoGraphView::nothingReachesDeletedItems()
{
    FixtureLibrary library(QStringLiteral("deleted.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology m(1, library.db());
    // A second morphology for replacing the shown one during a fade.
    Morphology other(79, library.db());
    // Held by pointer so that it can be destroyed at a chosen point.
    auto editor = std::make_unique<Editor>(&m, library.db());
    QVERIFY(editor->ok);

    // A fade under way when the graph is rebuilt or replaced.
    MGRegion *head = editor->view->regionNode(regionById(&m, Head));
    // Selecting and then deselecting the head starts its organs' fade.
    QVERIFY(editor->click(head));
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QVERIFY(editor->view->organsNode());
    // Hiding parameters mid-fade drops the organs' node and sets their opacity to 0.
    editor->view->updateParamsVisibility(false);
    QVERIFY(!editor->view->organsNode());
    QCOMPARE(editor->view->organOpacity(), 0.0);
    // The wait lets pending timers fire after the rebuild.
    QTest::qWait(50);

    // The rebuild made new nodes, so the head's node is looked up again.
    head = editor->view->regionNode(regionById(&m, Head));
    QVERIFY(editor->click(head));
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The shown morphology is replaced while a new fade runs.
    editor->view->setMorphology(&other);
    QTest::qWait(50);

    // A selected region node while the scene is cleared.
    MGRegion *node = editor->view->regionNodes().first();
    QVERIFY(editor->click(node));
    QVERIFY(node->isSelected());
    // Clearing the view with a node still selected empties its node list.
    editor->view->clear();
    QVERIFY(editor->view->regionNodes().isEmpty());
    QTest::qWait(50);

    // Items taken into another scene outlive the view that made them.
    QGraphicsScene elsewhere;
    {
        // A second view on m whose items are then moved to another scene.
        auto *temporary = new MorphoGraphView(&m);
        const QList<QGraphicsItem *> items = temporary->scene()->items();
        for (QGraphicsItem *item : items) {
            // Clearing the flags, ItemSendsGeometryChanges among them, means moveBy sends no
            // position change to the item.
            item->setFlags(QGraphicsItem::GraphicsItemFlags());
            // Only top-level items move; children go with their parents.
            if (!item->parentItem()) {
                temporary->scene()->removeItem(item);
                elsewhere.addItem(item);
                item->moveBy(10, 10);
            }
        }
        // The items must survive the view that made them, in the other scene.
        delete temporary;
    }
    QVERIFY(!elsewhere.items().isEmpty());
    // Clearing the other scene deletes the items, and the dialog goes next, before the
    // morphologies.
    elsewhere.clear();
    editor.reset();
}

void TestMorphoGraphView::editedWildTypeRowsAfterSave()
{
    FixtureLibrary library(QStringLiteral("rows.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // The morphology outlives the dialog so it can be written to the library afterwards.
    auto m = std::make_unique<Morphology>(1, library.db());
    {
        // The editor lives only in this block, so the dialog is gone before the record is written.
        Editor editor(m.get(), library.db());
        QVERIFY(editor.ok);

        // Delete the tail: the trunk keeps one link and becomes an end.
        MGRegion *tail = editor.view->regionNode(regionById(m.get(), Tail));
        // Deleting the tail leaves the trunk with one link, the one to the neck.
        QVERIFY(editor.click(tail));
        QVERIFY(editor.rightClick(tail));
        QVERIFY(choose(*editor.view, {"Delete selection"}));
        QCOMPARE(editor.drawing(), freshDrawing(m.get()));

        // Drag the trunk round the neck by about a quarter turn.
        MGRegion *trunk = editor.view->regionNode(regionById(m.get(), Trunk));
        MGRegion *neck = editor.view->regionNode(regionById(m.get(), Neck));
        // Centring on the neck keeps the trunk's circle round it in sight.
        editor.unitScaleAround(neck);
        const QPoint press = editor.at(trunk);
        QTest::mousePress(editor.viewport(), Qt::LeftButton, Qt::NoModifier, press);
        const QPointF centre = neck->pos();
        for (int i = 1; i <= 4; ++i) {
            // The trunk starts at 3·Pi/2 from the neck, directly below it; four steps of Pi/8
            // carry it to 2·Pi, on the neck's right, 140 units away.
            const double a = 3 * Pi / 2 + i * (Pi / 2) / 4;
            QTest::mouseMove(
                    editor.viewport(),
                    editor.view->mapFromScene(centre + 140 * QPointF(std::cos(a), std::sin(a))));
            QCOMPARE(editor.drawing(), freshDrawing(m.get()));
        }
        // Releasing where the trunk now stands adds no further move.
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, Qt::NoModifier,
                            editor.view->mapFromScene(trunk->pos()));
        // The dialog must be accepted and closed before the record is written.
        QVERIFY(editor.pressOk());
    }
    // What the Morphologies tab does after OK.
    QVERIFY(m->submit(library.db()) > 0);

    // The tail is gone with its parameters and its link.
    QCOMPARE(library.value("SELECT COUNT(*) FROM Region WHERE Morphology = 1").toInt(), 3);
    // The tail's parameters are gone with it.
    QCOMPARE(library.value("SELECT COUNT(*) FROM RegionParam WHERE Region = 1259").toInt(), 0);
    // The link with id 838 is the tail's and is gone too.
    QCOMPARE(library.value("SELECT COUNT(*) FROM RegionsLink WHERE Id = 838").toInt(), 0);
    // Sides by links: the trunk and the head one link, the neck two.
    const QList<Row> params
            = library.rows("SELECT Region, COUNT(*), MIN(ParamInd), MAX(ParamInd) FROM RegionParam"
                           " WHERE Region IN (1257, 1339, 1340) GROUP BY Region ORDER BY Region");
    // Each row holds region, count, lowest index and highest index, so the indices run without
    // gaps from 0.
    QCOMPARE(params, (QList<Row> {{1257, 3, 0, 2}, {1339, 2, 0, 1}, {1340, 3, 0, 2}}));

    // The trunk's only link turned from pi/2: its organs turned with it.
    const QList<Row> link = library.rows("SELECT Dist, Ang, Ratio FROM RegionsLink WHERE Id = 841");
    // The link from the trunk to the neck.
    QCOMPARE(link.size(), 1);
    // Pixel rounding and the release point allow 2 units of error on the length of 140.
    QVERIFY(std::abs(link.first().at(0).toDouble() - 140) < 2);
    QCOMPARE(link.first().at(2).toDouble(), 0.5);
    // The link's angle was Pi/2, so the turn is the change from it, about a quarter turn.
    const double turn = link.first().at(1).toDouble() - Pi / 2;
    QVERIFY2(std::abs(turn - Pi / 2) < 0.05, qPrintable(QString::number(turn)));
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    // Rotates a stored vector by the measured turn.
    auto turned = [c, s](double x, double y) { return QPointF(x * c - y * s, x * s + y * c); };
    // Turned step by step with the drag: rounding adds up a little.
    auto near = [](const QPointF &a, const QPointF &b) { return QLineF(a, b).length() < 1e-6; };

    // LEFT JOIN leaves the fields of the other kind null; ordering by id keeps the pharynx first
    // and then the two cords.
    const QList<Row> organs = library.rows(
            "SELECT o.VecX, o.VecY, s.Rot, l.VecEnd1X, l.VecEnd1Y, l.VecEnd2X, l.VecEnd2Y"
            " FROM Organ o LEFT JOIN SpotOrgan s ON s.Id = o.SpotOrgan"
            " LEFT JOIN LineOrgan l ON l.Id = o.LineOrgan WHERE o.Region = 1257 ORDER BY o.Id");
    // The trunk keeps its three organs.
    QCOMPARE(organs.size(), 3);
    // The pharynx at the centre, turned from pi/2.
    QVERIFY(near(QPointF(organs.at(0).at(0).toDouble(), organs.at(0).at(1).toDouble()), QPointF()));
    // The pharynx's rotation was Pi/2 and must have grown by the turn.
    QVERIFY(angleGap(organs.at(0).at(2).toDouble(), 1.5707963267949 + turn) < 1e-9);
    // The cords at (-43, 0) and (43, 0) with their ends.
    const QList<QList<double>> cords {{-43, 0, 8, 176.5, 36, -250}, {43, 0, -8, 176.5, -36, -250}};
    // was holds position x and y, then end1 x and y, then end2 x and y, as before the drag.
    // Example: with a turn of Pi/2, c is 0 and s is 1, so (-43, 0) becomes (0, -43).
    for (int i = 0; i < 2; ++i) {
        const Row &row = organs.at(i + 1);
        const QList<double> &was = cords.at(i);
        QVERIFY(near(QPointF(row.at(0).toDouble(), row.at(1).toDouble()), turned(was[0], was[1])));
        QVERIFY(near(QPointF(row.at(3).toDouble(), row.at(4).toDouble()), turned(was[2], was[3])));
        QVERIFY(near(QPointF(row.at(5).toDouble(), row.at(6).toDouble()), turned(was[4], was[5])));
    }
    // The head, at the far end of the neck, did not turn.
    QCOMPARE(library.value("SELECT Rot FROM SpotOrgan WHERE Id = 1985").toDouble(), 3.14159265359);
}

TARVEL_TEST_MAIN(TestMorphoGraphView)
#include "tst_morphographview.moc"
