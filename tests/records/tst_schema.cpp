/*
 * Checks that a new library matches the Schema tables exactly, and that writes from records and
 * from DB::insertRow name their columns in each table's declared order. init makes a new library
 * file for each test and opens it into the shared db member, and cleanup closes it. The second
 * test is data-driven: each row gives a Write callable that runs against db while a StatementTrace
 * records its statements. The expected statement text must then be among the traced writes.
 */
#include "DB.h"
#include "Gene.h"
#include "Publication.h"
#include "Schema.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"

#include <functional>

#include <QSet>
#include <QSqlQuery>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::StatementTrace;
using KestrinLab::Testing::TestLibrary;

using Write = std::function<bool(DB &)>;
// Registers the std::function type so that a QTest data column can hold it and QFETCH can return
// it.
Q_DECLARE_METATYPE(Write)

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newLibraryHasTheTablesAndColumnsOfTheSchema();
    void writesColumnsInTableOrder_data();
    void writesColumnsInTableOrder();

private:
    // Opened on a new file by init and closed by cleanup, so each test starts from the library as
    // created.
    DB db;
};

void TestSchema::init()
{
    // An empty path means the library could not be made, and the test stops here.
    const QString path = TestLibrary::create(QStringLiteral("schema.trd"));
    QVERIFY(!path.isEmpty());
    // open returns an int code, so the enum is cast to int and QCOMPARE compares the same type on
    // both sides.
    QCOMPARE(db.open(path), int(DB::Opened));
}

void TestSchema::cleanup()
{
    db.close();
}

void TestSchema::newLibraryHasTheTablesAndColumnsOfTheSchema()
{
    QSet<QString> stored;
    QSqlQuery tables(db.database());
    // Leaves out SQLite's own tables such as sqlite_sequence, which the schema does not declare.
    QVERIFY(tables.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")));
    while (tables.next())
        stored.insert(tables.value(0).toString());

    QSet<QString> named;
    for (const Schema::Table &table : Schema::tables) {
        const QString name = QLatin1String(table.name);
        named.insert(name);
        QStringList expected;
        for (int i = 0; i < table.columnCount; ++i)
            expected << table.columns[i];
        QStringList columns;
        QSqlQuery info(db.database());
        // Column 1 of a table_info row is the column's name.
        QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(name)));
        while (info.next())
            columns << info.value(1).toString();
        QCOMPARE(columns, expected);
        QCOMPARE(Schema::findTable(name), &table);
    }
    // Comparing the sets catches both cases: a declared table absent from the file and a file
    // table that no entry declares.
    QCOMPARE(named, stored);
    // A name that no entry declares gives null, even for a table the file really holds.
    QVERIFY(!Schema::findTable(QStringLiteral("sqlite_sequence")));
}

void TestSchema::writesColumnsInTableOrder_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("statement");

    QTest::newRow("new gene") << Write([](DB &db) {
        Gene gene;
        gene.setName(QStringLiteral("wnt1"));
        gene.setUniprotId(QStringLiteral("u"));
        gene.setSmedGD(QStringLiteral("s"));
        gene.setGenBankId(QStringLiteral("g"));
        return gene.submit(&db) > 0;
    }) << "INSERT INTO Gene (Name, UniprotId, SmedGD, GenBankId)VALUES('wnt1', 'u', 's', 'g')";
    // Saves a publication, loads it again by id and edits three fields. The second submit must
    // return the same id and issue one UPDATE whose SET list follows the table's order. The
    // expected WHERE Id=1 means the first save got id 1 in the new library.
    QTest::newRow("edited publication") << Write([](DB &db) {
        Publication publication;
        publication.setTitle(QStringLiteral("First"));
        const int id = publication.submit(&db);
        Publication stored(id, &db);
        stored.setTitle(QStringLiteral("Second"));
        stored.setURL(QStringLiteral("https://example.org"));
        stored.setYear(2001);
        return id > 0 && stored.submit(&db) == id;
    }) << "UPDATE Publication SET Title='Second', URL='https://example.org', Year=2001 WHERE Id=1";
    // The values are given as VecEnd2Y, VecEnd1X, Type, VecEnd2X, VecEnd1Y. The expected INSERT
    // lists Type, VecEnd1X, VecEnd1Y, VecEnd2X, VecEnd2Y, so insertRow puts them in the table's
    // order, not the order given.
    QTest::newRow("row of a line organ") << Write([](DB &db) {
        return db.insertRow(Schema::LineOrgan::table,
                            {{Schema::LineOrgan::VecEnd2Y, 4},
                             {Schema::LineOrgan::VecEnd1X, 1},
                             {Schema::LineOrgan::Type, 1},
                             {Schema::LineOrgan::VecEnd2X, 3},
                             {Schema::LineOrgan::VecEnd1Y, 2}})
                > 0;
    })
                                         << "INSERT INTO LineOrgan (Type, VecEnd1X, VecEnd1Y, "
                                            "VecEnd2X, VecEnd2Y)VALUES(1, 1, 2, 3, 4)";
    // The table is created here and has no Schema entry. The values are given as Zeta, Mid, Alpha,
    // but the expected INSERT lists Alpha, Mid, Zeta, the order of the CREATE TABLE columns.
    QTest::newRow("table the schema does not know") << Write([](DB &db) {
        QSqlQuery create(db.database());
        return create.exec(QStringLiteral("CREATE TABLE Extra (Id INTEGER PRIMARY KEY, "
                                          "Zeta INTEGER, Alpha INTEGER, Mid INTEGER)"))
                && db.insertRow(QStringLiteral("Extra"),
                                {{QStringLiteral("Zeta"), 3},
                                 {QStringLiteral("Mid"), 2},
                                 {QStringLiteral("Alpha"), 1}})
                > 0;
    }) << "INSERT INTO Extra (Alpha, Mid, Zeta)VALUES(1, 2, 3)";
}

void TestSchema::writesColumnsInTableOrder()
{
    QFETCH(Write, write);
    QFETCH(QString, statement);
    // The trace starts before the write, so it catches every statement the write issues.
    StatementTrace trace(&db);
    QVERIFY(write(db));
    // On failure the message lists all traced writes, one per line, to show what was issued
    // instead.
    QVERIFY2(trace.writes().contains(statement),
             qPrintable(trace.writes().join(QLatin1Char('\n'))));
}

TARVEL_TEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
