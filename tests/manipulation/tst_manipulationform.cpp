/*
 * Drives the manipulation editor dialog with synthetic mouse events and menu triggers, then checks
 * graph layout, selection, which side panel shows, and what reaches the database. Each case builds
 * a Manipulation on a fresh fixture library and opens a ManipulationForm, or one of its designers,
 * on it. It acts only through the helpers in the anonymous namespace, then compares node
 * positions, labels, menu entries and stored rows. Menus are read from the graph view's QAction
 * list and panels by which single one is visible. Modal boxes are answered by a ModalDriver that
 * is set up before the click that opens them.
 */
#include "AreaPoint.h"
#include "CropAction.h"
#include "CropDesigner.h"
#include "DB.h"
#include "DialogFields.h"
#include "EDGAction.h"
#include "IrradiationAction.h"
#include "IrradiationDesigner.h"
#include "JoinAction.h"
#include "JoinDesigner.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ManipulationGraphView.h"
#include "ManipulationItem.h"
#include "ManipulationView.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyAction.h"
#include "MorphologyActionDesigner.h"
#include "MorphologyForm.h"
#include "MorphologyView.h"
#include "RecordFixtures.h"
#include "RemoveAction.h"
#include "RemoveDesigner.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <cstring>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedPointer>
#include <QSettings>
#include <QtMath>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Builds one mouse event at a viewport position and delivers it synchronously, so the view has
// handled it before the caller's next check. The global position is derived from the same point,
// so handlers that read either coordinate agree.
void send(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

// Maps a scene point to viewport pixels, then sends a press with the button held and a release
// with no buttons held. A full click therefore reaches the view without any real input device.
void click(QGraphicsView *view, const QPointF &scenePoint, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint at = view->mapFromScene(scenePoint);
    send(view->viewport(), QEvent::MouseButtonPress, at, button, button, modifiers);
    send(view->viewport(), QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
}

// Pressed at from, moved in steps to each of the points, then released
// there unless release is false.
void drag(QGraphicsView *view, const QPoint &from, const QList<QPoint> &path,
          Qt::MouseButton button = Qt::LeftButton, bool release = true)
{
    // Each leg of the path is split into four moves, so the view sees motion rather than a jump.
    // Example for a leg from (0,0) to (30,0): (30*step)/4 goes through QPoint division, which
    // rounds, giving x = 8, 15, 23 and finally exactly 30. During moves the button argument is
    // Qt::NoButton and only the held buttons carry the pressed button, as Qt reports drags.
    QWidget *viewport = view->viewport();
    send(viewport, QEvent::MouseButtonPress, from, button, button);
    QPoint last = from;
    for (const QPoint &to : path) {
        for (int step = 1; step <= 4; ++step)
            send(viewport, QEvent::MouseMove, last + (to - last) * step / 4, Qt::NoButton, button);
        last = to;
    }
    // With release false the gesture stays open, so a test can inspect state mid-drag and send the
    // release itself later.
    if (release)
        send(viewport, QEvent::MouseButtonRelease, last, button, Qt::NoButton);
}

// Returns the texts of the widget's actions in their order; the tests treat this list as the
// context menu the graph view currently offers.
QStringList menu(QWidget *view)
{
    QStringList texts;
    for (const QAction *entry : view->actions())
        texts << entry->text();
    return texts;
}

// Triggers the first action whose text matches exactly. If none matches, the test fails and the
// message lists every entry that was available, which shows what the menu offered instead.
void trigger(QWidget *view, const QString &text)
{
    for (QAction *entry : view->actions()) {
        if (entry->text() == text) {
            entry->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no entry %1 in %2").arg(text, menu(view).join(", "))));
}

// Scans the items under a scene point and returns the label of the first graph node found,
// skipping edges and other item types. It returns an empty string when no node lies there.
QString labelAt(ManipulationGraphView *graph, const QPointF &point)
{
    for (QGraphicsItem *item : graph->scene()->items(point)) {
        if (auto *node = dynamic_cast<EDGAction *>(item))
            return node->label();
    }
    return QString();
}

// Returns the index of the only panel visible within the form, -1 when none is visible, and -2 as
// soon as a second one is visible. Example: panels 0 and 3 both visible gives 0, then -2. A single
// visible panel is thus told apart from a broken layout.
int shownPanel(ManipulationForm *form)
{
    int shown = -1;
    for (int i = 0; i < form->panels().size(); ++i) {
        if (form->panels().at(i)->isVisibleTo(form))
            shown = shown == -1 ? i : -2;
    }
    return shown;
}

// Removes morphology 1 and everything hanging off its regions. The order is organs, parameters and
// links first, then regions, then the morphology, so no remaining row refers to a deleted one.
// Test rows use it to build libraries without that built-in worm.
const QString withoutMorphologyOne = QStringLiteral(
        "DELETE FROM SpotOrgan WHERE Id IN (SELECT SpotOrgan FROM Organ WHERE Region IN "
        "(SELECT Id FROM Region WHERE Morphology = 1));"
        "DELETE FROM LineOrgan WHERE Id IN (SELECT LineOrgan FROM Organ WHERE Region IN "
        "(SELECT Id FROM Region WHERE Morphology = 1));"
        "DELETE FROM Organ WHERE Region IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM RegionParam WHERE Region IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM RegionsLink WHERE FromRegion IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM Region WHERE Morphology = 1;"
        "DELETE FROM Morphology WHERE Id = 1;");

// Finds a push button among all descendants by its visible text, or returns null. The first match
// in findChildren order wins when texts repeat.
QPushButton *buttonNamed(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Compares the raw bit patterns of two doubles. QCOMPARE on doubles is fuzzy and would accept a
// value that drifted in its last bits; this check also tells 0.0 from -0.0.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Each private slot is a Qt Test case. init runs before every one of them, and each *_data slot
// supplies the rows for the case of the same name.
class TestManipulationForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newManipulationGraph();
    void addCropAboveRoot();
    void joinLayout_data();
    void joinLayout();
    void rightClicksAndSelection();
    void deleteSelection();
    void panelsBySelection();
    void addJoinReusesWildType_data();
    void addJoinReusesWildType();
    void nameChecks_data();
    void nameChecks();
    void titlesAndSettings();
    void damagedIsReadOnly();
    void joinMovedAndTurned();
    void joinUntouchedByShowing();
    void morphologyCombo();
    void morphologyCopyAndCancel_data();
    void morphologyCopyAndCancel();
    void refusedMorphologySave();
    void editedMorphologyReachesTwins();

private:
    // Fixture database shared by the cases; init rebuilds it for each one, and some cases replace
    // it with a differently seeded library.
    QScopedPointer<FixtureLibrary> library;
};

// Drops the previous case's library before opening a new one, so every case starts from the same
// seeded contents. A fixture error aborts the case before any form is built.
void TestManipulationForm::init()
{
    library.reset();
    library.reset(new FixtureLibrary(QStringLiteral("form.trd")));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

// A new manipulation holds only its morphology root. The scene therefore shows one node and no
// edge, and the result panel (index 0) shows the whole manipulation.
void TestManipulationForm::newManipulationGraph()
{
    Manipulation manipulation(library->db());
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    ManipulationGraphView *graph = form.graph();
    QCOMPARE(graph->scene()->items().size(), 1);
    EDGAction *node = graph->node(manipulation.rootAction());
    QVERIFY(node);
    QCOMPARE(node->pos(), QPointF(0, 0));
    QCOMPARE(node->label(), QStringLiteral("Morph"));
    QCOMPARE(node->outlineColor(), QColor(Qt::red));
    // With nothing selected, the only entry offered is image export.
    QCOMPARE(menu(graph), QStringList({QStringLiteral("Save image...")}));
    QCOMPARE(shownPanel(&form), 0);
    QVERIFY(form.resultPiece()->item());
    QCOMPARE(form.resultPiece()->shownManipulation(), &manipulation);
    QCOMPARE(form.windowTitle(), QStringLiteral("New worm manipulation"));
}

// Adding a crop above the root puts the crop at the origin as the new root. The old root becomes
// its input one row lower, at y 75. The red outline follows the root and the other nodes are drawn
// dark blue.
void TestManipulationForm::addCropAboveRoot()
{
    Manipulation manipulation(library->db());
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    ManipulationGraphView *graph = form.graph();
    click(graph, QPointF(0, 0));
    QCOMPARE(menu(graph),
             QStringList({"Add crop action", "Add remove action", "Add join action",
                          "Add irradiation action", "Delete selection"}));
    // Selecting the lone morphology shows panel 1, the morphology selector.
    QCOMPARE(shownPanel(&form), 1);
    trigger(graph, QStringLiteral("Add crop action"));

    auto *crop = dynamic_cast<CropAction *>(manipulation.rootAction());
    QVERIFY(crop);
    QCOMPARE(graph->node(crop)->pos(), QPointF(0, 0));
    QCOMPARE(graph->node(crop)->label(), QStringLiteral("Crop"));
    QCOMPARE(graph->node(crop)->outlineColor(), QColor(Qt::red));
    QCOMPARE(graph->node(crop->fromAction())->pos(), QPointF(0, 75));
    QCOMPARE(graph->node(crop->fromAction())->outlineColor(), QColor(Qt::darkBlue));
    QVERIFY(graph->node(crop)->isSelected());
    QCOMPARE(shownPanel(&form), 3);
    QCOMPARE(form.cropArea()->areaAction(), crop);
    QCOMPARE(form.cropArea()->handleItems().size(), 4);
    // A fresh crop area is a 100-unit square centred on the origin, listed counter-clockwise from
    // the (50,50) corner, with one handle per corner.
    QCOMPARE(crop->areaPolygon(), QVector<QPointF>({{50, 50}, {-50, 50}, {-50, -50}, {50, -50}}));
    // One edge, under the nodes.
    int edges = 0;
    for (QGraphicsItem *item : graph->scene()->items()) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item)) {
            ++edges;
            QCOMPARE(line->zValue(), -1.0);
            QCOMPARE(line->line(), QLineF(0, 0, 0, 75));
        }
    }
    QCOMPARE(edges, 1);
}

void TestManipulationForm::joinLayout_data()
{
    // twoLeavesFirst adds a second join on top of the first, so the outer join's first branch is
    // itself a join with two leaves; first and second are the expected positions of the outer
    // join's two inputs.
    QTest::addColumn<bool>("twoLeavesFirst");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");

    // Two leaves under one join sit 50 units either side of it, on the row below.
    QTest::newRow("above a lone morphology") << false << QPointF(-50, 75) << QPointF(50, 75);
    // When the first branch holds two leaves, it moves a further 50 units left, to x -100, while
    // the second branch stays at x 50.
    QTest::newRow("first branch of two leaves") << true << QPointF(-100, 75) << QPointF(50, 75);
}

void TestManipulationForm::joinLayout()
{
    QFETCH(bool, twoLeavesFirst);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);

    Manipulation manipulation(library->db());
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    ManipulationGraphView *graph = form.graph();
    click(graph, QPointF(0, 0));
    trigger(graph, QStringLiteral("Add join action"));
    if (twoLeavesFirst) {
        // The new join is selected: a join above it gives the outer join a
        // first branch of two leaves.
        trigger(graph, QStringLiteral("Add join action"));
    }
    auto *join = dynamic_cast<JoinAction *>(manipulation.rootAction());
    QVERIFY(join);
    QCOMPARE(graph->node(join)->pos(), QPointF(0, 0));
    QCOMPARE(graph->node(join)->label(), QStringLiteral("Join"));
    QCOMPARE(graph->node(join->fromAction1())->pos(), first);
    QCOMPARE(graph->node(join->fromAction2())->pos(), second);
    // The second branch is a new morphology leaf; labelAt confirms the node drawn at that position
    // is the leaf itself.
    QCOMPARE(labelAt(graph, second), QStringLiteral("Morph"));
    // A new join starts unshifted and unrotated, and its new leaf uses morphology 1, the fixture's
    // wild type.
    QCOMPARE(join->vectX(), 0.0);
    QCOMPARE(join->rot(), 0.0);
    QCOMPARE(static_cast<MorphologyAction *>(join->fromAction2())->morphology()->id(), 1);
    // The root join stays selected after the add, so the join panel (index 4) is shown.
    QCOMPARE(shownPanel(&form), 4);
}

void TestManipulationForm::rightClicksAndSelection()
{
    Manipulation manipulation(library->db());
    // The crop is added before the form opens, so the layout comes from the form's own build: crop
    // at (0,0), morphology at (0,75).
    manipulation.addCropAction(manipulation.rootAction());
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    ManipulationGraphView *graph = form.graph();
    click(graph, QPointF(0, 75));
    // actions() lists the morphology first here, so this is the node just clicked at (0,75).
    QVERIFY(graph->node(manipulation.actions().first())->isSelected());
    // A right click on the other node keeps the selection as it is.
    click(graph, QPointF(0, 0), Qt::RightButton);
    QVERIFY(graph->node(manipulation.actions().first())->isSelected());
    QVERIFY(!graph->node(manipulation.rootAction())->isSelected());
    // Five entries are the four add actions plus delete, as offered for one selected node.
    QCOMPARE(menu(graph).size(), 5);
    // Ctrl and a click adds; a right click on empty space clears.
    click(graph, QPointF(0, 0), Qt::LeftButton, Qt::ControlModifier);
    // With two nodes selected only deletion is offered, and the result panel returns because no
    // single action is being edited.
    QCOMPARE(menu(graph), QStringList({QStringLiteral("Delete selection")}));
    QCOMPARE(shownPanel(&form), 0);
    click(graph, QPointF(200, 200), Qt::RightButton);
    QVERIFY(graph->scene()->selectedItems().isEmpty());
    QCOMPARE(menu(graph), QStringList({QStringLiteral("Save image...")}));
}

void TestManipulationForm::deleteSelection()
{
    // Builds morph -> crop -> join, whose second branch holds a wild-type leaf topped by a remove:
    // five actions in all.
    Manipulation manipulation(library->db());
    ManipulationAction *morph = manipulation.rootAction();
    CropAction *crop = manipulation.addCropAction(morph);
    JoinAction *join = manipulation.addJoinAction(
            crop, TypeRegistry::instance()->wildTypeMorphology(library->db()));
    manipulation.addRemoveAction(join->fromAction2());
    manipulation.setName(QStringLiteral("Pruned"));
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    ManipulationGraphView *graph = form.graph();
    QSignalSpy changed(graph, SIGNAL(signManipulationGraphChanged()));

    // The morphology node alone: refused, nothing changes.
    click(graph, graph->node(morph)->pos());
    trigger(graph, QStringLiteral("Delete selection"));
    // Deleting the morphology root alone is refused; all five actions remain. By now the change
    // spy has counted exactly one signal, so changes to when the signal fires show up here.
    QCOMPARE(manipulation.actions().size(), 5);
    QCOMPARE(changed.count(), 1);

    // The crop: its input takes its place under the join.
    click(graph, graph->node(crop)->pos());
    trigger(graph, QStringLiteral("Delete selection"));
    // The crop's input is spliced into the join's first branch and laid out at the branch
    // position, x -50. The panel falls back to 0 because the deleted node was the selection.
    QCOMPARE(join->fromAction1(), morph);
    QCOMPARE(graph->node(morph)->pos(), QPointF(-50, 75));
    QCOMPARE(shownPanel(&form), 0);

    // The join: its second branch, the remove with its worm, goes with it.
    click(graph, QPointF(0, 0));
    trigger(graph, QStringLiteral("Delete selection"));
    // Deleting the root join keeps its first branch as the new root and drops the whole second
    // branch. That leaves just the original morphology and one scene item.
    QCOMPARE(manipulation.rootAction(), morph);
    QCOMPARE(manipulation.actions(), QList<ManipulationAction *>({morph}));
    QCOMPARE(graph->scene()->items().size(), 1);
    QVERIFY(form.resultPiece()->item());
    // After saving, exactly one action row exists and SQLite's foreign key check reports no
    // dangling references, so the deletes left nothing orphaned in storage.
    QVERIFY(manipulation.submit(library->db()) > 0);
    QCOMPARE(library->count(QStringLiteral("ManipulationAction")), 1);
    QCOMPARE(library->rows(QStringLiteral("PRAGMA foreign_key_check")).size(), 0);
}

void TestManipulationForm::panelsBySelection()
{
    // A chain morph -> remove -> irradiation -> join -> crop gives one node of each kind, for
    // mapping selections to panels.
    Manipulation manipulation(library->db());
    ManipulationAction *morph = manipulation.rootAction();
    RemoveAction *remove = manipulation.addRemoveAction(morph);
    IrradiationAction *irradiation = manipulation.addIrradiationAction(remove);
    JoinAction *join = manipulation.addJoinAction(
            irradiation, TypeRegistry::instance()->wildTypeMorphology(library->db()));
    CropAction *crop = manipulation.addCropAction(join);
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    ManipulationGraphView *graph = form.graph();
    const QList<QPair<ManipulationAction *, int>> cases {
            {morph, 1}, {remove, 2}, {crop, 3}, {join, 4}, {irradiation, 5}};
    for (const auto &each : cases) {
        click(graph, graph->node(each.first)->pos());
        QCOMPARE(shownPanel(&form), each.second);
        // While any action is selected, the result piece shows no manipulation.
        QVERIFY(!form.resultPiece()->shownManipulation());
    }
    // After the loop the irradiation was clicked last. Only its area panel holds an action, while
    // the crop and join panels were cleared when deselected. The morphology selector keeps its
    // action but shows no morphology.
    QCOMPARE(form.irradiationArea()->areaAction(), static_cast<AreaAction *>(irradiation));
    QVERIFY(!form.cropArea()->areaAction());
    QVERIFY(!form.join()->joinAction());
    QCOMPARE(form.morphologySelector()->morphologyAction(), morph);
    QVERIFY(!form.morphologySelector()->view()->morphology());
    // A click on empty space clears the selection, returns to the result panel and detaches the
    // irradiation area.
    click(graph, QPointF(400, 400));
    QCOMPARE(shownPanel(&form), 0);
    QCOMPARE(form.resultPiece()->shownManipulation(), &manipulation);
    QVERIFY(!form.irradiationArea()->areaAction());
}

void TestManipulationForm::addJoinReusesWildType_data()
{
    // edit is SQL applied while the fixture is built; added is how many Morphology rows ten joins
    // may create.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("added");

    // Morphology 1 exists, so every join reuses it and no row is added.
    QTest::newRow("morphology 1") << QString() << 0;
    // Without morphology 1 but with a stored worm named Wild type, that row is reused instead,
    // still adding none.
    QTest::newRow("a stored built-in worm") << withoutMorphologyOne
                    + "INSERT INTO Morphology (Id, Name, Species) VALUES (40, 'Wild type', NULL);"
                                            << 0;
    // With no wild type stored at all, one is created once and shared by all ten joins.
    QTest::newRow("no wild type at all") << withoutMorphologyOne << 1;
}

void TestManipulationForm::addJoinReusesWildType()
{
    QFETCH(QString, edit);
    QFETCH(int, added);
    library.reset();
    library.reset(new FixtureLibrary(QStringLiteral("wild.trd"), edit));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    const int before = library->count(QStringLiteral("Morphology"));

    Manipulation manipulation(library->db());
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    click(form.graph(), QPointF(0, 0));
    for (int i = 0; i < 10; ++i)
        trigger(form.graph(), QStringLiteral("Add join action"));
    // Ten joins stacked on the selected root each add a join and a leaf: 1 + 10 * 2 = 21 actions.
    QCOMPARE(manipulation.actions().size(), 21);
    QCOMPARE(library->count(QStringLiteral("Morphology")), before + added);
    manipulation.setName(QStringLiteral("Ten joins"));
    QVERIFY(manipulation.submit(library->db()) > 0);
    // Saving must not create further morphology rows beyond those counted right after the joins
    // were added.
    QCOMPARE(library->count(QStringLiteral("Morphology")), before + added);
}

void TestManipulationForm::nameChecks_data()
{
    // stored reopens a saved manipulation named Own; typed is the name entered; warning is the
    // expected message box text, empty when the dialog should accept.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");

    QTest::newRow("empty") << false << ""
                           << "Name is empty";
    QTest::newRow("blanks only") << false << "   "
                                 << "Name is empty";
    // Another stored manipulation already holds Taken, so a new one may not use it.
    QTest::newRow("another's name") << false << "Taken"
                                    << "Manipulation with same name found";
    QTest::newRow("stored renamed to another's") << true << "Taken"
                                                 << "Manipulation with same name found";
    // A stored manipulation keeping its own name is not a clash with itself.
    QTest::newRow("stored keeps its own") << true << "Own"
                                          << "";
    // Surrounding blanks don't make the name empty, and the name is accepted as typed, blanks
    // included.
    QTest::newRow("new name, typed only") << false << " Fresh "
                                          << "";
    // The clash check is case-sensitive: taken differs from Taken and is accepted.
    QTest::newRow("case differs") << false << "taken"
                                  << "";
}

void TestManipulationForm::nameChecks()
{
    QFETCH(bool, stored);
    QFETCH(QString, typed);
    QFETCH(QString, warning);

    Manipulation other(library->db());
    other.setName(QStringLiteral("Taken"));
    QVERIFY(other.submit(library->db()) > 0);
    QScopedPointer<Manipulation> manipulation(new Manipulation(library->db()));
    // Saving and reloading by id gives the form a manipulation that already exists in storage, as
    // the rename rows need.
    if (stored) {
        manipulation->setName(QStringLiteral("Own"));
        const int id = manipulation->submit(library->db());
        manipulation.reset(new Manipulation(id, library->db()));
    }
    ManipulationForm form(manipulation.data(), library->db(), nullptr);
    form.show();
    // Typed, and OK pressed while the edit still has the focus.
    form.nameField()->setText(typed);
    ModalDriver driver;
    // The expectation is registered before the click because the warning box opens during the
    // click and must be answered there.
    if (!warning.isEmpty()) {
        driver.expectMessageBox(warning)
                .icon(QMessageBox::Warning)
                .buttons(QMessageBox::Ok, QMessageBox::Ok);
    }
    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // On a warning the dialog stays open and is not accepted; otherwise it closes accepted.
    QCOMPARE(form.isVisible(), !warning.isEmpty());
    QCOMPARE(form.result() == QDialog::Accepted, warning.isEmpty());
    // Stored as typed.
    QCOMPARE(manipulation->name(), typed);
}

// Checks the edit title for a stored manipulation, plus window size and maximized state persisted
// through QSettings across form lifetimes.
void TestManipulationForm::titlesAndSettings()
{
    Manipulation manipulation(library->db());
    manipulation.setName(QStringLiteral("Sized"));
    QVERIFY(manipulation.submit(library->db()) > 0);
    {
        ManipulationForm form(&manipulation, library->db(), nullptr);
        QCOMPARE(form.windowTitle(), QStringLiteral("Edit worm manipulation"));
        // With no stored size, the form opens at 600 by 600.
        QCOMPARE(form.size(), QSize(600, 600));
        // The size is written when the form is destroyed at the end of this block, and the next
        // form reads it back.
        form.resize(710, 520);
    }
    {
        ManipulationForm form(&manipulation, library->db(), nullptr);
        QCOMPARE(form.size(), QSize(710, 520));
    }
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("ManipulationForm/size")).toSize(), QSize(710, 520));
    QCOMPARE(settings.value(QStringLiteral("ManipulationForm/maximized")).toBool(), false);
    {
        ManipulationForm form(&manipulation, library->db(), nullptr);
        // Maximizing is remembered too, but the stored size remains 710 by 520.
        form.setWindowState(Qt::WindowMaximized);
    }
    {
        ManipulationForm form(&manipulation, library->db(), nullptr);
        QVERIFY(form.windowState() & Qt::WindowMaximized);
    }
    // The size kept is the last one shown unmaximized.
    QCOMPARE(settings.value(QStringLiteral("ManipulationForm/size")).toSize(), QSize(710, 520));
}

void TestManipulationForm::damagedIsReadOnly()
{
    int id = 0;
    {
        Manipulation manipulation(library->db());
        manipulation.setName(QStringLiteral("Broken"));
        manipulation.addCropAction(manipulation.rootAction());
        id = manipulation.submit(library->db());
    }
    // Repoints every crop's input at action id 42; loading the manipulation then reports it
    // damaged.
    QVERIFY(library->exec(QStringLiteral("UPDATE CropAction SET FromAction = 42;")));
    Manipulation damaged(id, library->db());
    QVERIFY(damaged.isDamaged());
    ManipulationForm form(&damaged, library->db(), nullptr);
    form.show();
    auto *label = form.findChild<QLabel *>(QStringLiteral("damageLabel"));
    QVERIFY(label);
    QVERIFY(label->text().contains(QLatin1String("read-only")));
    // A damaged manipulation can't be saved from the form, and the graph offers only image export
    // even with a node selected.
    QVERIFY(!dialogButton(&form, QDialogButtonBox::Ok)->isEnabled());
    click(form.graph(), QPointF(0, 0));
    QCOMPARE(menu(form.graph()), QStringList({QStringLiteral("Save image...")}));
    // The crop with its missing input draws as an empty piece.
    QCOMPARE(form.graph()->scene()->selectedItems().size(), 1);
    QCOMPARE(static_cast<ManipulationAction *>(form.cropArea()->areaAction()),
             damaged.rootAction());
    QVERIFY(form.cropArea()->input()->boundingRect().isEmpty());
}

void TestManipulationForm::joinMovedAndTurned()
{
    Manipulation manipulation(library->db());
    JoinAction *join = manipulation.addJoinAction(
            manipulation.rootAction(), TypeRegistry::instance()->wildTypeMorphology(library->db()));
    // Tests the join designer directly at a fixed size. The first piece is fixed and the second
    // movable, and the join offset and rotation are edited through mouse drags on it.
    JoinDesigner designer(nullptr);
    designer.resize(1000, 1000);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    designer.setJoinAction(join);
    QCOMPARE(designer.second()->pos(), QPointF(0, 0));
    QCOMPARE(designer.first()->flags(), QGraphicsItem::GraphicsItemFlags());
    QCOMPARE(designer.second()->flags(), QGraphicsItem::ItemIsMovable);
    QSignalSpy changed(&designer, SIGNAL(joinChanged()));

    // A right press on the piece moves and turns nothing.
    const QPoint origin = designer.mapFromScene(QPointF(0, 0));
    drag(&designer, origin, {origin + QPoint(30, 0)}, Qt::RightButton);
    QCOMPARE(join->vectX(), 0.0);
    QCOMPARE(join->rot(), 0.0);

    // Dragged by 30 units to the right (scale 1).
    const QPointF step = designer.mapToScene(origin + QPoint(30, 0)) - designer.mapToScene(origin);
    QCOMPARE(step, QPointF(30, 0));
    drag(&designer, origin, {origin + QPoint(30, 0)});
    QCOMPARE(join->vectX(), 30.0);
    QCOMPARE(join->vectY(), 0.0);
    QCOMPARE(join->rot(), 0.0);
    QVERIFY(changed.count() > 0);

    // Pressed off the piece straight to its right, moved to straight above
    // it: a quarter turn counter-clockwise.
    const QPoint centre = designer.mapFromScene(QPointF(30, 0));
    const QPoint right = centre + QPoint(450, 0);
    const QPoint above = centre + QPoint(0, -450);
    QVERIFY(!designer.second()->contains(
            designer.second()->mapFromScene(designer.mapToScene(right))));
    // A diagonal move keeps the angle continuous. Right to above is a quarter turn: rot is stored
    // in radians (pi/2) while the item's rotation is in degrees (90). Turning leaves the offset
    // unchanged.
    drag(&designer, right, {centre + QPoint(320, -320), above}, Qt::LeftButton, false);
    QVERIFY2(qAbs(join->rot() - M_PI / 2) < 1e-12, qPrintable(QString::number(join->rot())));
    QVERIFY(qAbs(designer.second()->rotation() - 90) < 1e-9);
    QCOMPARE(join->vectX(), 30.0);
    // The release is sent by hand because drag left the gesture open.
    send(designer.viewport(), QEvent::MouseButtonRelease, above, Qt::LeftButton, Qt::NoButton);
    // The turn ended with the release: moving on turns nothing.
    const double turned = join->rot();
    send(designer.viewport(), QEvent::MouseMove, centre + QPoint(-400, 0), Qt::NoButton,
         Qt::NoButton);
    QCOMPARE(join->rot(), turned);

    // What was stored is what the whole result shows.
    ManipulationItem result(join, nullptr);
    auto *group = dynamic_cast<QGraphicsItemGroup *>(result.childItems().first());
    QCOMPARE(group->childItems().at(1)->pos(), QPointF(30, 0));
}

void TestManipulationForm::joinUntouchedByShowing()
{
    Manipulation manipulation(library->db());
    JoinAction *join = manipulation.addJoinAction(
            manipulation.rootAction(), TypeRegistry::instance()->wildTypeMorphology(library->db()));
    // Values not exact in binary, so any round trip through view coordinates, scaling or angle
    // conversion would change their bits.
    const double vectX = 1.0 / 3, vectY = -2.0 / 7, rot = 0.1234567890123456789;
    join->setVectX(vectX);
    join->setVectY(vectY);
    join->setRot(rot);
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.resize(900, 700);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Three rounds of selecting the join, clicking its view without moving, zooming by 1.5 and
    // selecting its first branch (at x -50 on the row below). Each step gives the form a chance to
    // write the values back.
    for (int round = 0; round < 3; ++round) {
        click(form.graph(), QPointF(0, 0));
        QCOMPARE(form.join()->joinAction(), join);
        QCoreApplication::processEvents();
        // A click on the join's view without moving, and a zoom.
        click(form.join(), QPointF(0, 0));
        form.join()->scale(1.5, 1.5);
        QCoreApplication::processEvents();
        click(form.graph(), QPointF(0, 75) + QPointF(-50, 0));
        QCoreApplication::processEvents();
    }
    // Bitwise equality shows showing and zooming never rewrote the join, not even by rounding.
    QVERIFY(sameBits(join->vectX(), vectX));
    QVERIFY(sameBits(join->vectY(), vectY));
    QVERIFY(sameBits(join->rot(), rot));
}

void TestManipulationForm::morphologyCombo()
{
    // A second worm to choose.
    Morphology *other = TypeRegistry::instance()->createWildTypeMorphology();
    other->setName(QStringLiteral("Another worm"));
    const int otherId = other->submit(library->db());
    delete other;
    QVERIFY(otherId > 0);

    Manipulation manipulation(library->db());
    auto *leaf = static_cast<MorphologyAction *>(manipulation.rootAction());
    MorphologyActionDesigner designer(library->db(), nullptr);
    designer.show();
    designer.setMorphologyAction(leaf);
    // Attaching the leaf selects its morphology in the combo and shows the same object in the
    // view.
    QCOMPARE(designer.combo()->currentText(), QStringLiteral("Wild type"));
    QCOMPARE(designer.view()->morphology(), leaf->morphology());
    QSignalSpy saved(&designer, SIGNAL(morphologyChanged(int)));
    QSignalSpy chosen(&designer, SIGNAL(morphologySelectedChanged()));

    // Choosing another entry swaps the leaf's morphology and the view follows. Only the selection
    // signal fires, because nothing was saved.
    designer.combo()->setCurrentIndex(designer.combo()->findText(QStringLiteral("Another worm")));
    QCOMPARE(leaf->morphology()->id(), otherId);
    QCOMPARE(designer.view()->morphology(), leaf->morphology());
    QCOMPARE(saved.count(), 0);
    QCOMPARE(chosen.count(), 1);
}

void TestManipulationForm::morphologyCopyAndCancel_data()
{
    // accept chooses OK or Cancel in the New morphology dialog opened by Copy.
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestManipulationForm::morphologyCopyAndCancel()
{
    QFETCH(bool, accept);
    Manipulation manipulation(library->db());
    auto *leaf = static_cast<MorphologyAction *>(manipulation.rootAction());
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    // The form re-emits the selector's saved-morphology signal; this spy counts what reaches the
    // form.
    QSignalSpy forwarded(&form, SIGNAL(morphologyChanged(int)));
    click(form.graph(), QPointF(0, 0));
    MorphologyActionDesigner *designer = form.morphologySelector();
    const int before = library->count(QStringLiteral("Morphology"));
    Morphology *shownBefore = leaf->morphology();

    ModalDriver driver;
    QString nameShown;
    // The handler reads the prefilled name before answering, since the dialog closes on the click.
    driver.expectDialog(QStringLiteral("New morphology"), [&](QDialog *dialog) {
        nameShown = qobject_cast<MorphologyForm *>(dialog)->nameEdit()->text();
        QTest::mouseClick(
                dialogButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
    });
    QTest::mouseClick(buttonNamed(designer, QStringLiteral("Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The copy is offered as the current name plus " - copy".
    QCOMPARE(nameShown, QStringLiteral("Wild type - copy"));
    if (accept) {
        QCOMPARE(library->count(QStringLiteral("Morphology")), before + 1);
        // The newest row is taken as the one with the largest id.
        const int newId = library->value(QStringLiteral("SELECT MAX(Id) FROM Morphology")).toInt();
        // On accept the leaf switches to the saved copy, the combo and view follow, and the form
        // forwards the new id once.
        QCOMPARE(leaf->morphology()->id(), newId);
        QCOMPARE(designer->combo()->currentText(), QStringLiteral("Wild type - copy"));
        QCOMPARE(designer->view()->morphology(), leaf->morphology());
        QCOMPARE(forwarded.count(), 1);
        QCOMPARE(forwarded.first().first().toInt(), newId);
    } else {
        // On cancel no row is written and the leaf, combo and signals are untouched.
        QCOMPARE(library->count(QStringLiteral("Morphology")), before);
        QCOMPARE(leaf->morphology(), shownBefore);
        QCOMPARE(designer->combo()->currentText(), QStringLiteral("Wild type"));
        QCOMPARE(forwarded.count(), 0);
    }
}

void TestManipulationForm::refusedMorphologySave()
{
    // An SQLite trigger aborts every insert into Morphology with a known message, forcing the
    // copy's save to fail.
    QVERIFY(library->exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Morphology "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")));
    Manipulation manipulation(library->db());
    auto *leaf = static_cast<MorphologyAction *>(manipulation.rootAction());
    MorphologyActionDesigner designer(library->db(), nullptr);
    designer.show();
    designer.setMorphologyAction(leaf);
    QSignalSpy saved(&designer, SIGNAL(morphologyChanged(int)));
    Morphology *before = leaf->morphology();
    const int rows = library->count(QStringLiteral("Morphology"));

    ModalDriver driver;
    driver.expectDialog(QStringLiteral("New morphology"), [](QDialog *dialog) {
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The failure box must be critical, offer Cancel and quote the database's message.
    driver.expectMessageBox(QStringLiteral("Cannot save morphology"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(QStringLiteral("refused by the test"));
    QTest::mouseClick(buttonNamed(&designer, QStringLiteral("Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // After the refused save the leaf, view and combo keep the original morphology, and no signal
    // or row is added.
    QCOMPARE(leaf->morphology(), before);
    QCOMPARE(designer.view()->morphology(), before);
    QCOMPARE(designer.combo()->currentText(), QStringLiteral("Wild type"));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(library->count(QStringLiteral("Morphology")), rows);
}

void TestManipulationForm::editedMorphologyReachesTwins()
{
    Manipulation manipulation(library->db());
    auto *first = static_cast<MorphologyAction *>(manipulation.rootAction());
    // The join's new leaf uses the same wild type as the root, so both leaves refer to morphology
    // 1.
    JoinAction *join = manipulation.addJoinAction(
            first, TypeRegistry::instance()->wildTypeMorphology(library->db()));
    auto *second = static_cast<MorphologyAction *>(join->fromAction2());
    QCOMPARE(second->morphology()->id(), first->morphology()->id());
    manipulation.setName(QStringLiteral("Twins"));
    ManipulationForm form(&manipulation, library->db(), nullptr);
    form.show();
    // (50,75) is the join's second branch, the leaf just added.
    click(form.graph(), QPointF(50, 75));
    QCOMPARE(form.morphologySelector()->morphologyAction(), second);

    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Edit morphology"), [](QDialog *dialog) {
        ModalDriver::typeInto(qobject_cast<MorphologyForm *>(dialog)->nameEdit(),
                              QStringLiteral("Wild type, edited"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(buttonNamed(form.morphologySelector(), QStringLiteral("Edit")),
                      Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(second->morphology()->name(), QStringLiteral("Wild type, edited"));
    QCOMPARE(first->morphology()->name(), QStringLiteral("Wild type, edited"));
    // The leaves hold separate Morphology objects, yet the rename shows on both, so an edit
    // reaches every leaf with the same id.
    QVERIFY(first->morphology() != second->morphology());

    // Saving the manipulation keeps the edit.
    QVERIFY(manipulation.submit(library->db()) > 0);
    QCOMPARE(library->value(QStringLiteral("SELECT Name FROM Morphology WHERE Id = 1")).toString(),
             QStringLiteral("Wild type, edited"));
}

TARVEL_TEST_MAIN(TestManipulationForm)
#include "tst_manipulationform.moc"
