/*
 * Tests how records with child rows are saved, loaded and erased: every write must run inside one
 * transaction, be committed or rolled back as a whole, and leave in-memory ids matching the
 * library. init builds a fresh a.trd for each test and opens it; cleanup deletes that connection.
 * StatementTrace records the statements written, and signatures reduces them to a table and id so
 * the order of writes can be compared. logLines returns only what out.log gained after init noted
 * its size, so each test checks just its own error lines. rows reads one value straight from the
 * connection to check the stored result.
 */
#include "DB.h"
#include "Gene.h"
#include "Publication.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "TestRecords.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Removes any existing file first so create starts from an empty path. The DB closes when it goes
// out of scope, so callers must open the file again themselves. A failing QVERIFY here marks the
// test failed and returns from this helper only.
void makeLibrary(const QString &path)
{
    QFile::remove(path);
    DB db;
    QVERIFY(db.create(path));
    QVERIFY(db.createStruct());
}

// The log stays open for the whole run: each test reads what was added
// since it started.
qint64 logStart = 0;

// Returns an empty list when out.log cannot be opened. Otherwise it reads from logStart to the
// end, splits on newlines with empty lines dropped, and removes every line containing "LOG START",
// so those markers never count as error lines in the size checks.
QStringList logLines()
{
    QFile file(QStringLiteral("out.log"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    file.seek(logStart);
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) { return line.contains("LOG START"); }),
                lines.end());
    return lines;
}

// "UPDATE Region SET Morphology=?, Type=? WHERE Id=5" -> "UPDATE Region 5";
// "INSERT INTO Region (...)" -> "INSERT Region"; "DELETE FROM Region WHERE Id=5" -> "DELETE Region
// 5".
QStringList signatures(const QStringList &statements)
{
    // All three patterns are tried in order, and the UPDATE and DELETE patterns are anchored at
    // both ends, so a WHERE clause other than a final Id=<digits> is not reduced. Any statement
    // that matches none of them, such as "BEGIN TRANSACTION;" or "COMMIT;", is passed through
    // unchanged, which is why the expected lists contain those statements verbatim.
    static const QRegularExpression update("^UPDATE (\\w+) SET .* WHERE Id=(\\d+)$");
    static const QRegularExpression insert("^INSERT INTO (\\w+)");
    static const QRegularExpression remove("^DELETE FROM (\\w+) WHERE Id=(\\d+)$");
    QStringList result;
    for (const QString &statement : statements) {
        QRegularExpressionMatch m;
        if ((m = update.match(statement)).hasMatch())
            result << "UPDATE " + m.captured(1) + " " + m.captured(2);
        else if ((m = insert.match(statement)).hasMatch())
            result << "INSERT " + m.captured(1);
        else if ((m = remove.match(statement)).hasMatch())
            result << "DELETE " + m.captured(1) + " " + m.captured(2);
        else
            result << statement;
    }
    return result;
}

// Returns the first column of the first row as an int, or -1 when the query fails or returns no
// row. A count that could not be read therefore fails the comparison instead of passing by chance.
int rows(DB &db, const QString &sql)
{
    QSqlQuery q(db.database());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Builds an unsaved morphology whose region of type 1 has one param and whose region of type 3 has
// two, giving 2 regions and 3 params, with param indices starting at 0 in each region. The caller
// owns the returned object.
TestMorphology *twoRegionMorphology(const QString &name)
{
    auto *morphology = new TestMorphology(name);
    auto *a = new TestRegion(morphology, 1);
    a->params << new TestParam(a, 0, 60);
    auto *b = new TestRegion(morphology, 3);
    b->params << new TestParam(b, 0, 50) << new TestParam(b, 1, 80);
    morphology->regions << a << b;
    return morphology;
}

// A record of one table row with whatever values it is given.
class TestRow : public DBElement
{
public:
    // Submits exactly the given column values to the table through DBElementData. This lets a test
    // write rows that no typed record is used for here, such as a Manipulation whose RootAction
    // names no row.
    TestRow(const QString &table, const DBElementData::Values &values)
        : values(values)
        , data(table)
    { }
    int id() const override { return data.id(); }
    int submit(DB *db) override { return data.submit(db, values); }
    bool erase() override { return data.erase(); }
    // values is declared before data, which matches the order of the initializer list.
    DBElementData::Values values;
    DBElementData data;
};

} // namespace

class TestPersistence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadReadsChildrenInOrder();
    void saveWithKeptNewAndRemovedChildren();
    void newRecordInsertsParentBeforeChildren();
    void saveIntoAnotherLibrary();
    void copyWithoutIdsInsertsNewRows();
    void refusedSaveRollsBackEverything();
    void failedChildCommitsNothing();
    void failedReferenceCommitsNothing();
    void failedCommitReturnsZero();
    void updateOfVanishedRowFails();
    void refusedEraseRollsBackEverything();
    void eraseRemovesChildrenFirst();
    void removedChildrenOfUnsavedParentStayStored();
    void unchangedReferenceIsNotRewritten();
    void referenceOfUndoneSaveIsWrittenAgain();

private:
    // Created fresh in init and deleted in cleanup, so no test sees another test's connection.
    DB *db = nullptr;
};

void TestPersistence::init()
{
    // Records the log size before the test runs so that logLines skips everything earlier tests
    // wrote.
    logStart = QFileInfo("out.log").size();
    makeLibrary("a.trd");
    db = new DB;
    QCOMPARE(db->open("a.trd"), int(DB::Opened));
}

void TestPersistence::cleanup()
{
    delete db;
    db = nullptr;
}

void TestPersistence::loadReadsChildrenInOrder()
{
    // Loads the stored morphology with Id 1 from the fresh library.
    TestMorphology wildType(1, db);
    QCOMPARE(wildType.name, QStringLiteral("Wild type"));
    QCOMPARE(wildType.regions.size(), 4);
    QList<int> ids;
    QList<int> paramCounts;
    for (TestRegion *region : wildType.regions) {
        ids << region->id();
        paramCounts << region->params.size();
        for (int i = 0; i < region->params.size(); ++i)
            QCOMPARE(region->params.at(i)->index, i);
    }
    // Region ids are expected in ascending order, and every param's index equals its position, so
    // children are read ordered.
    QCOMPARE(ids, (QList<int> {1257, 1259, 1339, 1340}));
    QCOMPARE(paramCounts, (QList<int> {2, 3, 2, 3}));
    // A load runs no transaction and leaves no query behind.
    QCOMPARE(db->depth(), 0);
}

void TestPersistence::saveWithKeptNewAndRemovedChildren()
{
    QScopedPointer<TestMorphology> created(twoRegionMorphology("M"));
    const int id = created->submit(db);
    QVERIFY(id > 0);

    TestMorphology morphology(id, db);
    QCOMPARE(morphology.regions.size(), 2);
    TestRegion *kept = morphology.regions.at(0);
    TestRegion *removed = morphology.regions.at(1);
    const int keptParam = kept->params.at(0)->id();
    const int removedParam0 = removed->params.at(0)->id();
    const int removedParam1 = removed->params.at(1)->id();
    const int removedId = removed->id();
    // The removal must happen before submit: the expected trace below shows the removed region's
    // params deleted first, then the region, then the parent update, then updates of kept
    // children, and inserts last.
    morphology.removeRegion(removed);
    auto *added = new TestRegion(&morphology, 2);
    added->params << new TestParam(added, 0, 70);
    morphology.regions << added;
    morphology.name = "M2";

    StatementTrace trace(db);
    // An existing record keeps its id across a save, so submit returns the same id.
    QCOMPARE(morphology.submit(db), id);
    const QStringList expected {
            "BEGIN TRANSACTION;",
            QString("DELETE RegionParam %1").arg(removedParam0),
            QString("DELETE RegionParam %1").arg(removedParam1),
            QString("DELETE Region %1").arg(removedId),
            QString("UPDATE Morphology %1").arg(id),
            QString("UPDATE Region %1").arg(kept->id()),
            QString("UPDATE RegionParam %1").arg(keptParam),
            "INSERT Region",
            "INSERT RegionParam",
            "COMMIT;",
    };
    QCOMPARE(signatures(trace.writes()), expected);
    QCOMPARE(added->id(), 1488); // after the two regions of M: 1486, 1487
    // One region removed and one added leaves 2, and the removed region's params are gone too.
    QCOMPARE(rows(*db, QString("SELECT COUNT(*) FROM Region WHERE Morphology = %1").arg(id)), 2);
    QCOMPARE(
            rows(*db, QString("SELECT COUNT(*) FROM RegionParam WHERE Region = %1").arg(removedId)),
            0);
    // The new param's Region column holds the id its parent got during the same save, so children
    // are inserted after their parent.
    QCOMPARE(rows(*db,
                  QString("SELECT Region FROM RegionParam WHERE Id = %1")
                          .arg(added->params.at(0)->id())),
             added->id());
    // A save that succeeds writes no error lines to the log.
    QVERIFY(logLines().isEmpty());
}

void TestPersistence::newRecordInsertsParentBeforeChildren()
{
    QScopedPointer<TestMorphology> morphology(twoRegionMorphology("New"));
    StatementTrace trace(db);
    const int id = morphology->submit(db);
    QVERIFY(id > 0);
    // The parent is inserted first so its children can carry its new id, and each region is
    // followed by its own params: 1 for the first region, 2 for the second.
    QCOMPARE(signatures(trace.writes()),
             (QStringList {"BEGIN TRANSACTION;", "INSERT Morphology", "INSERT Region",
                           "INSERT RegionParam", "INSERT Region", "INSERT RegionParam",
                           "INSERT RegionParam", "COMMIT;"}));
    // The first region of a new library takes Id 1486.
    QCOMPARE(morphology->regions.at(0)->id(), 1486);
    QCOMPARE(rows(*db, QString("SELECT COUNT(*) FROM Region WHERE Morphology = %1").arg(id)), 2);
}

void TestPersistence::saveIntoAnotherLibrary()
{
    makeLibrary("b.trd");
    DB other;
    QCOMPARE(other.open("b.trd"), int(DB::Opened));

    TestMorphology wildType(1, db);
    // Submitting into another DB inserts the record there and gives it that library's ids.
    const int newId = wildType.submit(&other);
    QVERIFY(newId > 0);
    QVERIFY(newId != 1);
    // The record and its children now belong to the other library.
    for (TestRegion *region : wildType.regions) {
        QVERIFY(region->id() >= 1486);
        for (TestParam *param : region->params)
            QVERIFY(param->id() > 3522);
    }
    // The fresh b.trd, built the same way as a.trd, holds 3 morphologies (as the source check
    // below shows), so 1 added makes 4.
    QCOMPARE(rows(other, "SELECT COUNT(*) FROM Morphology"), 4);
    QCOMPARE(rows(other, QString("SELECT COUNT(*) FROM Region WHERE Morphology = %1").arg(newId)),
             4);
    // 2 + 3 + 2 + 3 params, matching the counts read in loadReadsChildrenInOrder.
    QCOMPARE(rows(other,
                  QString("SELECT COUNT(*) FROM RegionParam INNER JOIN Region ON "
                          "RegionParam.Region = Region.Id WHERE Region.Morphology = %1")
                          .arg(newId)),
             10);
    // Lookup references keep their ids.
    QCOMPARE(rows(other, QString("SELECT SUM(Type) FROM Region WHERE Morphology = %1").arg(newId)),
             2 + 3 + 4 + 1);
    // The source library is untouched.
    QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Morphology"), 3);
    QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Region"), 12);
}

void TestPersistence::copyWithoutIdsInsertsNewRows()
{
    TestMorphology wildType(1, db);
    // The false argument gives the copy id 0, so submit inserts new rows instead of updating the
    // originals.
    TestMorphology copy(wildType, false);
    copy.name = "Wild type - copy";
    QCOMPARE(copy.id(), 0);
    const int id = copy.submit(db);
    QVERIFY(id > 92);
    // The copy's 4 regions are inserted again, so 12 become 16.
    QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Region"), 16);
    QCOMPARE(rows(*db, "SELECT COUNT(*) FROM RegionParam"), 40);
    // With true the copy keeps the source ids, starting with region 1257.
    TestMorphology sameIds(wildType, true);
    QCOMPARE(sameIds.regions.at(0)->id(), 1257);
}

void TestPersistence::refusedSaveRollsBackEverything()
{
    Gene gene;
    gene.setName("piwi-1");
    QVERIFY(gene.submit(db) > 0);
    Gene duplicate;
    duplicate.setName("piwi-1");
    // The duplicate name is refused, submit returns 0, and depth 0 shows the transaction was
    // closed.
    QCOMPARE(duplicate.submit(db), 0);
    QCOMPARE(db->depth(), 0);
    QCOMPARE(db->count("Gene"), 1);
    const QStringList lines = logLines();
    // Exactly one error line is logged, and it names the unique column.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(
                     QRegularExpression("Z : DBElementData:endSubmit: error: .*UNIQUE constraint "
                                        "failed: Gene.Name")),
             qPrintable(lines.first()));
}

void TestPersistence::failedChildCommitsNothing()
{
    QScopedPointer<TestMorphology> morphology(twoRegionMorphology("Half"));
    // A region of an unknown type fails on its reference; the region after it
    // would otherwise have been committed on its own.
    auto *bad = new TestRegion(morphology.data(), 99);
    auto *after = new TestRegion(morphology.data(), 2);
    after->params << new TestParam(after, 0, 1);
    // The bad region sits between the two good ones and another good region follows it, so a
    // partial commit would show in the counts.
    morphology->regions.insert(1, bad);
    morphology->regions << after;

    const int regionsBefore = db->count("Region");
    const int paramsBefore = db->count("RegionParam");
    QCOMPARE(morphology->submit(db), 0);
    QCOMPARE(db->depth(), 0);
    // The count stays 3, so the parent's insert was undone along with its children.
    QCOMPARE(db->count("Morphology"), 3);
    QCOMPARE(db->count("Region"), regionsBefore);
    QCOMPARE(db->count("RegionParam"), paramsBefore);
    const QStringList lines = logLines();
    QVERIFY(!lines.isEmpty());
    // Every logged line must be the foreign-key failure and nothing else.
    for (const QString &line : lines)
        QVERIFY2(line.contains("FOREIGN KEY constraint failed"), qPrintable(line));
}

void TestPersistence::failedReferenceCommitsNothing()
{
    Publication stored;
    stored.setTitle("Regeneration");
    QVERIFY(stored.submit(db) > 0);

    auto *gene = new Gene;
    gene->setName("new gene");
    auto *publication = new Publication;
    publication->setTitle("Regeneration"); // UNIQUE
    TestPattern pattern(gene, publication);
    // The publication's insert fails on its unique title, and the new gene's insert is undone with
    // it, so Gene stays at 0 and Publication at 1.
    QCOMPARE(pattern.submit(db), 0);
    QCOMPARE(db->count("Gene"), 0);
    QCOMPARE(db->count("ExpressionPattern"), 0);
    QCOMPARE(db->count("Publication"), 1);
    QCOMPARE(db->depth(), 0);
    const QStringList lines = logLines();
    QVERIFY(lines.size() >= 1);
    QVERIFY(lines.first().contains("UNIQUE constraint failed: Publication.Title"));

    // Ids of the undone inserts are given back: mended, the same objects save whole.
    QCOMPARE(gene->id(), 0);
    // The same pattern, gene and publication objects are fixed and submitted again without being
    // rebuilt.
    publication->setTitle("Another paper");
    QVERIFY(pattern.submit(db) > 0);
    QCOMPARE(db->count("Gene"), 1);
    QCOMPARE(db->count("ExpressionPattern"), 1);
}

void TestPersistence::failedCommitReturnsZero()
{
    // Manipulation.RootAction is checked only at COMMIT.
    TestRow manipulation("Manipulation", {{"Name", "cut"}, {"RootAction", 12345}});
    StatementTrace trace(db);
    QCOMPARE(manipulation.submit(db), 0);
    QCOMPARE(db->count("Manipulation"), 0);
    QCOMPARE(db->depth(), 0);
    // The failure ends in ROLLBACK rather than leaving the transaction open, and submit reports it
    // as 0.
    QVERIFY(trace.writes().contains("ROLLBACK;"));
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains("DBElementData:endSubmit: error: "));
    QVERIFY(lines.first().contains("FOREIGN KEY constraint failed"));
}

void TestPersistence::updateOfVanishedRowFails()
{
    Gene gene;
    gene.setName("vanishing");
    const int id = gene.submit(db);
    QVERIFY(id > 0);
    // The row is deleted behind the record's back, so the next update matches no row.
    QVERIFY(db->removeRow("Gene", id));
    gene.setName("renamed");
    QCOMPARE(gene.submit(db), 0);
    QCOMPARE(db->count("Gene"), 0);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    // The single error line names the id of the row that vanished.
    QVERIFY(lines.first().contains(QString::number(id)));
}

void TestPersistence::refusedEraseRollsBackEverything()
{
    QScopedPointer<TestMorphology> created(twoRegionMorphology("Referenced"));
    const int id = created->submit(db);
    QVERIFY(id > 0);
    // A pattern row refers to the morphology, so deleting the morphology violates the foreign key.
    TestRow pattern("ExpressionPattern", {{"Morphology", id}});
    QVERIFY(pattern.submit(db) > 0);

    TestMorphology morphology(id, db);
    StatementTrace trace(db);
    QVERIFY(!morphology.erase());
    QCOMPARE(db->depth(), 0);
    QCOMPARE(trace.writes().first(), QStringLiteral("BEGIN TRANSACTION;"));
    QCOMPARE(trace.writes().last(), QStringLiteral("ROLLBACK;"));
    // The 2 regions and 3 params deleted before the refusal are back. Their ids are 1486 and above
    // because they are the only regions this test created.
    QCOMPARE(rows(*db, QString("SELECT COUNT(*) FROM Region WHERE Morphology = %1").arg(id)), 2);
    QCOMPARE(rows(*db, "SELECT COUNT(*) FROM RegionParam WHERE Region >= 1486"), 3);
    QVERIFY(db->exists("Morphology", "Id", id));
    // The records whose deletes were undone are still stored, ids and all.
    QCOMPARE(morphology.id(), id);
    for (TestRegion *region : morphology.regions) {
        QVERIFY(region->id() >= 1486);
        for (TestParam *param : region->params)
            QVERIFY(param->id() > 0);
    }
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    // Exactly one log line, from endErase, naming the foreign-key failure.
    QVERIFY2(lines.first().contains(QRegularExpression(
                     "Z : DBElementData:endErase: errorFOREIGN KEY constraint failed")),
             qPrintable(lines.first()));
}

void TestPersistence::eraseRemovesChildrenFirst()
{
    QScopedPointer<TestMorphology> created(twoRegionMorphology("Doomed"));
    const int id = created->submit(db);
    TestMorphology morphology(id, db);
    StatementTrace trace(db);
    QVERIFY(morphology.erase());
    // A successful erase resets every child's id to 0.
    for (TestRegion *region : morphology.regions) {
        QCOMPARE(region->id(), 0);
        for (TestParam *param : region->params)
            QCOMPARE(param->id(), 0);
    }
    const QStringList got = signatures(trace.writes());
    // BEGIN, 3 param deletes, 2 region deletes, 1 morphology delete and COMMIT make 8 statements.
    QCOMPARE(got.size(), 1 + 3 + 2 + 1 + 1);
    QCOMPARE(got.first(), QStringLiteral("BEGIN TRANSACTION;"));
    QVERIFY(got.at(1).startsWith("DELETE RegionParam"));
    // The trailing space keeps "DELETE RegionParam" from matching. The first region has one param,
    // so its own delete comes at index 2, right after that param and before the second region's
    // two params.
    QVERIFY(got.at(2).startsWith("DELETE Region "));
    QVERIFY(got.at(got.size() - 2).startsWith("DELETE Morphology"));
    QCOMPARE(got.last(), QStringLiteral("COMMIT;"));
    QVERIFY(!db->exists("Morphology", "Id", id));
    QCOMPARE(morphology.id(), 0);
}

void TestPersistence::removedChildrenOfUnsavedParentStayStored()
{
    {
        TestMorphology wildType(1, db);
        // The region is removed only from the in-memory list, which deletes nothing until the
        // record is saved.
        wildType.removeRegion(wildType.regions.at(0));
        // Destroyed without a save: the library keeps the region.
    }
    QCOMPARE(db->count("Region"), 12);
}

void TestPersistence::unchangedReferenceIsNotRewritten()
{
    Gene stored;
    stored.setName("piwi-1");
    stored.setUniprotId("old");
    const int geneId = stored.submit(db);
    Publication paper;
    paper.setTitle("Paper");
    const int paperId = paper.submit(db);

    // Two patterns hold copies of the same gene, as two open records would.
    TestPattern first(new Gene(geneId, db), new Publication(paperId, db));
    // second's gene is loaded before first changes and saves the same gene, so it holds the old
    // UniprotId.
    TestPattern second(new Gene(geneId, db), new Publication(paperId, db));
    first.gene->setUniprotId("new");
    QVERIFY(first.submit(db) > 0);

    StatementTrace trace(db);
    QVERIFY(second.submit(db) > 0);
    // second's gene is unchanged, so only the pattern is inserted and its stale copy does not
    // overwrite "new".
    QCOMPARE(signatures(trace.writes()),
             (QStringList {"BEGIN TRANSACTION;", "INSERT ExpressionPattern", "COMMIT;"}));
    QCOMPARE(Gene(geneId, db).uniprotId(), QStringLiteral("new"));

    // An edit made through the second copy is saved.
    second.gene->setSmedGD("SMED1");
    QVERIFY(second.submit(db) > 0);
    QCOMPARE(Gene(geneId, db).smedGD(), QStringLiteral("SMED1"));
    // A gene saved into another library is written there.
    makeLibrary("b.trd");
    DB other;
    QCOMPARE(other.open("b.trd"), int(DB::Opened));
    // A gene loaded from a.trd and submitted into b.trd is inserted there, even though it was not
    // changed.
    TestPattern moved(new Gene(geneId, db), new Publication(paperId, db));
    QVERIFY(moved.submit(&other) > 0);
    QCOMPARE(other.count("Gene"), 1);
}

void TestPersistence::referenceOfUndoneSaveIsWrittenAgain()
{
    Publication taken;
    taken.setTitle("Taken");
    QVERIFY(taken.submit(db) > 0);
    Gene stored;
    stored.setName("gene");
    const int geneId = stored.submit(db);

    auto *publication = new Publication;
    publication->setTitle("Taken");
    TestPattern pattern(new Gene(geneId, db), publication);
    pattern.gene->setGenBankId("AB123");
    // The rollback undoes the gene update, so the stored GenBankId stays empty.
    QCOMPARE(pattern.submit(db), 0); // the publication's title is taken
    QVERIFY(Gene(geneId, db).genBankId().isEmpty());
    publication->setTitle("Free");
    // After the rollback the gene's change counts as unsaved again, so the second submit writes
    // it.
    QVERIFY(pattern.submit(db) > 0);
    QCOMPARE(Gene(geneId, db).genBankId(), QStringLiteral("AB123"));
}

TARVEL_TEST_GUILESS_MAIN(TestPersistence)
#include "tst_persistence.moc"
