/*
 * Tests DB against a small fixture library that init rebuilds before each test. Data-driven tests
 * carry lambdas as DbOperation values, so one body opens the fixture, runs the lambda and compares
 * its QVariant with the expected one. It then checks that no transaction depth is left.
 * StatementTrace records the statements DB sends and WarningLog the warnings it logs, so tests
 * check which SQL ran and what was reported as well as the results. Other tests cover nested
 * transactions, error reporting, refusing files that are not libraries, structure versions and
 * upgrades, query models, foreign-key indexes, connection cleanup and KeyRows.
 */
#include "DB.h"
#include "Gene.h"
#include "KeyRows.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "WarningLog.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::StatementTrace;
using KestrinLab::Testing::TestLibrary;
using KestrinLab::Testing::WarningLog;

using DbOperation = std::function<QVariant(DB &)>;
// QFETCH and the data columns need the std::function type registered as a metatype.
Q_DECLARE_METATYPE(DbOperation)

namespace {

// The result of open is not checked; an unopened QFile reads as an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A failing QVERIFY here records the failure but only returns from this helper, so the calling
// test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A small library of its own: T holds names (one with an apostrophe, one
// NULL), P and C a deferred and an immediate reference.
void makeFixture(const QString &path)
{
    // Removed first so that the library starts without tables from an earlier run.
    QFile::remove(path);
    DB db;
    QVERIFY(db.create(path));
    QSqlQuery q(db.database());
    // C's only row refers to T row 1 with an immediate reference, so removing that row or emptying
    // T before C is refused; P starts empty, and its deferred reference is checked only at COMMIT.
    for (const char *sql : {
                 "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR UNIQUE, Value REAL)",
                 "INSERT INTO T VALUES (1, 'a', NULL)",
                 "INSERT INTO T VALUES (2, 'O''Brien', 1.5)",
                 "INSERT INTO T VALUES (3, NULL, 2)",
                 "CREATE TABLE P (Id INTEGER PRIMARY KEY, T INTEGER REFERENCES T(Id) "
                 "DEFERRABLE INITIALLY DEFERRED)",
                 "CREATE TABLE C (Id INTEGER PRIMARY KEY, T INTEGER NOT NULL REFERENCES T(Id))",
                 "INSERT INTO C VALUES (1, 1)",
         })
        QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
}

} // namespace

class TestDB : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init before every test function and every data row, so each row starts from T's
    // three rows and C's one row, whatever the previous row changed.
    void init() { makeFixture(QStringLiteral("fixture.trd")); }

    void operations_data();
    void operations();
    void fileName_data();
    void fileName();
    void transactions_data();
    void transactions();
    void innerFailureCommitsNothing();
    void failedCommitIsFailure();
    void lastErrorIsTheStatementsError();
    void updateOfMissingRowFails();
    void insertRowBindsValues();
    void refusesWhatIsNotALibrary_data();
    void refusesWhatIsNotALibrary();
    void createEmptiesAnExistingFile();
    void structVersion_data();
    void structVersion();
    void updateStructFromVersionZero();
    void updateStructStopsAndRollsBack();
    void models();
    void joinedModelLeavesColumnsEmpty();
    void indexesOnEveryForeignKey();
    void indexesForNamesFromTheFile_data();
    void indexesForNamesFromTheFile();
    void connectionsAreRemoved();
    void twoDatabases();
    void brokenRulesAreLogged_data();
    void brokenRulesAreLogged();
    void keyRows_data();
    void keyRows();
};

void TestDB::operations_data()
{
    QTest::addColumn<DbOperation>("operation");
    QTest::addColumn<QVariant>("expected");

    // A null value finds row 3's NULL name, which a plain SQL equality comparison would never
    // match.
    QTest::newRow("exists null counts null rows")
            << DbOperation([](DB &db) { return db.exists("T", "Name", QVariant()); })
            << QVariant(true);
    // C.T is NOT NULL, so looking for null finds nothing.
    QTest::newRow("exists null in a column without nulls")
            << DbOperation([](DB &db) { return db.exists("C", "T", QVariant()); })
            << QVariant(false);
    // The apostrophe reaches SQLite as part of the value, not as the end of a string literal.
    QTest::newRow("exists binds an apostrophe")
            << DbOperation([](DB &db) { return db.exists("T", "Name", "O'Brien"); })
            << QVariant(true);
    QTest::newRow("exists absent value")
            << DbOperation([](DB &db) { return db.exists("T", "Name", "b"); }) << QVariant(false);
    // Row 3 has Value 2 and a NULL name, so both halves, one of them null, must match the same
    // row.
    QTest::newRow("existsPair value and null") << DbOperation([](DB &db) {
        return db.existsPair("T", "Value", 2.0, "Name", QVariant());
    }) << QVariant(true);
    // 1.5 is row 2's value and 'a' is row 1's name; no single row has both, so each column
    // matching on its own is not enough.
    QTest::newRow("existsPair mismatch")
            << DbOperation([](DB &db) { return db.existsPair("T", "Value", 1.5, "Name", "a"); })
            << QVariant(false);
    QTest::newRow("existsPair two values") << DbOperation([](DB &db) {
        return db.existsPair("T", "Value", 1.5, "Name", "O'Brien");
    }) << QVariant(true);
    // findId gives the Id of the matching row, so here row 2; by null it gives row 3, and with no
    // match it gives 0.
    QTest::newRow("findId by value")
            << DbOperation([](DB &db) { return db.findId("T", "Name", "O'Brien"); }) << QVariant(2);
    QTest::newRow("findId by null")
            << DbOperation([](DB &db) { return db.findId("T", "Name", QVariant()); })
            << QVariant(3);
    QTest::newRow("findId none") << DbOperation([](DB &db) { return db.findId("T", "Name", "zz"); })
                                 << QVariant(0);
    QTest::newRow("count") << DbOperation([](DB &db) { return db.count("T"); }) << QVariant(3);
    // A missing table counts as 0 rows instead of failing.
    QTest::newRow("count of a missing table")
            << DbOperation([](DB &db) { return db.count("Nope"); }) << QVariant(0);
    QTest::newRow("tableExists") << DbOperation([](DB &db) { return db.tableExists("T"); })
                                 << QVariant(true);
    QTest::newRow("tableExists Meta absent")
            << DbOperation([](DB &db) { return db.tableExists("Meta"); }) << QVariant(false);
    // An empty value list inserts a row of defaults, and the new Id 4 follows the largest Id 3.
    QTest::newRow("insertRow of defaults") << DbOperation([](DB &db) {
        const int id = db.insertRow("T", {});
        return QVariant(id == 4 && db.count("T") == 4 && db.exists("T", "Id", 4));
    }) << QVariant(true);
    // 'a' repeats row 1's UNIQUE name, so the insert fails and returns 0 instead of an id.
    QTest::newRow("insertRow failing gives 0") << DbOperation([](DB &db) {
        return db.insertRow("T", {{"Name", "a"}});
    }) << QVariant(0);
    // The trace shows that an update with no values sends no statement at all and still reports
    // success.
    QTest::newRow("updateRow with no values runs nothing") << DbOperation([](DB &db) {
        StatementTrace trace(&db);
        const bool ok = db.updateRow("T", 1, {});
        return QVariant(ok && trace.statements().isEmpty());
    }) << QVariant(true);
    QTest::newRow("updateRow writes bound values") << DbOperation([](DB &db) {
        return QVariant(db.updateRow("T", 1, {{"Name", "it's"}, {"Value", 7.0}})
                        && db.findId("T", "Name", "it's") == 1 && db.exists("T", "Value", 7.0));
    }) << QVariant(true);
    // Row 3 is not referenced by C, so it can be removed.
    QTest::newRow("removeRow") << DbOperation([](DB &db) {
        return db.removeRow("T", 3) && !db.exists("T", "Id", 3);
    }) << QVariant(true);
    // C row 1 refers to T row 1 through an immediate reference, so the delete is refused at once.
    QTest::newRow("removeRow refused by a reference")
            << DbOperation([](DB &db) { return db.removeRow("T", 1); }) << QVariant(false);
    // Emptying C first drops the only reference, so T can be emptied too: 0 + 0 rows.
    QTest::newRow("clearTables in order") << DbOperation([](DB &db) {
        db.clearTables({"C", "T"});
        return db.count("C") + db.count("T");
    }) << QVariant(0);
    // In this order, emptying T is refused while C still refers to row 1, so T keeps all 3 rows.
    QTest::newRow("clearTables keeps a referenced table under foreign keys")
            << DbOperation([](DB &db) {
                   db.clearTables({"T", "C"});
                   return db.count("T");
               })
            << QVariant(3);
    QTest::newRow("clearTablesWithoutFK") << DbOperation([](DB &db) {
        db.clearTablesWithoutFK({"T"});
        QSqlQuery q(db.database());
        q.exec("PRAGMA foreign_keys");
        q.next();
        return QVariant(db.count("T") == 0 && q.value(0).toInt() == 1);
    }) << QVariant(true);
    // findRow gives -1 when no row holds the id, here because there are no rows at all.
    QTest::newRow("findRow on an empty model") << DbOperation([](DB &) {
        QStandardItemModel model;
        return DB::findRow(&model, 1);
    }) << QVariant(-1);
    // Row -1 gives Id 0, the same value findId uses for no match.
    QTest::newRow("getModelRowId of row -1") << DbOperation([](DB &db) {
        QScopedPointer<QSqlQueryModel> model(db.newTableModel("T"));
        return DB::getModelRowId(model.data(), -1);
    }) << QVariant(0);
    // SQLite sorts NULL first in ascending order, so by Value the rows are Id 1 (NULL), Id 2
    // (1.5), Id 3 (2), and Id 2 sits at row 1; Id 9 is absent and gives -1.
    QTest::newRow("findRow and getModelRowId agree") << DbOperation([](DB &db) {
        QScopedPointer<QSqlQueryModel> model(db.newOrderedTableModel("T", "Value"));
        const int row = DB::findRow(model.data(), 2);
        return QVariant(row == 1 && DB::getModelRowId(model.data(), row) == 2
                        && DB::findRow(model.data(), 9) == -1);
    }) << QVariant(true);
}

void TestDB::operations()
{
    QFETCH(DbOperation, operation);
    QFETCH(QVariant, expected);
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    QCOMPARE(operation(db), expected);
    // Depth 0 shows that the operation left no transaction open.
    QCOMPARE(db.depth(), 0);
}

void TestDB::fileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The file name is what follows the last slash or backslash; for example, a/b\c.trd gives
    // c.trd.
    QTest::newRow("forward slashes") << "sub/dir/lib.trd"
                                     << "lib.trd";
    QTest::newRow("both separators") << "sub\\win/dir\\lib.trd"
                                     << "lib.trd";
    QTest::newRow("backslash after slash") << "a/b\\c.trd"
                                           << "c.trd";
    QTest::newRow("bare name") << "lib.trd"
                               << "lib.trd";
}

void TestDB::fileName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString dir = QFileInfo(path).path();
    // The directory part, as QFileInfo reads it, is created first so that create can make the
    // file.
    QDir().mkpath(dir);
    DB db;
    QVERIFY(db.create(path));
    QCOMPARE(db.fileName(), expected);
}

// Each step is b(egin), e(nd), r(ollback) or i(nsert a row); the results of
// the steps, the statements that reached SQLite and the rows kept are checked.
void TestDB::transactions_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("results");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("rowsKept");

    // Only the outermost begin and end reach SQLite, as one BEGIN and one COMMIT; rowsKept 3 means
    // the fixture's rows alone.
    QTest::newRow("nested begin and end")
            << "bbee"
            << "1111" << QStringList {"BEGIN TRANSACTION;", "COMMIT;"} << 3;
    // Both inserts are committed by the outer end: 3 + 2 = 5 rows.
    QTest::newRow("nested commit keeps the inserts")
            << "bibiee"
            << "111111" << QStringList {"BEGIN TRANSACTION;", "INSERT", "INSERT", "COMMIT;"} << 5;
    // The inner rollback returns 1 but dooms the whole transaction, so the outer end returns 0 and
    // sends ROLLBACK.
    QTest::newRow("inner rollback then end")
            << "bbre"
            << "1110" << QStringList {"BEGIN TRANSACTION;", "ROLLBACK;"} << 3;
    // Inserts made before the inner rollback are undone too, and both ends that follow return 0.
    QTest::newRow("inner rollback undoes the outer inserts")
            << "bibiree"
            << "1111100" << QStringList {"BEGIN TRANSACTION;", "INSERT", "INSERT", "ROLLBACK;"}
            << 3;
    // The sibling begin and end after the failure return 1, and its insert is sent, but the
    // outermost end rolls it back with the rest.
    QTest::newRow("sibling after a failure is not committed")
            << "bbirbiee"
            << "11111110" << QStringList {"BEGIN TRANSACTION;", "INSERT", "INSERT", "ROLLBACK;"}
            << 3;
    // At the outermost level a rollback is sent at once and returns 1.
    QTest::newRow("outermost rollback")
            << "bir"
            << "111" << QStringList {"BEGIN TRANSACTION;", "INSERT", "ROLLBACK;"} << 3;
    // An end without a begin fails and sends nothing.
    QTest::newRow("end without begin") << "e"
                                       << "0" << QStringList {} << 3;
    // A rollback without a begin reports success and sends nothing.
    QTest::newRow("rollback without begin") << "r"
                                            << "1" << QStringList {} << 3;
    // After the outermost rollback the depth is 0, so the end fails as if there had been no begin.
    QTest::newRow("end after a completed rollback")
            << "bre"
            << "110" << QStringList {"BEGIN TRANSACTION;", "ROLLBACK;"} << 3;
    // Once the doomed transaction has fully ended, the next begin starts afresh and commits its
    // insert: 4 rows.
    QTest::newRow("a new transaction after a failed one")
            << "bbreebie"
            << "11100111"
            << QStringList {"BEGIN TRANSACTION;", "ROLLBACK;", "BEGIN TRANSACTION;", "INSERT",
                            "COMMIT;"}
            << 4;
}

void TestDB::transactions()
{
    QFETCH(QString, steps);
    QFETCH(QString, results);
    QFETCH(QStringList, statements);
    QFETCH(int, rowsKept);

    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    // The trace starts after open, so statements sent while opening are not counted.
    StatementTrace trace(&db);
    QString got;
    for (QChar step : steps) {
        bool ok = true;
        switch (step.toLatin1()) {
        case 'b':
            ok = db.beginTransaction();
            break;
        case 'e':
            ok = db.endTransaction();
            break;
        case 'r':
            ok = db.rollBackTransaction();
            break;
        case 'i':
            // The name is left NULL, so repeated inserts never break the UNIQUE name.
            ok = db.insertRow("T", {{"Value", 9.0}}) > 0;
            break;
        }
        got += ok ? QLatin1Char('1') : QLatin1Char('0');
    }
    QCOMPARE(got, results);
    QStringList seen;
    // INSERT texts vary, so each is reduced to its keyword before comparing.
    for (const QString &statement : trace.writes())
        seen << (statement.startsWith("INSERT") ? QStringLiteral("INSERT") : statement);
    QCOMPARE(seen, statements);
    QCOMPARE(db.depth(), 0);
    // A second connection shows what was committed to the file, not what this connection sees.
    DB other;
    QCOMPARE(other.open("fixture.trd"), int(DB::Opened));
    QCOMPARE(other.count("T"), rowsKept);
}

void TestDB::innerFailureCommitsNothing()
{
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    QVERIFY(db.beginTransaction());
    QVERIFY(db.insertRow("T", {{"Name", "first"}}) > 0);
    QVERIFY(db.beginTransaction());
    QCOMPARE(db.insertRow("T", {{"Name", "a"}}), 0); // UNIQUE
    db.rollBackTransaction();
    // Depth drops only to 1: the outer level stays open and still needs its end.
    QCOMPARE(db.depth(), 1);
    // What runs after the failure stays inside the doomed transaction.
    QVERIFY(db.insertRow("T", {{"Name", "after"}}) > 0);
    // The end reports failure because an inner level rolled back, and it undoes the "first" row
    // too, leaving the 3 fixture rows.
    QVERIFY(!db.endTransaction());
    QCOMPARE(db.depth(), 0);
    QCOMPARE(db.count("T"), 3);
    QVERIFY(!db.exists("T", "Name", "after"));
    QVERIFY(!db.exists("T", "Name", "first"));
}

void TestDB::failedCommitIsFailure()
{
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    QVERIFY(db.beginTransaction());
    // The deferred reference is checked only at COMMIT.
    QVERIFY(db.insertRow("P", {{"T", 99}}) > 0);
    // SQLite refuses the COMMIT over the missing T row 99; endTransaction returns false yet still
    // brings the depth to 0, and lastError keeps SQLite's reason.
    QVERIFY(!db.endTransaction());
    QCOMPARE(db.depth(), 0);
    QVERIFY(db.lastError().text().contains("FOREIGN KEY"));
    // The refused commit left nothing behind: P is empty again.
    QCOMPARE(db.count("P"), 0);
    // The connection is usable again: no transaction was left open.
    QVERIFY(db.beginTransaction());
    QVERIFY(db.insertRow("P", {{"T", 1}}) > 0);
    QVERIFY(db.endTransaction());
    QCOMPARE(db.count("P"), 1);
}

void TestDB::lastErrorIsTheStatementsError()
{
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    // Before any statement has failed, lastError is invalid.
    QVERIFY(!db.lastError().isValid());
    QCOMPARE(db.insertRow("T", {{"Name", "a"}}), 0);
    QVERIFY2(db.lastError().text().contains("UNIQUE constraint failed: T.Name"),
             qPrintable(db.lastError().text()));
    // A later success does not hide the reason of the last failure.
    QVERIFY(db.insertRow("T", {{"Name", "new"}}) > 0);
    QVERIFY(db.lastError().text().contains("UNIQUE"));
    // A new failure replaces the stored error with its own text.
    QVERIFY(!db.removeRow("T", 1));
    QVERIFY(db.lastError().text().contains("FOREIGN KEY constraint failed"));
}

void TestDB::updateOfMissingRowFails()
{
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    // No row has Id 42, so the update changes nothing; DB counts that as a failure and its error
    // names the id.
    QVERIFY(!db.updateRow("T", 42, {{"Name", "ghost"}}));
    QVERIFY(db.lastError().isValid());
    QVERIFY(db.lastError().text().contains("42"));
    QCOMPARE(db.count("T"), 3);
}

void TestDB::insertRowBindsValues()
{
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    // The values are bound in the order the columns are written.
    const QString name = QStringLiteral("x'); DROP TABLE T; --");
    const int id = db.insertRow("T", {{"Name", name}, {"Value", 3.25}, {"Id", 10}});
    QCOMPARE(id, 10);
    QSqlQuery q(db.database());
    QVERIFY(q.exec("SELECT Name, Value FROM T WHERE Id = 10"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), name);
    QCOMPARE(q.value(1).toDouble(), 3.25);
}

void TestDB::refusesWhatIsNotALibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("text file") << "text";
    QTest::newRow("directory") << "directory";
}

void TestDB::refusesWhatIsNotALibrary()
{
    QFETCH(QString, kind);
    const QString path = QStringLiteral("notalibrary-%1.trd").arg(kind);
    QByteArray bytes;
    if (kind == "directory") {
        // A directory with a library's file name must be refused like a bad file.
        QVERIFY(QDir().mkpath(path));
    } else {
        if (kind == "random") {
            // A fixed seed gives the same 8192 bytes on every run.
            QRandomGenerator generator(7);
            for (int i = 0; i < 8192; ++i)
                bytes.append(char(generator.bounded(256)));
        } else {
            bytes = QByteArray("Name;Gene\nWild type;smed-piwi-1\n").repeated(50);
        }
        writeBytes(path, bytes);
    }
    DB db;
    // Every kind is refused with CannotOpen, and the object is left closed.
    QCOMPARE(db.open(path), int(DB::CannotOpen));
    QVERIFY(!db.isOpen());
    // The bytes are compared to show that the failed open wrote nothing into the file; a directory
    // has no bytes to compare.
    if (kind != "directory")
        QCOMPARE(fileBytes(path), bytes);
    // The same object opens a real library afterwards.
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    QCOMPARE(db.count("T"), 3);
}

void TestDB::createEmptiesAnExistingFile()
{
    DB db;
    // create on the existing fixture empties it: no table T and a file of 0 bytes.
    QVERIFY(db.create("fixture.trd"));
    QVERIFY(!db.tableExists("T"));
    QCOMPARE(QFileInfo("fixture.trd").size(), 0);
    // A missing file gives FileMissing, which is kept apart from CannotOpen.
    QCOMPARE(db.open("missing.trd"), int(DB::FileMissing));
    // create does not make missing directories, so it fails here.
    QVERIFY(!db.create("no/such/dir/x.trd"));
}

void TestDB::structVersion_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("version");
    // Without a Meta table the version reads as 1, and a Meta table with no row reads as -1;
    // stored values such as 0 and 2 are returned as they are.
    QTest::newRow("no Meta table counts as current") << QStringList {} << 1;
    QTest::newRow("empty Meta is corrupt")
            << QStringList {"CREATE TABLE Meta (DBStructVer INTEGER)"} << -1;
    QTest::newRow("old") << QStringList {"CREATE TABLE Meta (DBStructVer INTEGER)",
                                         "INSERT INTO Meta VALUES (0)"}
                         << 0;
    QTest::newRow("too new") << QStringList {"CREATE TABLE Meta (DBStructVer INTEGER)",
                                             "INSERT INTO Meta VALUES (2)"}
                             << 2;
}

void TestDB::structVersion()
{
    QFETCH(QStringList, statements);
    QFETCH(int, version);
    DB db;
    // create leaves an empty file, so each row starts with no tables.
    QVERIFY(db.create("version.trd"));
    QSqlQuery q(db.database());
    for (const QString &statement : statements)
        QVERIFY(q.exec(statement));
    QCOMPARE(db.structVersion(), version);
}

void TestDB::updateStructFromVersionZero()
{
    DB db;
    QVERIFY(db.create("old.trd"));
    QSqlQuery q(db.database());
    QVERIFY(q.exec("CREATE TABLE Meta (DBStructVer INTEGER)"));
    QVERIFY(q.exec("INSERT INTO Meta VALUES (0)"));
    QVERIFY(q.exec("CREATE TABLE ExpressionPattern (Id INTEGER PRIMARY KEY, Comment VARCHAR)"));
    QVERIFY(q.exec("INSERT INTO ExpressionPattern VALUES (1, 'a'), (2, 'b')"));
    QCOMPARE(db.structVersion(), 0);
    // The upgrade from 0 adds a Color column filled with '#00ff00' for existing rows and records
    // version 1.
    QVERIFY(db.updateStruct(0));
    QCOMPARE(db.structVersion(), 1);
    QVERIFY(q.exec("SELECT COUNT(*) FROM ExpressionPattern WHERE Color = '#00ff00'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    // Meta keeps a single row, so the new version replaces the old one instead of being added
    // beside it.
    QCOMPARE(db.count("Meta"), 1);
    QVERIFY(db.updateStruct(1)); // nothing to do
}

void TestDB::updateStructStopsAndRollsBack()
{
    DB db;
    QVERIFY(db.create("broken.trd"));
    QSqlQuery q(db.database());
    // Color exists already: the first statement fails, nothing else runs.
    QVERIFY(q.exec("CREATE TABLE Meta (DBStructVer INTEGER)"));
    QVERIFY(q.exec("INSERT INTO Meta VALUES (0)"));
    QVERIFY(q.exec("CREATE TABLE ExpressionPattern (Id INTEGER PRIMARY KEY, Color CHAR(7))"));
    QVERIFY(q.exec("INSERT INTO ExpressionPattern VALUES (1, '#123456')"));
    StatementTrace trace(&db);
    QVERIFY(!db.updateStruct(0));
    // The upgrade runs in a transaction that ends with ROLLBACK; the depth is 0, Meta still says
    // 0, and no DELETE FROM Meta was sent after the failure.
    QCOMPARE(db.depth(), 0);
    QCOMPARE(trace.writes().last(), QStringLiteral("ROLLBACK;"));
    QVERIFY(!trace.writes().join('\n').contains("DELETE FROM Meta"));
    QCOMPARE(db.structVersion(), 0);
    QVERIFY(q.exec("SELECT Color FROM ExpressionPattern"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("#123456"));
}

void TestDB::models()
{
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    QSqlQuery q(db.database());
    // 700 more rows referring to T row 2, added to C's one row, make 701.
    for (int i = 0; i < 700; ++i)
        QVERIFY(q.exec(QStringLiteral("INSERT INTO C (T) VALUES (2)")));

    // Every row is fetched before the model is handed out.
    QScopedPointer<QSqlQueryModel> joined(db.newJoinedTableModel("C", {{"T", "Name"}}));
    QCOMPARE(joined->rowCount(), 701);
    // The joined model has C's Id and T plus T's Name, titled with the column name followed by the
    // joined column's name.
    QCOMPARE(joined->columnCount(), 3);
    QCOMPARE(joined->record().fieldName(2), QStringLiteral("T Name"));
    // The last row, index 700, refers to T row 2 and so shows its name with the apostrophe.
    QCOMPARE(joined->data(joined->index(700, 2)).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(DB::findRow(joined.data(), 701), 700);

    // The value is bound to the ? placeholder.
    QScopedPointer<QSqlQueryModel> bound(db.newModel("SELECT * FROM T WHERE Name = ?", "O'Brien"));
    QCOMPARE(bound->rowCount(), 1);
    // C's rows referring to T row 2 go first, so the delete of that T row is not refused.
    QVERIFY(q.exec("DELETE FROM C WHERE T = 2"));
    QVERIFY(q.exec("DELETE FROM T WHERE Id = 2"));
    // refreshModel runs the model's query again with its bound value, so the deleted row no longer
    // matches.
    db.refreshModel(bound.data());
    QCOMPARE(bound->rowCount(), 0);

    QScopedPointer<QSqlQueryModel> table(db.newTableModel("T"));
    // T now has 2 rows, since row 2 was deleted above.
    QCOMPARE(table->rowCount(), 2);
    db.insertRow("T", {{"Name", "z"}});
    db.refreshModel(table.data());
    QCOMPARE(table->rowCount(), 3);
}

void TestDB::joinedModelLeavesColumnsEmpty()
{
    DB db;
    QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    QSqlQuery q(db.database());
    // C row 2 refers to T row 2, so the joined name must be found through the emptied column.
    QVERIFY(q.exec("INSERT INTO C VALUES (2, 2)"));

    // The emptied column keeps its place and name; the join still uses it.
    QScopedPointer<QSqlQueryModel> joined(db.newJoinedTableModel("C", {{"T", "Name"}}, {"T"}));
    QVERIFY(joined);
    QCOMPARE(joined->rowCount(), 2);
    QCOMPARE(joined->columnCount(), 3);
    QCOMPARE(joined->record().fieldName(1), QStringLiteral("T"));
    QCOMPARE(joined->record().fieldName(2), QStringLiteral("T Name"));
    const int row = DB::findRow(joined.data(), 2);
    QVERIFY(row >= 0);
    QVERIFY(joined->data(joined->index(row, 1)).isNull());
    QCOMPARE(joined->data(joined->index(row, 2)).toString(), QStringLiteral("O'Brien"));

    QVERIFY(q.exec("INSERT INTO C VALUES (3, 1)"));
    // Rows added later have the column emptied after a refresh as well.
    db.refreshModel(joined.data());
    QCOMPARE(joined->rowCount(), 3);
    for (int i = 0; i < joined->rowCount(); ++i)
        QVERIFY(joined->data(joined->index(i, 1)).isNull());

    // A missing table gives an empty model, as the plain form does.
    QScopedPointer<QSqlQueryModel> missing(db.newJoinedTableModel("Nope", {}, {"T"}));
    QVERIFY(missing);
    QCOMPARE(missing->rowCount(), 0);
    // A missing table does not mark the library as corrupt.
    QVERIFY(!db.isCorrupt());
}

void TestDB::indexesOnEveryForeignKey()
{
    DB db;
    QVERIFY(db.create("indexed.trd"));
    // createStruct builds the full structure into the new file, which is then opened again before
    // indexing.
    QVERIFY(db.createStruct());
    QCOMPARE(db.open("indexed.trd"), int(DB::Opened));
    // ensureIndexes returns how many indexes it created, more than 40 for the full structure.
    QVERIFY(db.ensureIndexes() > 40);
    QVERIFY(db.missingIndexes().isEmpty());

    // Every foreign-key column leads an index of its table.
    QSqlQuery tables(db.database());
    QVERIFY(tables.exec(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
    int keys = 0;
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery fk(db.database());
        QVERIFY(fk.exec(QString("PRAGMA foreign_key_list('%1')").arg(table)));
        while (fk.next()) {
            ++keys;
            const QString column = fk.value(3).toString();
            QSqlQuery plan(db.database());
            // Column 3 of EXPLAIN QUERY PLAN tells whether a lookup by this column uses an index.
            QVERIFY(plan.exec(QString("EXPLAIN QUERY PLAN SELECT * FROM [%1] WHERE [%2] = 1")
                                      .arg(table, column)));
            QVERIFY(plan.next());
            QVERIFY2(plan.value(3).toString().contains("USING INDEX")
                             || plan.value(3).toString().contains("USING COVERING INDEX"),
                     qPrintable(table + "." + column + ": " + plan.value(3).toString()));
        }
    }
    QVERIFY(keys > 40);
    QSqlQuery check(db.database());
    QVERIFY(check.exec("PRAGMA integrity_check"));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));

    // A second call finds them all and leaves the file as it is.
    db.close();
    // Comparing the file's bytes before and after shows that the second call writes nothing as
    // well as returning 0.
    const QByteArray before = fileBytes("indexed.trd");
    QCOMPARE(db.open("indexed.trd"), int(DB::Opened));
    QCOMPARE(db.ensureIndexes(), 0);
    db.close();
    QCOMPARE(fileBytes("indexed.trd"), before);
}

void TestDB::indexesForNamesFromTheFile_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("plain") << "Child"
                           << "Parent";
    // The names hold a double quote, a bracket and statement text, which must survive as plain
    // names.
    QTest::newRow("quote and bracket") << "We'ird]"
                                       << "Pa\"rent";
    QTest::newRow("statement in a name") << "T'); DROP TABLE P; --"
                                         << "x]) ; DROP TABLE P; --";
}

// Another program may name its tables anything; the names are bound or
// quoted, and the index lands on the column it names.
void TestDB::indexesForNamesFromTheFile()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    // Doubles each " inside and wraps the name in double quotes, e.g. Pa"rent becomes "Pa""rent".
    auto quoted = [](QString name) {
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\""))
                + QLatin1Char('"');
    };
    QFile::remove("odd.trd");
    DB db;
    QVERIFY(db.create("odd.trd"));
    QSqlQuery q(db.database());
    QVERIFY(q.exec("CREATE TABLE P (Id INTEGER PRIMARY KEY)"));
    QVERIFY2(q.exec(QString("CREATE TABLE %1 (Id INTEGER PRIMARY KEY, %2 INTEGER REFERENCES P(Id))")
                            .arg(quoted(table), quoted(column))),
             qPrintable(q.lastError().text()));

    const QList<QPair<QString, QString>> missing = db.missingIndexes();
    // missingIndexes gives the table and column as plain, unquoted names read from the file.
    QCOMPARE(missing, (QList<QPair<QString, QString>> {{table, column}}));
    QCOMPARE(db.ensureIndexes(), 1);
    QVERIFY(db.missingIndexes().isEmpty());
    // P still exists and is empty, so no text from the names ran as a statement.
    QCOMPARE(db.count("P"), 0);
    QVERIFY(db.tableExists("P"));
    QVERIFY(q.exec(QString("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE %2 = 1")
                           .arg(quoted(table), quoted(column))));
    QVERIFY(q.next());
    QVERIFY2(q.value(3).toString().contains("INDEX"), qPrintable(q.value(3).toString()));
}

void TestDB::connectionsAreRemoved()
{
    const int before = QSqlDatabase::connectionNames().size();
    {
        DB db;
        QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
        QCOMPARE(QSqlDatabase::connectionNames().size(), before + 1);
        const QString first = db.database().connectionName();
        // Opening again uses a connection with a new name while the count stays the same, so the
        // old connection was removed.
        QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
        QVERIFY(db.database().connectionName() != first);
        QCOMPARE(QSqlDatabase::connectionNames().size(), before + 1);
        db.close();
        QCOMPARE(QSqlDatabase::connectionNames().size(), before);
        // A second close changes nothing.
        db.close(); // harmless
        QCOMPARE(db.open("fixture.trd"), int(DB::Opened));
    }
    // The destructor removes the connection left by the last open.
    QCOMPARE(QSqlDatabase::connectionNames().size(), before);
}

void TestDB::twoDatabases()
{
    makeFixture("second.trd");
    DB a;
    DB b;
    QCOMPARE(a.open("fixture.trd"), int(DB::Opened));
    QCOMPARE(b.open("second.trd"), int(DB::Opened));
    QVERIFY(a.beginTransaction());
    QVERIFY(a.insertRow("T", {{"Name", "only in a"}}) > 0);
    // b has its own depth and commits on its own.
    QCOMPARE(b.depth(), 0);
    QVERIFY(b.beginTransaction());
    QVERIFY(b.insertRow("T", {{"Name", "only in b"}}) > 0);
    QVERIFY(b.endTransaction());
    // Rolling back a leaves b's committed row alone: a keeps 3 rows and b has 4.
    QVERIFY(a.rollBackTransaction());
    QVERIFY(!a.exists("T", "Name", "only in a"));
    QVERIFY(!a.exists("T", "Name", "only in b"));
    QVERIFY(b.exists("T", "Name", "only in b"));
    QCOMPARE(a.count("T"), 3);
    QCOMPARE(b.count("T"), 4);
}

void TestDB::brokenRulesAreLogged_data()
{
    QTest::addColumn<DbOperation>("operation");
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<QString>("warning");

    QTest::newRow("end without begin")
            << DbOperation([](DB &db) { return QVariant(db.endTransaction()); }) << QVariant(false)
            << "tarvel.records: endTransaction without a matching beginTransaction";
    QTest::newRow("end after begin") << DbOperation([](DB &db) {
        return QVariant(db.beginTransaction() && db.endTransaction());
    }) << QVariant(true) << QString();
    QTest::newRow("save without a library") << DbOperation([](DB &) {
        Gene gene;
        gene.setName(QStringLiteral("nowhere"));
        // With no library, submit returns 0 and logs one warning; with one, it returns a positive
        // id and logs nothing.
        return QVariant(gene.submit(nullptr));
    }) << QVariant(0) << "tarvel.records: a row of \"Gene\" saved without a library";
    QTest::newRow("save into the library") << DbOperation([](DB &db) {
        Gene gene;
        gene.setName(QStringLiteral("here"));
        return QVariant(gene.submit(&db) > 0);
    }) << QVariant(true) << QString();
}

void TestDB::brokenRulesAreLogged()
{
    QFETCH(DbOperation, operation);
    QFETCH(QVariant, result);
    QFETCH(QString, warning);
    DB db;
    QCOMPARE(db.open(QStringLiteral("fixture.trd")), int(DB::Opened));
    // The Gene table is created so that the row saved into the library has a table to go to.
    QSqlQuery(db.database())
            .exec(QStringLiteral("CREATE TABLE Gene (Id INTEGER PRIMARY KEY, "
                                 "Name VARCHAR, UniprotId VARCHAR, "
                                 "SmedGD VARCHAR, GenBankId VARCHAR)"));
    WarningLog log;
    QCOMPARE(operation(db), result);
    if (warning.isEmpty()) {
        QCOMPARE(log.lines(), QStringList());
    } else {
        // Exactly one line is logged, and only its start is compared.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(warning), qPrintable(log.lines().first()));
    }
}

void TestDB::keyRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("failed");
    // Keys as a model gives them; a row with a NULL key is null.
    QTest::newRow("texts") << "SELECT Id, Name FROM T ORDER BY Id" << false << true
                           << QStringList({"a", "O'Brien", ""}) << false;
    // Value 2 reads back as 2, and row 1's NULL value reads as an empty key.
    QTest::newRow("numbers") << "SELECT Id, Value FROM T ORDER BY Id" << false << true
                             << QStringList({"", "1.5", "2"}) << false;
    // A query with no second column does not run and leaves an error.
    QTest::newRow("no key column") << "SELECT Id FROM T" << false << false << QStringList() << true;
    // The damaged file still runs, but the read stops early with an error.
    QTest::newRow("damaged page") << "SELECT Id, Name FROM D" << true << true << QStringList()
                                  << true;
}

void TestDB::keyRows()
{
    QFETCH(QString, sql);
    QFETCH(bool, damaged);
    QFETCH(bool, ran);
    QFETCH(QStringList, keys);
    QFETCH(bool, failed);
    const QString path = QStringLiteral("fixture.trd");
    if (damaged) {
        {
            DB db;
            QCOMPARE(db.open(path), DB::Opened);
            QSqlQuery q(db.database());
            QVERIFY(q.exec(
                    QStringLiteral("CREATE TABLE D (Id INTEGER PRIMARY KEY, Name VARCHAR)")));
            // 400 rows of 200-character text fill many pages, so damaging the last page breaks a
            // read that walks the table.
            QVERIFY(q.exec(QStringLiteral(
                    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < "
                    "400) INSERT INTO D SELECT i, hex(zeroblob(100)) FROM k")));
        }
        QVERIFY(TestLibrary::damageLastPage(path));
    }
    DB db;
    QCOMPARE(db.open(path), DB::Opened);
    QSqlQuery pragma(db.database());
    // A negative cache_size is a size in KiB; the test checks afterwards that the connection still
    // has this value.
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA cache_size = -3000")));
    const KeyRows rows(&db, sql);
    QCOMPARE(rows.ran(), ran);
    QCOMPARE(rows.lastError().isValid(), failed);
    if (damaged) {
        QVERIFY(rows.size() < 400);
    } else {
        QStringList read;
        for (int row = 0; row < rows.size(); ++row) {
            // Ids run 1, 2, 3 in order, and a key is empty only where it is null, since no fixture
            // key is an empty string.
            QCOMPARE(rows.id(row), row + 1);
            QCOMPARE(rows.isNull(row), rows.key(row).isEmpty());
            read << rows.key(row);
        }
        QCOMPARE(read, keys);
    }
    // The small cache of the read is the connection's no longer.
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA cache_size")) && pragma.next());
    QCOMPARE(pragma.value(0).toInt(), -3000);
}

TARVEL_TEST_GUILESS_MAIN(TestDB)
#include "tst_db.moc"
