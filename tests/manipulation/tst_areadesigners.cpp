/*
 * Drives the crop, remove and irradiation area designers with real mouse and key events sent to a
 * shown view, then checks that the action's stored polygon, the handle items, the dashed outline,
 * the mask and the offered context entries stay in step. Each test builds a Bench, which adds one
 * area action under the manipulation's root, fills it with the square, shows the designer and only
 * then hands it the action. The helpers map scene points to viewport pixels and send press, move
 * and release events synchronously. Tests that take a kind reuse kinds_data, so one body runs once
 * per kind with that kind's menu texts, mask side and mask color.
 */
#include "ActionAreaPoint.h"
#include "AreaPoint.h"
#include "CropAction.h"
#include "CropDesigner.h"
#include "IrradiationAction.h"
#include "IrradiationDesigner.h"
#include "Manipulation.h"
#include "ManipulationItem.h"
#include "RemoveAction.h"
#include "RemoveDesigner.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScopedPointer>
#include <QtTest>

using namespace KestrinLab;

namespace {

// Corner order matters: index 0 is (50, 50), index 1 is (-50, 50), index 3 is (50, -50), and the
// tests address handles and stored points by these indices.
const QVector<QPointF> square {{50, 50}, {-50, 50}, {-50, -50}, {50, -50}};

// One designer of each kind with its action, built the way the dialog does.
struct Bench
{
    explicit Bench(int kind)
        : manipulation(static_cast<DB *>(nullptr))
    {
        ManipulationAction *root = manipulation.rootAction();
        // Any kind other than crop or remove falls through to the irradiation branch.
        if (kind == int(ManipulationActionKind::CropAction)) {
            auto *crop = manipulation.addCropAction(root);
            auto *designer = new CropDesigner(nullptr);
            action = crop;
            view.reset(designer);
            // Keeping the typed designer and action in the lambda lets a test call the
            // kind-specific setter again, as addPointToLonePoint does after editing the points
            // behind the view's back.
            setAction = [designer, crop] { designer->setCropAction(crop); };
        } else if (kind == int(ManipulationActionKind::RemoveAction)) {
            auto *remove = manipulation.addRemoveAction(root);
            auto *designer = new RemoveDesigner(nullptr);
            action = remove;
            view.reset(designer);
            setAction = [designer, remove] { designer->setRemoveAction(remove); };
        } else {
            auto *irradiation = manipulation.addIrradiationAction(root);
            auto *designer = new IrradiationDesigner(nullptr);
            action = irradiation;
            view.reset(designer);
            setAction = [designer, irradiation] { designer->setIrradiationAction(irradiation); };
        }
        // Inserting with -1 leaves stored() equal to the square, so each point lands at the end in
        // order.
        for (const QPointF &point : square)
            action->insertAreaPoint(point, -1);
        // Large enough to show the worm at scale 1.
        view->resize(800, 800);
        view->show();
        // The action already holds four points here, which is why squareArrives finds four handles
        // without any further call.
        setAction();
    }

    // mapFromScene yields viewport coordinates, which is what events sent to viewport() expect.
    QPoint pixelOf(const QPointF &scenePoint) const { return view->mapFromScene(scenePoint); }
    // Lists the texts of the actions attached to the view; tests use it to see which context
    // entries the current selection offers.
    QStringList menu() const
    {
        QStringList texts;
        for (const QAction *entry : view->actions())
            texts << entry->text();
        return texts;
    }
    // Reads the polygon from the action, so checks see the model and not only the drawn items.
    QVector<QPointF> stored() const { return action->areaPolygon(); }

    Manipulation manipulation;
    AreaAction *action = nullptr;
    // The designer has no parent, so this pointer is its sole owner; being declared after
    // manipulation, it is destroyed first, before the action it points to.
    QScopedPointer<AreaDesigner> view;
    std::function<void()> setAction;
};

void send(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The global position is derived from the local one so both agree for whatever reads either.
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
    // sendEvent delivers synchronously, so the effect is visible as soon as send returns.
    QApplication::sendEvent(viewport, &event);
}

// A press, moves in steps and a release, as a hand makes them.
void drag(QWidget *viewport, const QPoint &from, const QPoint &to,
          Qt::MouseButton button = Qt::LeftButton)
{
    send(viewport, QEvent::MouseButtonPress, from, button, button);
    for (int step = 1; step <= 5; ++step)
        send(viewport, QEvent::MouseMove, from + (to - from) * step / 5, Qt::NoButton, button);
    send(viewport, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

void click(QWidget *viewport, const QPoint &at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    // The modifiers go on the release too, so Ctrl is still held when the release arrives.
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

QAction *entry(QWidget *view, const QString &text)
{
    // Matches the exact text, ampersand included; returns null when absent, so callers check
    // menu() before triggering.
    for (QAction *action : view->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// QtTest runs each private slot as a test, calling a slot's _data twin first to supply its rows.
class TestAreaDesigners : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kinds_data();
    void squareArrives();
    void squareArrives_data() { kinds_data(); }
    void addPoint_data();
    void addPoint();
    void addPointToLonePoint();
    void dragHandle_data() { kinds_data(); }
    void dragHandle();
    void rightPressMovesNothing();
    void rubberBandRemoval();
    void removeAllThenSquare_data() { kinds_data(); }
    void removeAllThenSquare();
    void shortcutsOnlyWhenOffered();
    void clearForgetsAction();
};

void TestAreaDesigners::initTestCase()
{
    // Runs once before any test, so every Bench sees the registry's defaults.
    TypeRegistry::instance()->buildDefaults();
}

void TestAreaDesigners::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("squareText");
    QTest::addColumn<QString>("removePointsText");
    QTest::addColumn<bool>("maskAtOrigin");
    QTest::addColumn<QColor>("maskColor");

    // The crop row has no ampersand in its remove text while the remove row has one; the crop mask
    // lies outside the square, the other two inside it.
    QTest::newRow("crop") << int(ManipulationActionKind::CropAction) << "Create &square crop"
                          << "Remove points" << false << QColor(255, 255, 255, 200);
    QTest::newRow("remove") << int(ManipulationActionKind::RemoveAction) << "Create &square cut"
                            << "&Remove points" << true << QColor(255, 255, 255, 200);
    QTest::newRow("irradiation") << int(ManipulationActionKind::IrradiationAction)
                                 << "Create &square irradiation"
                                 << "Remove points" << true << QColor(255, 254, 2, 150);
}

void TestAreaDesigners::squareArrives()
{
    QFETCH(int, kind);
    QFETCH(bool, maskAtOrigin);
    QFETCH(QColor, maskColor);

    Bench bench(kind);
    // Handles sit at z 1, above the input at z -1, so clicks on a corner reach the handle.
    QCOMPARE(bench.view->handleItems().size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bench.view->handleItems().at(i)->pos(), square.at(i));
        QCOMPARE(bench.view->handleItems().at(i)->zValue(), 1.0);
    }
    QCOMPARE(bench.view->outline()->polygon(), QPolygonF(square));
    QCOMPARE(bench.view->outline()->pen().style(), Qt::DashLine);
    QCOMPARE(bench.view->mask()->brush().color(), maskColor);
    QCOMPARE(bench.view->input()->zValue(), -1.0);
    const QPainterPath mask = bench.view->mask()->path();
    QCOMPARE(mask.contains(QPointF(0, 0)), maskAtOrigin);
    QCOMPARE(mask.contains(QPointF(0, 150)), !maskAtOrigin);
    // With points present and nothing selected, only the save entry is offered.
    QCOMPARE(bench.menu(), QStringList({QStringLiteral("Save image...")}));
}

void TestAreaDesigners::addPoint_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QPointF>("added");
    QTest::addColumn<int>("at");

    // The new point is the midpoint of the selected point and the next one: from index 3 the next
    // wraps to (50, 50), giving (50, 0) at 4; from index 0 the next is (-50, 50), giving (0, 50)
    // at 1.
    QTest::newRow("after the last, wrapping") << 3 << QPointF(50, 0) << 4;
    QTest::newRow("after the first") << 0 << QPointF(0, 50) << 1;
}

void TestAreaDesigners::addPoint()
{
    QFETCH(int, selected);
    QFETCH(QPointF, added);
    QFETCH(int, at);

    Bench bench(int(ManipulationActionKind::CropAction));
    QSignalSpy changed(bench.view.data(), SIGNAL(cropChanged()));
    click(bench.view->viewport(), bench.pixelOf(square.at(selected)));
    QVERIFY(bench.view->handleItems().at(selected)->isSelected());
    QCOMPARE(bench.menu(),
             QStringList({QStringLiteral("&Add point"), QStringLiteral("&Remove point")}));
    entry(bench.view.data(), QStringLiteral("&Add point"))->trigger();

    QCOMPARE(bench.stored().size(), 5);
    QCOMPARE(bench.stored().at(at), added);
    for (int i = 0; i < 5; ++i) {
        // Every point's index is renumbered to its position and the handles follow the same order.
        QCOMPARE(bench.action->areaPoints().at(i)->pointInd(), i);
        QCOMPARE(bench.view->handleItems().at(i)->areaPoint(), bench.action->areaPoints().at(i));
    }
    QCOMPARE(bench.view->outline()->polygon().size(), 5);
    QCOMPARE(changed.count(), 1);
}

void TestAreaDesigners::addPointToLonePoint()
{
    Bench bench(int(ManipulationActionKind::RemoveAction));
    // Removing from the end keeps the lower indices from shifting, leaving only (50, 50).
    for (int i = 3; i > 0; --i)
        bench.action->removeAreaPoint(i);
    bench.action->areaPoints().first()->setPosition(QPointF(10, 10));
    // The point was moved directly on the action, so the designer is given it again to rebuild.
    bench.setAction();
    click(bench.view->viewport(), bench.pixelOf(QPointF(10, 10)));
    entry(bench.view.data(), QStringLiteral("&Add point"))->trigger();
    // With no neighbour the added point lands (25, 25) from the lone point.
    QCOMPARE(bench.stored(), QVector<QPointF>({{10, 10}, {35, 35}}));
}

void TestAreaDesigners::dragHandle()
{
    QFETCH(int, kind);
    Bench bench(kind);
    // Mapping between pixels and scene is only meaningful once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(bench.view.data()));
    const QPainterPath maskBefore = bench.view->mask()->path();
    const QPoint from = bench.pixelOf(QPointF(50, 50));
    // 30 pixels right and 40 up on the screen.
    const QPoint to = from + QPoint(30, -40);
    const QPointF expected
            = QPointF(50, 50) + bench.view->mapToScene(to) - bench.view->mapToScene(from);
    // Confirms scale about 1 with the y axis pointing up: 40 pixels up raises y by 40, so (50, 50)
    // becomes about (80, 90).
    QVERIFY(qAbs(expected.x() - 80) < 1.01 && qAbs(expected.y() - 90) < 1.01);

    drag(bench.view->viewport(), from, to);
    const QPointF stored = bench.stored().at(0);
    QCOMPARE(stored, expected);
    QCOMPARE(bench.view->handleItems().at(0)->pos(), stored);
    QCOMPARE(bench.view->outline()->polygon().at(0), stored);
    QVERIFY(bench.view->mask()->path() != maskBefore);
    // The others stay.
    QCOMPARE(bench.stored().mid(1), square.mid(1));
}

void TestAreaDesigners::rightPressMovesNothing()
{
    Bench bench(int(ManipulationActionKind::CropAction));
    QVERIFY(QTest::qWaitForWindowExposed(bench.view.data()));
    const QPoint from = bench.pixelOf(QPointF(-50, 50));
    // The right button over the (-50, 50) handle must neither move nor select it.
    drag(bench.view->viewport(), from, from + QPoint(40, 40), Qt::RightButton);
    QCOMPARE(bench.stored(), square);
    QCOMPARE(bench.view->handleItems().at(1)->pos(), square.at(1));
    QVERIFY(!bench.view->handleItems().at(1)->isSelected());
}

void TestAreaDesigners::rubberBandRemoval()
{
    Bench bench(int(ManipulationActionKind::RemoveAction));
    QVERIFY(QTest::qWaitForWindowExposed(bench.view.data()));
    // A band from above left of (-50, 50) to below right of (50, -50) minus
    // the right edge: the two left points; then Ctrl and a click adds
    // (50, 50).
    drag(bench.view->viewport(), bench.pixelOf(QPointF(-70, 70)), bench.pixelOf(QPointF(0, -70)));
    QCOMPARE(bench.view->scene()->selectedItems().size(), 2);
    click(bench.view->viewport(), bench.pixelOf(QPointF(50, 50)), Qt::ControlModifier);
    QCOMPARE(bench.view->scene()->selectedItems().size(), 3);
    // With several points selected only the plural remove entry is offered, with no add.
    QCOMPARE(bench.menu(), QStringList({QStringLiteral("&Remove points")}));

    QSignalSpy changed(bench.view.data(), SIGNAL(removeChanged()));
    entry(bench.view.data(), QStringLiteral("&Remove points"))->trigger();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(bench.stored(), QVector<QPointF>({{50, -50}}));
    // The survivor, once index 3, is renumbered to 0.
    QCOMPARE(bench.action->areaPoints().first()->pointInd(), 0);
    QCOMPARE(bench.view->handleItems().size(), 1);
    QCOMPARE(bench.view->outline()->polygon().size(), 1);
    // A lone point encloses nothing.
    QVERIFY(bench.view->mask()->path().isEmpty());
}

void TestAreaDesigners::removeAllThenSquare()
{
    QFETCH(int, kind);
    QFETCH(QString, squareText);
    QFETCH(QString, removePointsText);

    Bench bench(kind);
    QVERIFY(QTest::qWaitForWindowExposed(bench.view.data()));
    // This band encloses all four corners.
    drag(bench.view->viewport(), bench.pixelOf(QPointF(-80, 80)), bench.pixelOf(QPointF(80, -80)));
    QCOMPARE(bench.menu(), QStringList({removePointsText}));
    entry(bench.view.data(), removePointsText)->trigger();
    QVERIFY(bench.stored().isEmpty());
    QVERIFY(bench.view->outline()->polygon().isEmpty());
    const QPainterPath mask = bench.view->mask()->path();
    // With no points the crop mask covers the whole input, while the other kinds mask nothing.
    if (kind == int(ManipulationActionKind::CropAction))
        QCOMPARE(mask.boundingRect(), bench.view->input()->shape().boundingRect());
    else
        QVERIFY(mask.isEmpty());
    QCOMPARE(bench.menu(), QStringList({squareText}));

    entry(bench.view.data(), squareText)->trigger();
    // The square comes back in the same corner order as the Bench created it.
    QCOMPARE(bench.stored(), square);
    QCOMPARE(bench.view->handleItems().size(), 4);
    QCOMPARE(bench.view->outline()->polygon(), QPolygonF(square));
    QCOMPARE(bench.menu(), QStringList({QStringLiteral("Save image...")}));
}

void TestAreaDesigners::shortcutsOnlyWhenOffered()
{
    Bench bench(int(ManipulationActionKind::IrradiationAction));
    bench.view->activateWindow();
    // Key events only reach the view once its window is active.
    QVERIFY(QTest::qWaitForWindowActive(bench.view.data()));
    QSignalSpy changed(bench.view.data(), SIGNAL(irradiationChanged()));
    // Nothing selected, points present: Ctrl+S, Ctrl+A and Ctrl+R do nothing.
    QTest::keyClick(bench.view.data(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(bench.view.data(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(bench.view.data(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(bench.stored(), square);
    QCOMPARE(changed.count(), 0);

    // One selected: Ctrl+A adds after it, Ctrl+R removes it.
    click(bench.view->viewport(), bench.pixelOf(QPointF(50, 50)));
    QTest::keyClick(bench.view.data(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(bench.stored().size(), 5);
    QCOMPARE(bench.stored().at(1), QPointF(0, 50));
    QTest::keyClick(bench.view.data(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(bench.stored().size(), 4);
    // Ctrl+R removes (50, 50), not the point just added, so the selection stays on the clicked
    // handle; (0, 50) then moves to index 0.
    QCOMPARE(bench.stored().at(0), QPointF(0, 50));
    // One signal per edit: the add and the remove.
    QCOMPARE(changed.count(), 2);
}

void TestAreaDesigners::clearForgetsAction()
{
    Bench bench(int(ManipulationActionKind::CropAction));
    bench.view->clear();
    QVERIFY(!bench.view->areaAction());
    QVERIFY(!bench.view->input());
    QVERIFY(bench.view->handleItems().isEmpty());
    // clear detaches the view but leaves the action's points untouched, as the last check shows.
    QVERIFY(bench.view->mask()->path().isEmpty());
    // The outline and the mask stay in the scene, nothing else.
    QCOMPARE(bench.view->scene()->items().size(), 2);
    QCOMPARE(bench.stored(), square);
}

TARVEL_TEST_MAIN(TestAreaDesigners)
#include "tst_areadesigners.moc"
