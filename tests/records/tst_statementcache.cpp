/*
 * Tests the DB's cache of prepared statements. Queries that DBElementData objects hold must keep
 * their place while nested reads and saves use the same statement texts. Repeated saves must share
 * one prepared statement per text, and moving the DB to another library must empty the cache. Each
 * test starts from a.trd, rebuilt by makeLibrary and opened into a DB on the heap that cleanup
 * deletes. The prepared helper counts, through the Qt driver's raw sqlite3 handle, the statements
 * SQLite still holds on the connection, and the tests use that count to see reuse.
 */
#include "DB.h"
#include "DBElementData.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "TestRecords.h"

#include <functional>
#include <sqlite3.h>

#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Removes any earlier file, then creates the library and its tables through a DB that closes when
// it goes out of scope. A QVERIFY failure in this void helper only returns from the helper, so the
// test is marked failed but the caller carries on.
void makeLibrary(const QString &path)
{
    QFile::remove(path);
    DB db;
    QVERIFY(db.create(path));
    QVERIFY(db.createStruct());
}

// Gives the first column of the first row as an int, or -1 when the statement fails or yields no
// row.
int rows(DB &db, const QString &sql)
{
    QSqlQuery q(db.database());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Gives the first column of every row as ints, and an empty list if the statement fails.
QList<int> ids(DB &db, const QString &sql)
{
    QList<int> result;
    QSqlQuery q(db.database());
    if (q.exec(sql)) {
        while (q.next())
            result << q.value(0).toInt();
    }
    return result;
}

// Statements SQLite holds prepared on the connection whose text begins so.
int prepared(DB &db, const QString &begin)
{
    // Gives -1 unless the driver's handle is a QVariant whose type name is sqlite3*, which is
    // checked before the cast below.
    const QVariant handle = db.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return -1;
    // The QVariant holds the sqlite3 pointer itself, and data() points at that pointer, so it is
    // read through one more indirection.
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    int count = 0;
    // sqlite3_next_stmt, starting from nullptr, walks every statement prepared on the connection.
    // Matching on a prefix of the SQL text counts together all statements of one kind, whatever
    // follows the prefix.
    for (sqlite3_stmt *statement = sqlite3_next_stmt(connection, nullptr); statement;
         statement = sqlite3_next_stmt(connection, statement)) {
        if (QString::fromUtf8(sqlite3_sql(statement)).startsWith(begin))
            ++count;
    }
    return count;
}

// Builds an unsaved morphology with two regions: one of type 1 with param 0 set to 60, and one of
// type 3 with param 0 at 50 and param 1 at 80. Once saved that is two Region rows and three
// RegionParam rows. The caller owns the morphology it gets back.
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

using Nested = std::function<void(DB *)>;

} // namespace

// Registers the callable type so that the data column of the nested test can hold it.
Q_DECLARE_METATYPE(Nested)

class TestStatementCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void heldQueriesSurviveNestedUse_data();
    void heldQueriesSurviveNestedUse();
    void savesReuseOnePreparedStatement();
    void libraryChangeEmptiesTheCache_data();
    void libraryChangeEmptiesTheCache();

private:
    // Kept on the heap so that cleanup can destroy it and close its connection before the next
    // init rebuilds a.trd.
    DB *db = nullptr;
};

void TestStatementCache::init()
{
    // a.trd is rebuilt for each test. The tests depend on its seeded rows: morphology 1 with four
    // regions, region 1259, and region 1257 with Type 2.
    makeLibrary("a.trd");
    db = new DB;
    QCOMPARE(db->open("a.trd"), int(DB::Opened));
}

void TestStatementCache::cleanup()
{
    delete db;
    db = nullptr;
}

void TestStatementCache::heldQueriesSurviveNestedUse_data()
{
    QTest::addColumn<Nested>("nested");
    // Reads another region by id while the held region's statement of the same kind is still in
    // use.
    QTest::newRow("another region read by id") << Nested([](DB *db) {
        DBElementData other(QStringLiteral("Region"), 1259, db);
        QCOMPARE(other.value(0).toInt(), 1259);
    });
    // Lists morphology 1's regions a second time while the held morphology is partway through that
    // same list. Column 1 of each child is its Morphology, which is 1 here.
    QTest::newRow("the same regions listed again") << Nested([](DB *db) {
        DBElementData again(QStringLiteral("Morphology"), 1, db);
        again.selectChildren(QStringLiteral("Region"), QStringLiteral("Id"));
        int count = 0;
        while (again.nextChild()) {
            QCOMPARE(again.childValue(1).toInt(), 1);
            ++count;
        }
        QCOMPARE(count, 4);
    });
    // Inserts a morphology with two regions while the held region and list are still open.
    QTest::newRow("a new morphology saved") << Nested([](DB *db) {
        QScopedPointer<TestMorphology> morphology(twoRegionMorphology("New"));
        const int id = morphology->submit(db);
        QVERIFY(id > 0);
        QCOMPARE(rows(*db, QString("SELECT COUNT(*) FROM Region WHERE Morphology = %1").arg(id)),
                 2);
    });
    // Its load and its save read and write the rows of the held ones.
    QTest::newRow("the same morphology loaded and saved") << Nested([](DB *db) {
        TestMorphology wildType(1, db);
        QCOMPARE(wildType.regions.size(), 4);
        wildType.name = "Renamed";
        for (TestRegion *region : wildType.regions)
            region->type = 5;
        // Saving a loaded morphology must keep id 1, updating its rows instead of inserting new
        // ones.
        QCOMPARE(wildType.submit(db), 1);
    });
}

void TestStatementCache::heldQueriesSurviveNestedUse()
{
    QFETCH(Nested, nested);
    // The ids of morphology 1's regions in order, which serve as the list the held query must
    // still give.
    const QList<int> regions = ids(*db, "SELECT Id FROM Region WHERE Morphology = 1 ORDER BY Id");
    QCOMPARE(regions.size(), 4);

    // A row and a list of children in use, as during a record's load.
    DBElementData region(QStringLiteral("Region"), regions.at(0), db);
    QCOMPARE(region.value(0).toInt(), regions.at(0));
    DBElementData morphology(QStringLiteral("Morphology"), 1, db);
    // The list is left open after its first row, so the nested use runs while that query is part
    // way through its rows.
    morphology.selectChildren(QStringLiteral("Region"), QStringLiteral("Id"));
    QVERIFY(morphology.nextChild());
    QCOMPARE(morphology.childValue(0).toInt(), regions.at(0));
    // A child reads through its parent's query.
    DBElementData child(QStringLiteral("Region"), morphology);
    QCOMPARE(child.id(), regions.at(0));

    nested(db);
    // A failure inside the lambda only returns from it. Stopping here keeps the checks below from
    // reporting failures that only follow from it.
    if (QTest::currentTestFailed())
        return;

    // After the nested use, each held object still reads its own row. The open list carries on
    // from where it stopped, giving all four ids in order.
    QCOMPARE(region.value(0).toInt(), regions.at(0));
    QCOMPARE(region.value(1).toInt(), 1);
    QCOMPARE(child.value(0).toInt(), regions.at(0));
    QList<int> listed {morphology.childValue(0).toInt()};
    while (morphology.nextChild())
        listed << morphology.childValue(0).toInt();
    QCOMPARE(listed, regions);
    // All three held queries are let go before counting, so their statements can go back to the
    // cache.
    morphology.clearQueries();
    child.clearQueries();
    region.clearQueries();
    // Let go, the statements are used again.
    const int statements = prepared(*db, "SELECT * FROM Region WHERE Id = ");
    QVERIFY(statements >= 1);
    DBElementData again(QStringLiteral("Region"), regions.at(1), db);
    QCOMPARE(again.value(0).toInt(), regions.at(1));
    // Reading another region must not prepare a new statement, so the count is unchanged.
    QCOMPARE(prepared(*db, "SELECT * FROM Region WHERE Id = "), statements);
}

void TestStatementCache::savesReuseOnePreparedStatement()
{
    StatementTrace trace(db);
    QList<int> morphologies;
    // Each round saves a new morphology, then saves it again with a changed name and one changed
    // param value. Three rounds use the same statement texts three times.
    for (int i = 0; i < 3; ++i) {
        QScopedPointer<TestMorphology> morphology(twoRegionMorphology(QString("M%1").arg(i)));
        morphologies << morphology->submit(db);
        QVERIFY(morphologies.last() > 0);
        // The trailing quote checks that the name is passed as a value. The check below expects
        // names such as M0' for the first round, written as 'M0''' in SQL.
        morphology->name += "'";
        morphology->regions.at(1)->params.at(1)->value = 90 + i;
        QCOMPARE(morphology->submit(db), morphologies.last());
    }
    // After three rounds there is still only one prepared statement for each of these texts, so
    // the cache returned the same one each time.
    QCOMPARE(prepared(*db, "INSERT INTO Region ("), 1);
    QCOMPARE(prepared(*db, "INSERT INTO RegionParam ("), 1);
    QCOMPARE(prepared(*db, "UPDATE RegionParam SET"), 1);
    // Every row took its own values and its own parent.
    for (int i = 0; i < 3; ++i) {
        const int id = morphologies.at(i);
        QCOMPARE(rows(*db,
                      QString("SELECT COUNT(*) FROM Morphology WHERE Id = %1 AND Name = "
                              "'M%2'''")
                              .arg(id)
                              .arg(i)),
                 1);
        // Each morphology has three params: one on its type 1 region and two on its type 3 region.
        QCOMPARE(rows(*db,
                      QString("SELECT COUNT(*) FROM RegionParam INNER JOIN Region ON "
                              "RegionParam.Region = Region.Id WHERE Region.Morphology = %1")
                              .arg(id)),
                 3);
        // Param 1 of the type 3 region holds 90 + i from the second save, not the 80 it was built
        // with. For example, round 2 stores 92.
        QCOMPARE(rows(*db,
                      QString("SELECT RegionParam.Value FROM RegionParam INNER JOIN Region ON "
                              "RegionParam.Region = Region.Id WHERE Region.Morphology = %1 AND "
                              "Region.Type = 3 AND RegionParam.ParamInd = 1")
                              .arg(id)),
                 90 + i);
    }
    // The statements read as before, with their values in place.
    QVERIFY(trace.writes().contains(
            QString("UPDATE RegionParam SET Region=%1, ParamInd=1, Value=92.0 WHERE Id=%2")
                    .arg(ids(*db,
                             QString("SELECT Id FROM Region WHERE Morphology = %1 AND Type = "
                                     "3")
                                     .arg(morphologies.at(2)))
                                 .value(0))
                    .arg(ids(*db, "SELECT MAX(Id) FROM RegionParam").value(0))));
}

void TestStatementCache::libraryChangeEmptiesTheCache_data()
{
    QTest::addColumn<bool>("created");
    QTest::newRow("another library opened") << false;
    QTest::newRow("a new library created") << true;
}

void TestStatementCache::libraryChangeEmptiesTheCache()
{
    QFETCH(bool, created);
    // b.trd is made and edited through a separate DB that closes at the end of the block. This
    // leaves region 1257 with Type 5 in b.trd and Type 2 in a.trd.
    makeLibrary("b.trd");
    {
        DB other;
        QCOMPARE(other.open("b.trd"), int(DB::Opened));
        QSqlQuery q(other.database());
        QVERIFY(q.exec("UPDATE Region SET Type = 5 WHERE Id = 1257"));
    }
    // Held across the change, and read from the first library.
    DBElementData held(QStringLiteral("Region"), 1257, db);
    // Column 2 of a Region row is its Type, read here from a.trd as 2.
    QCOMPARE(held.value(2).toInt(), 2);
    QScopedPointer<TestMorphology> first(twoRegionMorphology("First"));
    // This save prepares the Region insert on a.trd's connection before the switch.
    QVERIFY(first->submit(db) > 0);

    // In the created case the DB makes b.trd anew, so region 1257 has to be set to Type 5 again.
    // In the other case the b.trd edited above is opened as it is.
    if (created) {
        QVERIFY(db->create("b.trd"));
        QVERIFY(db->createStruct());
        QSqlQuery q(db->database());
        QVERIFY(q.exec("UPDATE Region SET Type = 5 WHERE Id = 1257"));
    } else {
        QCOMPARE(db->open("b.trd"), int(DB::Opened));
    }
    // No statement prepared for a.trd is left on the new connection.
    QCOMPARE(prepared(*db, "SELECT * FROM Region WHERE Id = "), 0);
    DBElementData read(QStringLiteral("Region"), 1257, db);
    // Type 5 shows the read went to b.trd and not through a statement prepared on a.trd.
    QCOMPARE(read.value(2).toInt(), 5);
    QScopedPointer<TestMorphology> second(twoRegionMorphology("Second"));
    const int id = second->submit(db);
    QVERIFY(id > 0);
    QCOMPARE(rows(*db, QString("SELECT COUNT(*) FROM Region WHERE Morphology = %1").arg(id)), 2);
    // The morphology named First was saved only to a.trd.
    QCOMPARE(rows(*db, "SELECT COUNT(*) FROM Morphology WHERE Name = 'First'"), 0);
    // There is one Region insert again, prepared afresh on b.trd.
    QCOMPARE(prepared(*db, "INSERT INTO Region ("), 1);

    // The first library got only its own save.
    DB a;
    QCOMPARE(a.open("a.trd"), int(DB::Opened));
    QCOMPARE(rows(a, "SELECT COUNT(*) FROM Morphology WHERE Name = 'First'"), 1);
    QCOMPARE(rows(a, "SELECT COUNT(*) FROM Morphology WHERE Name = 'Second'"), 0);
    // Region 1257 in a.trd still has Type 2, so the update meant for b.trd never reached it.
    QCOMPARE(rows(a, "SELECT Type FROM Region WHERE Id = 1257"), 2);
    // The query held from before lets go without harm.
    held.clearQueries();
}

TARVEL_TEST_GUILESS_MAIN(TestStatementCache)
#include "tst_statementcache.moc"
