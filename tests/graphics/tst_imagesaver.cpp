/*
 * Tests ImageSaver, which writes a view's scene or a pixmap to an image file chosen in a file
 * dialog. Each test runs inside a fresh temporary folder made the working folder, with the
 * application's settings cleared, so saved files and the remembered last folder start from
 * nothing. Modal dialogs and message boxes are answered by a ModalDriver, which must be told what
 * to expect before the action that opens them; the test then waits for it and checks what it saw.
 * The static helpers sceneImageSize(), saveSceneToFile() and cropImage() are also called directly,
 * for the pixel budget, border trimming and a missing scene.
 */
#include "FileSizeLimit.h"
#include "ImageSaver.h"
#include "ModalDriver.h"
#include "TestMain.h"
#include "WarningLog.h"
#include "ZoomGraphicsView.h"

#include <cmath>
#include <memory>
#include <optional>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::FileSizeLimit;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::WarningLog;

namespace {

// The title every save dialog must show; the failure box has its own.
const QString caption = QStringLiteral("Save image");
const QStringList filters = {QStringLiteral("Images (*.png *.jpg *.bmp)")};

// Reads the settings the saver writes, so the tests see which folder it remembered; invalid while
// nothing has been saved.
QVariant lastDir()
{
    QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
    return settings.value(QStringLiteral("ImageSaver/lastDir"));
}

// A red square at (0, 10) and a blue one at (10, 0), 10 units each, inside
// an invisible frame of 60 x 60 units that trimming must remove: drawn at
// twice the size, 120 x 120 pixels trimmed to 40 x 40.
void drawSquares(QGraphicsScene *scene)
{
    // No pen and no brush: it widens the scene rect without painting a pixel, so only trimming can
    // bring the image down to the squares.
    scene->addRect(QRectF(-20, -20, 60, 60), QPen(Qt::NoPen), QBrush(Qt::NoBrush));
    scene->addRect(QRectF(0, 10, 10, 10), QPen(Qt::NoPen), QBrush(Qt::red));
    scene->addRect(QRectF(10, 0, 10, 10), QPen(Qt::NoPen), QBrush(Qt::blue));
}

bool near(QRgb actual, const QColor &expected, int tolerance)
{
    // A transparent expectation checks the alpha only, as the colour channels of a transparent
    // pixel may hold anything.
    return qAbs(qAlpha(actual) - expected.alpha()) <= tolerance
            && (expected.alpha() == 0
                || (qAbs(qRed(actual) - expected.red()) <= tolerance
                    && qAbs(qGreen(actual) - expected.green()) <= tolerance
                    && qAbs(qBlue(actual) - expected.blue()) <= tolerance));
}

QString colorText(QRgb color)
{
    // Eight hex digits, alpha first, for failure messages.
    return QStringLiteral("#%1").arg(color, 8, 16, QLatin1Char('0'));
}

bool lineHasContent(const QImage &image, bool row, int at, const QColor &background, int tolerance)
{
    // With row set it scans row at across the width, otherwise column at down the height; true as
    // soon as one pixel differs from background by more than tolerance.
    const int length = row ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = row ? image.pixel(i, at) : image.pixel(at, i);
        if (!near(pixel, background, tolerance))
            return true;
    }
    return false;
}

// Pixels that hardly compress: its picture is some KB in every format, and
// still below the 16 KB a file holds back until it is committed.
QImage noise(int side)
{
    // Seeded by the side, so each size gives the same pixels on every run; the alpha is forced
    // opaque.
    QRandomGenerator random(side);
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    }
    return image;
}

QStringList entries(const QString &path)
{
    // Hidden and system entries are listed too, so a temporary file left behind by a failed save
    // would show.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                | QDir::NoDotAndDotDot);
}

} // namespace

class TestImageSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sceneMissingIsLogged();

    void savesViewThroughDialog_data();
    void savesViewThroughDialog();
    void sceneImageSize_data();
    void sceneImageSize();
    void savedPictureSize_data();
    void savedPictureSize();
    void savesPixmapTrimmedByTopLeft_data();
    void savesPixmapTrimmedByTopLeft();
    void remembersLastFolder();
    void reportsFailedSave_data();
    void reportsFailedSave();
    void cropsToContent_data();
    void cropsToContent();

private:
    // Absolute path inside the current test's folder.
    QString path(const QString &name) const { return QDir(m_dir->path()).absoluteFilePath(name); }

    // The working folder at start, restored after each test.
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestImageSaver::initTestCase()
{
    m_base = QDir::currentPath();
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    // The tests save as png, jpg and bmp, and the failure cases rely on there being no writer for
    // the suffix xyz.
    QVERIFY(formats.contains("png") && formats.contains("jpg") && formats.contains("bmp"));
    QVERIFY(!formats.contains("xyz"));
}

void TestImageSaver::init()
{
    {
        QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
        // The inner scope ends this QSettings before the test runs; after the clear, lastDir() is
        // invalid.
        settings.clear();
    }
    // Made under the starting folder, not inside the previous test's one.
    m_dir.reset(new QTemporaryDir(m_base + QStringLiteral("/case-XXXXXX")));
    QVERIFY(m_dir->isValid());
    // Relative names, as in sceneMissingIsLogged, then resolve inside the test folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestImageSaver::cleanup()
{
    // Leave the folder before it is removed.
    QDir::setCurrent(m_base);
    m_dir.reset();
}

void TestImageSaver::savesViewThroughDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("flipY");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("tolerance");

    const QColor transparent(0, 0, 0, 0);
    QTest::newRow("png, y up") << "up.png" << true << transparent << 0;
    QTest::newRow("png, y down") << "down.png" << false << transparent << 0;
    // JPEG is lossy, so each channel may be off by up to 40.
    QTest::newRow("jpeg") << "picture.jpg" << true << QColor(Qt::white) << 40;
    QTest::newRow("bmp") << "picture.bmp" << true << QColor(Qt::white) << 0;
    // Only a lower-case .png suffix keeps the background transparent; upper-case PNG is expected
    // on white.
    QTest::newRow("PNG in capitals is white") << "CAPS.PNG" << false << QColor(Qt::white) << 0;
}

void TestImageSaver::savesViewThroughDialog()
{
    QFETCH(QString, name);
    QFETCH(bool, flipY);
    QFETCH(QColor, background);
    QFETCH(int, tolerance);

    QWidget window;
    // The third argument is the row's flipY.
    auto *view = new ZoomGraphicsView(&window, true, flipY);
    (new QVBoxLayout(&window))->addWidget(view);
    drawSquares(view->scene());
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ModalDriver driver;
    // The dialog is modal and opens inside trigger(), so the driver must be set up first; it types
    // the absolute path and accepts.
    driver.expectFileDialog(caption).typePath(path(name));
    // The view's context-menu entry.
    view->actions().first()->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Exactly one dialog, with the image filters and in save mode.
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen().first().nameFilters, filters);
    QCOMPARE(driver.seen().first().acceptMode, QFileDialog::AcceptSave);

    QImage image(path(name));
    QVERIFY(!image.isNull());
    // The squares span 20 x 20 units; drawn at twice the size and trimmed, they fill 40 x 40
    // pixels.
    QCOMPARE(image.size(), QSize(40, 40));
    image = image.convertToFormat(QImage::Format_ARGB32);

    // With the y axis up the red square is on top, as the view shows it.
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    const QColor topLeft = flipY ? red : background;
    const QColor topRight = flipY ? background : blue;
    const QColor bottomLeft = flipY ? background : red;
    const QColor bottomRight = flipY ? blue : background;
    // The centres of the four 20-pixel quarters: the two squares fill two of them, the background
    // the others.
    const QPoint points[] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}};
    const QColor expected[] = {topLeft, topRight, bottomLeft, bottomRight};
    for (int i = 0; i < 4; ++i) {
        const QRgb pixel = image.pixel(points[i]);
        QVERIFY2(near(pixel, expected[i], tolerance),
                 qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                                    .arg(points[i].x())
                                    .arg(points[i].y())
                                    .arg(colorText(pixel), colorText(expected[i].rgba()))));
    }
    // The border is trimmed to the drawing: every edge touches it.
    QVERIFY(lineHasContent(image, true, 0, background, tolerance));
    QVERIFY(lineHasContent(image, true, image.height() - 1, background, tolerance));
    QVERIFY(lineHasContent(image, false, 0, background, tolerance));
    QVERIFY(lineHasContent(image, false, image.width() - 1, background, tolerance));
}

void TestImageSaver::sceneImageSize_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QSize>("expected");

    // Twice the scene size: 100 x 50 units give 200 x 100 pixels.
    QTest::newRow("twice the size") << QRectF(-10, 5, 100, 50) << QSize(200, 100);
    // Scaled so the longer side is 25000: 1000 x 25000 / 30000 is 833.3, so 833.
    QTest::newRow("longest side 25000") << QRectF(0, 0, 30000, 1000) << QSize(25000, 833);
    QTest::newRow("tall, longest side 25000") << QRectF(0, 0, 1000, 50000) << QSize(500, 25000);
    // An empty rect still gives a 1 x 1 image.
    QTest::newRow("no items") << QRectF() << QSize(1, 1);
    QTest::newRow("smaller than a pixel") << QRectF(0, 0, 0.3, 0.2) << QSize(1, 1);
    // A zero height still gets one pixel.
    QTest::newRow("a line") << QRectF(0, 0, 1e9, 0) << QSize(25000, 1);
    // Drawn at the longest side, 25000 x 25000 pixels would be 2.5 GB.
    QTest::newRow("square, within the pixel budget")
            << QRectF(0, 0, 20000, 20000) << QSize(10000, 10000);
    // Scaled to keep the 2.5 : 1 shape within the budget: 15811 x 6324 comes just under 10000 x
    // 10000 pixels.
    QTest::newRow("wide, within the pixel budget")
            << QRectF(0, 0, 25000, 10000) << QSize(15811, 6324);
    // Infinite or NaN sizes must give an empty size; only that is checked.
    QTest::newRow("endless") << QRectF(0, 0, qInf(), 10) << QSize();
    QTest::newRow("not a number") << QRectF(0, 0, qQNaN(), 10) << QSize();
}

void TestImageSaver::sceneImageSize()
{
    QFETCH(QRectF, rect);
    QFETCH(QSize, expected);

    const QSize size = ImageSaver::sceneImageSize(rect);
    if (expected.isEmpty()) {
        QVERIFY(size.isEmpty());
        return;
    }
    // One pixel either way for the rounding of the budget's square root.
    QVERIFY2(qAbs(size.width() - expected.width()) <= 1
                     && qAbs(size.height() - expected.height()) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // Every size found must keep within ImageSaver::maxImagePixels.
    QVERIFY(qint64(size.width()) * size.height() <= ImageSaver::maxImagePixels);
}

void TestImageSaver::savedPictureSize_data()
{
    QTest::addColumn<QSizeF>("items");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("twice the size") << QSizeF(100, 50) << "twice.png" << QSize(200, 100);
    // 50000 x 1000 units scale to 25000 x 500 pixels.
    QTest::newRow("longest side 25000") << QSizeF(50000, 1000) << "long.png" << QSize(25000, 500);
    QTest::newRow("square, within the pixel budget")
            << QSizeF(20000, 20000) << "square.jpg" << QSize(10000, 10000);
    // An empty scene still saves a 1 x 1 picture.
    QTest::newRow("no items") << QSizeF() << "empty.png" << QSize(1, 1);
}

void TestImageSaver::savedPictureSize()
{
    QFETCH(QSizeF, items);
    QFETCH(QString, name);
    QFETCH(QSize, expected);

    QGraphicsScene scene;
    if (!items.isEmpty())
        scene.addRect(QRectF(QPointF(0, 0), items), QPen(Qt::NoPen), QBrush(Qt::darkCyan));
    const QString file = path(name);
    QString error;
    // On failure the error text goes into the test output.
    QVERIFY2(ImageSaver::saveSceneToFile(&scene, file, false, &error), qPrintable(error));

    // The header tells the size; no need to decode 100 million pixels.
    QImageReader reader(file);
    const QSize size = reader.size();
    QVERIFY2(qAbs(size.width() - expected.width()) <= 1
                     && qAbs(size.height() - expected.height()) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

void TestImageSaver::savesPixmapTrimmedByTopLeft_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("png") << "pixmap.png" << 0;
    QTest::newRow("jpeg") << "pixmap.jpg" << 40;
    QTest::newRow("bmp") << "pixmap.bmp" << 0;
}

void TestImageSaver::savesPixmapTrimmedByTopLeft()
{
    QFETCH(QString, name);
    QFETCH(int, tolerance);

    // Whatever the suffix, the border is the colour of the top-left pixel.
    QPixmap pixmap(50, 30);
    // A green border round a red 12 x 8 rectangle at (20, 10); trimming by the top-left colour
    // leaves exactly the red, checked at its centre (6, 4).
    pixmap.fill(Qt::green);
    {
        QPainter painter(&pixmap);
        painter.fillRect(QRect(20, 10, 12, 8), Qt::red);
    }
    QWidget parent;
    ModalDriver driver;
    driver.expectFileDialog(caption).typePath(path(name));
    ImageSaver::savePixmap(pixmap, &parent);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    const QImage image(path(name));
    QCOMPARE(image.size(), QSize(12, 8));
    QVERIFY(near(image.pixel(6, 4), QColor(Qt::red), tolerance));
}

void TestImageSaver::remembersLastFolder()
{
    QVERIFY(QDir().mkdir(QStringLiteral("first")));
    QVERIFY(QDir().mkdir(QStringLiteral("second")));
    QWidget window;
    auto *view = new ZoomGraphicsView(&window, true, true);
    drawSquares(view->scene());
    QAction *save = view->actions().first();
    // init() cleared the settings, so nothing is remembered yet.
    QVERIFY(!lastDir().isValid());

    ModalDriver driver;
    driver.expectFileDialog(caption).typePath(path(QStringLiteral("first/a.png")));
    save->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The folder of the saved file is remembered, not the file.
    QCOMPARE(lastDir().toString(), path(QStringLiteral("first")));

    // The next dialog opens there; cancelling it saves nothing and keeps it.
    driver.expectFileDialog(caption).cancel();
    save->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // seen() keeps every dialog in order; last() is the one just answered.
    QCOMPARE(driver.seen().last().directory, path(QStringLiteral("first")));
    QCOMPARE(entries(path(QStringLiteral("first"))), QStringList {QStringLiteral("a.png")});
    QCOMPARE(lastDir().toString(), path(QStringLiteral("first")));

    // Pictures of image widgets share the setting.
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    driver.expectFileDialog(caption).typePath(path(QStringLiteral("second/b.bmp")));
    ImageSaver::savePixmap(pixmap, &window);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The pixmap dialog opens in the folder the view saved to; saving into second then moves the
    // setting there.
    QCOMPARE(driver.seen().last().directory, path(QStringLiteral("first")));
    QCOMPARE(lastDir().toString(), path(QStringLiteral("second")));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("second/b.bmp"))));
}

void TestImageSaver::reportsFailedSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    // The largest file the process may write (as on a full disk); 0: no limit.
    QTest::addColumn<qint64>("limit");

    // In a folder whose name needs escaping in the message.
    QTest::newRow("no suffix") << "picture"
                               << "view" << qint64(0);
    // With no suffix or an unknown one there is no writer to use.
    QTest::newRow("unknown suffix") << "picture.xyz"
                                    << "view" << qint64(0);
    QTest::newRow("missing folder") << "missing/picture.png"
                                    << "view" << qint64(0);
    QTest::newRow("folder is a file") << "plain.txt/picture.png"
                                      << "view" << qint64(0);
    // Root ignores folder permissions, so the read-only case is added only for other users.
    if (::geteuid() != 0)
        QTest::newRow("read-only folder") << "locked/picture.png"
                                          << "view" << qint64(0);
    QTest::newRow("pixmap, unknown suffix") << "picture.xyz"
                                            << "pixmap" << qint64(0);
    // A 12000 x 9000 pixmap, 108 million pixels.
    QTest::newRow("pixmap too large") << "huge.png"
                                      << "huge pixmap" << qint64(0);
    // The whole picture fits the file's buffer: only its commit writes it.
    QTest::newRow("disk full, view") << "picture.png"
                                     << "noisy view" << qint64(1024);
    QTest::newRow("disk full, view as jpg") << "picture.jpg"
                                            << "noisy view" << qint64(1024);
    QTest::newRow("disk full, pixmap as bmp") << "picture.bmp"
                                              << "noisy pixmap" << qint64(1024);
}

void TestImageSaver::reportsFailedSave()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(qint64, limit);

    // The &, < and > in the folder name must come out HTML-escaped in the message, which is rich
    // text.
    const QString folder = path(QStringLiteral("R&D <images>"));
    // locked is made while still writable; plain.txt is an empty file that a data row then uses as
    // a folder.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/locked")));
    QFile plain(folder + QStringLiteral("/plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Read and enter only, so no file can be created in locked.
    QVERIFY(QFile::setPermissions(folder + QStringLiteral("/locked"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Compared at the end: a failed save must leave nothing behind, temporary files included.
    const QStringList before = entries(folder);
    const QString target = folder + QLatin1Char('/') + name;

    QWidget window;
    auto *view = new ZoomGraphicsView(&window, true, true);
    if (source == QLatin1String("noisy view"))
        view->scene()->addPixmap(QPixmap::fromImage(noise(30)));
    else
        drawSquares(view->scene());

    ModalDriver driver;
    driver.expectFileDialog(caption).typePath(target);
    // The box must be critical, offer only Cancel and name the target's absolute native path,
    // escaped as the rich-text message shows it; the driver answers Cancel.
    auto &box = driver.expectMessageBox(QStringLiteral("Cannot save image"))
                        .icon(QMessageBox::Critical)
                        .buttons(QMessageBox::Cancel)
                        .textContains(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath())
                                              .toHtmlEscaped())
                        .answer(QMessageBox::Cancel);
    // Under a size limit the box must also give the limit's reason text.
    if (limit > 0)
        box.textContains(FileSizeLimit::reason().toHtmlEscaped());
    {
        // Scoped to this block, so the limit holds only during the save and is lifted before the
        // checks below.
        std::optional<FileSizeLimit> full;
        if (limit > 0) {
            full.emplace(limit);
            QVERIFY(full->isSet());
        }
        // Matches both view and noisy view.
        if (source.endsWith(QLatin1String("view"))) {
            view->actions().first()->trigger();
        } else if (source == QLatin1String("pixmap")) {
            QPixmap pixmap(8, 8);
            pixmap.fill(Qt::blue);
            ImageSaver::savePixmap(pixmap, &window);
        } else if (source == QLatin1String("noisy pixmap")) {
            ImageSaver::savePixmap(QPixmap::fromImage(noise(40)), &window);
        } else {
            // Past the pixel budget (and never painted, so its pages stay unused).
            const QPixmap pixmap(12000, 9000);
            ImageSaver::savePixmap(pixmap, &window);
        }
    }
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The file dialog and the failure box.
    QCOMPARE(driver.seen().size(), 2);
    QCOMPARE(driver.seen().last().textFormat, Qt::RichText);

    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(entries(folder), before);
    QCOMPARE(entries(folder + QStringLiteral("/locked")), QStringList());
    // Write permission restored so cleanup can remove the folder.
    QFile::setPermissions(folder + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestImageSaver::cropsToContent_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("border on every side")
            << QSize(20, 10) << QRect(3, 2, 5, 4) << QRect(3, 2, 5, 4);
    QTest::newRow("nothing to trim") << QSize(6, 6) << QRect(0, 0, 6, 6) << QRect(0, 0, 6, 6);
    QTest::newRow("touching the right edge")
            << QSize(8, 8) << QRect(5, 0, 3, 2) << QRect(5, 0, 3, 2);
    // With no content the crop keeps only the top-left pixel.
    QTest::newRow("all background") << QSize(7, 5) << QRect() << QRect(0, 0, 1, 1);
    QTest::newRow("one pixel") << QSize(9, 9) << QRect(8, 8, 1, 1) << QRect(8, 8, 1, 1);
}

void TestImageSaver::cropsToContent()
{
    QFETCH(QSize, size);
    QFETCH(QRect, content);
    QFETCH(QRect, expected);

    const QRgb background = qRgb(250, 250, 240);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    // Content pixels qRgb(x * 10, y * 10, 7) differ from the background in blue, so the crop can
    // find exactly the content rect; an empty QRect paints nothing.
    for (int y = content.top(); y <= content.bottom(); ++y) {
        for (int x = content.left(); x <= content.right(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 10, 7));
    }
    const QImage original = image;

    ImageSaver::cropImage(image, background);
    QCOMPARE(image.size(), expected.size());
    // cropImage() changes image in place and must keep the content's pixels as they were.
    QCOMPARE(image, original.copy(expected));
}

void TestImageSaver::sceneMissingIsLogged()
{
    WarningLog log;
    QString error;
    // A null scene fails, logs exactly one warning under tarvel.graphics and writes no file.
    QVERIFY(!ImageSaver::saveSceneToFile(nullptr, QStringLiteral("none.png"), false, &error));
    QCOMPARE(log.lines(),
             QStringList {QStringLiteral("tarvel.graphics: saveSceneToFile without a scene")});
    QVERIFY(!QFile::exists(QStringLiteral("none.png")));
}

TARVEL_TEST_MAIN(TestImageSaver)
#include "tst_imagesaver.moc"
