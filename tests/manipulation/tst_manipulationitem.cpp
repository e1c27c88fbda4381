/*
 * Tests how a manipulation's tree of crop, remove, irradiation and join actions becomes graphics
 * items, both as a saved picture from ManipulationView and as the item tree of ManipulationItem.
 * initTestCase must run first: it builds the type defaults and stores the wild-type worm's
 * bounding rectangle in worm, which later tests use for sample points and expected sizes. Picture
 * tests trigger the view's "Save image..." action while a ModalDriver types a path into the file
 * dialog, then sample the loaded image at scene points. Structure tests walk the child items
 * directly and check their types, positions and shapes.
 */
#include "ClipPathItem.h"
#include "CropAction.h"
#include "IrradiationAction.h"
#include "JoinAction.h"
#include "Manipulation.h"
#include "ManipulationItem.h"
#include "ManipulationView.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyAction.h"
#include "MorphologyItem.h"
#include "RemoveAction.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <QAction>
#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QScopedPointer>
#include <QtMath>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Adds the corners of a 100 by 100 square centred on the origin, each with -1 as the index;
// several tests below expect exactly the rectangle (-50, -50, 100, 100) from it.
void addSquare(AreaAction *action)
{
    action->insertAreaPoint(QPointF(50, 50), -1);
    action->insertAreaPoint(QPointF(-50, 50), -1);
    action->insertAreaPoint(QPointF(-50, -50), -1);
    action->insertAreaPoint(QPointF(50, -50), -1);
}

// The picture the view saves through its "Save image..." entry, with the
// scene rectangle it was drawn from, so that scene points can be sampled.
struct Picture
{
    // The loaded file; null when saving failed or the action was not found.
    QImage image;
    // Scene rectangle the image covers, used to map scene points to pixels.
    QRectF source;

    // The pixel of a scene point; the y axis points up in the view, down in
    // the picture.
    QRgb at(const QPointF &point) const
    {
        // Pixels per scene unit on each axis; for example, a 200-pixel image of a 100-wide source
        // gives kx = 2.
        const double kx = image.width() / source.width();
        const double ky = image.height() / source.height();
        const int x = int((point.x() - source.left()) * kx);
        // Measured down from source.bottom(), the highest y in the upward view, so that edge maps
        // to row 0.
        const int y = int((source.bottom() - point.y()) * ky);
        // Points off the picture read as 0, whose alpha is 0: clearAt is true and opaqueAt is
        // false there.
        return image.valid(x, y) ? image.pixel(x, y) : 0;
    }
    // Above 200 rather than 255, so antialiased or lightly tinted pixels still count as drawn.
    bool opaqueAt(const QPointF &point) const { return qAlpha(at(point)) > 200; }
    bool clearAt(const QPointF &point) const { return qAlpha(at(point)) == 0; }
};

// Saves the view's picture through its own menu action and reloads it from disk, pairing it with
// the item's scene rectangle.
Picture savePicture(ManipulationView *view, const QString &name)
{
    // A new file each time: no question about replacing one.
    static int serial = 0;
    const QString path = QDir::current().absoluteFilePath(QString::number(++serial) + name);
    // The dialog is expected before the trigger because the modal dialog blocks inside trigger()
    // until the driver answers it.
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Save image")).typePath(path);
    QAction *save = nullptr;
    // Matches on the visible text; if several actions match, the last one is used.
    for (QAction *action : view->actions()) {
        if (action->text() == QLatin1String("Save image..."))
            save = action;
    }
    // Without the action, the returned Picture has a null image, which callers check with isNull.
    if (!save)
        return {};
    save->trigger();
    // A driver failure only warns, so the caller sees the outcome through a null or wrong image.
    if (!driver.waitUntilDone())
        qWarning("%s", qPrintable(driver.report()));
    // The picture is trimmed to what is drawn, which is the piece's own
    // rectangle (clipped children reach further).
    return {QImage(path), view->item()->sceneBoundingRect()};
}

} // namespace

class TestManipulationItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void singleMorphologyAsTheWormView();
    void areaPictures_data();
    void areaPictures();
    void joinPictures_data();
    void joinPictures();
    void itemKinds();
    void smallAreas_data();
    void smallAreas();
    void missingInputIsEmpty();
    void viewKeepsZoomOnUpdate();

private:
    // Bounding rectangle of a wild-type MorphologyItem, measured once in initTestCase.
    QRectF worm;
};

void TestManipulationItem::initTestCase()
{
    // The defaults must exist before a wild-type morphology can be created from the registry.
    TypeRegistry::instance()->buildDefaults();
    QScopedPointer<Morphology> wild(TypeRegistry::instance()->createWildTypeMorphology());
    MorphologyItem item(wild.data(), nullptr, false, false);
    worm = item.boundingRect();
    // The fixtures below rest on a worm upright about the origin that is
    // wider than the square and longer than it is wide.
    QVERIFY(worm.contains(QPointF(0, 0)));
    QVERIFY(worm.width() > 100);
    QVERIFY(worm.height() > worm.width() + 100);
}

// A manipulation made without a database and with no actions shows the unaltered worm: the item's
// bounds equal worm, and both the origin and a point 40 inside the lower end are drawn.
void TestManipulationItem::singleMorphologyAsTheWormView()
{
    Manipulation manipulation(static_cast<DB *>(nullptr));
    ManipulationView view(nullptr);
    view.resize(400, 600);
    view.setManipulation(&manipulation);
    QVERIFY(view.item());
    QCOMPARE(view.item()->boundingRect(), worm);
    const Picture picture = savePicture(&view, QStringLiteral("plain.png"));
    QVERIFY(!picture.image.isNull());
    QVERIFY(picture.opaqueAt(QPointF(0, 0)));
    QVERIFY(picture.opaqueAt(QPointF(0, worm.top() + 40)));
}

void TestManipulationItem::areaPictures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("originOpaque");
    QTest::addColumn<bool>("farOpaque");
    QTest::addColumn<double>("width");

    // Sentinel meaning the expected width is worm's width; it is resolved at the width check
    // below.
    const double wide = -1; // as wide as the worm
    // A crop keeps only the square, so the origin stays drawn, the far point is gone, and the
    // width is the square's 100; a remove leaves a hole at the origin; an irradiation keeps
    // everything.
    QTest::newRow("crop") << int(ManipulationActionKind::CropAction) << true << false << 100.0;
    QTest::newRow("remove") << int(ManipulationActionKind::RemoveAction) << false << true << wide;
    QTest::newRow("irradiation") << int(ManipulationActionKind::IrradiationAction) << true << true
                                 << wide;
}

void TestManipulationItem::areaPictures()
{
    QFETCH(int, kind);
    QFETCH(bool, originOpaque);
    QFETCH(bool, farOpaque);
    QFETCH(double, width);

    // A picture of the untouched worm, used as the colour reference for the same scene points.
    Manipulation plainManipulation(static_cast<DB *>(nullptr));
    ManipulationView plainView(nullptr);
    plainView.setManipulation(&plainManipulation);
    const Picture plain = savePicture(&plainView, QStringLiteral("plain.png"));

    Manipulation manipulation(static_cast<DB *>(nullptr));
    ManipulationAction *root = manipulation.rootAction();
    AreaAction *area = nullptr;
    switch (static_cast<ManipulationActionKind>(kind)) {
    case ManipulationActionKind::CropAction:
        area = manipulation.addCropAction(root);
        break;
    case ManipulationActionKind::RemoveAction:
        area = manipulation.addRemoveAction(root);
        break;
    // Every kind other than crop and remove builds an irradiation.
    default:
        area = manipulation.addIrradiationAction(root);
    }
    addSquare(area);
    ManipulationView view(nullptr);
    view.setManipulation(&manipulation);
    const Picture picture = savePicture(&view, QStringLiteral("area.png"));
    QVERIFY(!picture.image.isNull());

    const QPointF far(0, worm.top() + 30);
    QCOMPARE(picture.opaqueAt(QPointF(0, 0)), originOpaque);
    QCOMPARE(picture.clearAt(QPointF(0, 0)), !originOpaque);
    QCOMPARE(picture.opaqueAt(far), farOpaque);
    // Twice the scene size, whatever was cut.
    const double expectedWidth = width < 0 ? worm.width() : width;
    // The saved image is about twice the scene size, within 4 pixels; for the crop that is about
    // 200 pixels for its 100-wide square.
    QVERIFY2(qAbs(picture.image.width() - 2 * expectedWidth) <= 4,
             qPrintable(QString::number(picture.image.width())));

    // (40, 30) lies inside the square, so it shows the effect of the action.
    const QRgb inside = picture.at(QPointF(40, 30));
    const QRgb plainInside = plain.at(QPointF(40, 30));
    if (kind == int(ManipulationActionKind::IrradiationAction)) {
        // A yellow film inside the square, nothing outside it.
        QVERIFY2(qBlue(inside) + 40 < qBlue(plainInside),
                 qPrintable(QStringLiteral("%1 %2").arg(inside, 0, 16).arg(plainInside, 0, 16)));
        QVERIFY(qRed(inside) >= qRed(plainInside));
        QCOMPARE(picture.at(far), plain.at(far));
    } else if (kind == int(ManipulationActionKind::CropAction)) {
        QCOMPARE(inside, plainInside);
    }
}

void TestManipulationItem::joinPictures_data()
{
    QTest::addColumn<double>("vectX");
    QTest::addColumn<double>("rot");

    QTest::newRow("turned by a quarter") << 0.0 << M_PI / 2;
    QTest::newRow("moved sideways") << 1.0 << 0.0;
}

void TestManipulationItem::joinPictures()
{
    QFETCH(double, vectX);
    QFETCH(double, rot);

    Manipulation manipulation(static_cast<DB *>(nullptr));
    JoinAction *join = manipulation.addJoinAction(
            manipulation.rootAction(), TypeRegistry::instance()->createWildTypeMorphology());
    // Moved by its width and a gap of 40.
    const double shift = vectX * (worm.width() + 40);
    join->setVectX(shift);
    join->setRot(rot);
    ManipulationView view(nullptr);
    view.setManipulation(&manipulation);
    const Picture picture = savePicture(&view, QStringLiteral("join.png"));
    QVERIFY(!picture.image.isNull());

    // worm.top() is the lowest y of the upright worm, so far is negative and -far is on the right.
    const double far = worm.top() + 30; // near the tail's tip, below the origin
    QVERIFY(picture.opaqueAt(QPointF(0, far)));
    if (rot != 0) {
        // The second worm lies across: a quarter turn counter-clockwise takes
        // its tail to the right.
        QVERIFY(picture.opaqueAt(QPointF(-far, 0)));
        // The lower-left corner region (-far, -far) is reached by neither the upright worm nor the
        // turned one.
        QVERIFY(picture.clearAt(QPointF(-far, -far)));
        // With one worm lying across, the picture's width becomes about twice the worm's length.
        QVERIFY(qAbs(picture.image.width() - 2 * worm.height()) <= 4);
    } else {
        QVERIFY(picture.opaqueAt(QPointF(shift, far)));
        // Halfway between the two side-by-side worms, at the origin's height, nothing is drawn.
        QVERIFY(picture.clearAt(QPointF(shift / 2, 0)));
        // The width spans both worms and the gap; the height stays that of one worm.
        QVERIFY(qAbs(picture.image.width() - 2 * (worm.width() + shift)) <= 4);
        QVERIFY(qAbs(picture.image.height() - 2 * worm.height()) <= 4);
    }
}

void TestManipulationItem::itemKinds()
{
    // Crop over remove over irradiation over a join: each level is built
    // from the one below, inputs at the origin, only input 2 placed.
    Manipulation manipulation(static_cast<DB *>(nullptr));
    // Offset (7, -3) and a turn of pi/6 are checked below as the second input's pos() and a
    // rotation of 30 degrees.
    JoinAction *join = manipulation.addJoinAction(
            manipulation.rootAction(), TypeRegistry::instance()->createWildTypeMorphology());
    join->setVectX(7);
    join->setVectY(-3);
    join->setRot(M_PI / 6);
    IrradiationAction *irradiation = manipulation.addIrradiationAction(join);
    addSquare(irradiation);
    RemoveAction *remove = manipulation.addRemoveAction(irradiation);
    addSquare(remove);
    CropAction *crop = manipulation.addCropAction(remove);
    // Three points give the crop a triangle far larger than the worm.
    crop->insertAreaPoint(QPointF(-500, -500), -1);
    crop->insertAreaPoint(QPointF(500, -500), -1);
    crop->insertAreaPoint(QPointF(500, 500), -1);

    ManipulationItem item(manipulation.rootAction(), nullptr);
    // The expected nesting is crop ClipPathItem, then remove ClipPathItem, then the irradiation
    // group of the join group and the film, then the join group of its two inputs.
    QCOMPARE(item.childItems().size(), 1);
    auto *cropItem = dynamic_cast<ClipPathItem *>(item.childItems().first());
    QVERIFY(cropItem);
    auto *removeItem = dynamic_cast<ClipPathItem *>(cropItem->childItems().value(0));
    QVERIFY(removeItem);
    // The remove's clip shape is not empty.
    QVERIFY(removeItem->shape().boundingRect().width() > 0);
    // The crop's rectangle is its own clip, not the larger one below.
    QCOMPARE(item.boundingRect(), cropItem->shape().boundingRect());
    auto *irradiationGroup = dynamic_cast<QGraphicsItemGroup *>(removeItem->childItems().value(0));
    QVERIFY(irradiationGroup);
    // The film comes after the join group in child order, so it is drawn above the worms.
    QCOMPARE(irradiationGroup->childItems().size(), 2);
    auto *film = dynamic_cast<QGraphicsPathItem *>(irradiationGroup->childItems().at(1));
    QVERIFY(film);
    // Yellow with alpha 150.
    QCOMPARE(film->brush().color(), QColor(255, 254, 2, 150));
    auto *joinGroup = dynamic_cast<QGraphicsItemGroup *>(irradiationGroup->childItems().at(0));
    QVERIFY(joinGroup);
    QGraphicsItem *second = joinGroup->childItems().at(1);
    // Input 1 stays at the origin while input 2 takes the join's offset and rotation.
    QCOMPARE(joinGroup->childItems().at(0)->pos(), QPointF(0, 0));
    QCOMPARE(second->pos(), QPointF(7, -3));
    QVERIFY(qAbs(second->rotation() - 30) < 1e-9);
    QVERIFY(dynamic_cast<MorphologyItem *>(second));
    // The film covers the square inside the group's rectangle.
    QCOMPARE(film->path().boundingRect(), QRectF(-50, -50, 100, 100));
}

void TestManipulationItem::smallAreas_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("showsWorm");

    // Zero to two points never make an area: a remove then cuts nothing and keeps the worm, while
    // a crop keeps nothing.
    for (int points = 0; points < 3; ++points) {
        QTest::addRow("remove, %d points", points)
                << int(ManipulationActionKind::RemoveAction) << points << true;
        QTest::addRow("crop, %d points", points)
                << int(ManipulationActionKind::CropAction) << points << false;
    }
}

void TestManipulationItem::smallAreas()
{
    QFETCH(int, kind);
    QFETCH(int, points);
    QFETCH(bool, showsWorm);

    Manipulation manipulation(static_cast<DB *>(nullptr));
    AreaAction *area = kind == int(ManipulationActionKind::CropAction)
            ? static_cast<AreaAction *>(manipulation.addCropAction(manipulation.rootAction()))
            : static_cast<AreaAction *>(manipulation.addRemoveAction(manipulation.rootAction()));
    for (int i = 0; i < points; ++i)
        area->insertAreaPoint(QPointF(10 * i, 5 * i), -1);
    ManipulationItem item(manipulation.rootAction(), nullptr);
    // (0, 20) lies inside the worm, so this probe tells whether the worm is shown.
    QCOMPARE(item.shape().contains(QPointF(0, 20)), showsWorm);
    QCOMPARE(item.boundingRect().isEmpty(), !showsWorm);
}

void TestManipulationItem::missingInputIsEmpty()
{
    // A crop whose input is gone (as a damaged file leaves it) draws nothing
    // and does not fail; a join shows the input it has.
    Manipulation manipulation(static_cast<DB *>(nullptr));
    CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
    addSquare(crop);
    JoinAction *join = manipulation.addJoinAction(
            crop, TypeRegistry::instance()->createWildTypeMorphology());
    // Clears the crop's input, leaving the join whose input 1 was the crop.
    crop->replaceFromAction(nullptr, nullptr);
    ManipulationItem cropItem(crop, nullptr);
    QVERIFY(cropItem.boundingRect().isEmpty());
    QVERIFY(cropItem.shape().isEmpty());
    // With input 1 now an empty crop and input 2 cleared, the join has nothing to draw.
    join->setFromAction2(nullptr);
    ManipulationItem joinItem(join, nullptr);
    QVERIFY(joinItem.boundingRect().isEmpty());
    // After input 1 is set to the first listed action, the join's bounds equal the worm's.
    join->setFromAction1(manipulation.actions().first());
    ManipulationItem halfJoin(join, nullptr);
    QCOMPARE(halfJoin.boundingRect(), worm);
}

void TestManipulationItem::viewKeepsZoomOnUpdate()
{
    Manipulation manipulation(static_cast<DB *>(nullptr));
    ManipulationView view(nullptr);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setManipulation(&manipulation);
    // Fitting the 600-tall worm into 200 pixels scales down, and the y axis is flipped so scene y
    // points up.
    const QTransform fitted = view.transform();
    QVERIFY(fitted.m11() < 1);
    QCOMPARE(fitted.m22(), -fitted.m11());

    view.scale(2, 2);
    const QTransform zoomed = view.transform();
    CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
    addSquare(crop);
    // updateManipulation rebuilds the item from the changed actions but keeps the user's zoom;
    // setManipulation refits it.
    view.updateManipulation();
    QCOMPARE(view.transform(), zoomed);
    QCOMPARE(view.item()->boundingRect(), QRectF(-50, -50, 100, 100));
    view.setManipulation(&manipulation);
    QVERIFY(view.transform() != zoomed);
    // Framed on the square the crop leaves, not on the worm clipped away.
    QCOMPARE(view.sceneRect(), QRectF(-50, -50, 100, 100));
    // clear() drops the item, the shown manipulation and every scene item.
    view.clear();
    QVERIFY(!view.item());
    QVERIFY(!view.shownManipulation());
    QVERIFY(view.scene()->items().isEmpty());
}

TARVEL_TEST_MAIN(TestManipulationItem)
#include "tst_manipulationitem.moc"
