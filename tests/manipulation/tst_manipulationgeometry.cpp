// Manipulations written by other programs whose area corners, join offsets
// or turns are no number or lie far outside any worm: the manipulation
// dialog, each of its designers and the experiment's preview draw them, say
// what they leave out, and saving without edits keeps every row as it was.

#include "ActionAreaPoint.h"
#include "AreaAction.h"
#include "AreaPoint.h"
#include "CropDesigner.h"
#include "DB.h"
#include "EDGAction.h"
#include "ExperimentForm.h"
#include "ExperimentsWidget.h"
#include "JoinAction.h"
#include "JoinDesigner.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ManipulationGraphView.h"
#include "ManipulationItem.h"
#include "ManipulationView.h"
#include "ManipulationsWidget.h"
#include "ModalDriver.h"
#include "RecordFixtures.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "ViewNotice.h"

#include <cmath>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Two morphology actions on the wild type: action rows 1 and 2.
const QString leaves = QStringLiteral(
        "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1), (2, 1);"
        "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1), (2, 2);");

// An area action of kind ("Crop", "Remove", "Irradiation") with kind row id,
// action row actionRow, over the action row from, with the given corners
// ("x, y" as SQL values).
QString area(const char *kind, int id, int actionRow, int from, const QStringList &corners)
{
    // The table name is the kind plus "Action", so "Crop" gives "CropAction" and its corners go to
    // "CropActionAreaPoint"; the tests pass only "Crop", "Remove" and "Irradiation", which name
    // tables listed in manipulationTables.
    const QString table = QString::fromLatin1(kind) + QStringLiteral("Action");
    // Placeholders bind in order %1 table, %2 id, %3 from, %4 actionRow; area("Crop", 1, 3, 1,
    // ...) inserts CropAction (1, FromAction 1), then ManipulationAction row 3 pointing at it.
    QString sql = QStringLiteral("INSERT INTO %1 (Id, FromAction) VALUES (%2, %3);"
                                 "INSERT INTO ManipulationAction (Id, %1) VALUES (%4, %2);")
                          .arg(table)
                          .arg(id)
                          .arg(from)
                          .arg(actionRow);
    // Each corner gets PointInd equal to its list index, from 0; the corner text is spliced in
    // raw, so a quoted 'nan' lands as SQL text while an unquoted 1e200 lands as a number.
    for (int i = 0; i < corners.size(); ++i)
        sql += QStringLiteral("INSERT INTO %1AreaPoint (%1, PointInd, PointX, PointY) "
                              "VALUES (%2, %3, %4);")
                       .arg(table)
                       .arg(id)
                       .arg(i)
                       .arg(corners.at(i));
    return sql;
}

// Four corners at ±50 around the origin; with damaged in 0..3 that one corner is replaced, e.g.
// square(2, "'nan', -50") turns (-50, -50) into a text x and keeps y. The default -1 leaves all
// four as they are.
QStringList square(int damaged = -1, const QString &corner = QString())
{
    QStringList corners {QStringLiteral("50, 50"), QStringLiteral("-50, 50"),
                         QStringLiteral("-50, -50"), QStringLiteral("50, -50")};
    if (damaged >= 0)
        corners[damaged] = corner;
    return corners;
}

// placement supplies "VectX, VectY, Rot" for %4 and actionRow fills %5; join(1, 3, 1, 2, "10, 20,
// 'inf'") joins action rows 1 and 2 under action row 3 with a text turn.
QString join(int id, int actionRow, int from1, int from2, const QString &placement)
{
    return QStringLiteral("INSERT INTO JoinAction (Id, FromAction1, FromAction2, VectX, VectY, "
                          "Rot) VALUES (%1, %2, %3, %4);"
                          "INSERT INTO ManipulationAction (Id, JoinAction) VALUES (%5, %1);")
            .arg(id)
            .arg(from1)
            .arg(from2)
            .arg(placement)
            .arg(actionRow);
}

// The manipulation "Damaged" (1) with its root, and the experiment "Trial"
// (1) on it, with one result set of the wild type.
QString rooted(int root)
{
    // root is the ManipulationAction row the manipulation starts from, i.e. the last action row a
    // case inserts, such as 3 for a single crop or 5 for the irradiation chain.
    return QStringLiteral("INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, "
                          "'Damaged', %1);"
                          "INSERT INTO Publication (Id, Title, URL, Year) VALUES (1, 'Grafts', "
                          "'http://example.org', 2004);"
                          "INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES "
                          "(1, 'Trial', 1, 1);"
                          "INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES "
                          "(1, 1, 5, 3);"
                          "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency) "
                          "VALUES (1, 1, 1, 1);")
            .arg(root);
}

// Sets the first parameter of one region of the fixture worm to text 'nan'; only the "worm, corner
// and join" case uses it, and there each morphology page reports regions the worm leaves out on
// its own.
const char *const headParam = "UPDATE RegionParam SET Value = 'nan' WHERE Region = 1340 AND "
                              "ParamInd = 0;";

// Builds the notice for parts that are left out; callers pass the counted parts already worded,
// e.g. "2 area points and 1 joined piece" with one false for the plural verb.
QString notDrawn(const QString &parts, bool one)
{
    return one ? parts
                    + QStringLiteral(" is not drawn: its values are not finite or lie far "
                                     "outside any worm. The stored values are kept.")
               : parts
                    + QStringLiteral(" are not drawn: their values are not finite or lie far "
                                     "outside any worm. The stored values are kept.");
}

// The tables whose rows must stay unchanged: the fixture's record tables plus every manipulation
// and experiment table the cases write; built once on first call.
const QStringList &manipulationTables()
{
    static const QStringList tables = recordTables()
            + QStringList {QStringLiteral("Manipulation"),
                           QStringLiteral("ManipulationAction"),
                           QStringLiteral("MorphologyAction"),
                           QStringLiteral("CropAction"),
                           QStringLiteral("CropActionAreaPoint"),
                           QStringLiteral("RemoveAction"),
                           QStringLiteral("RemoveActionAreaPoint"),
                           QStringLiteral("IrradiationAction"),
                           QStringLiteral("IrradiationActionAreaPoint"),
                           QStringLiteral("JoinAction"),
                           QStringLiteral("Experiment"),
                           QStringLiteral("ResultSet"),
                           QStringLiteral("ResultantMorphology")};
    return tables;
}

// Every row with its values quoted by SQLite itself, so a text "inf" and a
// real infinity differ.
QStringList typedRows(const FixtureLibrary &library)
{
    // Collects one string per row of every table, prefixed "Table:", so two snapshots can be
    // compared whole with QCOMPARE.
    QStringList result;
    for (const QString &table : manipulationTables()) {
        QStringList quoted;
        for (const Row &column : library.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            quoted << QStringLiteral("quote(\"%1\")").arg(column.at(1).toString());
        // Quoted columns are joined with '|' into one text per row; ORDER BY Id keeps the order
        // fixed between snapshots.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY Id")
                                    .arg(quoted.join(QStringLiteral(" || '|' || ")), table);
        for (const Row &row : library.rows(sql))
            result << table + QLatin1Char(':') + row.first().toString();
    }
    return result;
}

// The file without the header's change counters, which every commit moves.
QByteArray contentOf(const QString &path)
{
    // An SQLite file starts with a 100-byte header; files shorter than that are compared as they
    // are.
    QByteArray bytes = TestLibrary::bytes(path);
    if (bytes.size() >= 100) {
        // Zeroes the four bytes at offset 24 and the eight at offset 92, so two files differ only
        // if pages or other header fields changed.
        bytes.replace(24, 4, QByteArray(4, '\0'));
        bytes.replace(92, 8, QByteArray(8, '\0'));
    }
    return bytes;
}

// A rectangle passes only if all four edges are finite and no further than 1e6 from zero; a right
// edge of 1e200 or a NaN top fails.
bool sound(const QRectF &rect)
{
    for (double v : {rect.left(), rect.top(), rect.right(), rect.bottom()}) {
        if (!std::isfinite(v) || std::abs(v) > 1e6)
            return false;
    }
    return true;
}

void send(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    // The global position is mapped from the viewport point so handlers reading either position
    // see the same place; sendEvent delivers it at once, before the next step runs.
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void click(QGraphicsView *view, const QPointF &scenePoint)
{
    // Press and release at one point select what lies there, as a user's click would.
    const QPoint at = view->mapFromScene(scenePoint);
    send(view->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(view->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void drag(QGraphicsView *view, const QPoint &from, const QPoint &to)
{
    QWidget *viewport = view->viewport();
    // Five moves with the left button held carry the drag in even steps; from (0, 0) to (30, 0)
    // the moves land at x 6, 12, 18, 24 and 30 before the release.
    send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step)
        send(viewport, QEvent::MouseMove, from + (to - from) * step / 5, Qt::NoButton,
             Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The notices the dialog shows now, one text.
QString shownNotices(QWidget *dialog)
{
    // Only visible notices count, so a hidden notice with stale text adds nothing; with none shown
    // the result is an empty string.
    QStringList texts;
    for (const ViewNotice *notice : dialog->findChildren<ViewNotice *>()) {
        if (notice->isVisible())
            texts << notice->text();
    }
    return texts.join(QLatin1Char('\n'));
}

// Items of the views shown now that sit at no finite place.
QStringList unsoundItems(QWidget *dialog)
{
    // Each offending item is named by its type number; an empty list means every visible scene
    // kept finite, bounded geometry.
    QStringList found;
    for (const QGraphicsView *view : dialog->findChildren<QGraphicsView *>()) {
        // Hidden views belong to pages not shown now and are checked when their page is opened.
        if (!view->isVisible())
            continue;
        for (const QGraphicsItem *item : view->scene()->items()) {
            if (!sound(item->sceneBoundingRect()))
                found << QString::number(item->type());
        }
        // The scene rectangle grows to cover all items, so it catches a stray item even if its own
        // check passed.
        if (!sound(view->sceneRect()))
            found << QStringLiteral("scene rectangle");
    }
    return found;
}

void clickOk(QDialog *dialog)
{
    // If no box or OK button is found, QVERIFY records the failure and returns before clicking.
    auto *box = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(box && box->button(QDialogButtonBox::Ok));
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// What the manipulation dialog showed: "Label: notices" for each node's
// page, the result piece's notices, and the items at no finite place.
struct Seen
{
    // One "Label: notices" entry per graph node, sorted to match the expected column.
    QStringList pages;
    // Notices shown while no node is selected, i.e. with the result piece on view.
    QString result;
    // Type numbers of items found at no finite place, gathered from every page visited.
    QStringList unsound;
};

// Visits the result piece, then each node's page in turn, recording notices and unsound items, and
// finally presses OK with no edits; any failed check returns early and leaves the dialog open.
void walk(QDialog *dialog, Seen *seen)
{
    auto *form = qobject_cast<ManipulationForm *>(dialog);
    QVERIFY(form);
    // Grabbing paints the form, so notices and items are in their shown state before they are
    // read.
    form->grab();
    seen->result = shownNotices(form);
    seen->unsound << unsoundItems(form);
    // Nodes are collected before any click so the loop walks a fixed list while selection changes
    // the pages.
    QList<EDGAction *> nodes;
    for (QGraphicsItem *item : form->graph()->scene()->items()) {
        if (auto *node = dynamic_cast<EDGAction *>(item))
            nodes << node;
    }
    for (EDGAction *node : nodes) {
        const QString label = node->label();
        // Clicking a node's position selects it and brings up that node's designer page.
        click(form->graph(), node->scenePos());
        QVERIFY2(node->isSelected(), qPrintable(label));
        // Painting the whole dialog hands every item to the painter.
        form->grab();
        seen->pages << label + QStringLiteral(": ") + shownNotices(form);
        seen->unsound << unsoundItems(form);
    }
    // Scene item order is not fixed, so pages are sorted before comparing with the sorted expected
    // list.
    seen->pages.sort();
    // Back to the result piece.
    form->graph()->scene()->clearSelection();
    form->grab();
    // After every page has been opened, the result piece must show the same notices as at first.
    QCOMPARE(shownNotices(form), seen->result);
    clickOk(dialog);
}

// Returns the first graph node with the given label, or nullptr if none has it.
EDGAction *nodeLabelled(ManipulationForm *form, const QString &label)
{
    for (QGraphicsItem *item : form->graph()->scene()->items()) {
        auto *node = dynamic_cast<EDGAction *>(item);
        if (node && node->label() == label)
            return node;
    }
    return nullptr;
}

} // namespace

// savedAsStored runs each fixture through both dialogs without edits; the other two tests drag a
// lost corner or piece and check what is saved.
class TestManipulationGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void savedAsStored_data();
    void savedAsStored();
    void draggedCornerIsMended();
    void movedAndTurnedPieceIsMended();
};

void TestManipulationGeometry::initTestCase()
{
    // These names select where QSettings stores its values for the run.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestManipulationGeometry::init()
{
    // Clearing settings before each test keeps stored dialog state from one case from changing the
    // next.
    QSettings().clear();
}

void TestManipulationGeometry::savedAsStored_data()
{
    // SQL run over the fixture library to build the case.
    QTest::addColumn<QString>("sql");
    // The result piece's notice, which the experiment's preview shows too.
    QTest::addColumn<QString>("result");
    // The page of each node ("Label: notices"), sorted.
    QTest::addColumn<QStringList>("pages");

    const QString pointHeld = QStringLiteral(
            "1 area point holds values that are not finite or lie far outside any worm: the area "
            "leaves it out and its handle is shown at a safe place. The stored values are kept "
            "unless you drag it.");
    const QString offset = QStringLiteral(
            "The second piece's offset is not finite or lies far outside any worm: the piece is "
            "shown at a safe place. The stored offset is kept unless you drag the piece.");
    const QString turn = QStringLiteral(
            "The second piece's turn is not finite or lies far outside any worm: the piece is "
            "shown unturned. The stored turn is kept unless you turn the piece.");
    const QString onePoint = notDrawn(QStringLiteral("1 area point"), true);
    const QString onePiece = notDrawn(QStringLiteral("1 joined piece"), true);
    const QString morph = QStringLiteral("Morph: ");

    // An undamaged crop shows no notices: the result is empty and each page label is followed by
    // nothing.
    QTest::newRow("sound crop") << leaves + area("Crop", 1, 3, 1, square()) + rooted(3) << QString()
                                << QStringList {QStringLiteral("Crop: "), morph};

    // Each entry damages one corner of the square with a text or out-of-range value; label is the
    // node text as the graph shows it, e.g. "Remov".
    const struct
    {
        const char *name;
        const char *kind;
        const char *label;
        int corner;
        const char *value;
    } corners[] = {
            {"crop x nan", "Crop", "Crop", 2, "'nan', -50"},
            {"crop y 1e200", "Crop", "Crop", 0, "50, 1e200"},
            {"remove y inf", "Remove", "Remov", 1, "-50, 'inf'"},
            {"remove x -inf", "Remove", "Remov", 3, "'-inf', -50"},
            {"irradiation x text 1e309", "Irradiation", "Irrad", 2, "'1e309', -50"},
            {"irradiation y -1e200", "Irradiation", "Irrad", 0, "50, -1e200"},
    };
    // Every such case leaves out one area point at the result and shows pointHeld on the area's
    // page next to the untouched morphology page.
    for (const auto &c : corners) {
        QTest::newRow(c.name) << leaves
                        + area(c.kind, 1, 3, 1, square(c.corner, QString::fromLatin1(c.value)))
                        + rooted(3)
                              << onePoint
                              << QStringList {QString::fromLatin1(c.label) + QStringLiteral(": ")
                                                      + pointHeld,
                                              morph};
    }

    const struct
    {
        const char *name;
        const char *placement;
        bool offsetBad;
        bool turnBad;
    } placements[] = {
            {"join vector x nan", "'nan', 0, 0", true, false},
            {"join vector y 1e200", "10, 1e200, 0.5", true, false},
            {"join vector y text 1e309", "10, '1e309', 0.5", true, false},
            {"join rotation inf", "10, 20, 'inf'", false, true},
            {"join rotation 1e200", "10, 20, 1e200", false, true},
            {"join vector and rotation nan", "'nan', 'nan', 'nan'", true, true},
    };
    // The join page lists the offset notice before the turn notice, each only if that value is
    // bad.
    for (const auto &p : placements) {
        QStringList page;
        if (p.offsetBad)
            page << offset;
        if (p.turnBad)
            page << turn;
        // Expected pages are the join plus one "Morph: " page for each of the two joined
        // morphology actions.
        QTest::newRow(p.name) << leaves + join(1, 3, 1, 2, QString::fromLatin1(p.placement))
                        + rooted(3)
                              << onePiece
                              << QStringList {QStringLiteral("Join: ") + page.join('\n'), morph,
                                              morph};
    }

    // An irradiation over a join of a crop (over action 1) and action 2.
    QTest::newRow("irradiation over a turned join of a crop")
            << leaves + area("Crop", 1, 3, 1, square(1, QStringLiteral("9e999, 50")))
                    + join(1, 4, 3, 2, QStringLiteral("30, 0, 'nan'"))
                    + area("Irradiation", 1, 5, 4, square(3, QStringLiteral("50, 'nan'")))
                    + rooted(5)
            << notDrawn(QStringLiteral("2 area points and 1 joined piece"), false)
            << QStringList {
                       QStringLiteral("Crop: ") + pointHeld,
                       QStringLiteral("Irrad: ") + pointHeld + QStringLiteral("\nInput: ")
                               + notDrawn(QStringLiteral("1 area point and 1 joined piece"), false),
                       QStringLiteral("Join: ") + turn + QStringLiteral("\nInputs: ") + onePoint,
                       morph, morph};
    // A crop over a remove whose every corner is lost.
    QTest::newRow("crop over a lost remove")
            << leaves
                    + area("Remove", 1, 3, 1,
                           {QStringLiteral("'nan', 0"), QStringLiteral("0, 'inf'"),
                            QStringLiteral("1e200, 1e200"), QStringLiteral("'-inf', 'nan'")})
                    + area("Crop", 1, 4, 3, square(0, QStringLiteral("'nan', 50"))) + rooted(4)
            << notDrawn(QStringLiteral("5 area points"), false)
            << QStringList {QStringLiteral("Crop: ") + pointHeld + QStringLiteral("\nInput: ")
                                    + notDrawn(QStringLiteral("4 area points"), false),
                            morph,
                            QStringLiteral("Remov: 4 area points hold values that are not finite "
                                           "or lie far outside any worm: the area leaves them "
                                           "out and their handles are shown at a safe place. The "
                                           "stored values are kept unless you drag them.")};
    // A worm that leaves out regions itself, under a damaged crop and join.
    const QString twoRegions = notDrawn(QStringLiteral("2 regions"), false);
    // Two regions per morphology leaf add up to four at the result; the crop's input has one leaf,
    // the join's inputs hold both leaves and the crop's point.
    QTest::newRow("worm, corner and join")
            << QString::fromLatin1(headParam) + leaves
                    + area("Crop", 1, 3, 1, square(2, QStringLiteral("'inf', 'inf'")))
                    + join(1, 4, 3, 2, QStringLiteral("'nan', 0, 0")) + rooted(4)
            << notDrawn(QStringLiteral("4 regions, 1 area point and 1 joined piece"), false)
            << QStringList {QStringLiteral("Crop: ") + pointHeld + QStringLiteral("\nInput: ")
                                    + twoRegions,
                            QStringLiteral("Join: ") + offset + QStringLiteral("\nInputs: ")
                                    + notDrawn(QStringLiteral("4 regions and 1 area point"), false),
                            morph + twoRegions, morph + twoRegions};
}

void TestManipulationGeometry::savedAsStored()
{
    QFETCH(QString, sql);
    QFETCH(QString, result);
    QFETCH(QStringList, pages);
    // walk sorts the pages it saw, so the expected list is sorted the same way.
    pages.sort();

    FixtureLibrary library(QStringLiteral("manipulation.trd"), sql);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QStringList before = typedRows(library);
    // Confirms the fixture built exactly one manipulation row named 'Damaged' before any dialog
    // runs.
    QCOMPARE(before.filter(QStringLiteral("Manipulation:1|'Damaged'|")).size(), 1);
    const QByteArray fileBefore = contentOf(library.path());

    // The manipulation list's Edit, OK without edits.
    Seen seen;
    {
        // The scope ends the list and driver before rows are read again, so nothing they hold can
        // still write.
        ManipulationsWidget list(library.db());
        ModalDriver driver;
        // The driver waits for a dialog with this title and runs walk on it while editManipulation
        // blocks on the modal dialog.
        driver.expectDialog(QStringLiteral("Edit worm manipulation"),
                            [&seen](QDialog *dialog) { walk(dialog, &seen); });
        list.editManipulation(1);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    }
    QCOMPARE(seen.result, result);
    QCOMPARE(seen.pages, pages);
    QVERIFY2(seen.unsound.isEmpty(), qPrintable(seen.unsound.join(QLatin1Char(' '))));
    // Pressing OK with no edits must leave every row with the same values and types.
    QCOMPARE(typedRows(library), before);

    // The experiment's preview, OK without edits.
    QString preview;
    QStringList previewUnsound;
    {
        ExperimentsWidget list(library.db());
        ModalDriver driver;
        // The experiment's preview draws the same manipulation, so it must show the result piece's
        // notices and keep its items at finite places.
        driver.expectDialog(QStringLiteral("Edit experiment"),
                            [&preview, &previewUnsound](QDialog *dialog) {
                                auto *form = qobject_cast<ExperimentForm *>(dialog);
                                QVERIFY(form);
                                form->grab();
                                // A missing preview item would make an empty notice text match an
                                // empty result by chance.
                                QVERIFY(form->manipulationPreview()->item());
                                preview = shownNotices(form->manipulationPreview());
                                previewUnsound = unsoundItems(form);
                                clickOk(dialog);
                            });
        list.editExperiment(1);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    }
    QCOMPARE(preview, result);
    QVERIFY2(previewUnsound.isEmpty(), qPrintable(previewUnsound.join(QLatin1Char(' '))));

    QCOMPARE(typedRows(library), before);
    // Besides the rows, the file's bytes must match apart from the header counters, so nothing was
    // rewritten.
    QVERIFY(contentOf(library.path()) == fileBefore);
}

void TestManipulationGeometry::draggedCornerIsMended()
{
    // Corner 2 gets a text 'nan' x, which the crop designer must leave out of its outline.
    FixtureLibrary library(QStringLiteral("corner.trd"),
                           leaves + area("Crop", 1, 3, 1, square(2, QStringLiteral("'nan', -50")))
                                   + rooted(3));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Manipulation manipulation(1, library.db());
    ManipulationForm form(&manipulation, library.db(), nullptr);
    // A fixed size gives the designer views room, so mapped points fall inside them.
    form.resize(1000, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.resultPiece()->geometryNotice()->isVisible());

    EDGAction *crop = nodeLabelled(&form, QStringLiteral("Crop"));
    QVERIFY(crop);
    click(form.graph(), crop->scenePos());
    CropDesigner *designer = form.cropArea();
    QVERIFY(designer->isVisible());
    QVERIFY(designer->geometryNotice()->isVisible());
    // The lost corner is left out of the outline; its handle waits at the
    // origin.
    QCOMPARE(designer->outline()->polygon().size(), 3);
    AreaPoint *handle = designer->handleItems().at(2);
    QVERIFY(std::isnan(handle->areaPoint()->position().x()));
    // The handle keeps its finite y of -50 and shows x as 0, so it can be grabbed and dragged.
    QCOMPARE(handle->pos(), QPointF(0, -50));

    const QPoint from = designer->mapFromScene(handle->pos());
    const QPoint to = designer->mapFromScene(QPointF(-50, -50));
    drag(designer, from, to);
    const QPointF mended = handle->areaPoint()->position();
    // Mapping between view pixels and scene units rounds, so the mended corner is accepted within
    // 3 units of (-50, -50).
    QVERIFY2(std::abs(mended.x() + 50) < 3 && std::abs(mended.y() + 50) < 3,
             qPrintable(QStringLiteral("%1 %2").arg(mended.x()).arg(mended.y())));
    QCOMPARE(designer->outline()->polygon().size(), 4);
    QVERIFY(!designer->geometryNotice()->isVisible());

    // Clearing the selection shows the result piece again, which should now leave nothing out.
    form.graph()->scene()->clearSelection();
    QVERIFY(form.resultPiece()->isVisible());
    QVERIFY(form.resultPiece()->item()->leftOut().isEmpty());
    QVERIFY(!form.resultPiece()->geometryNotice()->isVisible());

    // Saved: the dragged corner as a number, the other corners as they were.
    const QStringList before = typedRows(library);
    QVERIFY(manipulation.submit(library.db()) > 0);
    const QList<Row> points = library.rows(QStringLiteral(
            "SELECT typeof(PointX), PointX, PointY FROM CropActionAreaPoint ORDER BY PointInd"));
    QCOMPARE(points.size(), 4);
    QCOMPARE(points.at(2).at(0).toString(), QStringLiteral("real"));
    QCOMPARE(points.at(2).at(1).toDouble(), mended.x());
    QCOMPARE(points.at(2).at(2).toDouble(), mended.y());
    QStringList after = typedRows(library);
    QCOMPARE(after.filter(QStringLiteral("CropActionAreaPoint:")).size(), 4);
    // Exactly one corner row, the one whose quoted first value is 3, may differ; removing it from
    // both snapshots must leave them equal.
    const QStringList changed = QStringList(after).filter(QStringLiteral("CropActionAreaPoint:3|"));
    QCOMPARE(changed.size(), 1);
    after.removeAll(changed.first());
    QStringList expected = before;
    expected.removeAll(before.filter(QStringLiteral("CropActionAreaPoint:3|")).first());
    QCOMPARE(after, expected);
}

void TestManipulationGeometry::movedAndTurnedPieceIsMended()
{
    FixtureLibrary library(QStringLiteral("piece.trd"),
                           leaves + join(1, 3, 1, 2, QStringLiteral("'nan', 1e200, 'inf'"))
                                   + rooted(3));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Manipulation manipulation(1, library.db());
    ManipulationForm form(&manipulation, library.db(), nullptr);
    form.resize(1000, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    EDGAction *node = nodeLabelled(&form, QStringLiteral("Join"));
    QVERIFY(node);
    click(form.graph(), node->scenePos());
    JoinDesigner *designer = form.join();
    QVERIFY(designer->isVisible());
    // Action row 3 is the join and the root, so the root action can be cast to JoinAction.
    auto *join = static_cast<JoinAction *>(manipulation.rootAction());
    QCOMPARE(designer->second()->pos(), QPointF(0, 0));
    QCOMPARE(designer->second()->rotation(), 0.0);
    QVERIFY(designer->geometryNotice()->text().contains(QLatin1String("offset")));
    QVERIFY(designer->geometryNotice()->text().contains(QLatin1String("turn")));

    // Dragged: the offset is a place again, the turn still lost.
    const QPoint origin = designer->mapFromScene(QPointF(0, 0));
    // A 30-pixel horizontal drag gives a finite, positive x and a y of exactly 0 from the shown
    // origin; the turn is left as stored.
    drag(designer, origin, origin + QPoint(30, 0));
    QVERIFY(std::isfinite(join->vectX()) && join->vectX() > 0);
    QCOMPARE(join->vectY(), 0.0);
    QVERIFY(std::isinf(join->rot()));
    QVERIFY(designer->geometryNotice()->isVisible());
    QVERIFY(!designer->geometryNotice()->text().contains(QLatin1String("offset")));

    // Turned from where it is shown: a quarter turn from nothing.
    const QPointF centre = designer->second()->pos();
    // reach lies 20 units past the piece's right edge, so the press lands outside the piece; the
    // check below confirms it misses the piece.
    const double reach = designer->second()->sceneBoundingRect().right() + 20 - centre.x();
    const QPoint right = designer->mapFromScene(centre + QPointF(reach, 0));
    const QPoint above = designer->mapFromScene(centre + QPointF(0, reach));
    // The middle move at 45 degrees lets the turn sweep through a quarter rather than jump from
    // right to above.
    const QPoint between = designer->mapFromScene(centre + QPointF(reach, reach) / std::sqrt(2.0));
    QVERIFY(!designer->second()->contains(
            designer->second()->mapFromScene(designer->mapToScene(right))));
    QWidget *viewport = designer->viewport();
    send(viewport, QEvent::MouseButtonPress, right, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, between, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, above, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, above, Qt::LeftButton, Qt::NoButton);
    // Turning starts from the shown zero, not the stored infinity, so a quarter turn stores about
    // π/2, within 0.05.
    QVERIFY2(std::abs(join->rot() - M_PI / 2) < 0.05, qPrintable(QString::number(join->rot())));
    QVERIFY(!designer->geometryNotice()->isVisible());

    form.graph()->scene()->clearSelection();
    QVERIFY(form.resultPiece()->item()->leftOut().isEmpty());
    QVERIFY(!form.resultPiece()->geometryNotice()->isVisible());
    QVERIFY(manipulation.submit(library.db()) > 0);
    const QList<Row> stored = library.rows(QStringLiteral(
            "SELECT typeof(VectX), typeof(VectY), typeof(Rot), Rot FROM JoinAction"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().mid(0, 3),
             Row({QStringLiteral("real"), QStringLiteral("real"), QStringLiteral("real")}));
    QCOMPARE(stored.first().at(3).toDouble(), join->rot());
}

TARVEL_TEST_MAIN(TestManipulationGeometry)
#include "tst_manipulationgeometry.moc"
