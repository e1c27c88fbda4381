/*
 * Builds trees of manipulation actions (a morphology root, crop, remove, join and irradiation
 * steps) and checks how they are saved to, erased from and loaded back out of a fixture library
 * database. Most tests create a FixtureLibrary, build a tree with the Manipulation add methods,
 * submit it, and then inspect table rows, statement traces or the shape string from the helper
 * below. A StatementTrace records only the statements made after it is created, so each test
 * creates one just before the step whose order it checks. Tests that pass a null DB run entirely
 * in memory, with a wild-type morphology that no library holds.
 */
#include "ActionAreaPoint.h"
#include "CropAction.h"
#include "DB.h"
#include "IrradiationAction.h"
#include "JoinAction.h"
#include "Manipulation.h"
#include "Morphology.h"
#include "MorphologyAction.h"
#include "RecordFixtures.h"
#include "RemoveAction.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <QScopedPointer>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Every table that a stored tree writes to. Morphology is left out because the trees only refer to
// its rows, so tests count it on its own. Snapshots over this list show that a refused save or
// erase left the tree's rows unchanged.
const QStringList actionTables {
        QStringLiteral("Manipulation"),          QStringLiteral("ManipulationAction"),
        QStringLiteral("MorphologyAction"),      QStringLiteral("CropAction"),
        QStringLiteral("CropActionAreaPoint"),   QStringLiteral("RemoveAction"),
        QStringLiteral("RemoveActionAreaPoint"), QStringLiteral("JoinAction"),
        QStringLiteral("IrradiationAction"),     QStringLiteral("IrradiationActionAreaPoint")};

// Appends four corners of a square of side 2 * half centred on the origin, starting at (half,
// half) and going counter-clockwise. Index -1 appends, so the points get indexes 0 to 3 in this
// order. storedPointOrder relies on this order to know which stored row holds (-50, 50).
void addSquare(AreaAction *action, double half = 50)
{
    action->insertAreaPoint(QPointF(half, half), -1);
    action->insertAreaPoint(QPointF(-half, half), -1);
    action->insertAreaPoint(QPointF(-half, -half), -1);
    action->insertAreaPoint(QPointF(half, -half), -1);
}

// Turns each recorded write into a short signature such as "INSERT CropAction" or "DELETE
// CropActionAreaPoint 1", as the expected lists below show, so a whole save can be compared as a
// list of strings.
QStringList writeSignatures(const StatementTrace &trace)
{
    return signatures(trace.writes());
}

// Rows of a file that break a foreign key.
int foreignKeyFaults(const FixtureLibrary &library)
{
    // SQLite's foreign_key_check returns one row per row whose reference points nowhere, so 0
    // means every stored reference resolves.
    return library.rows(QStringLiteral("PRAGMA foreign_key_check")).size();
}

// The whole tree in loading order, one word per action: kind and the number
// of area points, so two trees compare by shape.
QString shape(const ManipulationAction *action)
{
    // A missing input prints "-". damagedTrees expects this wherever an input could not be read.
    if (!action)
        return QStringLiteral("-");
    switch (action->kind()) {
    case ManipulationActionKind::MorphologyAction:
        return QStringLiteral("M");
    case ManipulationActionKind::JoinAction: {
        const auto *join = static_cast<const JoinAction *>(action);
        return QStringLiteral("J(%1,%2)")
                .arg(shape(join->fromAction1()), shape(join->fromAction2()));
    }
    // Any kind other than morphology or join is taken to be an area action. Crop and remove get
    // their own letters and every other kind prints "I". For example, a crop with four points over
    // the root prints "C4(M)".
    default: {
        const auto *area = static_cast<const AreaAction *>(action);
        const char *letter = action->kind() == ManipulationActionKind::CropAction ? "C"
                : action->kind() == ManipulationActionKind::RemoveAction          ? "R"
                                                                                  : "I";
        return QStringLiteral("%1%2(%3)")
                .arg(QLatin1String(letter))
                .arg(area->areaPoints().size())
                .arg(shape(area->fromAction()));
    }
    }
}

} // namespace

// Each private slot is one test case. A slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class TestManipulation : public QObject
{
    Q_OBJECT

private slots:
    void newManipulationSavedAtOnce();
    void stackedActionsStoreActionRowIds();
    void saveOrder();
    void joinSavesFirstInputFirst();
    void eraseOrder();
    void refusedEraseOfOwnRowKeepsTree();
    void refusedSaveLeavesActionTables();
    void loadRoundTrip();
    void copies_data();
    void copies();
    void savedIntoAnotherLibrary();
    void removeActions_data();
    void removeActions();
    void areaPointNumbering_data();
    void areaPointNumbering();
    void storedPointOrder();
    void equality_data();
    void equality();
    void damagedTrees_data();
    void damagedTrees();
    void sourceMorphologiesInOrder();
    void secondSaveAfterRollback();
};

// A fresh Manipulation already holds exactly one action, a morphology root. Saving it writes
// action rows but no Morphology row, because the wild type it uses is already stored as morphology
// 1.
void TestManipulation::newManipulationSavedAtOnce()
{
    FixtureLibrary library(QStringLiteral("new.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const int morphologies = library.count(QStringLiteral("Morphology"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Intact"));
    QCOMPARE(manipulation.actions().size(), 1);
    QCOMPARE(manipulation.rootAction()->kind(), ManipulationActionKind::MorphologyAction);

    // submit returns the manipulation's row id, which is greater than 0 on success.
    // refusedSaveLeavesActionTables shows that it returns 0 on failure.
    const int id = manipulation.submit(library.db());
    QVERIFY(id > 0);
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies);
    QCOMPARE(library.count(QStringLiteral("MorphologyAction")), 1);
    const Row action = library.rows(QStringLiteral("SELECT Id, MorphologyAction, RemoveAction, "
                                                   "CropAction, JoinAction, IrradiationAction "
                                                   "FROM ManipulationAction"))
                               .value(0);
    QCOMPARE(action.value(1).toInt(), manipulation.rootAction()->id());
    // Columns 2 to 5 are the other kind columns. Only the column of the action's own kind may be
    // set.
    for (int column = 2; column <= 5; ++column)
        QVERIFY(action.value(column).isNull());
    QCOMPARE(library.value(QStringLiteral("SELECT RootAction FROM Manipulation")).toInt(),
             action.value(0).toInt());
    QCOMPARE(library.value(QStringLiteral("SELECT Morphology FROM MorphologyAction")).toInt(), 1);
}

// addCropAction and addRemoveAction put the new action on top of the given one: the new action
// becomes the root and the parent of its input. Saving numbers the action rows from the bottom up:
// morphology 1, crop 2, remove 3.
void TestManipulation::stackedActionsStoreActionRowIds()
{
    FixtureLibrary library(QStringLiteral("stacked.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Stacked"));
    ManipulationAction *morph = manipulation.rootAction();
    CropAction *crop = manipulation.addCropAction(morph);
    addSquare(crop);
    RemoveAction *remove = manipulation.addRemoveAction(crop);
    addSquare(remove, 20);
    QCOMPARE(manipulation.rootAction(), remove);
    QCOMPARE(crop->parent(), remove);
    QCOMPARE(morph->parent(), crop);

    const int id = manipulation.submit(library.db());
    QVERIFY(id > 0);
    // Each kind table has one row, so the kind ids stay at 1 while the
    // action rows count up: the two ids differ above the root.
    QCOMPARE(crop->id(), 1);
    QCOMPARE(remove->id(), 1);
    QCOMPARE(crop->actionRowId(), 2);
    QCOMPARE(remove->actionRowId(), 3);
    QCOMPARE(library.value(QStringLiteral("SELECT RootAction FROM Manipulation")).toInt(), 3);
    // FromAction holds the ManipulationAction row of the input (the crop's row 2), not the input's
    // CropAction id. This is why the two id sequences must stay apart.
    QCOMPARE(library.value(QStringLiteral("SELECT FromAction FROM RemoveAction")).toInt(), 2);
    QCOMPARE(library.value(QStringLiteral("SELECT FromAction FROM CropAction")).toInt(),
             morph->actionRowId());
    QCOMPARE(library.value(QStringLiteral("SELECT RemoveAction FROM ManipulationAction "
                                          "WHERE Id = 3"))
                     .toInt(),
             remove->id());
    // Area points refer to the kind row (CropAction id 1), not to the action row.
    QCOMPARE(library.rows(QStringLiteral("SELECT DISTINCT CropAction FROM CropActionAreaPoint")),
             QList<Row>({Row {crop->id()}}));
    QCOMPARE(foreignKeyFaults(library), 0);
}

// Checks the exact statement order of a first save (an insert per row) and of a second save (an
// update per row).
void TestManipulation::saveOrder()
{
    FixtureLibrary library(QStringLiteral("order.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Cropped"));
    CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
    addSquare(crop);

    // The trace starts here, so the writes made while the fixture was being set up are not part of
    // the comparison.
    StatementTrace trace(library.db());
    QVERIFY(manipulation.submit(library.db()) > 0);
    // Deepest first; the stored wild type is written by id only.
    QCOMPARE(writeSignatures(trace),
             QStringList({QStringLiteral("BEGIN TRANSACTION;"),
                          QStringLiteral("INSERT MorphologyAction"),
                          QStringLiteral("INSERT ManipulationAction"),
                          QStringLiteral("INSERT CropAction"),
                          QStringLiteral("INSERT CropActionAreaPoint"),
                          QStringLiteral("INSERT CropActionAreaPoint"),
                          QStringLiteral("INSERT CropActionAreaPoint"),
                          QStringLiteral("INSERT CropActionAreaPoint"),
                          QStringLiteral("INSERT ManipulationAction"),
                          QStringLiteral("INSERT Manipulation"), QStringLiteral("COMMIT;")}));

    // Saved again after a point was removed: the removed point goes first.
    trace.clear();
    // Removing index 0 drops the point stored as row 1. The second save deletes that row before
    // updating the rest, and the three remaining points are renumbered to 0, 1 and 2.
    crop->removeAreaPoint(0);
    QVERIFY(manipulation.submit(library.db()) > 0);
    QCOMPARE(writeSignatures(trace),
             QStringList({QStringLiteral("BEGIN TRANSACTION;"),
                          QStringLiteral("DELETE CropActionAreaPoint 1"),
                          QStringLiteral("UPDATE MorphologyAction 1"),
                          QStringLiteral("UPDATE ManipulationAction 1"),
                          QStringLiteral("UPDATE CropAction 1"),
                          QStringLiteral("UPDATE CropActionAreaPoint 2"),
                          QStringLiteral("UPDATE CropActionAreaPoint 3"),
                          QStringLiteral("UPDATE CropActionAreaPoint 4"),
                          QStringLiteral("UPDATE ManipulationAction 2"),
                          QStringLiteral("UPDATE Manipulation 1"), QStringLiteral("COMMIT;")}));
    QCOMPARE(library.rows(QStringLiteral("SELECT PointInd FROM CropActionAreaPoint ORDER BY Id")),
             QList<Row>({Row {0}, Row {1}, Row {2}}));
}

// Tree: a join over a crop on the root morphology (input 1) and a remove on the wild type (input
// 2). Saving goes depth first, input 1's branch before input 2's, so the rows are morphology 1,
// crop 2, wild type 3, remove 4 and join 5.
void TestManipulation::joinSavesFirstInputFirst()
{
    // The same tree saved into two libraries gets the same ids in both.
    QList<QStringList> traces;
    QList<QList<Row>> joins;
    // Each run uses a new library. Only the first run's trace is compared to the expected list,
    // but the join rows of both runs must match, which shows the ids do not depend on the run.
    for (int run = 0; run < 2; ++run) {
        FixtureLibrary library(QStringLiteral("join%1.trd").arg(run));
        Manipulation manipulation(library.db());
        manipulation.setName(QStringLiteral("Graft"));
        CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
        addSquare(crop);
        JoinAction *join = manipulation.addJoinAction(
                crop, TypeRegistry::instance()->wildTypeMorphology(library.db()));
        // Puts the remove between the join and its second input, so fromAction2 becomes the
        // remove, with row 4.
        RemoveAction *remove = manipulation.addRemoveAction(join->fromAction2());
        addSquare(remove, 10);
        StatementTrace trace(library.db());
        QVERIFY(manipulation.submit(library.db()) > 0);
        // touching keeps only the signatures for the named tables, so the MorphologyAction inserts
        // and the transaction statements drop out of the list.
        traces << touching(writeSignatures(trace),
                           {QStringLiteral("ManipulationAction"), QStringLiteral("CropAction"),
                            QStringLiteral("RemoveAction"), QStringLiteral("JoinAction")});
        joins << library.rows(QStringLiteral("SELECT FromAction1, FromAction2 FROM JoinAction"));
        QCOMPARE(join->fromAction1()->actionRowId(), 2);
        QCOMPARE(join->fromAction2()->actionRowId(), 4);
    }
    QCOMPARE(traces.at(0),
             QStringList({QStringLiteral("INSERT ManipulationAction"),
                          QStringLiteral("INSERT CropAction"),
                          QStringLiteral("INSERT ManipulationAction"),
                          QStringLiteral("INSERT ManipulationAction"),
                          QStringLiteral("INSERT RemoveAction"),
                          QStringLiteral("INSERT ManipulationAction"),
                          QStringLiteral("INSERT JoinAction"),
                          QStringLiteral("INSERT ManipulationAction")}));
    QCOMPARE(joins.at(0), QList<Row>({Row {2, 4}}));
    QCOMPARE(joins.at(1), joins.at(0));
}

// Tree: a join over a crop on the root morphology, with the wild type as its second input. The
// action rows are morphology 1, crop 2, wild type 3 and join 4. Erasing goes top down: the
// Manipulation row, then the join's rows, then all of input 1's branch (crop points, crop, its
// morphology), then input 2.
void TestManipulation::eraseOrder()
{
    FixtureLibrary library(QStringLiteral("erase.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Gone"));
    CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
    addSquare(crop);
    manipulation.addJoinAction(crop, TypeRegistry::instance()->wildTypeMorphology(library.db()));
    QVERIFY(manipulation.submit(library.db()) > 0);
    const int morphologies = library.count(QStringLiteral("Morphology"));

    StatementTrace trace(library.db());
    QVERIFY(manipulation.erase());
    QCOMPARE(writeSignatures(trace),
             QStringList({QStringLiteral("BEGIN TRANSACTION;"),
                          QStringLiteral("DELETE Manipulation 1"),
                          QStringLiteral("DELETE ManipulationAction 4"),
                          QStringLiteral("DELETE JoinAction 1"),
                          QStringLiteral("DELETE ManipulationAction 2"),
                          QStringLiteral("DELETE CropActionAreaPoint 1"),
                          QStringLiteral("DELETE CropActionAreaPoint 2"),
                          QStringLiteral("DELETE CropActionAreaPoint 3"),
                          QStringLiteral("DELETE CropActionAreaPoint 4"),
                          QStringLiteral("DELETE CropAction 1"),
                          QStringLiteral("DELETE ManipulationAction 1"),
                          QStringLiteral("DELETE MorphologyAction 1"),
                          QStringLiteral("DELETE ManipulationAction 3"),
                          QStringLiteral("DELETE MorphologyAction 2"), QStringLiteral("COMMIT;")}));
    // Nothing of the tree is left in any of its tables, while the Morphology rows it referred to
    // all stay.
    for (const QString &table : actionTables)
        QCOMPARE(library.count(table), 0);
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies);
}

// An Experiment row that refers to the manipulation makes the first delete fail its foreign key.
// erase then returns false, writes exactly one log line and keeps the manipulation's id.
void TestManipulation::refusedEraseOfOwnRowKeepsTree()
{
    FixtureLibrary library(QStringLiteral("inuse.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("In use"));
    addSquare(manipulation.addRemoveAction(manipulation.rootAction()));
    const int id = manipulation.submit(library.db());
    QVERIFY(id > 0);
    // Publication row 1 is made first so the Experiment row's own Publication reference is valid.
    QVERIFY(library.exec(QStringLiteral("INSERT INTO Publication (Id, Title) VALUES (1, 'P');"
                                        "INSERT INTO Experiment (Id, Name, Manipulation, "
                                        "Publication) VALUES (1, 'Uses it', %1, 1);")
                                 .arg(id)));
    const QStringList before = snapshot(library, actionTables);
    LogWatch log;

    StatementTrace trace(library.db());
    QVERIFY(!manipulation.erase());
    // Nothing of the tree is touched once the own row is refused.
    const QStringList deletes = writeSignatures(trace).filter(QStringLiteral("DELETE"));
    QCOMPARE(deletes, QStringList({QStringLiteral("DELETE Manipulation 1")}));
    QCOMPARE(snapshot(library, actionTables), before);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains(QLatin1String("DBElementData:endErase: error")),
             qPrintable(log.lines().first()));
    QVERIFY2(log.lines().first().contains(QLatin1String("FOREIGN KEY")),
             qPrintable(log.lines().first()));
    QCOMPARE(manipulation.id(), id);
}

// A second manipulation with the same name breaks a UNIQUE rule. Saving writes the Manipulation
// row last, after all the action rows, so this check shows that those earlier inserts are rolled
// back.
void TestManipulation::refusedSaveLeavesActionTables()
{
    FixtureLibrary library(QStringLiteral("duplicate.trd"));
    Manipulation first(library.db());
    first.setName(QStringLiteral("Twice"));
    QVERIFY(first.submit(library.db()) > 0);
    const QStringList before = snapshot(library, actionTables);

    // Its tree has more rows than the first, so a failed rollback would show up in the snapshot.
    Manipulation second(library.db());
    second.setName(QStringLiteral("Twice"));
    CropAction *crop = second.addCropAction(second.rootAction());
    addSquare(crop);
    second.addJoinAction(crop, TypeRegistry::instance()->wildTypeMorphology(library.db()));
    LogWatch log;
    QCOMPARE(second.submit(library.db()), 0);
    QCOMPARE(snapshot(library, actionTables), before);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains(QLatin1String("DBElementData:endSubmit: error: ")),
             qPrintable(log.lines().first()));
    QVERIFY2(log.lines().first().contains(QLatin1String("UNIQUE")),
             qPrintable(log.lines().first()));
    // Every id handed out inside the rolled-back save is given back.
    QCOMPARE(second.id(), 0);
    // All action ids and action row ids are reset to 0, so the next submit inserts fresh rows
    // instead of updating rows that were never kept.
    for (const ManipulationAction *action : second.actions()) {
        QCOMPARE(action->id(), 0);
        QCOMPARE(action->actionRowId(), 0);
    }
    // A new name removes the clash. The retry must then leave no broken reference from the
    // rolled-back attempt.
    second.setName(QStringLiteral("Once"));
    QVERIFY(second.submit(library.db()) > 0);
    QCOMPARE(foreignKeyFaults(library), 0);
}

// Saves a tree with all five kinds, then loads it by id and checks that the loaded tree matches
// the saved one in kind, value, id and parent links.
void TestManipulation::loadRoundTrip()
{
    FixtureLibrary library(QStringLiteral("load.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Round trip"));
    ManipulationAction *morph = manipulation.rootAction();
    IrradiationAction *irradiation = manipulation.addIrradiationAction(morph);
    addSquare(irradiation, 30);
    JoinAction *join = manipulation.addJoinAction(
            irradiation, TypeRegistry::instance()->wildTypeMorphology(library.db()));
    join->setVectX(12.5);
    join->setVectY(-3.25);
    join->setRot(1.0471975511965976);
    CropAction *crop = manipulation.addCropAction(join->fromAction2());
    // A point whose coordinates have no exact binary form checks that stored values come back
    // close enough for isEqual to hold.
    crop->insertAreaPoint(QPointF(1.0 / 3, 2.0 / 7), -1);
    RemoveAction *remove = manipulation.addRemoveAction(join);
    addSquare(remove, 5);
    const int id = manipulation.submit(library.db());
    QVERIFY(id > 0);

    Manipulation loaded(id, library.db());
    QVERIFY(!loaded.isDamaged());
    QCOMPARE(loaded.name(), manipulation.name());
    QVERIFY(loaded.rootAction()->isEqual(manipulation.rootAction()));
    QCOMPARE(shape(loaded.rootAction()), QStringLiteral("R4(J(I4(M),C1(M)))"));
    // Each action before its inputs, input 1's branch before input 2's.
    QStringList kinds;
    for (const ManipulationAction *action : loaded.actions())
        kinds << QString::number(int(action->kind()));
    // The same kinds, in the order R, J, I, M, C, M that the shape string above shows.
    QCOMPARE(kinds, QStringList({"2", "4", "5", "1", "3", "1"}));
    auto *loadedJoin = static_cast<JoinAction *>(
            static_cast<RemoveAction *>(loaded.rootAction())->fromAction());
    QCOMPARE(loadedJoin->rot(), join->rot());
    // Loading links each input back to the action above it, as the add methods do.
    QCOMPARE(loadedJoin->parent(), loaded.rootAction());
    QCOMPARE(loadedJoin->fromAction2()->parent(), loadedJoin);
    QCOMPARE(loadedJoin->actionRowId(), join->actionRowId());
    QCOMPARE(loadedJoin->id(), join->id());
    // A changed value makes the trees differ.
    loadedJoin->setRot(join->rot() + 1e-13);
    QVERIFY(!loaded.rootAction()->isEqual(manipulation.rootAction()));
}

// Runs copies once with the ids dropped and once with them kept.
void TestManipulation::copies_data()
{
    QTest::addColumn<bool>("copyIds");
    QTest::newRow("without ids") << false;
    QTest::newRow("with ids") << true;
}

void TestManipulation::copies()
{
    QFETCH(bool, copyIds);
    FixtureLibrary library(QStringLiteral("copy.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Original"));
    CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
    addSquare(crop);
    manipulation.addJoinAction(crop, TypeRegistry::instance()->wildTypeMorphology(library.db()));
    QVERIFY(manipulation.submit(library.db()) > 0);
    const int morphologies = library.count(QStringLiteral("Morphology"));
    const int actionRows = library.count(QStringLiteral("ManipulationAction"));

    // Without ids, the copy has manipulation id 0 and every action row id 0, so submitting it
    // inserts a second tree, and it is renamed first to avoid the UNIQUE clash. With ids, the same
    // submit updates the original rows, leaving the row counts as they were.
    Manipulation copy(manipulation, copyIds);
    QCOMPARE(copy.actions().size(), manipulation.actions().size());
    QVERIFY(copy.rootAction()->isEqual(manipulation.rootAction()));
    QSet<int> originalRows;
    for (const ManipulationAction *action : manipulation.actions())
        originalRows.insert(action->actionRowId());
    QSet<int> copyRows;
    for (const ManipulationAction *action : copy.actions()) {
        // Every copied action points to the copy, not to the manipulation it came from.
        QCOMPARE(action->manipulation(), &copy);
        copyRows.insert(action->actionRowId());
    }
    QCOMPARE(copyRows, copyIds ? originalRows : QSet<int>({0}));
    QCOMPARE(copy.id(), copyIds ? manipulation.id() : 0);
    // The source morphologies stay the same stored rows.
    const QList<Morphology *> sources = copy.rootAction()->sourceMorphologies();
    for (const Morphology *morphology : sources)
        QCOMPARE(morphology->id(), 1);

    if (!copyIds)
        copy.setName(QStringLiteral("Original - copy"));
    QVERIFY(copy.submit(library.db()) > 0);
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies);
    QCOMPARE(library.count(QStringLiteral("ManipulationAction")),
             copyIds ? actionRows : 2 * actionRows);
    QCOMPARE(library.count(QStringLiteral("Manipulation")), copyIds ? 1 : 2);
    QCOMPARE(foreignKeyFaults(library), 0);
}

// A manipulation saved into one library is then submitted into a second library.
void TestManipulation::savedIntoAnotherLibrary()
{
    FixtureLibrary library(QStringLiteral("from.trd"));
    FixtureLibrary other(QStringLiteral("to.trd"), QString(), FixtureLibrary::KeepRegistry);
    // The built-in worm, without the seed rows' species that the other
    // library holds already.
    Manipulation manipulation(static_cast<DB *>(nullptr));
    manipulation.setName(QStringLiteral("Travels"));
    addSquare(manipulation.addCropAction(manipulation.rootAction()));
    QVERIFY(manipulation.submit(library.db()) > 0);
    const int morphologies = other.count(QStringLiteral("Morphology"));
    LogWatch log;
    // The second submit must write the whole tree anew into the other library, including one new
    // Morphology row. Any logged errors are shown if it fails.
    QVERIFY2(manipulation.submit(other.db()) > 0, qPrintable(log.lines().join('\n')));
    QCOMPARE(other.count(QStringLiteral("Morphology")), morphologies + 1);
    QCOMPARE(other.count(QStringLiteral("CropActionAreaPoint")), 4);
    QCOMPARE(foreignKeyFaults(other), 0);
}

// shapeAfter is the tree left after the removal, and actionRowsAfter is the number of stored
// action rows once it has been saved again. The root morphology and the join's wild-type leaf
// cannot be removed. For example, the full tree has 5 rows (morphology, crop, wild type, remove,
// join), and removing the join leaves C4(M) with 2 rows.
void TestManipulation::removeActions_data()
{
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("shapeAfter");
    QTest::addColumn<int>("actionRowsAfter");

    // build: crop above the root, then a join above it whose second input
    // carries a remove. remove names the action taken out.
    QTest::newRow("the crop") << "C"
                              << "crop" << true << "M" << 1;
    QTest::newRow("the root morphology") << "C"
                                         << "morph" << false << "C4(M)" << 2;
    QTest::newRow("the join") << "CJR"
                              << "join" << true << "C4(M)" << 2;
    QTest::newRow("the second branch's remove") << "CJR"
                                                << "remove" << true << "J(C4(M),M)" << 4;
    QTest::newRow("a leaf of the join") << "CJR"
                                        << "leaf" << false << "J(C4(M),R4(M))" << 5;
}

void TestManipulation::removeActions()
{
    QFETCH(QString, build);
    QFETCH(QString, remove);
    QFETCH(bool, removed);
    QFETCH(QString, shapeAfter);
    QFETCH(int, actionRowsAfter);

    FixtureLibrary library(QStringLiteral("remove.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Pruned"));
    ManipulationAction *morph = manipulation.rootAction();
    CropAction *crop = manipulation.addCropAction(morph);
    addSquare(crop);
    JoinAction *join = nullptr;
    RemoveAction *cut = nullptr;
    if (build.contains(QLatin1Char('J'))) {
        join = manipulation.addJoinAction(
                crop, TypeRegistry::instance()->wildTypeMorphology(library.db()));
        cut = manipulation.addRemoveAction(join->fromAction2());
        addSquare(cut);
    }
    QVERIFY(manipulation.submit(library.db()) > 0);

    // Without a join, the "join", "remove" and "leaf" entries are null. The rows that name them
    // all build "CJR".
    const QHash<QString, ManipulationAction *> named {
            {QStringLiteral("crop"), crop},
            {QStringLiteral("morph"), morph},
            {QStringLiteral("join"), join},
            {QStringLiteral("remove"), cut},
            {QStringLiteral("leaf"), cut ? cut->fromAction() : nullptr}};
    ManipulationAction *target = named.value(remove);
    const int before = manipulation.actions().size();
    QCOMPARE(manipulation.removeAction(target), removed);
    QCOMPARE(shape(manipulation.rootAction()), shapeAfter);
    // Whatever becomes the root after the removal is left with no parent.
    QCOMPARE(manipulation.rootAction()->parent(), nullptr);
    if (!removed)
        QCOMPARE(manipulation.actions().size(), before);

    // The rows go at the next save, and nothing is left pointing at them.
    QVERIFY(manipulation.submit(library.db()) > 0);
    QCOMPARE(library.count(QStringLiteral("ManipulationAction")), actionRowsAfter);
    QCOMPARE(foreignKeyFaults(library), 0);
    Manipulation loaded(manipulation.id(), library.db());
    QCOMPARE(shape(loaded.rootAction()), shapeAfter);
    QVERIFY(!loaded.isDamaged());
}

// An inserted point has x = -1, so its tag is -1 in tagsAfter. Index -1 and an index equal to the
// point count both append.
void TestManipulation::areaPointNumbering_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("tagsAfter");

    // Points are tagged by their x coordinate, 10 x their first index.
    QTest::newRow("append to none") << 0 << "insert" << -1 << QList<int>({-1});
    QTest::newRow("append to four") << 4 << "insert" << -1 << QList<int>({0, 10, 20, 30, -1});
    QTest::newRow("insert at 1") << 4 << "insert" << 1 << QList<int>({0, -1, 10, 20, 30});
    QTest::newRow("insert at the end") << 4 << "insert" << 4 << QList<int>({0, 10, 20, 30, -1});
    QTest::newRow("remove 0") << 4 << "remove" << 0 << QList<int>({10, 20, 30});
    QTest::newRow("remove last") << 4 << "remove" << 3 << QList<int>({0, 10, 20});
}

void TestManipulation::areaPointNumbering()
{
    QFETCH(int, points);
    QFETCH(QString, operation);
    QFETCH(int, index);
    QFETCH(QList<int>, tagsAfter);

    // Numbering runs in memory, so no library is needed.
    Manipulation manipulation(static_cast<DB *>(nullptr));
    CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
    for (int i = 0; i < points; ++i)
        QCOMPARE(crop->insertAreaPoint(QPointF(10 * i, 0), -1)->pointInd(), i);
    if (operation == QLatin1String("insert"))
        crop->insertAreaPoint(QPointF(-1, 0), index);
    else
        crop->removeAreaPoint(index);
    QList<int> tags;
    for (int i = 0; i < crop->areaPoints().size(); ++i) {
        // After any insert or remove, every point's index equals its position again, and the
        // polygon has the same number of corners.
        QCOMPARE(crop->areaPoints().at(i)->pointInd(), i);
        tags << int(crop->areaPoints().at(i)->position().x());
    }
    QCOMPARE(tags, tagsAfter);
    QCOMPARE(crop->areaPolygon().size(), tagsAfter.size());
}

// Rewrites the stored point indexes with gaps, out of row order. Row 1 (50, 50) gets 5, row 2
// (-50, 50) gets 0, row 3 (-50, -50) gets 2, and row 4 is deleted.
void TestManipulation::storedPointOrder()
{
    FixtureLibrary library(QStringLiteral("points.trd"));
    Manipulation manipulation(library.db());
    manipulation.setName(QStringLiteral("Sparse"));
    RemoveAction *remove = manipulation.addRemoveAction(manipulation.rootAction());
    addSquare(remove);
    QVERIFY(manipulation.submit(library.db()) > 0);
    // Gaps as another program may leave them, stored out of order.
    QVERIFY(library.exec(
            QStringLiteral("UPDATE RemoveActionAreaPoint SET PointInd = 5 WHERE Id = 1;"
                           "UPDATE RemoveActionAreaPoint SET PointInd = 0 WHERE Id = 2;"
                           "UPDATE RemoveActionAreaPoint SET PointInd = 2 WHERE Id = 3;"
                           "DELETE FROM RemoveActionAreaPoint WHERE Id = 4;")));
    Manipulation loaded(manipulation.id(), library.db());
    auto *loadedRemove = static_cast<RemoveAction *>(loaded.rootAction());
    QList<int> indexes;
    for (const ActionAreaPoint *point : loadedRemove->areaPoints())
        indexes << point->pointInd();
    // Loading sorts the points by their stored index and keeps the gaps, so (-50, 50), stored with
    // index 0, becomes the first corner.
    QCOMPARE(indexes, QList<int>({0, 2, 5}));
    QCOMPARE(loadedRemove->areaPolygon().first(), QPointF(-50, 50));
    // Inserting at 1 renumbers only the points after it.
    loadedRemove->insertAreaPoint(QPointF(0, 0), 1);
    indexes.clear();
    for (const ActionAreaPoint *point : loadedRemove->areaPoints())
        indexes << point->pointInd();
    QCOMPARE(indexes, QList<int>({0, 1, 2, 3}));
    // Saving writes the renumbered indexes back to the database.
    QVERIFY(loaded.submit(library.db()) > 0);
    QCOMPARE(library.rows(QStringLiteral("SELECT PointInd FROM RemoveActionAreaPoint ORDER BY "
                                         "PointInd")),
             QList<Row>({Row {0}, Row {1}, Row {2}, Row {3}}));
}

// Points and offsets count as equal within a tolerance that lies between 1e-13 and 1e-11. The
// rotation row shows that rotation uses a finer test. Two actions of different kinds are never
// equal.
void TestManipulation::equality_data()
{
    QTest::addColumn<QString>("kindB");
    QTest::addColumn<double>("pointShift");
    QTest::addColumn<double>("vectShift");
    QTest::addColumn<double>("rotShift");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same") << "C" << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("points 1e-13 apart") << "C" << 1e-13 << 0.0 << 0.0 << true;
    QTest::newRow("points 1e-11 apart") << "C" << 1e-11 << 0.0 << 0.0 << false;
    QTest::newRow("crop and remove") << "R" << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("offsets 1e-13 apart") << "C" << 0.0 << 1e-13 << 0.0 << true;
    QTest::newRow("offsets 1e-11 apart") << "C" << 0.0 << 1e-11 << 0.0 << false;
    QTest::newRow("rotations 1e-13 apart") << "C" << 0.0 << 0.0 << 1e-13 << false;
}

void TestManipulation::equality()
{
    QFETCH(QString, kindB);
    QFETCH(double, pointShift);
    QFETCH(double, vectShift);
    QFETCH(double, rotShift);
    QFETCH(bool, equal);

    Manipulation a(static_cast<DB *>(nullptr));
    Manipulation b(static_cast<DB *>(nullptr));
    AreaAction *areaA = a.addCropAction(a.rootAction());
    // kindB "R" gives tree b a remove where tree a has a crop.
    AreaAction *areaB = kindB == QLatin1String("C")
            ? static_cast<AreaAction *>(b.addCropAction(b.rootAction()))
            : static_cast<AreaAction *>(b.addRemoveAction(b.rootAction()));
    areaA->insertAreaPoint(QPointF(1, 2), -1);
    areaB->insertAreaPoint(QPointF(1 + pointShift, 2), -1);
    JoinAction *joinA
            = a.addJoinAction(areaA, TypeRegistry::instance()->createWildTypeMorphology());
    JoinAction *joinB
            = b.addJoinAction(areaB, TypeRegistry::instance()->createWildTypeMorphology());
    joinA->setVectX(3);
    joinB->setVectX(3 + vectShift);
    joinA->setRot(0.5);
    joinB->setRot(0.5 + rotShift);
    // The check is run both ways, so isEqual must give the same answer in each direction.
    QCOMPARE(a.rootAction()->isEqual(b.rootAction()), equal);
    QCOMPARE(b.rootAction()->isEqual(a.rootAction()), equal);
}

// Each edit damages one thing in the stored tree. shapeAfter shows what could still be read, with
// "-" where an input could not be loaded. In the cycle row, the crop's input points back to the
// remove's row 3, so loading stops there. ignore_check_constraints lets an action row lose its
// kind column.
void TestManipulation::damagedTrees_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("shapeAfter");

    // The stored tree is R4(C4(M)) with action rows M 1, C 2, R 3.
    QTest::newRow("dangling root") << "UPDATE Manipulation SET RootAction = 99;"
                                   << "-";
    QTest::newRow("dangling input") << "UPDATE RemoveAction SET FromAction = 77;"
                                    << "R4(-)";
    QTest::newRow("action without kind")
            << "PRAGMA ignore_check_constraints = ON;"
               "UPDATE ManipulationAction SET CropAction = NULL WHERE Id = 2;"
            << "R4(-)";
    QTest::newRow("missing kind row") << "DELETE FROM CropAction;"
                                      << "R4(-)";
    QTest::newRow("cycle") << "UPDATE CropAction SET FromAction = 3;"
                           << "R4(C4(-))";
    QTest::newRow("self loop") << "UPDATE RemoveAction SET FromAction = 3;"
                               << "R4(-)";
}

void TestManipulation::damagedTrees()
{
    QFETCH(QString, edit);
    QFETCH(QString, shapeAfter);

    FixtureLibrary library(QStringLiteral("damaged.trd"));
    int id = 0;
    {
        Manipulation manipulation(library.db());
        manipulation.setName(QStringLiteral("Damaged"));
        CropAction *crop = manipulation.addCropAction(manipulation.rootAction());
        addSquare(crop);
        addSquare(manipulation.addRemoveAction(crop));
        id = manipulation.submit(library.db());
        QVERIFY(id > 0);
    }
    QVERIFY(library.exec(edit));

    Manipulation loaded(id, library.db());
    QVERIFY(loaded.isDamaged());
    // Exactly one load fault is reported for the single damage.
    QCOMPARE(loaded.loadFaults().size(), 1);
    QCOMPARE(shape(loaded.rootAction()), shapeAfter);
    // What was read can still be copied, compared and edited.
    Manipulation copy(loaded, false);
    QVERIFY(copy.isDamaged());
    // A dangling root leaves no root action at all, so these calls are made only when one was
    // read.
    if (loaded.rootAction()) {
        QVERIFY(copy.rootAction()->isEqual(loaded.rootAction()));
        loaded.rootAction()->sourceMorphologies();
        QVERIFY(loaded.removeAction(loaded.rootAction()));
    }
    // Saving it cannot write a tree with holes.
    const QStringList before = snapshot(library, actionTables);
    // A copy of a damaged tree is still damaged. Its submit returns 0, and none of the tree's
    // tables change.
    QCOMPARE(copy.submit(library.db()), 0);
    QCOMPARE(snapshot(library, actionTables), before);
}

// sourceMorphologies lists the input chain's morphologies before the join's own second input, so
// nested joins give M1, M2, M3 from the innermost outward.
void TestManipulation::sourceMorphologiesInOrder()
{
    Manipulation manipulation(static_cast<DB *>(nullptr));
    manipulation.rootAction()->sourceMorphologies().first()->setName(QStringLiteral("M1"));
    auto named = [](const QString &name) {
        Morphology *morphology = TypeRegistry::instance()->createWildTypeMorphology();
        morphology->setName(name);
        return morphology;
    };
    JoinAction *inner = manipulation.addJoinAction(manipulation.rootAction(), named("M2"));
    // Each join becomes the new root, with the previous root as its first input.
    JoinAction *outer = manipulation.addJoinAction(inner, named("M3"));
    QStringList names;
    for (const Morphology *morphology : outer->sourceMorphologies())
        names << morphology->name();
    QCOMPARE(names, QStringList({"M1", "M2", "M3"}));
    QCOMPARE(manipulation.rootAction(), outer);
}

void TestManipulation::secondSaveAfterRollback()
{
    // An unstored wild type in a library without morphology 1 is saved with
    // the manipulation, once.
    FixtureLibrary library(QStringLiteral("nowild.trd"));
    Manipulation manipulation(static_cast<DB *>(nullptr));
    manipulation.setName(QStringLiteral("Fresh"));
    const int morphologies = library.count(QStringLiteral("Morphology"));
    // The first save stores the wild type as a new Morphology row. The second save reuses that
    // stored row and adds no second one.
    QVERIFY(manipulation.submit(library.db()) > 0);
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies + 1);
    QVERIFY(manipulation.submit(library.db()) > 0);
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies + 1);
}

TARVEL_TEST_GUILESS_MAIN(TestManipulation)
#include "tst_manipulation.moc"
