// Morphologies from other programs whose numbers reach no worm, and pictures
// that are refused: the morphology dialog and its graph editor open them,
// say what they leave out, and an OK without edits saves them as they were.

// Mouse events go through the window, so moves carry the held button.
#define QTEST_QPA_MOUSE_HANDLING

#include "DB.h"
#include "MGRegion.h"
#include "MGRegionLever.h"
#include "ModalDriver.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyImage.h"
#include "MorphologyImageWidget.h"
#include "MorphologyItem.h"
#include "MorphologyView.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "ViewNotice.h"
#include "editAndSaveMorphology.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Wild type 1: trunk 1257, tail 1259, neck 1339, head 1340; links trunk-tail
// 838, trunk-neck 841, neck-head 842; the eye's Organ row points to SpotOrgan
// 1985, the nerve cord is LineOrgan 799. An outline also reads the sides of
// its neighbours, so a bad head parameter leaves out head and neck.
const char *const headParam = "UPDATE RegionParam SET Value = %1 WHERE Region = 1340 AND "
                              "ParamInd = 0;";
const char *const neckHeadRatio = "UPDATE RegionsLink SET Ratio = %1 WHERE Id = 842;";
const char *const eyeVector = "UPDATE Organ SET VecX = %1 WHERE SpotOrgan = 1985;";

// Fills %1 of a statement with the literal SQL value a row passes: 1e200, 9e999 (the rows named
// inf) or a quoted 'nan'.
QString edit(const char *statement, const char *value)
{
    return QString::fromLatin1(statement).arg(QString::fromLatin1(value));
}

// A point is sound when both coordinates are finite and within 1e6 of the origin. look records any
// graph item whose position or bounding corners fail this.
bool sound(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < 1e6
            && std::abs(p.y()) < 1e6;
}

// Empty when there is no notice or it is hidden, so a hidden notice compares equal to a row's
// empty expectation.
QString shownNotice(const ViewNotice *notice)
{
    return notice && notice->isVisible() ? notice->text() : QString();
}

// A failing QVERIFY here returns from clickOk only, yet still fails the running test.
void clickOk(QDialog *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(box && box->button(QDialogButtonBox::Ok));
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// What the dialog showed while it was open.
struct Seen
{
    // Texts of the drawing's and the graph editor's geometry notices, empty while hidden.
    QString drawingNotice;
    QString graphNotice;
    // Types of graph items with an unsound position or bounding corner.
    QStringList unsoundItems;
    int graphItems = 0;
    // For each visible picture widget, its refusal and its text joined by a bar, split apart again
    // by the test.
    QStringList refusals;
};

// Runs while the modal dialog is open, before OK. A dialog that is not a MorphologyForm leaves
// seen at its defaults.
void look(QDialog *dialog, Seen *seen)
{
    auto *form = qobject_cast<MorphologyForm *>(dialog);
    if (!form)
        return;
    // Painting the whole dialog hands every item to the painter.
    form->grab();
    seen->drawingNotice = shownNotice(form->morphologyView()->geometryNotice());
    seen->graphNotice = shownNotice(form->graphView()->geometryNotice());
    // Every item of the graph editor's scene, child items included.
    const QList<QGraphicsItem *> items = form->graphView()->scene()->items();
    seen->graphItems = items.size();
    for (const QGraphicsItem *item : items) {
        if (!sound(item->scenePos()) || !sound(item->sceneBoundingRect().topLeft())
            || !sound(item->sceneBoundingRect().bottomRight()))
            seen->unsoundItems << QString::number(item->type());
    }
    for (const MorphologyImageWidget *picture : form->findChildren<MorphologyImageWidget *>()) {
        if (picture->isVisible())
            seen->refusals << picture->refusal() + QLatin1Char('|') + picture->text();
    }
}

} // namespace

class TestHostileGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void okWithoutEditsKeepsValues_data();
    void okWithoutEditsKeepsValues();
    void noticeFollowsEdits();
    void refusedPictureSaysWhy_data();
    void refusedPictureSaysWhy();
};

void TestHostileGeometry::initTestCase()
{
    // Fixed organization and application names give QSettings a fixed place, which init clears
    // before each test.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestHostileGeometry::init()
{
    QSettings().clear();
}

void TestHostileGeometry::okWithoutEditsKeepsValues_data()
{
    QTest::addColumn<QString>("edits");
    // What the worm drawing says; empty when it says nothing.
    QTest::addColumn<QString>("drawing");
    // The count the graph editor's notice starts with.
    QTest::addColumn<QString>("graph");

    const QString twoRegions = QStringLiteral(
            "2 regions are not drawn: their values are not finite or lie far outside any worm. "
            "The stored values are kept.");
    const QString threeRegions = QStringLiteral(
            "3 regions are not drawn: their values are not finite or lie far outside any worm. "
            "The stored values are kept.");
    const QString oneOrgan = QStringLiteral(
            "1 organ is not drawn: its values are not finite or lie far outside any worm. "
            "The stored values are kept.");

    // The sound row applies no edits, and neither notice may show.
    QTest::newRow("sound") << QString() << QString() << QString();
    QTest::newRow("region parameter 1e200")
            << edit(headParam, "1e200") << twoRegions << "2 regions hold values";
    QTest::newRow("region parameter inf")
            << edit(headParam, "9e999") << twoRegions << "2 regions hold values";
    QTest::newRow("region parameter nan")
            << edit(headParam, "'nan'") << twoRegions << "2 regions hold values";
    // A bad neck-head ratio leaves out three regions, one more than a bad head parameter.
    QTest::newRow("link ratio 1e200")
            << edit(neckHeadRatio, "1e200") << threeRegions << "3 regions hold values";
    QTest::newRow("link ratio -inf")
            << edit(neckHeadRatio, "-9e999") << threeRegions << "3 regions hold values";
    QTest::newRow("link ratio nan")
            << edit(neckHeadRatio, "'nan'") << threeRegions << "3 regions hold values";
    QTest::newRow("organ vector 1e200")
            << edit(eyeVector, "1e200") << oneOrgan << "1 organ holds values";
    QTest::newRow("organ vector inf")
            << edit(eyeVector, "9e999") << oneOrgan << "1 organ holds values";
    QTest::newRow("organ vector nan")
            << edit(eyeVector, "'nan'") << oneOrgan << "1 organ holds values";
    // Two statements in one row, on the nerve cord's second end and the eye's turn: two organs in
    // all.
    QTest::newRow("nerve cord end and turn")
            << "UPDATE LineOrgan SET VecEnd2Y = 'nan' WHERE Id = 799;"
               "UPDATE SpotOrgan SET Rot = -1e200 WHERE Id = 1985;"
            << "2 organs are not drawn: their values are not finite or lie far outside any worm. "
               "The stored values are kept."
            << "2 organs hold values";
    // The head parameter leaves out head and neck. The infinite trunk-tail length adds trunk and
    // tail, giving all 4 regions, and the eye's nan vector adds 1 organ.
    QTest::newRow("everywhere at once")
            << edit(headParam, "1e200")
                    + QStringLiteral("UPDATE RegionsLink SET Dist = 9e999 "
                                     "WHERE Id = 838;")
                    + edit(eyeVector, "'nan'")
            << "4 regions and 1 organ are not drawn: their values are not finite or lie far "
               "outside any worm. The stored values are kept."
            << "4 regions and 1 organ hold values";
}

void TestHostileGeometry::okWithoutEditsKeepsValues()
{
    QFETCH(QString, edits);
    QFETCH(QString, drawing);
    QFETCH(QString, graph);

    // The row's statements are applied before the snapshot, so the odd values are part of what
    // must come back unchanged.
    FixtureLibrary library(QStringLiteral("hostile.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QStringList before = snapshot(library, recordTables());

    Morphology worm(1, library.db());
    Seen seen;
    ModalDriver driver;
    // The driver answers the dialog that editAndSaveMorphology opens modally: it records what is
    // shown, then presses OK.
    driver.expectDialog(QStringLiteral("Edit morphology"), [&seen](QDialog *dialog) {
        look(dialog, &seen);
        clickOk(dialog);
    });
    // The call returns only after the dialog closes; the test expects 1 from an accepted edit.
    QCOMPARE(editAndSaveMorphology(&worm, library.db(), nullptr), 1);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(seen.drawingNotice, drawing);
    // The graph notice is matched by its opening words and one phrase, not in full.
    if (graph.isEmpty()) {
        QCOMPARE(seen.graphNotice, QString());
    } else {
        QVERIFY2(seen.graphNotice.startsWith(graph
                                             + QLatin1String(" that are not finite or lie "
                                                             "far outside any worm")),
                 qPrintable(seen.graphNotice));
        QVERIFY2(seen.graphNotice.contains(QLatin1String("safe place")),
                 qPrintable(seen.graphNotice));
    }
    // Every region, organ and lever is in the graph, none far out.
    QVERIFY(seen.graphItems > 20);
    QVERIFY2(seen.unsoundItems.isEmpty(), qPrintable(seen.unsoundItems.join(QLatin1Char(' '))));

    // Saved, and every row as it was: the odd numbers too.
    QCOMPARE(snapshot(library, recordTables()), before);
}

void TestHostileGeometry::noticeFollowsEdits()
{
    // The head's parameter is no number: dragging its lever writes one, and
    // the worm is whole again.
    FixtureLibrary library(QStringLiteral("mended.trd"), edit(headParam, "'nan'"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db());
    MorphologyForm form(&worm, library.db());
    form.resize(1500, 1000);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Both notices start visible because of the nan written into the head's first parameter.
    const ViewNotice *drawingNotice = form.morphologyView()->geometryNotice();
    const ViewNotice *graphNotice = form.graphView()->geometryNotice();
    QVERIFY(drawingNotice->isVisible());
    QVERIFY(graphNotice->isVisible());
    QVERIFY(drawingNotice->text().startsWith(QLatin1String("2 regions are not drawn")));

    Region *head = nullptr;
    for (Region *region : worm.regions()) {
        if (region->id() == 1340)
            head = region;
    }
    QVERIFY(head);
    // The nan survives loading, so the lever starts from a value that is not a number.
    QVERIFY(std::isnan(head->paramValue(0)));
    MorphoGraphView *graph = form.graphView();
    MGRegion *node = graph->regionNode(head);
    QVERIFY(node && !node->levers().isEmpty());
    MGRegionLever *lever = node->levers().first();
    // A known transform with y flipped, centred on the lever, makes the press land on it. itemAt
    // confirms that nothing else lies on top.
    graph->resetTransform();
    graph->scale(1, -1);
    graph->centerOn(lever);
    const QPoint press = graph->mapFromScene(lever->scenePos());
    QCOMPARE(graph->itemAt(press), static_cast<QGraphicsItem *>(lever));
    // Outwards, along the lever's own direction.
    const QPointF outwards = lever->scenePos()
            + 30 * (lever->scenePos() - node->scenePos())
                    / std::hypot(lever->pos().x(), lever->pos().y());
    // outwards lies 30 scene units beyond the lever, along the line from the node through the
    // lever, normalised by the length of the lever's pos.
    const QPoint release = graph->mapFromScene(outwards);
    QTest::mousePress(graph->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    // The move to the midpoint gives the drag a step before it reaches the release point.
    QTest::mouseMove(graph->viewport(), (press + release) / 2);
    QTest::mouseMove(graph->viewport(), release);
    QTest::mouseRelease(graph->viewport(), Qt::LeftButton, Qt::NoModifier, release);

    // The drag must write a finite positive value, after which both notices hide and the drawing
    // leaves nothing out.
    QVERIFY2(std::isfinite(head->paramValue(0)) && head->paramValue(0) > 0,
             qPrintable(QString::number(head->paramValue(0))));
    QVERIFY(!drawingNotice->isVisible());
    QVERIFY(!graphNotice->isVisible());
    QCOMPARE(form.morphologyView()->item()->leftOut(), 0);
}

void TestHostileGeometry::refusedPictureSaysWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // The reason must quote the size the picture's header declares.
    QTest::newRow("declares 100000 x 100000")
            << TestLibrary::pngDeclaring(100000, 100000)
            << "Picture not shown: it declares 100000 x 100000 pixels, more than this program "
               "reads";
    // This reason ends in a colon and space, with the reader's own message following it. That is
    // why only the start is checked.
    QTest::newRow("not a picture")
            << QByteArray("no picture at all") << "Picture not shown: it cannot be read: ";
}

void TestHostileGeometry::refusedPictureSaysWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    // The picture's bytes go into the database as a hex literal attached to morphology 1.
    FixtureLibrary library(QStringLiteral("pictures.trd"),
                           QStringLiteral("INSERT INTO MorphologyImage (Morphology, Data) "
                                          "VALUES (1, %1);")
                                   .arg(hex(bytes)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QStringList before = snapshot(library, recordTables());

    Morphology worm(1, library.db());
    Seen seen;
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Edit morphology"), [&seen](QDialog *dialog) {
        look(dialog, &seen);
        clickOk(dialog);
    });
    // The whole open-and-OK round trip must end within 10 seconds, even for the picture that
    // declares 100000 x 100000 pixels.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(editAndSaveMorphology(&worm, library.db(), nullptr), 1);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));

    // The placeholder says why, in its own words and as its tooltip.
    QCOMPARE(seen.refusals.size(), 1);
    const QStringList shown = seen.refusals.first().split(QLatin1Char('|'));
    QVERIFY2(shown.first().startsWith(reason), qPrintable(shown.first()));
    QVERIFY(shown.first().size() > QString(reason).size() - 1);
    QCOMPARE(shown.last(), shown.first());

    // Saved with its bytes as they were.
    QCOMPARE(snapshot(library, recordTables()), before);
    // The stored bytes must come back unchanged, though the picture was refused.
    QCOMPARE(library.value(QStringLiteral("SELECT Data FROM MorphologyImage WHERE Morphology = 1"))
                     .toByteArray(),
             bytes);
}

TARVEL_TEST_MAIN(TestHostileGeometry)
#include "tst_hostilegeometry.moc"
