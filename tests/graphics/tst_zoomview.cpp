/*
 * Tests ZoomGraphicsView and the wheel-less combo and spin boxes by sending synthetic wheel, key
 * and focus events straight to the widgets. Each view test shows a view with plain coloured
 * rectangles in its scene. It then checks the transform's scale (m11 and m22), the scene point
 * under the middle of the viewport, or pixels grabbed from the viewport. The second and third
 * constructor arguments are the ones the data columns call autoFit and flipY. ctrlWheelZooms reads
 * its cases as a small language of space-separated step tokens.
 */
#include "ComboBoxNoWheel.h"
#include "DoubleSpinBoxNoWheel.h"
#include "SpinBoxNoWheel.h"
#include "TestMain.h"
#include "ZoomGraphicsView.h"

#include <cmath>
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QGraphicsRectItem>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace KestrinLab;

namespace {

// The scale one zoom step is expected to apply: n net steps give zoomStep to the power n, so three
// in and three out come back to 1 within the 1e-9 tolerance.
const qreal zoomStep = 1.15;

// A wheel turn over the middle of the widget, as the window system delivers it.
bool turnWheel(QWidget *widget, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local = QRectF(widget->rect()).center();
    // Only the vertical angle delta is set; 120 is one notch, and the empty pixel delta makes the
    // view rely on the angle alone.
    QWheelEvent event(local, widget->mapToGlobal(local.toPoint()), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // The result is whether the receiver handled the event; wheelLeavesValueAlone relies on false
    // when a widget ignores the turn.
    return QApplication::sendEvent(widget, &event);
}

QGraphicsRectItem *addBox(QGraphicsScene *scene, const QRectF &rect, const QColor &color)
{
    // With no pen, the item paints only its fill colour and its bounds are exactly rect, so
    // meanRow finds pure colours and fitted bounds carry no pen margin.
    QGraphicsRectItem *item = scene->addRect(rect, QPen(Qt::NoPen), QBrush(color));
    return item;
}

// The mean row of the pixels of one colour in a grab, or -1 when none is there.
qreal meanRow(const QImage &image, QRgb color)
{
    qreal sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked off, so a grab with or without an alpha channel matches the same
            // RGB.
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) {
                sum += y;
                ++count;
            }
        }
    }
    // Rows are never negative, so -1 cannot be mistaken for a real mean.
    return count ? sum / count : -1;
}

bool showView(QWidget *view, const QSize &size)
{
    view->resize(size);
    view->show();
    // Waiting for exposure means sizes, scroll bars and grabs reflect the shown window; a timeout
    // returns false, and every caller checks it.
    return QTest::qWaitForWindowExposed(view);
}

} // namespace

class TestZoomView : public QObject
{
    Q_OBJECT

private slots:
    void ctrlWheelZooms_data();
    void ctrlWheelZooms();
    void fitsOnResize_data();
    void fitsOnResize();
    void resizeWhileCtrlKeepsZoom();
    void flipYShowsYUp_data();
    void flipYShowsYUp();
    void ownsScene_data();
    void ownsScene();
    void offersSaveImage();
    void wheelLeavesValueAlone_data();
    void wheelLeavesValueAlone();
};

void TestZoomView::ctrlWheelZooms_data()
{
    // Steps: ctrl / ~ctrl press and release Control, blur takes the focus
    // away, w+ w- w0 turn the wheel, cw+ turns it with Control only in the
    // event's modifiers.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("zoomSteps");
    QTest::addColumn<int>("scroll");

    QTest::newRow("forward zooms in") << "ctrl w+" << 1 << 0;
    QTest::newRow("back zooms out") << "ctrl w-" << -1 << 0;
    // A zero delta counts as a turn back, not as no turn.
    QTest::newRow("zero delta zooms out") << "ctrl w0" << -1 << 0;
    QTest::newRow("three in, three out restore") << "ctrl w+ w+ w+ w- w- w-" << 0 << 0;
    // Turning back without Control scrolls the scene up under the view, so the middle's y grows
    // (+1).
    QTest::newRow("without ctrl scrolls") << "w- w-" << 0 << 1;
    // Control set only in the event's modifiers still scrolls: zooming follows the Control key
    // events the view received.
    QTest::newRow("ctrl only in the event scrolls") << "cw+" << 0 << -1;
    QTest::newRow("released ctrl scrolls again") << "ctrl w+ ~ctrl w+" << 1 << -1;
    // A focus-out drops the held Control, so the next turn scrolls.
    QTest::newRow("losing focus releases ctrl") << "ctrl blur w+" << 0 << -1;
}

void TestZoomView::ctrlWheelZooms()
{
    QFETCH(QString, steps);
    QFETCH(int, zoomSteps);
    QFETCH(int, scroll);

    // No auto-fit and no flip, so only the wheel changes the scale.
    ZoomGraphicsView view(nullptr, false, false);
    // The box is much larger than the 300x300 viewport, leaving room to scroll either way.
    addBox(view.scene(), QRectF(0, 0, 2000, 2000), Qt::darkGreen);
    QVERIFY(showView(&view, QSize(300, 300)));
    view.fitView();
    QScrollBar *bar = view.verticalScrollBar();
    // Centring the bar lets a scroll move the middle both up and down; at an end, one direction
    // would read as no move.
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    // Zooms keep the middle of the view in place; scrolling moves it.
    auto middle = [&view]() { return view.mapToScene(view.viewport()->rect().center()).y(); };
    const qreal startMiddle = middle();
    const qreal startScale = view.transform().m11();
    QCOMPARE(startScale, 1.0);

    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("ctrl")) {
            QTest::keyPress(&view, Qt::Key_Control);
        } else if (step == QLatin1String("~ctrl")) {
            QTest::keyRelease(&view, Qt::Key_Control);
        } else if (step == QLatin1String("blur")) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(&view, &out);
        } else {
            // Control tokens were handled above, so a leading 'c' here can only mean a wheel token
            // with Control in the event.
            const bool eventCtrl = step.startsWith(QLatin1Char('c'));
            const QChar direction = step.back();
            // The last character picks the delta: "w+" gives 120, "w-" gives -120, and "w0" gives
            // 0.
            const int delta = direction == QLatin1Char('+') ? 120
                    : direction == QLatin1Char('-')         ? -120
                                                            : 0;
            turnWheel(view.viewport(), delta, eventCtrl ? Qt::ControlModifier : Qt::NoModifier);
        }
    }

    // For example, zoomSteps -1 expects 1/1.15, about 0.8696.
    const qreal expected = std::pow(zoomStep, zoomSteps);
    QVERIFY2(qAbs(view.transform().m11() - expected) < 1e-9,
             qPrintable(QStringLiteral("scale %1, expected %2")
                                .arg(view.transform().m11())
                                .arg(expected)));
    // The zoom must be uniform, with equal horizontal and vertical scales.
    QCOMPARE(view.transform().m22(), view.transform().m11());
    const qreal moved = middle() - startMiddle;
    // Reduces the move to its sign with a 5 pixel dead band: 40 gives 1, -0.3 gives 0, -60 gives
    // -1.
    QCOMPARE((moved > 5) - (moved < -5), scroll);
}

void TestZoomView::fitsOnResize_data()
{
    QTest::addColumn<bool>("autoFit");
    QTest::addColumn<QSizeF>("items");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<bool>("shrunk");

    QTest::newRow("wide items shrink")
            << true << QSizeF(1000, 500) << QList<QSize> {{300, 300}} << true;
    QTest::newRow("tall items shrink")
            << true << QSizeF(100, 1000) << QList<QSize> {{300, 300}} << true;
    QTest::newRow("fitting items stay at scale 1")
            << true << QSizeF(100, 50) << QList<QSize> {{300, 300}} << false;
    // Items that fit keep scale 1 even when the view grows: fitting never enlarges.
    QTest::newRow("growing view does not enlarge")
            << true << QSizeF(100, 50) << QList<QSize> {{300, 300}, {800, 700}} << false;
    // A 250 square fits at 400 but not at 200, so the second size must shrink it.
    QTest::newRow("shrinking view refits")
            << true << QSizeF(250, 250) << QList<QSize> {{400, 400}, {200, 200}} << true;
    // Shrunk at 300, then at 700x600 the 500x400 items fit again, so the scale must return to
    // exactly 1.
    QTest::newRow("growing view undoes the shrink")
            << true << QSizeF(500, 400) << QList<QSize> {{300, 300}, {700, 600}} << false;
    QTest::newRow("without autoFit never shrinks")
            << false << QSizeF(1000, 500) << QList<QSize> {{300, 300}} << false;
}

void TestZoomView::fitsOnResize()
{
    QFETCH(bool, autoFit);
    QFETCH(QSizeF, items);
    QFETCH(QList<QSize>, sizes);
    QFETCH(bool, shrunk);

    ZoomGraphicsView view(nullptr, autoFit, false);
    // The items are offset from the origin so the sceneRect check catches a view that assumes
    // items start at 0,0.
    const QRectF bounds(QPointF(-30, 20), items);
    addBox(view.scene(), bounds, Qt::darkGreen);
    QVERIFY(showView(&view, sizes.first()));
    // The first size was used by showView.
    for (const QSize &size : sizes.mid(1)) {
        view.resize(size);
        // Resizing a shown window can complete asynchronously, so the size is polled.
        QTRY_COMPARE(view.size(), size);
    }

    // The view's scene rect must equal the items' bounds exactly, with no margin.
    QCOMPARE(view.sceneRect(), bounds);
    const qreal scale = view.transform().m11();
    if (!shrunk) {
        QCOMPARE(scale, 1.0);
        return;
    }
    QVERIFY2(scale < 1.0, qPrintable(QString::number(scale)));
    const QRectF shown = view.mapFromScene(bounds).boundingRect();
    const QRectF viewport(view.viewport()->rect());
    // One pixel of slack allows for rounding when the scene rect is mapped to integer viewport
    // coordinates.
    QVERIFY2(viewport.adjusted(-1, -1, 1, 1).contains(shown),
             qPrintable(QStringLiteral("items at %1,%2 %3x%4 in a viewport of %5x%6")
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(viewport.width())
                                .arg(viewport.height())));
    // Fitted, not merely shrunk: one side spans the viewport.
    QVERIFY(shown.width() > 0.9 * viewport.width() || shown.height() > 0.9 * viewport.height());
}

void TestZoomView::resizeWhileCtrlKeepsZoom()
{
    // Auto-fit is on, and 1000x500 items in a 300 viewport need a scale below 1.
    ZoomGraphicsView view(nullptr, true, false);
    addBox(view.scene(), QRectF(0, 0, 1000, 500), Qt::darkGreen);
    QVERIFY(showView(&view, QSize(300, 300)));
    const qreal fitted = view.transform().m11();
    QVERIFY(fitted < 1.0);

    // While Control is held, a resize must keep the wheel zoom instead of refitting.
    QTest::keyPress(&view, Qt::Key_Control);
    turnWheel(view.viewport(), 120);
    QVERIFY(qAbs(view.transform().m11() - fitted * zoomStep) < 1e-9);
    view.resize(320, 320);
    QTRY_COMPARE(view.size(), QSize(320, 320));
    QVERIFY(qAbs(view.transform().m11() - fitted * zoomStep) < 1e-9);

    // After release, resizing refits; back at 300x300 that gives the same fitted scale.
    QTest::keyRelease(&view, Qt::Key_Control);
    view.resize(300, 300);
    QTRY_COMPARE(view.size(), QSize(300, 300));
    QVERIFY2(qAbs(view.transform().m11() - fitted) < 1e-9,
             qPrintable(QStringLiteral("%1, fitted %2").arg(view.transform().m11()).arg(fitted)));
}

void TestZoomView::flipYShowsYUp_data()
{
    QTest::addColumn<bool>("flipY");
    QTest::newRow("flipped") << true;
    QTest::newRow("not flipped") << false;
}

void TestZoomView::flipYShowsYUp()
{
    QFETCH(bool, flipY);

    ZoomGraphicsView view(nullptr, true, flipY);
    // A marker at the origin and one at y = 20.
    addBox(view.scene(), QRectF(-5, -5, 10, 10), Qt::blue);
    // The red marker is centred 20 scene units below the blue one in scene y.
    addBox(view.scene(), QRectF(-5, 15, 10, 10), Qt::red);
    QVERIFY(showView(&view, QSize(200, 200)));
    view.fitView();

    // Only the viewport is grabbed, so the frame and scroll bars add no rows.
    const QImage grab = view.viewport()->grab().toImage();
    const qreal origin = meanRow(grab, qRgb(0, 0, 255));
    const qreal positive = meanRow(grab, qRgb(255, 0, 0));
    QVERIFY(origin >= 0);
    QVERIFY(positive >= 0);
    if (flipY)
        QVERIFY2(positive < origin,
                 qPrintable(QStringLiteral("%1 / %2").arg(positive).arg(origin)));
    else
        QVERIFY2(positive > origin,
                 qPrintable(QStringLiteral("%1 / %2").arg(positive).arg(origin)));
    // The markers' 30-unit span fits a 200 pixel view at scale 1, so 20 units must be 20 rows.
    // Flipped, 110 minus 90 gives 20; unflipped, 90 minus 110 times -1 gives 20.
    QCOMPARE(qRound(origin - positive) * (flipY ? 1 : -1), 20);
}

void TestZoomView::ownsScene_data()
{
    QTest::addColumn<int>("replacement");
    QTest::newRow("its own scene") << 0;
    QTest::newRow("a scene set as a child") << 1;
    QTest::newRow("a scene set without parent") << 2;
}

void TestZoomView::ownsScene()
{
    QFETCH(int, replacement);

    // Made on the heap because the test deletes it to see which scenes go with it.
    auto *view = new ZoomGraphicsView(nullptr, true, true);
    // QPointer becomes null when the scene is deleted.
    QPointer<QGraphicsScene> own = view->scene();
    QVERIFY(own);
    QCOMPARE(own->parent(), view);
    QCOMPARE(own->sceneRect(), QRectF(1, 1, 1, 1));
    QPointer<QGraphicsScene> other;
    if (replacement) {
        // Replacement 1 parents the new scene to the view; replacement 2 leaves it unparented, yet
        // it must still be deleted with the view.
        other = new QGraphicsScene(replacement == 1 ? view : nullptr);
        addBox(other, QRectF(0, 0, 10, 10), Qt::red);
        view->setScene(other);
    }
    // Adds to whichever scene is current, the new one or the view's own.
    addBox(view->scene(), QRectF(0, 0, 10, 10), Qt::blue);

    delete view;
    // The view's own scene must be deleted even after it was replaced.
    QVERIFY(own.isNull());
    QVERIFY(other.isNull());
}

void TestZoomView::offersSaveImage()
{
    ZoomGraphicsView view(nullptr, true, false);
    // Under this policy the context menu lists the widget's actions, so the save action is what a
    // right-click offers.
    QCOMPARE(view.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(view.actions().size(), 1);
    QAction *save = view.actions().first();
    QCOMPARE(save->text(), QStringLiteral("Save image..."));
    QVERIFY(!save->icon().isNull());
}

void TestZoomView::wheelLeavesValueAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("combo box") << "combo";
    QTest::newRow("spin box") << "spin";
    QTest::newRow("double spin box") << "double";
}

void TestZoomView::wheelLeavesValueAlone()
{
    QFETCH(QString, kind);

    // The wheel-less box beside its plain base, so the same turn is shown to
    // change a value where the wheel is not left alone.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Index 0 holds the wheel-less box and index 1 its plain base class.
    QWidget *boxes[2];
    // Both iterations assign the same reader for the kind, so either box can be read with it.
    std::function<QString(QWidget *)> value;
    for (int i = 0; i < 2; ++i) {
        const bool noWheel = i == 0;
        if (kind == QLatin1String("combo")) {
            QComboBox *box = noWheel ? new ComboBoxNoWheel(&window) : new QComboBox(&window);
            box->addItems({"a", "b", "c"});
            box->setCurrentIndex(1);
            boxes[i] = box;
            // The cast is valid for both boxes, since the wheel-less one is also a QComboBox.
            value = [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); };
        } else if (kind == QLatin1String("spin")) {
            QSpinBox *box = noWheel ? new SpinBoxNoWheel(&window) : new QSpinBox(&window);
            box->setRange(0, 10);
            box->setValue(5);
            boxes[i] = box;
            value = [](QWidget *w) { return QString::number(static_cast<QSpinBox *>(w)->value()); };
        } else {
            QDoubleSpinBox *box
                    = noWheel ? new DoubleSpinBoxNoWheel(&window) : new QDoubleSpinBox(&window);
            box->setRange(0, 10);
            box->setValue(5);
            boxes[i] = box;
            value = [](QWidget *w) {
                return QString::number(static_cast<QDoubleSpinBox *>(w)->value());
            };
        }
        layout->addWidget(boxes[i]);
    }
    QVERIFY(showView(&window, QSize(200, 100)));
    QWidget *noWheel = boxes[0];
    QWidget *plain = boxes[1];
    const QString start = value(noWheel);

    // Not handled, so the application hands the turn on to the parents.
    QVERIFY(!turnWheel(noWheel, 120));
    // A turn each way, so a box moving in only one direction is still caught.
    QVERIFY(!turnWheel(noWheel, -240));
    QCOMPARE(value(noWheel), start);

    // The plain box handles the same kind of turn and its value moves, showing the turn itself
    // would change a value.
    QVERIFY(turnWheel(plain, -120));
    QVERIFY(value(plain) != start);

    // The keys still change it.
    noWheel->setFocus();
    // Down moves the combo from "b" to "c"; Up steps a spin box from 5 to 6.
    QTest::keyClick(noWheel, kind == QLatin1String("combo") ? Qt::Key_Down : Qt::Key_Up);
    QVERIFY(value(noWheel) != start);
}

TARVEL_TEST_MAIN(TestZoomView)
#include "tst_zoomview.moc"
