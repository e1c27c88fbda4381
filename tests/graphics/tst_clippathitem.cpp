// The clip item: what of its child shows, its bounds, nesting and ownership.

#include "ClipPathItem.h"
#include "TestMain.h"

#include <QBrush>
#include <QGraphicsObject>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QtTest>

using namespace KestrinLab;

namespace {

// Colours are compared with QImage::pixel() values, which are opaque ARGB; 0u is a fully
// transparent, unpainted pixel.
const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Green = qRgb(0, 255, 0);

// The scene square (0, 0)-(100, 100) at one pixel per unit, no antialiasing.
QImage render(QGraphicsScene &scene)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    // QImage memory starts uninitialized, so the fill makes every unpainted pixel exactly 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source and target are both the 100 x 100 square, so scene point (x, y) lands on pixel (x,
    // y).
    scene.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100), Qt::IgnoreAspectRatio);
    painter.end();
    return image;
}

QGraphicsRectItem *filledRect(const QRectF &rect, QRgb colour, QGraphicsItem *parent = nullptr)
{
    auto *item = new QGraphicsRectItem(rect, parent);
    item->setPen(Qt::NoPen);
    item->setBrush(QColor(colour));
    return item;
}

QPainterPath rectPath(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

// Tells when it is deleted.
class Probe : public QGraphicsObject
{
public:
    // Being a QGraphicsObject, a QPointer to it turns null when the item is deleted; it paints its
    // whole 100 x 100 bounds red.
    QRectF boundingRect() const override { return QRectF(0, 0, 100, 100); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(boundingRect(), Qt::red);
    }
};

} // namespace

// Lets QPainterPath be a QTest data column.
Q_DECLARE_METATYPE(QPainterPath)

class TestClipPathItem : public QObject
{
    Q_OBJECT

private slots:
    void clipsChildToPath_data();
    void clipsChildToPath();
    void keepsChildColoursAndOrder();
    void nestedClipShowsIntersection();
    void childChangesLeaveClipAlone();
    void deletingClipDeletesChild();
    void deletingChildLeavesEmptyClip();
};

void TestClipPathItem::clipsChildToPath_data()
{
    QTest::addColumn<QPainterPath>("clip");
    QTest::addColumn<QRectF>("bounds");

    QTest::newRow("rectangle") << rectPath(20, 30, 40, 20) << QRectF(20, 30, 40, 20);
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(10, 10, 80, 60));
    QTest::newRow("ellipse") << ellipse << QRectF(10, 10, 80, 60);
    QPainterPath ring;
    ring.addEllipse(QRectF(10, 10, 80, 80));
    ring.addEllipse(QRectF(30, 30, 40, 40));
    QTest::newRow("ring with a hole") << ring << QRectF(10, 10, 80, 80);
    // Subtracting a larger rectangle leaves an empty path, whose bounds are the null rectangle.
    QTest::newRow("worm minus all of it")
            << rectPath(0, 0, 100, 100).subtracted(rectPath(-10, -10, 200, 200)) << QRectF();
    QTest::newRow("empty") << QPainterPath() << QRectF();
}

void TestClipPathItem::clipsChildToPath()
{
    QFETCH(QPainterPath, clip);
    QFETCH(QRectF, bounds);

    QGraphicsScene scene;
    auto *child = filledRect(QRectF(0, 0, 100, 100), Red);
    // The constructor takes the child and reparents it under the clip item, as the next check
    // shows.
    auto *clipItem = new ClipPathItem(clip, child, nullptr);
    scene.addItem(clipItem);

    QCOMPARE(child->parentItem(), clipItem);
    QCOMPARE(clipItem->boundingRect(), bounds);
    QVERIFY(clipItem->boundingRect().isNull() == bounds.isNull());
    // The item paints no path of its own; its clip is its shape(), which Qt uses for
    // ItemClipsChildrenToShape.
    QVERIFY(clipItem->path().isEmpty());
    QCOMPARE(clipItem->shape(), clip);
    QVERIFY(clipItem->flags() & QGraphicsItem::ItemClipsChildrenToShape);

    const QImage image = render(scene);
    int mismatches = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QPointF centre(x + 0.5, y + 0.5);
            // Each pixel is judged by whether its centre is inside the clip; with a red child
            // covering the square, inside must be red and outside transparent.
            const QRgb expected = clip.contains(centre) ? Red : 0u;
            if (image.pixel(x, y) != expected)
                ++mismatches;
        }
    }
    // Pixels the outline itself crosses may go either way.
    QVERIFY2(mismatches <= 4 * 100, qPrintable(QString::number(mismatches)));
    // Well inside and well outside are exact.
    if (!clip.isEmpty()) {
        // For the ring the centre lies in the hole, so it need not be red there.
        QVERIFY(image.pixel(bounds.center().toPoint()) == Red || !clip.contains(bounds.center()));
        // Pixel (95, 95) lies outside every clip in the data.
        QCOMPARE(image.pixel(95, 95), 0u);
    } else {
        // An empty clip shows nothing: a 7-pixel grid over the image stays transparent.
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 100; x += 7)
                QCOMPARE(image.pixel(x, y), 0u);
    }
}

void TestClipPathItem::keepsChildColoursAndOrder()
{
    QGraphicsScene scene;
    auto *child = filledRect(QRectF(0, 0, 100, 100), Red);
    // Grandchildren stacked by z, not by the order they were made in.
    auto *top = filledRect(QRectF(0, 0, 50, 100), Blue, child);
    // Blue covers x 0 to 50 and green x 25 to 75; with z 2 over z 1, x 40 is blue, x 60 green, and
    // x 85 shows only the red child.
    top->setZValue(2);
    filledRect(QRectF(25, 0, 50, 100), Green, child)->setZValue(1);
    scene.addItem(new ClipPathItem(rectPath(10, 10, 80, 80), child, nullptr));

    const QImage image = render(scene);
    QCOMPARE(image.pixel(40, 50), Blue);
    QCOMPARE(image.pixel(60, 50), Green);
    QCOMPARE(image.pixel(85, 50), Red);
    // x 5 and y 95 lie outside the clip's 10 to 90 square.
    QCOMPARE(image.pixel(5, 50), 0u);
    QCOMPARE(image.pixel(50, 95), 0u);
}

void TestClipPathItem::nestedClipShowsIntersection()
{
    QGraphicsScene scene;
    auto *child = filledRect(QRectF(0, 0, 100, 100), Red);
    // A crop to the left 60 units, then a remove of the top 40 rows of that.
    auto *inner = new ClipPathItem(rectPath(0, 0, 60, 100), child, nullptr);
    // The inner shape is its clip, so the outer path is the rectangle (0, 40) to (60, 100).
    const QPainterPath outer = inner->shape().subtracted(rectPath(0, 0, 100, 40));
    scene.addItem(new ClipPathItem(outer, inner, nullptr));

    const QImage image = render(scene);
    QCOMPARE(image.pixel(30, 70), Red);
    QCOMPARE(image.pixel(30, 20), 0u);
    QCOMPARE(image.pixel(80, 70), 0u);
    QCOMPARE(image.pixel(80, 20), 0u);
}

void TestClipPathItem::childChangesLeaveClipAlone()
{
    QGraphicsScene scene;
    auto *child = filledRect(QRectF(0, 0, 40, 40), Red);
    const QPainterPath clip = rectPath(0, 0, 50, 50);
    auto *clipItem = new ClipPathItem(clip, child, nullptr);
    scene.addItem(clipItem);

    // The child now covers (30, 30) to (100, 100) while the clip stays at (0, 0) to (50, 50), so
    // only the overlap from 30 to 50 is red.
    child->setPos(30, 30);
    child->setRect(0, 0, 70, 70);
    QCOMPARE(clipItem->boundingRect(), QRectF(0, 0, 50, 50));
    QCOMPARE(clipItem->shape(), clip);
    const QImage image = render(scene);
    QCOMPARE(image.pixel(40, 40), Red);
    QCOMPARE(image.pixel(60, 60), 0u);
    QCOMPARE(image.pixel(20, 20), 0u);
}

void TestClipPathItem::deletingClipDeletesChild()
{
    QGraphicsScene scene;
    QPointer<Probe> child = new Probe;
    auto *clipItem = new ClipPathItem(rectPath(0, 0, 50, 50), child, nullptr);
    scene.addItem(clipItem);
    QCOMPARE(child->scene(), &scene);
    delete clipItem;
    // Deleting the clip item deletes its child, which nulls the pointer, and removes both from the
    // scene.
    QVERIFY(child.isNull());
    QVERIFY(scene.items().isEmpty());
}

void TestClipPathItem::deletingChildLeavesEmptyClip()
{
    QGraphicsScene scene;
    auto *child = new Probe;
    auto *clipItem = new ClipPathItem(rectPath(0, 0, 50, 50), child, nullptr);
    scene.addItem(clipItem);
    // Before the deletion the probe shows red inside the clip.
    QCOMPARE(render(scene).pixel(25, 25), Red);
    delete child;
    // A deleted child is gone from the clip item's children, and the clip then paints nothing on a
    // 5-pixel grid.
    QVERIFY(clipItem->childItems().isEmpty());
    const QImage image = render(scene);
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 100; x += 5)
            QCOMPARE(image.pixel(x, y), 0u);
}

TARVEL_TEST_MAIN(TestClipPathItem)
#include "tst_clippathitem.moc"
