// The drawing canvas of a pattern, driven by mouse events on the pattern
// view: the stored mask, undo and its bounded history, the eraser, organ
// stamps, and stored drawings that cannot be read.

#define QTEST_QPA_MOUSE_HANDLING

#include "DB.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternOrgan.h"
#include "ExpressionPatternView.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OrganExpression.h"
#include "RecordFixtures.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <memory>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Returns an empty string when the variable is unset. Callers test artifactPath(QString()) for
// emptiness to decide whether to save anything, so pictures are written only when a directory is
// given. Each call creates the drawingcanvas subdirectory if it is missing.
QString artifactPath(const QString &name)
{
    const QString dir = QString::fromUtf8(qgetenv("TARVEL_TEST_ARTIFACTS"));
    if (dir.isEmpty())
        return QString();
    QDir().mkpath(dir + QStringLiteral("/drawingcanvas"));
    return dir + QStringLiteral("/drawingcanvas/") + name;
}

QImage alphaOf(const QPixmap &canvas)
{
    // Every mask check in the file reads the canvas through this conversion, so levels are
    // compared as gray values from 0 to 255 rather than as pixmap colours.
    return ExpressionPatternDrawingItem::grayMaskImage(canvas);
}

// Clicks far enough apart in time that two never make a double click.
void click(QWidget *widget)
{
    // QTest keeps one shared timestamp. Moving it past the double-click interval before each click
    // makes repeated clicks on one button, such as five undos in a row, each arrive as a single
    // click.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
    QTest::mouseClick(widget, Qt::LeftButton);
}

QImage blankMask(const QSize &size)
{
    // Zero everywhere is what an untouched canvas must equal. The stroke test compares against it
    // before painting, and the organ test compares against it after undoing a stamp.
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    return mask;
}

int gray(const QImage &mask, const QPoint &p)
{
    // On a grayscale image red, green and blue are equal, so qGray returns the stored level
    // unchanged.
    return qGray(mask.pixel(p));
}

// Warns instead of failing inside a constructor.
#define QVERIFY_EXPOSED(widget) \
    if (!QTest::qWaitForWindowExposed(widget)) \
    qWarning("window not exposed")

// The tool widgets of the pattern dialog, a view of the pattern and its
// editable drawing item.
struct Editor
{
    // With drawable set, the item gets the size and opacity sliders and the eraser button, so
    // presses paint. Otherwise it is built without them and the view is read-only. The sliders
    // start at size 9 of 1 to 100 and opacity 10 of 1 to 10, which is full opacity.
    explicit Editor(ExpressionPattern *pattern, bool drawable = true)
        : view(pattern, nullptr)
    {
        size.setRange(1, 100);
        size.setValue(9);
        opacity.setRange(1, 10);
        opacity.setValue(10);
        eraser.setText(QStringLiteral("Erase"));
        eraser.setCheckable(true);
        item = drawable ? new ExpressionPatternDrawingItem(pattern, view.morphologyItem(), &size,
                                                           &opacity, &eraser, true)
                        : new ExpressionPatternDrawingItem(pattern, view.morphologyItem(), false);
        view.setDrawingItem(item);
        undoButton.setText(QStringLiteral("Undo"));
        clearButton.setText(QStringLiteral("Clear"));
        auto *layout = new QHBoxLayout(&panel);
        layout->addWidget(&eraser);
        layout->addWidget(&undoButton);
        layout->addWidget(&clearButton);
        panel.show();
        QVERIFY_EXPOSED(&panel);
        // The undo and clear buttons reach the view only through these connections, so clicks on
        // them exercise the same slots the dialog uses.
        QObject::connect(&undoButton, SIGNAL(clicked()), &view, SLOT(undoDrawing()));
        QObject::connect(&clearButton, SIGNAL(clicked()), &view, SLOT(clearDrawing()));
        // The view is resized and shown before fitView, so the fit uses the final viewport size
        // and onScreen fractions map to stable pixels.
        view.resize(500, 700);
        view.show();
        QVERIFY_EXPOSED(&view);
        view.fitView();
    }

    // The viewport point whose press paints canvas pixel p.
    QPoint viewportPoint(const QPointF &canvasPixel) const
    {
        // Adding half a pixel aims at the centre of the canvas pixel rather than its corner, so
        // rounding in the scene-to-viewport mapping lands inside that pixel.
        return view.mapFromScene(item->mapToScene(canvasPixel + QPointF(0.5, 0.5)));
    }
    // The canvas pixel a press at a viewport point paints the centre of.
    QPoint canvasPixel(const QPoint &viewportPoint) const
    {
        // toPoint rounds to the nearest integer. The pixel checked is the one nearest the mapped
        // point, which for a dab is the centre of its disc.
        return item->mapFromScene(view.mapToScene(viewportPoint)).toPoint();
    }
    // A point of the worm's outline as a fraction of its rectangle on screen.
    QPoint onScreen(qreal fx, qreal fy) const
    {
        // Uses the morphology's shape in scene coordinates, mapped to the viewport. With the
        // rectangle at left 100 and width 200, fx 0.5 gives x = 100 + int(100) = 200. The int
        // conversion truncates.
        const QRect r
                = view.mapFromScene(view.morphologyItem()->shape().boundingRect()).boundingRect();
        return QPoint(r.left() + int(fx * r.width()), r.top() + int(fy * r.height()));
    }
    void press(const QPoint &p)
    {
        // A press and release at one point with no move between them lays down a single dab, which
        // the undo tests count as one step.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // Reads the item's pixmap afresh on each call, so after an undo or a clear it shows the new
    // state.
    QImage mask() const { return alphaOf(item->getPixmap()); }

    // Holds the buttons; made first, so that it goes last.
    QWidget panel;
    // size, opacity and eraser are declared before view, so they are destroyed after it. The
    // drawing item was given their addresses.
    QSlider size;
    QSlider opacity;
    QPushButton eraser;
    QPushButton undoButton;
    QPushButton clearButton;
    ExpressionPatternView view;
    // Handed to the view through setDrawingItem. The Editor never deletes it.
    ExpressionPatternDrawingItem *item;
};

QByteArray storedDrawing(const FixtureLibrary &library, int id)
{
    // Reads the raw column directly from the database, so tests compare the bytes exactly as
    // stored rather than as a loaded pattern reports them.
    return library
            .value(QStringLiteral("SELECT Drawing FROM ExpressionPattern WHERE Id = %1").arg(id))
            .toByteArray();
}

// Stored drawing bytes that the canvas must report as unreadable. The length is passed explicitly,
// so the array holds exactly that many bytes.
const QByteArray Unreadable("\x89PNG\r\n\x1a\n-- cut short, no image here --", 38);

QByteArray pngDeclaring(quint32 width, quint32 height)
{
    return TestLibrary::pngDeclaring(width, height);
}

} // namespace

// QtTest runs each slot, and for a slot with a matching _data slot it runs the test once per data
// row, which QFETCH reads.
class TestDrawingCanvas : public QObject
{
    Q_OBJECT

private slots:
    void strokeIsStoredAndShownAgain();
    void grayLevels_data();
    void grayLevels();
    void undoSteps_data();
    void undoSteps();
    void historyIsBounded_data();
    void historyIsBounded();
    void eraser_data();
    void eraser();
    void organStamp();
    void refusedOrganPictureStampsNothing();
    void uncheckingRemovesEveryEntryOfTheOrgan();
    void unreadableDrawing_data();
    void unreadableDrawing();
    void canvasBeyondBudget_data();
    void canvasBeyondBudget();
    void outlineChange_data();
    void outlineChange();
    void viewFollowsMorphologyChange();
};

void TestDrawingCanvas::strokeIsStoredAndShownAgain()
{
    FixtureLibrary library(QStringLiteral("stroke.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    QVERIFY(!pattern.hasDrawing());

    Editor editor(&pattern);
    const QRectF outline = editor.view.morphologyItem()->shape().boundingRect();
    // The canvas has four pixels per outline unit, truncated: an outline 100.7 units wide gives
    // 402 pixels.
    const QSize expectedSize(int(outline.width() * 4), int(outline.height() * 4));
    QCOMPARE(editor.item->getPixmap().size(), expectedSize);
    QCOMPARE(editor.mask(), blankMask(expectedSize));

    // A stroke near the bottom of the worm on screen, left of its middle,
    // with the button held while the mouse moves.
    editor.size.setValue(12);
    // Ten evenly spaced moves while the button is held give a continuous stroke from start to end,
    // not two separate dabs.
    const QPoint start = editor.onScreen(0.42, 0.85);
    const QPoint end = editor.onScreen(0.42, 0.75);
    QTest::mousePress(editor.view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(editor.view.viewport(), start + (end - start) * step / 10);
    QTest::mouseRelease(editor.view.viewport(), Qt::LeftButton, Qt::NoModifier, end);
    // Kept in a fixed format so the read-only reload can be compared with it whatever format its
    // pixmap uses internally.
    const QImage drawn = editor.item->getPixmap().toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    const QImage mask = editor.mask();

    // Lower on screen is the start of the rows; left stays left.
    int painted = 0;
    QRect extent;
    // At full opacity every pixel must be exactly 0 or 255, with no intermediate level at the
    // stroke's edge. extent grows by union to the stroke's bounding box in mask rows and columns.
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const int g = gray(mask, QPoint(x, y));
            QVERIFY(g == 0 || g == 255);
            if (g) {
                ++painted;
                extent |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY(painted > 0);
    // The stroke was drawn near the bottom of the worm on screen, yet it must fall in the first
    // third of the rows. For a mask 600 rows high its last row must be below 200, so the view
    // shows the canvas with its first rows at the bottom.
    QVERIFY2(extent.bottom() < mask.height() / 3, qPrintable(QString::number(extent.bottom())));
    QVERIFY(extent.right() < mask.width() / 2);
    // Both ends of the stroke are painted, so the stroke covers its full length and the
    // screen-to-canvas mapping agrees with painting.
    QCOMPARE(gray(mask, editor.canvasPixel(start)), 255);
    QCOMPARE(gray(mask, editor.canvasPixel(end)), 255);
    const QImage beforeGrab = editor.view.grab().toImage();

    // Copies the canvas into the pattern. Without this step submit would store the pattern's
    // earlier drawing.
    editor.item->updateExpressionPattern();
    const int id = pattern.submit(library.db());
    QVERIFY(id > 0);
    const QByteArray bytes = storedDrawing(library, id);
    QImage stored;
    QVERIFY(stored.loadFromData(bytes, "PNG"));
    // The stored PNG is 8-bit gray and equals the in-memory mask pixel for pixel, so nothing is
    // lost between canvas and database.
    QCOMPARE(stored.format(), QImage::Format_Grayscale8);
    QCOMPARE(stored, mask);
    if (!artifactPath(QString()).isEmpty()) {
        stored.save(artifactPath(QStringLiteral("stored-mask.png")));
        beforeGrab.save(artifactPath(QStringLiteral("view-drawn.png")));
    }

    // Reloaded and shown read-only: the same canvas, the same picture.
    ExpressionPattern loaded(id, library.db());
    QVERIFY(loaded.hasDrawing());
    Editor shown(&loaded, false);
    QCOMPARE(shown.item->getPixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             drawn);
    const QImage afterGrab = shown.view.grab().toImage();
    if (!artifactPath(QString()).isEmpty())
        afterGrab.save(artifactPath(QStringLiteral("view-reloaded.png")));
    QCOMPARE(afterGrab, beforeGrab);
    // The read-only form never writes.
    shown.press(shown.onScreen(0.5, 0.5));
    shown.item->updateExpressionPattern();
    QCOMPARE(loaded.drawing(), bytes);
}

void TestDrawingCanvas::grayLevels_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");

    // The expected levels follow an opacity of 1.5 raised to (slider − 10). Slider 10 gives 1.5^0,
    // which is 1, or 255 of 255.
    QTest::newRow("full opacity") << 10 << 1 << 255 << 255;
    // 1.5 / 1.5^10 of the colour
    QTest::newRow("lowest opacity") << 1 << 1 << 4 << 9;
    // source-over: o + o(1 - o) with o = 1.5^-3 (about 0.30)
    QTest::newRow("two overlapping points") << 7 << 2 << 120 << 132;
    // 1.5^-3 is about 0.296, which is about 75.6 of 255, inside 72 to 80.
    QTest::newRow("one point at slider 7") << 7 << 1 << 72 << 80;
}

void TestDrawingCanvas::grayLevels()
{
    QFETCH(int, opacity);
    QFETCH(int, presses);
    QFETCH(int, lowest);
    QFETCH(int, highest);

    FixtureLibrary library(QStringLiteral("gray.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    Editor editor(&pattern);
    editor.opacity.setValue(opacity);
    const QPoint at = editor.onScreen(0.5, 0.5);
    // Every press lands on the same viewport point, so with two presses the second dab is composed
    // over the first.
    for (int i = 0; i < presses; ++i)
        editor.press(at);
    editor.item->updateExpressionPattern();
    QImage stored;
    QVERIFY(stored.loadFromData(pattern.drawing(), "PNG"));
    const int g = gray(stored, editor.canvasPixel(at));
    QVERIFY2(g >= lowest && g <= highest, qPrintable(QString::number(g)));
    // The canvas corner lies far from the dab and must stay unpainted.
    QCOMPARE(gray(stored, QPoint(0, 0)), 0);
}

void TestDrawingCanvas::undoSteps_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<int>("undos");
    // Which of the presses' discs remain
    QTest::addColumn<QList<bool>>("remaining");

    QTest::newRow("one press, one undo") << 1 << false << 1 << QList<bool> {false};
    QTest::newRow("three presses, one undo") << 3 << false << 1 << QList<bool> {true, true, false};
    QTest::newRow("three presses, two undos")
            << 3 << false << 2 << QList<bool> {true, false, false};
    // Extra undos beyond the history do nothing: both discs are gone and the step count stops at
    // zero.
    QTest::newRow("more undos than presses") << 2 << false << 5 << QList<bool> {false, false};
    // Clearing is no step: the undo after it goes back before the last press.
    QTest::newRow("clear, then undo") << 3 << true << 1 << QList<bool> {true, true, false};
    // Clearing with no undo leaves every disc gone.
    QTest::newRow("clear, nothing undone") << 2 << true << 0 << QList<bool> {false, false};
}

void TestDrawingCanvas::undoSteps()
{
    QFETCH(int, presses);
    QFETCH(bool, clearFirst);
    QFETCH(int, undos);
    QFETCH(QList<bool>, remaining);

    FixtureLibrary library(QStringLiteral("undo.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    Editor editor(&pattern);
    QList<QPoint> points;
    for (int i = 0; i < presses; ++i) {
        // Presses go down the middle of the worm at 0.3, 0.45 and 0.6 of its height, so each disc
        // can be checked at its own centre.
        points << editor.onScreen(0.5, 0.3 + 0.15 * i);
        editor.press(points.last());
    }
    if (clearFirst)
        click(&editor.clearButton);
    for (int i = 0; i < undos; ++i)
        click(&editor.undoButton);
    const QImage mask = editor.mask();
    for (int i = 0; i < presses; ++i)
        QCOMPARE(gray(mask, editor.canvasPixel(points.at(i))), remaining.at(i) ? 255 : 0);
    // Expected steps are presses minus undos, floored at zero. A clear adds none: 3 presses, a
    // clear and 1 undo leave 2.
    QCOMPARE(editor.item->undoSteps(), qMax(0, presses - undos));
}

void TestDrawingCanvas::historyIsBounded_data()
{
    QTest::addColumn<QSizeF>("outline");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("kept");

    // 60 by 60 units make a 240 by 240 canvas. Twelve presses beyond the step limit mean the
    // twelve oldest steps must be dropped.
    QTest::newRow("small canvas: the step bound")
            << QSizeF(60, 60) << ExpressionPatternDrawingItem::MaxUndoSteps + 12
            << int(ExpressionPatternDrawingItem::MaxUndoSteps);
    // 4000 x 4000 canvas pixels, 64 MiB a copy
    QTest::newRow("large canvas: the memory budget")
            << QSizeF(1000, 1000) << 7
            << int(ExpressionPatternDrawingItem::UndoMemoryBudget / (qint64(64) << 20));
}

void TestDrawingCanvas::historyIsBounded()
{
    QFETCH(QSizeF, outline);
    QFETCH(int, presses);
    QFETCH(int, kept);

    // Builds its own scene around a plain rectangle instead of using Editor, so the canvas size
    // follows the row's size directly. Brush size 1 keeps each press to a few pixels.
    ExpressionPattern pattern;
    QSlider size;
    size.setRange(1, 100);
    size.setValue(1);
    QSlider opacity;
    opacity.setRange(1, 10);
    opacity.setValue(10);
    QPushButton eraser;
    eraser.setCheckable(true);
    QGraphicsView view;
    view.setScene(new QGraphicsScene(&view));
    auto *outlineItem = view.scene()->addRect(QRectF(QPointF(0, 0), outline));
    auto *item = new ExpressionPatternDrawingItem(&pattern, outlineItem, &size, &opacity, &eraser,
                                                  true);
    view.scene()->addItem(item);
    view.resize(400, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fitInView(outlineItem, Qt::KeepAspectRatio);

    // One viewport pixel per press, in rows: each press paints pixels of its own.
    QList<QPoint> points;
    const QRect onScreen = view.mapFromScene(outlineItem->rect()).boundingRect();
    for (int i = 0; i < presses; ++i) {
        // Twenty presses per row, 4 viewport pixels apart, starting 10 pixels in from the corner.
        // For example press 25 goes to offset (10 + 4·5, 10 + 4·1) = (30, 14).
        points << onScreen.topLeft() + QPoint(10 + 4 * (i % 20), 10 + 4 * (i / 20));
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, points.last());
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, points.last());
        // The bounds are checked after every press, not only at the end, so the history never
        // exceeds them even for a moment.
        QVERIFY(item->undoSteps() <= kept);
        QVERIFY(item->undoBytes() <= ExpressionPatternDrawingItem::UndoMemoryBudget);
    }
    QCOMPARE(item->undoSteps(), kept);
    // Undoes once per press, which is more than the history holds, and afterwards the history must
    // be empty.
    for (int i = 0; i < presses; ++i)
        item->undo();
    QCOMPARE(item->undoSteps(), 0);

    // The oldest steps were dropped: their presses can no longer be undone.
    const QImage mask = alphaOf(item->getPixmap());
    for (int i = 0; i < presses; ++i) {
        const QPoint pixel = item->mapFromScene(view.mapToScene(points.at(i))).toPoint();
        // Only the presses older than the kept steps remain painted. With 7 presses and 4 kept,
        // presses 0 to 2 stay at 255 and 3 to 6 return to 0.
        QCOMPARE(gray(mask, pixel), i < presses - kept ? 255 : 0);
    }
}

void TestDrawingCanvas::eraser_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");

    QTest::newRow("full opacity clears") << 10 << 0 << 0;
    // leaves 1 - 1.5^-5 (about 0.87) of the coverage
    QTest::newRow("slider 5 thins") << 5 << 215 << 228;
}

void TestDrawingCanvas::eraser()
{
    QFETCH(int, opacity);
    QFETCH(int, lowest);
    QFETCH(int, highest);

    FixtureLibrary library(QStringLiteral("erase.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    Editor editor(&pattern);
    const QPoint at = editor.onScreen(0.5, 0.5);
    // A size-40 disc is painted first, so the size-6 eraser works entirely inside paint and the
    // pixels 12 away still lie in painted area.
    editor.size.setValue(40);
    editor.press(at);

    // The eraser is a checkable button, so one click turns erasing on for the following press.
    click(&editor.eraser);
    QVERIFY(editor.eraser.isChecked());
    editor.size.setValue(6);
    editor.opacity.setValue(opacity);
    editor.press(at);

    const QImage mask = editor.mask();
    const QPoint centre = editor.canvasPixel(at);
    const int g = gray(mask, centre);
    QVERIFY2(g >= lowest && g <= highest, qPrintable(QString::number(g)));
    // Outside the eraser's disc the paint stays.
    QCOMPARE(gray(mask, centre + QPoint(12, 0)), 255);
    QCOMPARE(gray(mask, centre - QPoint(0, 12)), 255);
    // Erasing is an undo step like painting.
    click(&editor.undoButton);
    // A single undo restores full coverage at the centre, so the erasure was recorded as its own
    // step after the paint.
    QCOMPARE(gray(editor.mask(), centre), 255);
}

void TestDrawingCanvas::organStamp()
{
    FixtureLibrary library(QStringLiteral("organ.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QList<OrganExpression *> organs = TypeRegistry::instance()->organExpressions();
    QVERIFY(!organs.isEmpty());
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    Editor editor(&pattern);

    // The last organ's button; its data is its index in the registry's list.
    const int index = organs.size() - 1;
    QToolBar toolBar;
    QAction *action = toolBar.addAction(organs.at(index)->name());
    action->setCheckable(true);
    action->setData(index);
    QObject::connect(&toolBar, SIGNAL(actionTriggered(QAction *)), &editor.view,
                     SLOT(organMenuTriggered(QAction *)));
    toolBar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolBar));
    const QImage picture
            = organs.at(index)->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
    const QSize canvasSize = editor.item->getPixmap().size();
    // The stamp is centred horizontally. A 400-pixel canvas and an 80-pixel picture give left =
    // (400 − 160) / 2 = 120.
    const int left = (canvasSize.width() - 2 * picture.width()) / 2;

    click(toolBar.widgetForAction(action));
    QVERIFY(action->isChecked());
    // Checking the action adds exactly one organ entry to the pattern, in addition to stamping it.
    QCOMPARE(pattern.organs().size(), 1);
    QCOMPARE(pattern.organs().first()->organExpression()->name(), organs.at(index)->name());

    // Twice the picture's size, from row 0, centred; gray becomes coverage.
    const QImage mask = editor.mask();
    if (!artifactPath(QString()).isEmpty())
        mask.save(artifactPath(QStringLiteral("organ-stamp.png")));
    int covered = 0;
    // Every third picture pixel is sampled. Each one must appear as a 2 by 2 block, so both the
    // block's corner and its diagonal neighbour carry the picture's gray. Targets falling off the
    // canvas are skipped.
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3) {
            const QPoint target(left + 2 * x, 2 * y);
            if (!QRect(QPoint(0, 0), canvasSize).contains(target))
                continue;
            const int expected = gray(picture, QPoint(x, y));
            QCOMPARE(gray(mask, target), expected);
            QCOMPARE(gray(mask, target + QPoint(1, 1)), expected);
            covered += expected > 0;
        }
    }
    QVERIFY(covered > 0);
    // Down the middle column, every row below the stamp's height stays empty.
    for (int y = 2 * picture.height(); y < canvasSize.height(); y += 7)
        QCOMPARE(gray(mask, QPoint(canvasSize.width() / 2, y)), 0);

    // Stamping is an undo step.
    click(&editor.undoButton);
    QCOMPARE(editor.mask(), blankMask(canvasSize));
}

void TestDrawingCanvas::refusedOrganPictureStampsNothing()
{
    // The library's last organ picture declares a picture of gigabytes.
    const QByteArray bomb = TestLibrary::pngDeclaring(100000, 100000);
    // The fixture replaces the data of the organ with the highest id, which is the last in the
    // registry, with a PNG header declaring 100000 by 100000 pixels.
    FixtureLibrary library(QStringLiteral("organbomb.trd"),
                           QStringLiteral("UPDATE OrganExpression SET Data = %1 WHERE Id = "
                                          "(SELECT MAX(Id) FROM OrganExpression);")
                                   .arg(hex(bomb)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QList<OrganExpression *> organs = TypeRegistry::instance()->organExpressions();
    QVERIFY(!organs.isEmpty());
    const int index = organs.size() - 1;
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    Editor editor(&pattern);
    // No notice shows before the stamp, so the notice checked afterwards comes from the refused
    // picture.
    QVERIFY(!editor.view.drawingNotice()->isVisible());

    QToolBar toolBar;
    QAction *action = toolBar.addAction(organs.at(index)->name());
    action->setCheckable(true);
    action->setData(index);
    QObject::connect(&toolBar, SIGNAL(actionTriggered(QAction *)), &editor.view,
                     SLOT(organMenuTriggered(QAction *)));
    toolBar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolBar));
    const QImage before = editor.mask();
    click(toolBar.widgetForAction(action));

    // The organ is noted; its placeholder is no mask, so nothing is painted.
    QCOMPARE(pattern.organs().size(), 1);
    QCOMPARE(editor.mask(), before);
    QVERIFY(editor.view.drawingNotice()->isVisible());
    QCOMPARE(editor.view.drawingNotice()->text(),
             QStringLiteral("The organ picture \"%1\" is not stamped. Picture not shown: it "
                            "declares 100000 x 100000 pixels, more than this program reads")
                     .arg(organs.at(index)->name()));
    QCOMPARE(organs.at(index)->data(), bomb);
}

void TestDrawingCanvas::uncheckingRemovesEveryEntryOfTheOrgan()
{
    FixtureLibrary library(QStringLiteral("uncheck.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QList<OrganExpression *> organs = TypeRegistry::instance()->organExpressions();
    QVERIFY(organs.size() >= 2);
    Morphology worm(1, library.db(), false);
    int id = 0;
    {
        // Stored with the first organ: the reloaded entry has an object of its own.
        ExpressionPattern stored(&worm);
        // Submitted and then reloaded by id, so the loaded entry holds an organ object of its own,
        // distinct from the registry's.
        stored.addOrgan(organs.at(0));
        id = stored.submit(library.db());
        QVERIFY(id > 0);
    }
    ExpressionPattern pattern(id, library.db());
    QCOMPARE(pattern.organs().size(), 1);
    QVERIFY(pattern.organs().first()->organExpression() != organs.at(0));
    Editor editor(&pattern);
    QToolBar toolBar;
    for (int i = 0; i < 2; ++i) {
        QAction *action = toolBar.addAction(organs.at(i)->name());
        action->setCheckable(true);
        action->setData(i);
    }
    QObject::connect(&toolBar, SIGNAL(actionTriggered(QAction *)), &editor.view,
                     SLOT(organMenuTriggered(QAction *)));
    toolBar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolBar));
    QWidget *first = toolBar.widgetForAction(toolBar.actions().at(0));
    QWidget *second = toolBar.widgetForAction(toolBar.actions().at(1));

    // Counting entries: one loaded, then the second organ makes 2, and the first organ makes 3,
    // since the loaded first-organ entry and the new one are both present.
    click(second);
    const QImage secondOnly = editor.mask();
    click(first);
    QCOMPARE(pattern.organs().size(), 3);
    // Unchecked: matched by name, the loaded entry goes with the new one.
    click(first);
    QCOMPARE(pattern.organs().size(), 1);
    // checked again, and unchecked
    click(first);
    QCOMPARE(pattern.organs().size(), 2);
    click(first);
    QCOMPARE(pattern.organs().size(), 1);
    QCOMPARE(pattern.organs().first()->organExpression()->name(), organs.at(1)->name());
    // The first organ's picture is taken out, wherever the second one overlaps it.
    const QImage mask = editor.mask();
    const QImage firstPicture
            = organs.at(0)->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
    const int left = (mask.width() - 2 * firstPicture.width()) / 2;
    // Every fifth pixel is sampled. Where the first picture is full white the mask must be empty
    // even under the second stamp. Where it is black the mask must match the canvas with only the
    // second stamp. Intermediate grays are not checked.
    for (int y = 0; y < firstPicture.height(); y += 5) {
        for (int x = 0; x < firstPicture.width(); x += 5) {
            const QPoint target(left + 2 * x, 2 * y);
            if (!mask.rect().contains(target))
                continue;
            if (gray(firstPicture, QPoint(x, y)) == 255)
                QCOMPARE(gray(mask, target), 0);
            else if (gray(firstPicture, QPoint(x, y)) == 0)
                QCOMPARE(gray(mask, target), gray(secondOnly, target));
        }
    }
}

void TestDrawingCanvas::unreadableDrawing_data()
{
    QTest::addColumn<QByteArray>("storedBytes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("kept");

    // kept means the stored bytes must survive byte for byte. This holds when nothing is drawn or
    // when the only edit is undone.
    QTest::newRow("nothing drawn") << Unreadable << "none" << true;
    QTest::newRow("painted") << Unreadable << "paint" << false;
    QTest::newRow("painted, then undone") << Unreadable << "paint-undo" << true;
    QTest::newRow("organ stamped") << Unreadable << "stamp" << false;
    QTest::newRow("cleared") << Unreadable << "clear" << false;
    // Besides the undecodable bytes, valid headers declaring oversized pictures must also be
    // refused and kept, including one with a single side at the signed 32-bit maximum and the
    // other side 1 pixel.
    const QByteArray bomb = pngDeclaring(30000, 30000);
    QTest::newRow("huge declared size, nothing drawn") << bomb << "none" << true;
    QTest::newRow("huge declared size, painted") << bomb << "paint" << false;
    QTest::newRow("one side huge") << pngDeclaring(0x7fffffff, 1) << "none" << true;
}

void TestDrawingCanvas::unreadableDrawing()
{
    QFETCH(QByteArray, storedBytes);
    QFETCH(QString, action);
    QFETCH(bool, kept);

    FixtureLibrary library(QStringLiteral("unreadable.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    int id = 0;
    {
        ExpressionPattern pattern(&worm);
        // The bytes are written as given and then checked in the database, so the reloaded pattern
        // starts from exactly these bytes.
        pattern.setDrawingBytes(storedBytes);
        id = pattern.submit(library.db());
        QVERIFY(id > 0);
    }
    QCOMPARE(storedDrawing(library, id), storedBytes);

    ExpressionPattern pattern(id, library.db());
    Editor editor(&pattern);
    QVERIFY(editor.item->storedDrawingUnreadable());
    QVERIFY(editor.view.drawingNotice()->isVisible());
    // The notice must lie fully inside the view, so it is not clipped off screen.
    QVERIFY(editor.view.rect().contains(editor.view.drawingNotice()->geometry()));
    if (action == QLatin1String("none") && !artifactPath(QString()).isEmpty())
        editor.view.grab().save(artifactPath(QStringLiteral("view-unreadable.png")));
    // Not a dead canvas: it has the outline's size and takes paint.
    const QRectF outline = editor.view.morphologyItem()->shape().boundingRect();
    QCOMPARE(editor.item->getPixmap().size(),
             QSize(int(outline.width() * 4), int(outline.height() * 4)));

    const QPoint at = editor.onScreen(0.5, 0.5);
    if (action == QLatin1String("paint") || action == QLatin1String("paint-undo"))
        editor.press(at);
    if (action == QLatin1String("paint-undo"))
        click(&editor.undoButton);
    if (action == QLatin1String("stamp")) {
        // The action belongs to no toolbar. It is checked, given index 0 and passed directly to
        // the slot, which stamps the first registered organ.
        QAction organ(TypeRegistry::instance()->organExpressions().first()->name(), nullptr);
        organ.setCheckable(true);
        organ.setChecked(true);
        organ.setData(0);
        editor.view.organMenuTriggered(&organ);
    }
    if (action == QLatin1String("clear"))
        click(&editor.clearButton);

    editor.item->updateExpressionPattern();
    // Submitting a loaded pattern returns its existing id, so the row is updated rather than a new
    // one added.
    QCOMPARE(pattern.submit(library.db()), id);
    const QByteArray bytes = storedDrawing(library, id);
    // An untouched or fully undone canvas leaves the unreadable bytes as they were. Any lasting
    // edit replaces them with a fresh gray PNG of the current mask.
    if (kept) {
        QCOMPARE(bytes, storedBytes);
        return;
    }
    QImage stored;
    QVERIFY(stored.loadFromData(bytes, "PNG"));
    QCOMPARE(stored.format(), QImage::Format_Grayscale8);
    QCOMPARE(stored, editor.mask());
    if (action == QLatin1String("paint"))
        QCOMPARE(gray(stored, editor.canvasPixel(at)), 255);
}

void TestDrawingCanvas::canvasBeyondBudget_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("notice");

    // One morphology with id 200 and a single region whose four parameters all take the row's
    // value.
    const QString lone = QStringLiteral(
            "INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Disc', 2);"
            "INSERT INTO Region (Id, Morphology, Type) VALUES (2000, 200, 2);"
            "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (2000, 0, %1), (2000, 1, %1),"
            " (2000, 2, %1), (2000, 3, %1);");
    QTest::newRow("ordinary") << lone.arg(60) << false << QString();
    // Four canvas pixels a unit: 2e5 units across want 6.4e11 pixels.
    QTest::newRow("as large as values go") << lone.arg(1e5) << true << "too large to draw on";
    // 9e999 is beyond the range of a double, so the values cannot form a drawable outline. The
    // canvas is not refused for size, yet a notice still shows.
    QTest::newRow("unsound values")
            << lone.arg(QStringLiteral("9e999")) << false << "cannot be drawn";
}

void TestDrawingCanvas::canvasBeyondBudget()
{
    QFETCH(QString, edits);
    QFETCH(bool, refused);
    QFETCH(QString, notice);

    FixtureLibrary library(QStringLiteral("budget.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(200, library.db(), false);
    // A small valid PNG is stored first, so a refused canvas can be checked to leave it unchanged
    // after an update.
    const QByteArray drawing = pngDeclaring(8, 8);
    int id = 0;
    {
        ExpressionPattern pattern(&worm);
        pattern.setDrawingBytes(drawing);
        id = pattern.submit(library.db());
        QVERIFY(id > 0);
    }
    ExpressionPattern pattern(id, library.db());
    Editor editor(&pattern);
    QCOMPARE(editor.item->canvasRefused(), refused);
    QLabel *shown = editor.view.drawingNotice();
    QCOMPARE(shown->isVisible(), !notice.isEmpty());
    if (!notice.isEmpty())
        QVERIFY2(shown->text().contains(notice), qPrintable(shown->text()));
    // A refused canvas has a null pixmap instead of a huge allocation.
    if (refused)
        QVERIFY(editor.item->getPixmap().isNull());

    // A press on a refused canvas paints nothing; the stored drawing stays.
    editor.press(editor.onScreen(0.5, 0.5));
    editor.item->updateExpressionPattern();
    QCOMPARE(pattern.submit(library.db()), id);
    // The stored bytes are compared only for the refused row. The other rows show that pressing,
    // updating and submitting still work.
    if (refused)
        QCOMPARE(storedDrawing(library, id), drawing);
}

void TestDrawingCanvas::outlineChange_data()
{
    QTest::addColumn<QSizeF>("before");
    QTest::addColumn<QSizeF>("after");

    QTest::newRow("same") << QSizeF(40, 60) << QSizeF(40, 60);
    QTest::newRow("wider") << QSizeF(40, 60) << QSizeF(70, 60);
    QTest::newRow("narrower: cut at both sides") << QSizeF(40, 60) << QSizeF(12, 60);
    QTest::newRow("shorter: far rows cut") << QSizeF(40, 60) << QSizeF(40, 20);
}

void TestDrawingCanvas::outlineChange()
{
    QFETCH(QSizeF, before);
    QFETCH(QSizeF, after);

    ExpressionPattern pattern;
    QSlider size;
    QSlider opacity;
    opacity.setRange(1, 10);
    opacity.setValue(10);
    QPushButton eraser;
    // The two outlines stand in for the morphology before and after the change. The item is never
    // placed in a scene, so only its canvas logic is exercised.
    QGraphicsRectItem oldOutline(QRectF(QPointF(0, 0), before));
    QGraphicsRectItem newOutline(QRectF(QPointF(0, 0), after));
    // Without a pen the shape is the rectangle itself.
    oldOutline.setPen(Qt::NoPen);
    newOutline.setPen(Qt::NoPen);
    ExpressionPatternDrawingItem item(&pattern, &oldOutline, &size, &opacity, &eraser, true);
    // A 40 x 40 pixel square at the top centre.
    QPixmap square(20, 20);
    square.fill(Qt::white);
    item.drawOrgan(square, true);
    const QImage old = alphaOf(item.getPixmap());
    // The stamp counts as one undo step, so the later check that the steps drop to zero shows that
    // the outline change clears the history.
    QCOMPARE(item.undoSteps(), 1);

    item.morphologyChanged(&newOutline);
    const QImage mask = alphaOf(item.getPixmap());
    QCOMPARE(mask.size(), QSize(int(after.width() * 4), int(after.height() * 4)));
    QCOMPARE(item.undoSteps(), 0);
    // The old canvas is re-centred horizontally and keeps its rows from the top. From 40 to 70
    // units wide, 160 pixels become 280 and shift by 60. Narrowed to 12 units, 48 pixels give a
    // shift of −56, so new column 0 reads old column 56, cutting both sides. Shortened, rows past
    // 80 are dropped.
    const int shift = (mask.width() - old.width()) / 2;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const QPoint from(x - shift, y);
            const int expected = old.rect().contains(from) ? gray(old, from) : 0;
            QCOMPARE(gray(mask, QPoint(x, y)), expected);
        }
    }
    // The pattern was given the re-fitted mask.
    QImage stored;
    // The change also writes the re-fitted mask into the pattern without a separate update call.
    QVERIFY(stored.loadFromData(pattern.drawing(), "PNG"));
    QCOMPARE(stored, mask);
}

void TestDrawingCanvas::viewFollowsMorphologyChange()
{
    FixtureLibrary library(QStringLiteral("change.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    Editor editor(&pattern);
    const QPoint at = editor.onScreen(0.5, 0.5);
    editor.press(at);
    const QImage before = editor.mask();
    MorphologyItem *oldWorm = editor.view.morphologyItem();

    // Rebuilds the morphology item. The drawing item must stay the same object with an unchanged
    // mask, while the undo history is emptied because the old steps belong to the old outline.
    editor.view.morphologyChanged();
    QVERIFY(editor.view.morphologyItem() != oldWorm);
    QCOMPARE(editor.view.drawingItem(), editor.item);
    QCOMPARE(editor.mask(), before);
    QCOMPARE(editor.item->undoSteps(), 0);
    // Still painted through the view, inside the new clip.
    editor.press(editor.onScreen(0.5, 0.3));
    QCOMPARE(gray(editor.mask(), editor.canvasPixel(editor.onScreen(0.5, 0.3))), 255);
    QCOMPARE(gray(editor.mask(), editor.canvasPixel(at)), 255);
    // Outside the worm's outline the press reaches no drawing.
    editor.press(editor.onScreen(0.02, 0.98));
    QCOMPARE(editor.item->undoSteps(), 1);
}

TARVEL_TEST_MAIN(TestDrawingCanvas)
#include "tst_drawingcanvas.moc"
