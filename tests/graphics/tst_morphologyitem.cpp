// The worm drawing: the saved pictures of the built-in wild types, flat and
// shaded fills, organ symbols, the view's orientation, and worms from files
// edited by other means.

#include "DB.h"
#include "DrawingGeometry.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "RecordFixtures.h"
#include "TestMain.h"
#include "ZoomGraphicsView.h"

#include <cmath>
#include <memory>

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Rendered pixels are compared with these values for exact equality, so each must equal a colour
// the item paints with; a blended edge pixel matches none of them and is simply not counted.
const QRgb HeadRed = qRgb(255, 0, 0);
const QRgb TrunkGray = qRgb(160, 160, 164);
const QRgb TailBlue = qRgb(0, 0, 255);
const QRgb NeckTeal = qRgb(0, 128, 128);
const QRgb BlastemaLinen = qRgb(253, 245, 230);
const QRgb OtherYellow = qRgb(255, 255, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb CordMagenta = qRgb(128, 0, 128);

// Organs of wild type 1: trunk pharynx, left and right cord; head eyes.
const char *const NoOrgans = "DELETE FROM Organ; DELETE FROM SpotOrgan; DELETE FROM LineOrgan;";

// A morphology with one region and no link, its parameters as given.
QString loneRegion(const QList<double> &params)
{
    // Builds morphology 200 with no species and one region 2000 of type 2. Parameter i is stored
    // with ParamInd i, so an empty list leaves the region with no RegionParam rows at all, as the
    // "none" row of the ellipse test needs.
    QString sql = QStringLiteral(
            "INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Disc', NULL);"
            "INSERT INTO Region (Id, Morphology, Type) VALUES (2000, 200, 2);");
    for (int i = 0; i < params.size(); ++i)
        sql += QStringLiteral(
                       "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (2000, %1, %2);")
                       .arg(i)
                       .arg(params.at(i));
    return sql;
}

// Returns an empty string when TARVEL_TEST_ARTIFACTS is unset or empty, and callers then skip
// saving. Otherwise the morphologyitem folder is created on each call, so the returned path can be
// written at once.
QString artifactPath(const QString &name)
{
    const QString dir = QString::fromUtf8(qgetenv("TARVEL_TEST_ARTIFACTS"));
    if (dir.isEmpty())
        return QString();
    QDir().mkpath(dir + QStringLiteral("/morphologyitem"));
    return dir + QStringLiteral("/morphologyitem/") + name;
}

// Drawn at two pixels per unit without antialiasing, so that every pixel is
// one of the brushes; the scene takes the item. Scene y grows downwards.
QImage renderAliased(QGraphicsItem *item)
{
    // The scene takes ownership of the item and deletes it when this function returns, so callers
    // must not use the item afterwards. The image is twice the source size rounded up, plus two
    // pixels, and the target starts at (1, 1), leaving a one-pixel transparent border all round: a
    // source 120 units wide gives a 242 pixel wide image. IgnoreAspectRatio maps the source
    // exactly onto that target rectangle.
    QGraphicsScene scene;
    scene.addItem(item);
    const QRectF source = scene.itemsBoundingRect();
    QImage image(int(std::ceil(source.width() * 2)) + 2, int(std::ceil(source.height() * 2)) + 2,
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter, QRectF(1, 1, source.width() * 2, source.height() * 2), source,
                 Qt::IgnoreAspectRatio);
    // Painting is finished before the image is copied out to the caller.
    painter.end();
    return image;
}

QSet<QRgb> opaqueColours(const QImage &image)
{
    // Only fully opaque pixels count, so the transparent border, the background and any partly
    // covered pixel are left out. The qRgb constants above all carry alpha 255 and compare
    // directly with these values.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255)
                colours.insert(pixel);
        }
    }
    return colours;
}

// Tallies pixels of one colour, split by image half, with the sum of their row indices for an
// average height.
struct Count
{
    int left = 0;
    int right = 0;
    qreal rowSum = 0;
    int total() const { return left + right; }
    // Returns -1 when no pixel matched, a value no real row can take, so callers check for >= 0
    // before comparing heights.
    qreal meanRow() const { return total() ? rowSum / total() : -1; }
};

Count countColour(const QImage &image, QRgb colour)
{
    Count count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != colour)
                continue;
            (x < image.width() / 2 ? count.left : count.right)++;
            count.rowSum += y;
        }
    }
    return count;
}

// Sorted so that a failure message lists the colours in the same order whatever the set's
// iteration order. QColor::name gives #rrggbb and drops alpha.
QString colourNames(const QSet<QRgb> &colours)
{
    QStringList names;
    for (QRgb colour : colours)
        names << QColor(colour).name();
    names.sort();
    return names.join(QLatin1Char(' '));
}

// Counts pixmap items among all descendants, depth first, but not the item itself. The type
// comparison yields a bool that adds 0 or 1.
int countPixmapItems(const QGraphicsItem *item)
{
    int count = 0;
    for (const QGraphicsItem *child : item->childItems())
        count += (child->type() == QGraphicsPixmapItem::Type) + countPixmapItems(child);
    return count;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the table of rows that the
// slot of the same name reads with QFETCH, once per row.
class TestMorphologyItem : public QObject
{
    Q_OBJECT

private slots:
    void rotatePointTurnsBackwards_data();
    void rotatePointTurnsBackwards();
    void midAngleTurnsCounterClockwise_data();
    void midAngleTurnsCounterClockwise();

    void savedWildTypeSize_data();
    void savedWildTypeSize();
    void flatUsesOnlyRegionColours_data();
    void flatUsesOnlyRegionColours();
    void flippedViewShowsHeadOnTop_data();
    void flippedViewShowsHeadOnTop();
    void organSymbolsAsAsked_data();
    void organSymbolsAsAsked();
    void loneRegionIsAnEllipse_data();
    void loneRegionIsAnEllipse();
    void linkedRegionsMeetAtTheWaist_data();
    void linkedRegionsMeetAtTheWaist();
    void unlinkedRegionsSideBySide();

    void missingParametersTakeTheDefault_data();
    void missingParametersTakeTheDefault();
    void morphologyWithoutRegionsIsEmpty();
    void organWithoutTypeIsLeftOut_data();
    void organWithoutTypeIsLeftOut();
    void unsoundValuesAreLeftOut_data();
    void unsoundValuesAreLeftOut();
    void longChainIsPlaced();
};

// The rows fit x' = x cos a + y sin a and y' = y cos a - x sin a, a turn by -a in a y-up frame:
// (1, 0) turned by a quarter goes to (0, -1).
void TestMorphologyItem::rotatePointTurnsBackwards_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("x axis by a quarter") << QPointF(1, 0) << M_PI / 2 << QPointF(0, -1);
    QTest::newRow("y axis by a quarter") << QPointF(0, 1) << M_PI / 2 << QPointF(1, 0);
    QTest::newRow("half turn") << QPointF(3, -2) << M_PI << QPointF(-3, 2);
    QTest::newRow("negative eighth") << QPointF(2, 0) << -M_PI / 4 << QPointF(M_SQRT2, M_SQRT2);
}

void TestMorphologyItem::rotatePointTurnsBackwards()
{
    QFETCH(QPointF, point);
    QFETCH(double, angle);
    QFETCH(QPointF, expected);

    const QPointF turned = rotatePoint(point, angle);
    // An absolute tolerance of 1e-12 absorbs the rounding of cos and sin near zero, where an exact
    // QPointF comparison would fail. The message prints the point actually obtained.
    QVERIFY2(std::abs(turned.x() - expected.x()) < 1e-12
                     && std::abs(turned.y() - expected.y()) < 1e-12,
             qPrintable(QStringLiteral("(%1, %2)").arg(turned.x()).arg(turned.y())));
}

// The rows fit a + ((b - a) mod 2pi) / 2, measured counter-clockwise from a and not brought back
// into [0, 2pi). From 3pi/2 to pi/2 the span is pi, so the answer is 2pi and not 0. Equal angles
// give a back, not a half turn.
void TestMorphologyItem::midAngleTurnsCounterClockwise_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");

    QTest::newRow("quarter") << 0.0 << M_PI / 2 << M_PI / 4;
    QTest::newRow("across zero") << 3 * M_PI / 2 << M_PI / 2 << 2 * M_PI;
    QTest::newRow("back across half") << M_PI / 2 << 3 * M_PI / 2 << M_PI;
    // 0.5 lies behind 1.0, so the counter-clockwise span is 2pi - 0.5 and the midpoint is about
    // 3.89.
    QTest::newRow("b before a goes the long way") << 1.0 << 0.5 << 1.0 + (2 * M_PI - 0.5) / 2;
    QTest::newRow("same angle") << 2.0 << 2.0 << 2.0;
    // b is more than a full turn above a. The span reduces to 0.5, giving 0.25 + 0.25 = 0.5.
    QTest::newRow("b beyond a turn") << 0.25 << 0.75 + 2 * M_PI << 0.5;
}

void TestMorphologyItem::midAngleTurnsCounterClockwise()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    QVERIFY2(std::abs(midAngle(a, b) - expected) < 1e-12,
             qPrintable(QString::number(midAngle(a, b), 'g', 17)));
}

void TestMorphologyItem::savedWildTypeSize_data()
{
    QTest::addColumn<int>("morphology");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<QSize>("size");

    // Saved at two pixels per unit. Every wild type reaches 280 units below
    // the trunk centre (the tail 200 away, its cap 80 long) and 200 + the
    // head cap above it; the trunk and neck are 60 wide on each side.
    // Species 1: the cap's front rises 70 + 20; its sides bulge to 81.6
    // (x' = 0 at t = 0.6 on the controls 60, 60, 120, 40): 163.2 x 570.
    // Species 2, the plain cap: 120 x 560. Species 3: front 40 + 70, sides
    // 85.244 (t = 24/37 on 60, 60, 120, 55): 170.49 x 590. The shaded pen
    // adds half a unit all round. A span that starts inside a pixel covers
    // the pixels it touches: 326.4 gives 327, 328.4 gives 330, 340.98 342.
    QTest::newRow("1 shaded") << 1 << false << QSize(330, 1142);
    QTest::newRow("79 shaded") << 79 << false << QSize(242, 1122);
    QTest::newRow("92 shaded") << 92 << false << QSize(344, 1182);
    QTest::newRow("1 flat") << 1 << true << QSize(327, 1140);
    // 240 x 1120 is a 120 x 560 outline doubled, with no fraction to round up. The shaded row's
    // half-unit pen adds one pixel on each side, giving 242 x 1122.
    QTest::newRow("79 flat") << 79 << true << QSize(240, 1120);
    QTest::newRow("92 flat") << 92 << true << QSize(342, 1180);
}

// The size is checked on the file that the view's saveImage writes and that is read back from
// disk, not on a render made here.
void TestMorphologyItem::savedWildTypeSize()
{
    QFETCH(int, morphology);
    QFETCH(bool, flat);
    QFETCH(QSize, size);

    FixtureLibrary library(QStringLiteral("wild.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    {
        Morphology worm(morphology, library.db(), false);
        // The third argument is the same flag that flippedViewShowsHeadOnTop passes as flipY.
        ZoomGraphicsView view(nullptr, true, true);
        view.scene()->addItem(new MorphologyItem(&worm, nullptr, flat, false));
        const QString file = QDir::current().filePath(QStringLiteral("worm.png"));
        QVERIFY(view.saveImage(file));
        const QImage picture(file);
        QVERIFY(!picture.isNull());
        // The picture is copied to the artifact folder before the size is compared, so a wrong
        // picture is kept for inspection when the comparison fails.
        const QString artifact = artifactPath(
                QStringLiteral("wild-%1-%2.png").arg(morphology).arg(flat ? "flat" : "shaded"));
        if (!artifact.isEmpty())
            picture.save(artifact);
        QCOMPARE(picture.size(), size);
    }
}

void TestMorphologyItem::flatUsesOnlyRegionColours_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("morphology");
    QTest::addColumn<QList<QRgb>>("colours");

    // These are the four region fills of wild type 1. With no organs, the flat picture must
    // contain exactly these colours, with no outline or other colour among its opaque pixels.
    const QList<QRgb> regions = {HeadRed, TrunkGray, TailBlue, NeckTeal};
    QTest::newRow("wild type without organs") << QString::fromLatin1(NoOrgans) << 1 << regions;
    // White eyes without pupils, pharynx outline in black.
    QTest::newRow("wild type with organs")
            << QString() << 1 << (regions + QList<QRgb> {White, Black});
    QTest::newRow("species 3 without organs") << QString::fromLatin1(NoOrgans) << 92 << regions;
    // Region 1259 is set to type 5 and region 1339 to the new type 7. The expected set then holds
    // linen for the blastema type and yellow for the library's own type 7, the same yellow as the
    // region without a type below.
    QTest::newRow("blastema and a type of the library's own")
            << QString::fromLatin1(NoOrgans)
                    + QStringLiteral("INSERT INTO RegionType (Id, Name) VALUES (7, 'Bud');"
                                     "UPDATE Region SET Type = 5 WHERE Id = 1259;"
                                     "UPDATE Region SET Type = 7 WHERE Id = 1339;")
            << 1 << QList<QRgb> {HeadRed, TrunkGray, BlastemaLinen, OtherYellow};
    // A type row that the library lacks: the region has no type at all.
    QTest::newRow("region without type")
            << QString::fromLatin1(NoOrgans)
                    + QStringLiteral("UPDATE Region SET Type = 99 WHERE Id = 1257;")
            << 1 << QList<QRgb> {HeadRed, OtherYellow, TailBlue, NeckTeal};
}

void TestMorphologyItem::flatUsesOnlyRegionColours()
{
    QFETCH(QString, edits);
    QFETCH(int, morphology);
    QFETCH(QList<QRgb>, colours);

    FixtureLibrary library(QStringLiteral("flat.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(morphology, library.db(), false);
    // Type edits leave all four regions loaded; a region whose type row is absent is still drawn.
    QCOMPARE(worm.regions().size(), 4);
    const QImage image = renderAliased(new MorphologyItem(&worm, nullptr, true, false));
    const QSet<QRgb> expected(colours.cbegin(), colours.cend());
    const QSet<QRgb> found = opaqueColours(image);
    // Set equality fails on an extra colour as well as on a missing one. The message lists the
    // colours actually found.
    QVERIFY2(found == expected, qPrintable(colourNames(found)));

    // The shaded drawing of the same worm builds as well.
    MorphologyItem shaded(&worm, nullptr, false, true);
    // The shaded item with organ symbols is built on the stack, and only its bounds are checked;
    // it is never rendered.
    QVERIFY(!shaded.boundingRect().isEmpty());
}

void TestMorphologyItem::flippedViewShowsHeadOnTop_data()
{
    QTest::addColumn<bool>("flipY");
    QTest::newRow("flipped") << true;
    QTest::newRow("plain") << false;
}

void TestMorphologyItem::flippedViewShowsHeadOnTop()
{
    QFETCH(bool, flipY);

    FixtureLibrary library(QStringLiteral("flip.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ZoomGraphicsView view(nullptr, true, flipY);
    view.scene()->addItem(new MorphologyItem(&worm, nullptr, true, false));
    view.resize(300, 700);
    view.show();
    // Waiting for exposure before fitting and grabbing makes the grab picture the shown window at
    // its final 300 x 700 size.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fitView();
    // Converting to RGB32 gives every pixel alpha 255, so pixel values compare equal to the opaque
    // qRgb constants.
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A smaller mean row means higher on screen, since image rows count downwards.
    const qreal head = countColour(shot, HeadRed).meanRow();
    const qreal tail = countColour(shot, TailBlue).meanRow();
    // Both colours must appear; otherwise the -1 from meanRow would decide the comparison.
    QVERIFY(head >= 0 && tail >= 0);
    if (flipY)
        QVERIFY2(head < tail, qPrintable(QStringLiteral("head %1, tail %2").arg(head).arg(tail)));
    else
        QVERIFY2(head > tail, qPrintable(QStringLiteral("head %1, tail %2").arg(head).arg(tail)));
}

void TestMorphologyItem::organSymbolsAsAsked_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<bool>("organSymbols");
    // The share of the two eyes' area drawn in white.
    QTest::addColumn<qreal>("eyeWhiteFrom");
    QTest::addColumn<qreal>("eyeWhiteTo");

    // Flat without symbols paints the whole eye white. The 5 percent either way allows for aliased
    // edges rounded to whole pixels.
    QTest::newRow("flat, plain: white eyes, no pupil") << true << false << 0.95 << 1.05;
    QTest::newRow("shaded, plain: white eyes with pupils") << false << false << 0.6 << 0.8;
    // With symbols, no pixel in the whole picture may be white, because white is counted over the
    // entire image and not only inside the eyes.
    QTest::newRow("flat with symbols: black eyes") << true << true << 0.0 << 0.0;
    QTest::newRow("shaded with symbols: black eyes") << false << true << 0.0 << 0.0;
}

void TestMorphologyItem::organSymbolsAsAsked()
{
    QFETCH(bool, flat);
    QFETCH(bool, organSymbols);
    QFETCH(qreal, eyeWhiteFrom);
    QFETCH(qreal, eyeWhiteTo);

    FixtureLibrary library(QStringLiteral("organs.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    auto *item = new MorphologyItem(&worm, nullptr, flat, organSymbols);
    // With symbols, exactly two pixmap items appear somewhere under the item, and none without.
    // They are counted before rendering, because the render's scene deletes the item.
    QCOMPARE(countPixmapItems(item), organSymbols ? 2 : 0);
    const QImage image = renderAliased(item);
    const QString artifact = artifactPath(QStringLiteral("organs-%1-%2.png")
                                                  .arg(flat ? "flat" : "shaded")
                                                  .arg(organSymbols ? "symbols" : "plain"));
    if (!artifact.isEmpty())
        image.save(artifact);

    // The nerve cords, one on each side, and the filled pharynx.
    const Count cords = countColour(image, CordMagenta);
    QCOMPARE(cords.left > 0, organSymbols);
    QCOMPARE(cords.right > 0, organSymbols);
    QCOMPARE(countColour(image, OtherYellow).total() > 0, organSymbols);

    // An eye is 15 x 30 units, drawn at two pixels per unit.
    const qreal eyesArea = 2 * M_PI * 7.5 * 15 * 4;
    const qreal eyeWhite = countColour(image, White).total() / eyesArea;
    QVERIFY2(eyeWhite >= eyeWhiteFrom && eyeWhite <= eyeWhiteTo,
             qPrintable(QString::number(eyeWhite)));
}

void TestMorphologyItem::loneRegionIsAnEllipse_data()
{
    QTest::addColumn<QList<double>>("params");
    QTest::addColumn<QRectF>("outline");

    QTest::newRow("circle") << QList<double> {60, 60, 60, 60} << QRectF(-60, -60, 120, 120);
    // The rows fit parameter 0 reaching +x from the centre, 1 reaching +y, 2 reaching -x and 3
    // reaching -y: {80, 60, 40, 60} spans x -40..80 and y -60..60.
    QTest::newRow("uneven") << QList<double> {80, 60, 40, 60} << QRectF(-40, -60, 120, 120);
    // Stored with too few parameters: the missing ones are 60.
    QTest::newRow("two of four") << QList<double> {80, 30} << QRectF(-60, -60, 140, 90);
    QTest::newRow("none") << QList<double> {} << QRectF(-60, -60, 120, 120);
}

void TestMorphologyItem::loneRegionIsAnEllipse()
{
    QFETCH(QList<double>, params);
    QFETCH(QRectF, outline);

    FixtureLibrary library(QStringLiteral("lone.trd"), loneRegion(params));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(200, library.db(), false);
    MorphologyItem item(&worm, nullptr, true, false);
    const QRectF rect = item.path().boundingRect();
    QVERIFY2(std::abs(rect.left() - outline.left()) < 1e-9
                     && std::abs(rect.top() - outline.top()) < 1e-9
                     && std::abs(rect.width() - outline.width()) < 1e-9
                     && std::abs(rect.height() - outline.height()) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(rect.left())
                                .arg(rect.top())
                                .arg(rect.width())
                                .arg(rect.height())));
    // For a flat item without symbols, the bounding rect equals its path's exactly, with no pen
    // margin.
    QCOMPARE(item.boundingRect(), rect);
}

void TestMorphologyItem::linkedRegionsMeetAtTheWaist_data()
{
    QTest::addColumn<double>("angle");
    QTest::newRow("along x") << 0.0;
    QTest::newRow("a sixth") << M_PI / 3;
    QTest::newRow("three quarters") << 3 * M_PI / 2;
    // 6.2 is just under 2pi, so a link angle close to a full turn must be placed like the small
    // ones.
    QTest::newRow("just below a turn") << 6.2;
}

void TestMorphologyItem::linkedRegionsMeetAtTheWaist()
{
    QFETCH(double, angle);

    // A head and a tail of species 2, the link from the head at angle.
    const QString edits
            = QStringLiteral("INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Pair', 2);"
                             "INSERT INTO Region (Id, Morphology, Type) VALUES (2000, 200, 1), "
                             "(2001, 200, 3);"
                             "INSERT INTO RegionsLink (Id, FromRegion, ToRegion, Dist, Ratio, Ang)"
                             " VALUES (900, 2000, 2001, 200, 0.5, %1);"
                             "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (2000, 0, "
                             "60), (2000, 1, 80),"
                             " (2000, 2, 60), (2001, 0, 50), (2001, 1, 80), (2001, 2, 50);")
                      .arg(angle, 0, 'g', 17);
    FixtureLibrary library(QStringLiteral("pair.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(200, library.db(), false);
    QCOMPARE(worm.regions().size(), 2);
    QCOMPARE(worm.links().size(), 1);

    auto *item = new MorphologyItem(&worm, nullptr, true, false);
    const QList<QGraphicsItem *> outlines = item->childItems();
    QCOMPARE(outlines.size(), 2);
    // The outlines are centred on the mean of the positions: the 200 unit link puts the head 100
    // back along the angle and the tail 100 forward. At a sixth, the head sits at (-50, -86.6).
    // The first child must be the head.
    const QPointF along(100 * std::cos(angle), 100 * std::sin(angle));
    for (int i = 0; i < 2; ++i) {
        const QPointF expected = i == 0 ? -along : along;
        const QPointF at = outlines.at(i)->pos();
        QVERIFY2(std::abs(at.x() - expected.x()) < 1e-9 && std::abs(at.y() - expected.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y())));
    }

    // No background shows between the two fills across the whole waist:
    // both outlines end on the same curve.
    QGraphicsScene scene;
    scene.addItem(item);
    const QRectF source = scene.itemsBoundingRect();
    // This image has no border, unlike the one from renderAliased, so a scene point p maps to
    // pixel 2 * (p - topLeft).
    QImage image(int(std::ceil(source.width() * 2)), int(std::ceil(source.height() * 2)),
                 QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, source.width() * 2, source.height() * 2), source,
                     Qt::IgnoreAspectRatio);
    }
    // This is the unit normal to the link. The line along it through the origin crosses the middle
    // of the link, where the two fills meet.
    const QPointF normal(-std::sin(angle), std::cos(angle));
    int gaps = 0;
    int samples = 0;
    // 181 samples run from -45 to 45 units along the normal, half a unit apart, which is one per
    // pixel at two pixels per unit. Any pixel that is not fully opaque counts as a gap.
    for (qreal t = -45; t <= 45; t += 0.5) {
        const QPointF point = 2 * (t * normal - source.topLeft());
        const QRgb pixel = image.pixel(point.toPoint());
        ++samples;
        gaps += qAlpha(pixel) != 255;
    }
    QVERIFY2(gaps == 0, qPrintable(QStringLiteral("%1 of %2").arg(gaps).arg(samples)));
}

void TestMorphologyItem::unlinkedRegionsSideBySide()
{
    // A circle of radius 60, then a region spanning x -40..80 and y -20..60.
    const QString edits
            = loneRegion({60, 60, 60, 60})
            + QStringLiteral(
                      "INSERT INTO Region (Id, Morphology, Type) VALUES (2001, 200, 3);"
                      "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (2001, 0, 80),"
                      " (2001, 1, 60), (2001, 2, 40), (2001, 3, 20);");
    FixtureLibrary library(QStringLiteral("apart.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(200, library.db(), false);
    QCOMPARE(worm.regions().size(), 2);

    // Laid 25 apart, each centred on y = 0: the second at (125, -20); then
    // the mean of the two centres, (62.5, -10), moves to the origin.
    MorphologyItem item(&worm, nullptr, true, false);
    // After the shift, the circle's centre is at (-62.5, 10), so it spans x -122.5..-2.5 and y
    // -50..70. The second region's centre is at (62.5, -10), so it spans x 22.5..142.5 and y
    // -30..50. Together they make 265 x 120 from (-122.5, -50).
    QCOMPARE(item.path().boundingRect(), QRectF(-122.5, -50, 265, 120));
    QCOMPARE(item.boundingRect(), item.path().boundingRect());
    // The regions' rectangles centred on the regions span y -50..70.
    item.centerOnBoundingRect();
    // centerOnBoundingRect moves the picture 10 up, from y -50..70 to -60..60, while x stays at
    // -122.5..142.5.
    QCOMPARE(item.path().boundingRect(), QRectF(-122.5, -60, 265, 120));
}

void TestMorphologyItem::missingParametersTakeTheDefault_data()
{
    QTest::addColumn<QString>("broken");
    // The same worm with the missing values stored as 60.
    QTest::addColumn<QString>("complete");
    QTest::addColumn<bool>("unlikeSeed");

    QTest::newRow("head without parameters")
            << "DELETE FROM RegionParam WHERE Region = 1340;"
            << "UPDATE RegionParam SET Value = 60 WHERE Region = 1340;" << true;
    QTest::newRow("tail with one of three")
            << "DELETE FROM RegionParam WHERE Region = 1259 AND ParamInd > 0;"
            << "UPDATE RegionParam SET Value = 60 WHERE Region = 1259 AND ParamInd > 0;" << true;
    // Both libraries give the trunk's first value 75, so the two worms differ only in whether the
    // second value is stored as 60 or left out.
    QTest::newRow("trunk with one of two")
            << "UPDATE RegionParam SET Value = 75 WHERE Region = 1257 AND ParamInd = 0;"
               "DELETE FROM RegionParam WHERE Region = 1257 AND ParamInd = 1;"
            << "UPDATE RegionParam SET Value = 75 WHERE Region = 1257 AND ParamInd = 0;" << true;
    // The trunk change goes into both libraries, so the worms differ only in the neck's values,
    // absent in one and 60 in the other.
    QTest::newRow("neck without parameters")
            << "UPDATE RegionParam SET Value = 90 WHERE Region = 1257;"
               "DELETE FROM RegionParam WHERE Region = 1339;"
            << "UPDATE RegionParam SET Value = 90 WHERE Region = 1257;"
               "UPDATE RegionParam SET Value = 60 WHERE Region = 1339;"
            << true;
    // More values than the links call for: the extra ones are not drawn.
    QTest::newRow("tail with five") << "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES "
                                       "(1259, 3, 10), (1259, 4, 10);"
                                    << "" << false;
}

void TestMorphologyItem::missingParametersTakeTheDefault()
{
    QFETCH(QString, broken);
    QFETCH(QString, complete);
    QFETCH(bool, unlikeSeed);

    FixtureLibrary brokenLibrary(QStringLiteral("broken.trd"), broken);
    QVERIFY2(brokenLibrary.error().isEmpty(), qPrintable(brokenLibrary.error()));
    FixtureLibrary completeLibrary(QStringLiteral("complete.trd"), complete,
                                   FixtureLibrary::KeepRegistry);
    QVERIFY2(completeLibrary.error().isEmpty(), qPrintable(completeLibrary.error()));
    FixtureLibrary seedLibrary(QStringLiteral("seed.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(seedLibrary.error().isEmpty(), qPrintable(seedLibrary.error()));

    Morphology brokenWorm(1, brokenLibrary.db(), false);
    Morphology completeWorm(1, completeLibrary.db(), false);
    Morphology seedWorm(1, seedLibrary.db(), false);
    for (bool flat : {true, false}) {
        MorphologyItem drawn(&brokenWorm, nullptr, flat, true);
        MorphologyItem expected(&completeWorm, nullptr, flat, true);
        QVERIFY(!drawn.path().isEmpty());
        // QPainterPath equality compares element by element, so a default of 60 must give the very
        // same path as a stored 60, flat and shaded, with symbols.
        QCOMPARE(drawn.path(), expected.path());
        QCOMPARE(drawn.boundingRect(), expected.boundingRect());
    }
    // The edit reached the drawing, unless it only added values.
    MorphologyItem seed(&seedWorm, nullptr, true, false);
    MorphologyItem drawn(&brokenWorm, nullptr, true, false);
    // This shows that each edit changes the drawing. Without it, an item that ignored RegionParam
    // altogether would also pass the comparison above.
    QCOMPARE(seed.path() != drawn.path(), unlikeSeed);
}

void TestMorphologyItem::morphologyWithoutRegionsIsEmpty()
{
    FixtureLibrary library(
            QStringLiteral("empty.trd"),
            QStringLiteral(
                    "INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Nothing', 1);"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(200, library.db(), false);
    QVERIFY(worm.regions().isEmpty());

    for (bool flat : {true, false}) {
        auto *item = new MorphologyItem(&worm, nullptr, flat, true);
        // With no regions, the bounding rect, path and child list are all empty, and centring
        // keeps the bounds empty.
        QVERIFY(item->boundingRect().isEmpty());
        QVERIFY(item->path().isEmpty());
        QVERIFY(item->childItems().isEmpty());
        item->centerOnBoundingRect();
        QVERIFY(item->boundingRect().isEmpty());

        ZoomGraphicsView view(nullptr, true, true);
        view.scene()->addItem(item);
        view.fitView();
        const QString file = QDir::current().filePath(QStringLiteral("empty.png"));
        QVERIFY(view.saveImage(file));
        // The view saves an empty scene as a 1 x 1 picture.
        QCOMPARE(QImage(file).size(), QSize(1, 1));
    }
}

void TestMorphologyItem::organWithoutTypeIsLeftOut_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<bool>("leftEye");
    QTest::addColumn<bool>("rightEye");
    QTest::addColumn<bool>("pharynx");
    QTest::addColumn<bool>("leftCord");
    QTest::addColumn<bool>("rightCord");

    QTest::newRow("all typed") << QString() << true << true << true << true << true;
    // Type 99 has no row, so the pharynx, spot organ 1973, is left without a type.
    QTest::newRow("pharynx without type") << "UPDATE SpotOrgan SET Type = 99 WHERE Id = 1973;"
                                          << true << true << false << true << true;
    QTest::newRow("left cord without type") << "UPDATE LineOrgan SET Type = 99 WHERE Id = 799;"
                                            << true << true << true << false << true;
    QTest::newRow("right eye without type") << "UPDATE SpotOrgan SET Type = 99 WHERE Id = 1985;"
                                            << true << false << true << true << true;
    QTest::newRow("nothing typed")
            << "UPDATE SpotOrgan SET Type = 99; UPDATE LineOrgan SET Type = 99;" << false << false
            << false << false << false;
}

void TestMorphologyItem::organWithoutTypeIsLeftOut()
{
    QFETCH(QString, edits);
    QFETCH(bool, leftEye);
    QFETCH(bool, rightEye);
    QFETCH(bool, pharynx);
    QFETCH(bool, leftCord);
    QFETCH(bool, rightCord);

    FixtureLibrary library(QStringLiteral("untyped.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    QCOMPARE(worm.regions().size(), 4);
    // Flat with symbols: the eyes are the only black.
    const QImage image = renderAliased(new MorphologyItem(&worm, nullptr, true, true));
    // The eyes are split by image half, so the left eye must fall in the left half of the picture
    // and the right eye in the right half.
    const Count eyes = countColour(image, Black);
    const Count cords = countColour(image, CordMagenta);
    QCOMPARE(eyes.left > 0, leftEye);
    QCOMPARE(eyes.right > 0, rightEye);
    QCOMPARE(countColour(image, OtherYellow).total() > 0, pharynx);
    QCOMPARE(cords.left > 0, leftCord);
    QCOMPARE(cords.right > 0, rightCord);
}

void TestMorphologyItem::unsoundValuesAreLeftOut_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("leftOut");
    // Which fills show: head, neck, trunk, tail.
    QTest::addColumn<QString>("shown");

    // Wild type 1: trunk 1257, tail 1259, neck 1339, head 1340; links
    // trunk-tail 838, trunk-neck 841, neck-head 842. An outline also reads
    // the sides of its neighbours, so they go with it.
    QTest::newRow("sound") << QString() << 0 << "head neck trunk tail";
    // 1e200 on the head leaves out two outlines, head and neck, so only the trunk and tail fills
    // remain.
    QTest::newRow("huge head parameter")
            << "UPDATE RegionParam SET Value = 1e200 WHERE Region = 1340 AND ParamInd = 0;" << 2
            << "trunk tail";
    QTest::newRow("negative huge parameter")
            << "UPDATE RegionParam SET Value = -2e5 WHERE Region = 1259;" << 2 << "head neck";
    // An infinite neck-head distance leaves out three outlines, and only the tail fill remains.
    QTest::newRow("infinite distance")
            << "UPDATE RegionsLink SET Dist = 9e999 WHERE Id = 842;" << 3 << "tail";
    // The record reads an angle that is not finite as 0.
    QTest::newRow("infinite angle")
            << "UPDATE RegionsLink SET Ang = -9e999 WHERE Id = 838;" << 0 << "head neck trunk tail";
    QTest::newRow("infinite ratio")
            << "UPDATE RegionsLink SET Ratio = -9e999 WHERE Id = 842;" << 3 << "tail";
    // A far eye counts as one left-out item while every fill still shows, so organs count in
    // leftOut as well as outlines.
    QTest::newRow("eye far away") << "UPDATE Organ SET VecX = 1e300 WHERE SpotOrgan = 1985;" << 1
                                  << "head neck trunk tail";
    QTest::newRow("infinite cord end") << "UPDATE LineOrgan SET VecEnd1X = 9e999 WHERE Id = 799;"
                                       << 1 << "head neck trunk tail";
    QTest::newRow("infinite pharynx turn")
            << "UPDATE SpotOrgan SET Rot = 9e999 WHERE Id = 1973;" << 1 << "head neck trunk tail";
}

void TestMorphologyItem::unsoundValuesAreLeftOut()
{
    QFETCH(QString, edits);
    QFETCH(int, leftOut);
    QFETCH(QString, shown);

    FixtureLibrary library(QStringLiteral("unsound.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    QCOMPARE(worm.regions().size(), 4);

    for (bool flat : {true, false}) {
        auto *item = new MorphologyItem(&worm, nullptr, flat, true);
        // leftOut must be the same for the flat and the shaded drawing.
        QCOMPARE(item->leftOut(), leftOut);
        const QRectF rect = item->boundingRect();
        // The bounds stay finite and under 5000 units, so a left-out part does not stretch the
        // box.
        QVERIFY(std::isfinite(rect.width()) && std::isfinite(rect.height()));
        QVERIFY2(rect.width() < 5000 && rect.height() < 5000,
                 qPrintable(QStringLiteral("%1 x %2").arg(rect.width()).arg(rect.height())));
        // The shaded item is never given to a scene, so it is deleted here. The flat one passes to
        // renderAliased, whose scene deletes it.
        if (!flat) {
            delete item;
            continue;
        }
        const QImage image = renderAliased(item);
        QStringList seen;
        // The fills are kept in head-to-tail order, so the joined names match the order of the
        // shown column.
        const QList<QPair<QString, QRgb>> fills = {{QStringLiteral("head"), HeadRed},
                                                   {QStringLiteral("neck"), NeckTeal},
                                                   {QStringLiteral("trunk"), TrunkGray},
                                                   {QStringLiteral("tail"), TailBlue}};
        for (const auto &fill : fills) {
            if (countColour(image, fill.second).total() > 0)
                seen << fill.first;
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), shown);
    }
}

void TestMorphologyItem::longChainIsPlaced()
{
    // Regions one after another, each linked to the next 100 units along x.
    const int length = 20000;
    // The recursive CTEs number i from 0. Regions run from 100000 to 100000 + length - 1, and
    // links from 0 to length - 2 join each region to the next, length - 1 links in all, each 100
    // long at angle 0. The regions store no parameters.
    const QString edits
            = QStringLiteral(
                      "INSERT INTO Morphology (Id, Name, Species) VALUES (300, 'Chain', 2);"
                      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                      " INSERT INTO Region (Id, Morphology, Type) SELECT 100000 + i, 300, 2 FROM n;"
                      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %2)"
                      " INSERT INTO RegionsLink (Id, FromRegion, ToRegion, Dist, Ratio, Ang)"
                      " SELECT 100000 + i, 100000 + i, 100001 + i, 100, 0.5, 0 FROM n;")
                      .arg(length - 1)
                      .arg(length - 2);
    FixtureLibrary library(QStringLiteral("chain.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(300, library.db(), false);
    QCOMPARE(worm.regions().size(), length);

    MorphologyItem item(&worm, nullptr, true, false);
    // All 20000 regions of the single chain must be placed, with none left out.
    QCOMPARE(item.leftOut(), 0);
    const QList<QGraphicsItem *> outlines = item.childItems();
    QCOMPARE(outlines.size(), length);
    // Centred on the mean of the positions: the ends are 100 * (length - 1) apart.
    QCOMPARE(outlines.last()->pos().x() - outlines.first()->pos().x(), 100.0 * (length - 1));
    QCOMPARE(outlines.at(1)->pos().x() - outlines.at(0)->pos().x(), 100.0);
}

TARVEL_TEST_MAIN(TestMorphologyItem)
#include "tst_morphologyitem.moc"
