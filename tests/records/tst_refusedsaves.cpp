/*
 * Checks that a refused save of a record with removed children leaves the library unchanged and
 * keeps those removals pending, so a later save still carries them out. Refusals come from a
 * temporary trigger on the library's connection, from a reference that fails only at commit, or
 * from a refused save at an inner level of an open transaction. The first test compares the
 * retried library with a second library where the same edit was saved once. The second test saves
 * two patterns inside a transaction the test opened, deletes one of them, and ends the transaction
 * three ways. The third damages one pattern's organ reference and checks that the morphology save
 * issues no writes.
 */
#include "ActionAreaPoint.h"
#include "AnnotatedOntologyTerm.h"
#include "AreaAction.h"
#include "DB.h"
#include "Experiment.h"
#include "ExperimentDrug.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternOrgan.h"
#include "Gene.h"
#include "Manipulation.h"
#include "ManipulationAction.h"
#include "Morphology.h"
#include "MorphologyImage.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "RegionsLink.h"
#include "ResultSet.h"
#include "ResultantMorphology.h"
#include "StatementTrace.h"
#include "TestMain.h"

#include <functional>
#include <memory>

#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Patterns 20 to 22 on morphology 1, two pictures of it, a manipulation
// cropping it (four corners) and an experiment on that manipulation with
// two drugs, a gene and one result set of two morphologies.
QString fixture()
{
    // QString::arg replaces every %1, so both MorphologyImage rows get this same picture literal.
    const QString picture = hex(pngBytes(Qt::yellow));
    // The crop action builds on ManipulationAction 1, and ManipulationAction 2 wraps the crop and
    // is the manipulation's root. So removing the root action has a chain of rows below it.
    return patternRowsSql(1, 3, 20)
            + QStringLiteral(
                      "INSERT INTO MorphologyImage (Id, Morphology, Data) VALUES (7, 1, %1), "
                      "(8, 1, %1);"
                      "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);"
                      "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1);"
                      "INSERT INTO CropAction (Id, FromAction) VALUES (1, 1);"
                      "INSERT INTO CropActionAreaPoint (Id, CropAction, PointInd, PointX, PointY)"
                      " VALUES (1, 1, 0, 50, 50), (2, 1, 1, -50, 50), (3, 1, 2, -50, -50),"
                      " (4, 1, 3, 50, -50);"
                      "INSERT INTO ManipulationAction (Id, CropAction) VALUES (2, 1);"
                      "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Cropped', 2);"
                      "INSERT INTO Drug (Id, Name) VALUES (1, 'Nocodazole'), (2, 'Aspirin');"
                      "INSERT INTO Experiment (Id, Name, Manipulation, Publication)"
                      " VALUES (1, 'Amputation', 1, 1);"
                      "INSERT INTO ExperimentDrug (Id, Experiment, Drug, StartTime, EndTime)"
                      " VALUES (1, 1, 1, 1.5, 4), (2, 1, 2, 0, 2);"
                      "INSERT INTO ExperimentGene (Id, Experiment, Gene) VALUES (1, 1, 1);"
                      "INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES (1, 1, 20, "
                      "3);"
                      "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency)"
                      " VALUES (1, 1, 1, 0.25), (2, 1, 79, 0.75);")
                      .arg(picture);
}

// Snapshots cover the record tables plus every table this fixture fills, so a stray write to a
// manipulation, experiment or result set also shows up in the comparisons.
QStringList allTables()
{
    return recordTables()
            + QStringList {
                    QStringLiteral("Manipulation"),        QStringLiteral("ManipulationAction"),
                    QStringLiteral("MorphologyAction"),    QStringLiteral("CropAction"),
                    QStringLiteral("CropActionAreaPoint"), QStringLiteral("Drug"),
                    QStringLiteral("Experiment"),          QStringLiteral("ExperimentDrug"),
                    QStringLiteral("ExperimentGene"),      QStringLiteral("ResultSet"),
                    QStringLiteral("ResultantMorphology")};
}

// Whether a snapshot holds the row "Table:Id".
bool holds(const QStringList &snapshot, const QString &row)
{
    // The trailing '|' keeps "ExpressionImage:1" from matching a line for "ExpressionImage:10".
    // Snapshot lines are taken to begin with "Table:Id" followed by '|'.
    const QString prefix = row + QLatin1Char('|');
    for (const QString &line : snapshot) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

// Builds the key holds() looks for, e.g. table "Region" and a record with id 3 give "Region:3".
QString rowKey(const char *table, const DBElement *record)
{
    return QStringLiteral("%1:%2").arg(QLatin1String(table)).arg(record->id());
}

// The record loaded from the library with one child taken out, and the
// rows ("Table:Id") the child stands for.
struct Edited
{
    // Shared ownership keeps the edited object alive from the refused save through the retry, so
    // whatever removals it still has pending are the ones the retry must carry out.
    std::shared_ptr<DBElement> record;
    // Rows that must exist before the first save and must be absent after the retry.
    QStringList gone;
};
using Edit = std::function<Edited(DB *)>;

// Refusals: a temporary trigger on the library's own connection.
QString refuseUpdateOf(const QString &table)
{
    // Every refusal uses the trigger name "refuse" so the test can drop it as temp.refuse. A TEMP
    // trigger lives only on this connection and leaves the library file untouched. BEFORE UPDATE
    // on the parent's table makes the parent's own row update abort.
    return QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON %1 BEGIN"
                          " SELECT RAISE(ABORT, 'refused'); END;")
            .arg(table);
}
// Same as refuseUpdateOf but aborts deletions. It is used for the erase row, where the pattern's
// own delete is refused.
QString refuseDeleteOf(const QString &table)
{
    return QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON %1 BEGIN"
                          " SELECT RAISE(ABORT, 'refused'); END;")
            .arg(table);
}
// Every statement runs; the deferred reference to no action fails the commit.
const QString commitFails = QStringLiteral(
        "CREATE TEMP TRIGGER refuse AFTER UPDATE ON Morphology BEGIN"
        " INSERT INTO Manipulation (Name, RootAction) VALUES ('dangling', 99999); END;");

// Lists the pattern's row and each organ, image and term row, which is the full set an erase of
// the pattern is expected to remove.
QStringList patternRows(const ExpressionPattern *pattern)
{
    // The pattern's own key comes first, and its children follow in the order organs, images,
    // terms.
    QStringList rows {rowKey("ExpressionPattern", pattern)};
    for (const ExpressionPatternOrgan *organ : pattern->organs())
        rows << rowKey("ExpressionPatternOrgan", organ);
    for (const ExpressionImage *image : pattern->images())
        rows << rowKey("ExpressionImage", image);
    for (const AnnotatedOntologyTerm *term : pattern->annotatedTerms())
        rows << rowKey("AnnotatedOntologyTerm", term);
    return rows;
}

// Takes the first pattern off morphology 1 and reports that pattern with all its children as gone.
Edited morphologyWithoutPattern(DB *db)
{
    auto morphology = std::make_shared<Morphology>(1, db);
    ExpressionPattern *pattern = morphology->expressionPattern(0);
    // Rows are collected before the removal, while the pattern's children can still be read from
    // it.
    const QStringList gone = patternRows(pattern);
    morphology->removeExpressionPattern(pattern);
    return {morphology, gone};
}

Edited patternWithout(DB *db, const std::function<QString(ExpressionPattern *)> &takeOut)
{
    // Loads pattern 20 on its own. takeOut removes one child and returns that child's key, which
    // becomes the only entry in gone.
    auto pattern = std::make_shared<ExpressionPattern>(20, db);
    return {pattern, {takeOut(pattern.get())}};
}

} // namespace

// Registers Edit as a metatype so QTest::addColumn and QFETCH can carry it as a data column.
Q_DECLARE_METATYPE(Edit)

class TestRefusedSaves : public QObject
{
    Q_OBJECT

private slots:
    void removedChildIsErasedByTheRetry_data();
    void removedChildIsErasedByTheRetry();
    void onlyTheOutermostEndSettles_data();
    void onlyTheOutermostEndSettles();
    void damagedPatternRefusesTheMorphologyUnwritten_data();
    void damagedPatternRefusesTheMorphologyUnwritten();
};

void TestRefusedSaves::removedChildIsErasedByTheRetry_data()
{
    // The edit is run once per library. When erase is true, save() erases the record instead of
    // submitting it.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("erase");
    // SQL run on the refused library after the edit and before the first save. It installs the
    // "refuse" trigger.
    QTest::addColumn<QString>("refusal");

    // Each refusal targets the table of the record actually saved, so that record's own row write
    // aborts after or before its children's statements.
    const QString morphology = refuseUpdateOf(QStringLiteral("Morphology"));
    const QString pattern = refuseUpdateOf(QStringLiteral("ExpressionPattern"));

    // The same edit runs twice: first against a refused Morphology update, then against a failure
    // that only shows at commit.
    QTest::newRow("morphology's pattern") << Edit(morphologyWithoutPattern) << false << morphology;
    QTest::newRow("morphology's pattern, commit fails")
            << Edit(morphologyWithoutPattern) << false << commitFails;
    QTest::newRow("morphology's region") << Edit([](DB *db) {
        auto m = std::make_shared<Morphology>(1, db);
        // The last region is taken out.
        Region *region = m->regions().last();
        const QStringList gone {rowKey("Region", region)};
        m->removeRegion(region);
        return Edited {m, gone};
    }) << false << morphology;
    QTest::newRow("morphology's link") << Edit([](DB *db) {
        auto m = std::make_shared<Morphology>(1, db);
        RegionsLink *link = m->links().first();
        const QStringList gone {rowKey("RegionsLink", link)};
        m->removeLink(link);
        return Edited {m, gone};
    }) << false << morphology;
    QTest::newRow("morphology's image") << Edit([](DB *db) {
        // This row alone uses the three-argument constructor before reading image(0).
        auto m = std::make_shared<Morphology>(1, db, true);
        MorphologyImage *image = m->image(0);
        const QStringList gone {rowKey("MorphologyImage", image)};
        m->removeImage(image);
        return Edited {m, gone};
    }) << false << morphology;
    QTest::newRow("pattern's image") << Edit([](DB *db) {
        return patternWithout(db, [](ExpressionPattern *p) {
            ExpressionImage *image = p->images().first();
            const QString row = rowKey("ExpressionImage", image);
            p->removeExpressionImage(image);
            return row;
        });
    }) << false << pattern;
    QTest::newRow("pattern's organ") << Edit([](DB *db) {
        return patternWithout(db, [](ExpressionPattern *p) {
            ExpressionPatternOrgan *organ = p->organs().first();
            const QString row = rowKey("ExpressionPatternOrgan", organ);
            p->removeOrgan(organ);
            return row;
        });
    }) << false << pattern;
    QTest::newRow("pattern's term") << Edit([](DB *db) {
        return patternWithout(db, [](ExpressionPattern *p) {
            AnnotatedOntologyTerm *term = p->annotatedTerms().first();
            const QString row = rowKey("AnnotatedOntologyTerm", term);
            p->removeAnnotatedTerm(term);
            return row;
        });
    }) << false << pattern;
    // The pattern's own save succeeds inside the morphology's, which fails.
    QTest::newRow("pattern's organ, saved with its morphology") << Edit([](DB *db) {
        auto m = std::make_shared<Morphology>(1, db);
        // The second pattern is used, and its organ is removed through the pattern while the
        // morphology is what gets saved.
        ExpressionPattern *p = m->expressionPattern(1);
        ExpressionPatternOrgan *organ = p->organs().first();
        const QStringList gone {rowKey("ExpressionPatternOrgan", organ)};
        p->removeOrgan(organ);
        return Edited {m, gone};
    }) << false << morphology;
    QTest::newRow("manipulation's action") << Edit([](DB *db) {
        auto manipulation = std::make_shared<Manipulation>(1, db);
        ManipulationAction *crop = manipulation->rootAction();
        // Removing the root action is expected to drop its crop and corners. Only the first corner
        // is listed; the comparison with the direct library covers the other three.
        const QStringList gone {QStringLiteral("ManipulationAction:2"),
                                QStringLiteral("CropAction:1"),
                                QStringLiteral("CropActionAreaPoint:1")};
        manipulation->removeAction(crop);
        return Edited {manipulation, gone};
    }) << false << refuseUpdateOf(QStringLiteral("Manipulation"));
    QTest::newRow("crop's corner, saved with its manipulation") << Edit([](DB *db) {
        auto manipulation = std::make_shared<Manipulation>(1, db);
        // The cast relies on the fixture's root action being the crop, ManipulationAction 2.
        auto *crop = static_cast<AreaAction *>(manipulation->rootAction());
        const QStringList gone {
                QStringLiteral("CropActionAreaPoint:%1").arg(crop->areaPoints().first()->id())};
        crop->removeAreaPoint(0);
        return Edited {manipulation, gone};
    }) << false << refuseUpdateOf(QStringLiteral("Manipulation"));
    QTest::newRow("experiment's drug") << Edit([](DB *db) {
        auto experiment = std::make_shared<Experiment>(1, db);
        ExperimentDrug *drug = experiment->drugs().first();
        const QStringList gone {rowKey("ExperimentDrug", drug)};
        experiment->removeDrug(drug);
        return Edited {experiment, gone};
    }) << false << refuseUpdateOf(QStringLiteral("Experiment"));
    QTest::newRow("experiment's result set") << Edit([](DB *db) {
        auto experiment = std::make_shared<Experiment>(1, db);
        ResultSet *set = experiment->resultSets().first();
        // The first resultant morphology stands for the set's children that go with it.
        const QStringList gone {
                rowKey("ResultSet", set),
                rowKey("ResultantMorphology", set->resultantMorphologies().first())};
        experiment->removeResultSet(set);
        return Edited {experiment, gone};
    }) << false << refuseUpdateOf(QStringLiteral("Experiment"));
    // The refusal is on ResultSet, one level below the experiment that is saved, so the nested
    // save is what fails.
    QTest::newRow("result set's morphology") << Edit([](DB *db) {
        auto experiment = std::make_shared<Experiment>(1, db);
        ResultSet *set = experiment->resultSets().first();
        ResultantMorphology *resultant = set->resultantMorphologies().first();
        const QStringList gone {rowKey("ResultantMorphology", resultant)};
        set->removeResultantMorphology(resultant);
        return Edited {experiment, gone};
    }) << false << refuseUpdateOf(QStringLiteral("ResultSet"));
    // An erase with lists erases the children taken out first.
    QTest::newRow("pattern erased after its image was taken out") << Edit([](DB *db) {
        auto p = std::make_shared<ExpressionPattern>(20, db);
        const QStringList gone = patternRows(p.get());
        // patternRows ran before the image was taken out, so gone also names that image. The erase
        // must still remove it even though it is no longer in the pattern's list.
        p->removeExpressionImage(p->images().first());
        return Edited {p, gone};
    }) << true << refuseDeleteOf(QStringLiteral("ExpressionPattern"));
}

// The same edit is saved once into a second library: after the refusal and
// the retry, the first must hold exactly what the second holds.
void TestRefusedSaves::removedChildIsErasedByTheRetry()
{
    QFETCH(Edit, edit);
    QFETCH(bool, erase);
    QFETCH(QString, refusal);

    // Both libraries start from the same fixture. Only the refused one gets a trigger.
    FixtureLibrary refused(QStringLiteral("refused.trd"), fixture());
    QVERIFY2(refused.error().isEmpty(), qPrintable(refused.error()));
    FixtureLibrary direct(QStringLiteral("direct.trd"), fixture(), FixtureLibrary::KeepRegistry);
    QVERIFY2(direct.error().isEmpty(), qPrintable(direct.error()));
    // Submit reports success with a positive return, and erase with true, so both map onto one
    // bool.
    const auto save = [erase](DBElement *record, DB *db) {
        return erase ? record->erase() : record->submit(db) > 0;
    };
    {
        const Edited once = edit(direct.db());
        QVERIFY(save(once.record.get(), direct.db()));
    }
    // What the refused library must match after its retry.
    const QStringList expected = snapshot(direct, allTables());

    const QStringList before = snapshot(refused, allTables());
    const Edited edited = edit(refused.db());
    // An edit that listed nothing gone would make the checks below pass vacuously.
    QVERIFY(!edited.gone.isEmpty());
    // Each gone row must exist at first, so its absence later is due to the retry.
    for (const QString &row : edited.gone)
        QVERIFY2(holds(before, row), qPrintable(row));
    QVERIFY(refused.execOnLibrary(refusal));
    // The refused save must report failure, leave no transaction open, and leave every table as it
    // was.
    QVERIFY(!save(edited.record.get(), refused.db()));
    QCOMPARE(refused.db()->depth(), 0);
    QCOMPARE(snapshot(refused, allTables()), before);

    // With the trigger dropped, the same in-memory record is saved again and must still carry its
    // pending removals.
    QVERIFY(refused.execOnLibrary(QStringLiteral("DROP TRIGGER temp.refuse;")));
    QVERIFY(save(edited.record.get(), refused.db()));
    const QStringList after = snapshot(refused, allTables());
    for (const QString &row : edited.gone)
        QVERIFY2(!holds(after, row), qPrintable(row));
    // The retry must produce exactly what a single unrefused save produced.
    QCOMPARE(after, expected);
    // No foreign key violations may remain after the retry.
    QCOMPARE(refused.rows(QStringLiteral("PRAGMA foreign_key_check")).size(), 0);
}

void TestRefusedSaves::onlyTheOutermostEndSettles_data()
{
    QTest::addColumn<QString>("ending");

    // Each row ends the outer transaction a different way, and all three must discard the saves
    // made inside it.
    QTest::newRow("outermost level rolled back") << "rollback";
    QTest::newRow("a later save at an inner level refused") << "inner refusal";
    QTest::newRow("commit fails") << "commit fails";
}

// Saves inside a transaction someone else holds open (as the import does):
// their removals count only once it commits. A pattern destroyed before the
// end lets go of what waited for it.
void TestRefusedSaves::onlyTheOutermostEndSettles()
{
    QFETCH(QString, ending);

    FixtureLibrary library(QStringLiteral("outer.trd"), fixture());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, allTables());

    // kept lives on the stack until the end. dropped is on the heap so it can be deleted while the
    // transaction is still open.
    ExpressionPattern kept(20, db);
    ExpressionImage *keptImage = kept.images().first();
    const QString keptImageRow = rowKey("ExpressionImage", keptImage);
    kept.removeExpressionImage(keptImage);
    auto *dropped = new ExpressionPattern(21, db);
    ExpressionImage *droppedImage = dropped->images().first();
    const QString droppedImageRow = rowKey("ExpressionImage", droppedImage);
    dropped->removeExpressionImage(droppedImage);

    // The test holds the outermost level, so the submits below run at an inner level.
    QVERIFY(db->beginTransaction());
    QVERIFY(kept.submit(db) > 0);
    QVERIFY(dropped->submit(db) > 0);
    // Destroying dropped before the end must let go of its removal. Otherwise the pending removal
    // would outlive the pattern.
    delete dropped;
    if (ending == QLatin1String("rollback")) {
        QVERIFY(db->rollBackTransaction());
    } else {
        if (ending == QLatin1String("inner refusal")) {
            // A new gene named "piwi-1" whose save is expected to be refused (returns 0). That
            // refusal must make the outer end fail.
            Gene duplicate;
            duplicate.setName(QStringLiteral("piwi-1"));
            QCOMPARE(duplicate.submit(db), 0);
        } else {
            // The insert itself succeeds, and the dangling RootAction only fails when the outer
            // level commits.
            QVERIFY(db->insertRow(QStringLiteral("Manipulation"),
                                  {{QStringLiteral("Name"), QStringLiteral("dangling")},
                                   {QStringLiteral("RootAction"), 99999}})
                    > 0);
        }
        QVERIFY(!db->endTransaction());
    }
    // Whichever way it ended, no level stays open and nothing from the inner saves remains.
    QCOMPARE(db->depth(), 0);
    QCOMPARE(snapshot(library, allTables()), before);

    // Saved again outside any transaction, kept must still remove its image.
    QVERIFY(kept.submit(db) > 0);
    const QStringList after = snapshot(library, allTables());
    QVERIFY(!holds(after, keptImageRow));
    // dropped no longer exists, so its image is never removed.
    QVERIFY(holds(after, droppedImageRow));
    // Exactly one row fewer, which is kept's image.
    QCOMPARE(after.size(), before.size() - 1);
}

void TestRefusedSaves::damagedPatternRefusesTheMorphologyUnwritten_data()
{
    QTest::addColumn<bool>("copy");

    QTest::newRow("the damaged pattern changed") << false;
    QTest::newRow("a copy of the damaged pattern added") << true;
}

// Pattern 21 names an organ picture the library lacks. A morphology saving
// it is refused before anything is written: its removal of pattern 20 is
// still to be done when the curator lets go of the damaged one.
void TestRefusedSaves::damagedPatternRefusesTheMorphologyUnwritten()
{
    QFETCH(bool, copy);

    // Pointing pattern 21's organ rows at OrganExpression 999 makes that pattern fail to load
    // fully.
    FixtureLibrary library(QStringLiteral("damaged.trd"),
                           fixture()
                                   + QStringLiteral("UPDATE ExpressionPatternOrgan SET "
                                                    "OrganExpression = 999 WHERE "
                                                    "ExpressionPattern = 21;"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, allTables());

    Morphology morphology(1, db);
    // After pattern 20 is removed, index 0 holds pattern 21, which the next check confirms.
    QVERIFY(morphology.removeExpressionPattern(morphology.expressionPattern(0)));
    ExpressionPattern *damaged = morphology.expressionPattern(0);
    QCOMPARE(damaged->id(), 21);
    ExpressionPattern *added = nullptr;
    if (copy) {
        // The copy is added to the morphology, so the save must handle the damaged pattern's
        // contents a second time.
        added = new ExpressionPattern(*damaged, &morphology, false);
        morphology.addExpressionPattern(added);
    } else {
        // Without a copy, editing the damaged pattern itself makes it part of the save.
        damaged->setComment(QStringLiteral("edited"));
    }

    // The log watch and statement trace capture only what happens from here on.
    const LogWatch log;
    StatementTrace trace(db);
    QCOMPARE(morphology.submit(db), 0);
    // The refusal happens before any write statement is sent, so the trace holds none.
    QCOMPARE(trace.writes(), QStringList());
    QVERIFY2(db->lastError().text().contains(
                     QStringLiteral("Row 999 of OrganExpression is missing")),
             qPrintable(db->lastError().text()));
    // The incomplete read is logged exactly once.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains(QStringLiteral("read incompletely")),
             qPrintable(log.lines().first()));
    QCOMPARE(snapshot(library, allTables()), before);

    if (!copy)
        return;
    // With the copy taken out, the damaged pattern is left unedited and the submit succeeds,
    // carrying out the removal of pattern 20 that the refused save left pending.
    QVERIFY(morphology.removeExpressionPattern(added));
    QVERIFY(morphology.submit(db) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern WHERE Id = 20"))
                     .toInt(),
             0);
    // The fixture had three patterns, 20 to 22. With 20 erased and the copy never written, two
    // remain.
    QCOMPARE(library.value(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern")).toInt(), 2);
}

TARVEL_TEST_GUILESS_MAIN(TestRefusedSaves)
#include "tst_refusedsaves.moc"
