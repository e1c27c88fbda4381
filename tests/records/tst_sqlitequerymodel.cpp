/*
 * Reads the same SQL through SqliteQueryModel and through QSqlQueryModel on one connection and
 * compares them cell by cell, then checks how the model keeps a failure and what refresh does.
 * init creates a library file, writes the Sample table and its rows with TestLibrary::exec, and
 * only then opens the file in m_db. cleanup closes m_db and deletes the file. Each test builds its
 * model on m_db, so a model's errors also show up as the DB's last error.
 */
#include "DB.h"
#include "SqliteQueryModel.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "failureReason.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::TestLibrary;

namespace {

// Values of every storage class, repeated texts, and texts beyond ASCII.
const char *const rows
        = "CREATE TABLE Sample (Id INTEGER PRIMARY KEY, Name TEXT, Weight REAL, Data BLOB);"
          "INSERT INTO Sample VALUES (1, 'Grüß — 渦', 0.25, x'00ff');"
          "INSERT INTO Sample VALUES (2, 'wild type', -3.5e300, NULL);"
          "INSERT INTO Sample VALUES (9007199254740993, 'wild type', NULL, x'');"
          "INSERT INTO Sample VALUES (4, '', 7, 'text in a blob column');"
          "INSERT INTO Sample VALUES (5, NULL, 1e-300, x'89504e47');";

} // namespace

// The rows of a statement read with SQLite's steps read as the Qt driver
// reads them, and a statement that fails says why.
class TestSqliteQueryModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsAsTheDriver_data();
    void readsAsTheDriver();
    void failureIsKept_data();
    void failureIsKept();
    void refreshReadsChanges();

private:
    // Kept so that cleanup can remove the file once m_db is closed.
    QString m_path;
    DB m_db;
};

void TestSqliteQueryModel::init()
{
    m_path = TestLibrary::create(QStringLiteral("sample.trd"));
    QVERIFY(!m_path.isEmpty());
    QString error;
    // The Sample rows are written by TestLibrary before m_db opens the file, and on failure the
    // error text is printed.
    QVERIFY2(TestLibrary::exec(m_path, QString::fromUtf8(rows), &error), qPrintable(error));
    QCOMPARE(m_db.open(m_path), int(DB::Opened));
}

void TestSqliteQueryModel::cleanup()
{
    m_db.close();
    // The connection is closed first, and the file is removed after that.
    QFile::remove(m_path);
}

void TestSqliteQueryModel::readsAsTheDriver_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("expectedRows");
    // The Sample rows hold id 9007199254740993, which is above 2^53, and a value of -3.5e300.
    // Reading them by way of a double or with fewer digits would change their text and fail the
    // compare.
    QTest::newRow("every column") << "SELECT * FROM Sample ORDER BY Id" << 5;
    QTest::newRow("named, quoted and emptied columns")
            << "SELECT Sample.Id, Name AS 'Sample Name', NULL AS Data, Weight * 2 AS \"Twice\" "
               "FROM Sample ORDER BY Name"
            << 5;
    // -1 skips the fixed row count. Only agreement with the driver is checked, because the rows
    // come from the library's own seeded tables.
    QTest::newRow("a join over the library's tables")
            << "SELECT Morphology.*, Species.Name AS 'Species Name' FROM Morphology "
               "INNER JOIN Species ON Morphology.Species = Species.Id"
            << -1;
    // Each column changes kind on the way down: NULLs before a number, a
    // number past 32 bits, a NULL among numbers, numbers and texts mixed.
    QTest::newRow("kinds changing down a column")
            << "SELECT * FROM (VALUES (NULL, 1, 'a', 5, 7), (2, NULL, 3, 'b', 8), "
               "(3000000000, 2, NULL, NULL, -4294967296), (4, 'c', 'a', 6, 9))"
            << 4;
    QTest::newRow("no rows") << "SELECT * FROM Sample WHERE Id < 0" << 0;
}

void TestSqliteQueryModel::readsAsTheDriver()
{
    QFETCH(QString, sql);
    QFETCH(int, expectedRows);

    SqliteQueryModel model(&m_db, sql);
    QSqlQueryModel driver;
    driver.setQuery(sql, m_db.database());
    // QSqlQueryModel fetches in batches, so it fetches all of them before rowCount can be compared
    // with the model's.
    while (driver.canFetchMore())
        driver.fetchMore();
    QVERIFY(!driver.lastError().isValid());
    // The model's error text is printed so that a failing statement can be seen.
    QVERIFY2(!model.lastError().isValid(), qPrintable(model.lastError().text()));

    if (expectedRows >= 0)
        QCOMPARE(model.rowCount(), expectedRows);
    QCOMPARE(model.rowCount(), driver.rowCount());
    QCOMPARE(model.columnCount(), driver.columnCount());
    for (int column = 0; column < model.columnCount(); ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(),
                 driver.headerData(column, Qt::Horizontal).toString());
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QVariant mine = model.index(row, column).data();
            const QVariant theirs = driver.index(row, column).data();
            const QByteArray where = QStringLiteral("row %1, column %2: %3 against %4")
                                             .arg(row)
                                             .arg(column)
                                             .arg(mine.toString(), theirs.toString())
                                             .toUtf8();
            // Each cell is compared three ways: whether it is null, as text, and as bytes. A NULL
            // read as empty text, a number read with another precision, or a blob read as text
            // each fails one of these. The message names the row, the column and both values.
            QVERIFY2(mine.isNull() == theirs.isNull(), where.constData());
            QVERIFY2(mine.toString() == theirs.toString(), where.constData());
            QVERIFY2(mine.toByteArray() == theirs.toByteArray(), where.constData());
        }
        // The row of an id is the first that holds it in column 0.
        const qint64 id = model.index(row, 0).data().toLongLong();
        QCOMPARE(model.rowOfId(id), row);
    }
    // An id that no row holds gives -1.
    QCOMPARE(model.rowOfId(-77), -1);
}

void TestSqliteQueryModel::failureIsKept_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("interrupted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a table that is not there")
            << "SELECT * FROM Sample INNER JOIN Missing ON Sample.Id = Missing.Id" << false
            << "no such table: Missing";
    // The recursive CTE never ends, so only the statement deadline can stop it while it yields
    // rows.
    QTest::newRow("interrupted while the rows come")
            << "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
               "SELECT x FROM n"
            << true << "interrupted";
}

void TestSqliteQueryModel::failureIsKept()
{
    QFETCH(QString, sql);
    QFETCH(bool, interrupted);
    QFETCH(QString, reason);

    // The deadline is set only for the model's construction, which reads the rows. It goes back to
    // 0 straight after, before any later statement runs.
    if (interrupted)
        m_db.setStatementDeadline(50);
    SqliteQueryModel model(&m_db, sql);
    m_db.setStatementDeadline(0);

    QVERIFY(model.lastError().isValid());
    // failureReason reduces the error to its reason text, such as SQLite's "no such table:
    // Missing".
    QCOMPARE(failureReason(model.lastError()), reason);
    // The library's last error, as for any statement of the DB.
    QCOMPARE(failureReason(m_db.lastError()), reason);
    // Neither a missing table nor an interruption may mark the library as corrupt.
    QVERIFY(!m_db.isCorrupt());
    // What was read before the interruption stays.
    if (interrupted)
        QVERIFY(model.rowCount() > 0);
    else
        QCOMPARE(model.rowCount(), 0);
}

void TestSqliteQueryModel::refreshReadsChanges()
{
    SqliteQueryModel model(&m_db, QStringLiteral("SELECT Id, Name FROM Sample ORDER BY Id"));
    QCOMPARE(model.rowCount(), 5);
    // The spy is made after the first read, so it counts only the reset that refresh causes.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    QSqlQuery query(m_db.database());
    // Id 3 is free among the Sample ids 1, 2, 4, 5 and the large one, so the new row falls third
    // under ORDER BY Id.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO Sample (Id, Name) VALUES (3, 'late')")));
    QVERIFY(model.refresh());
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 6);
    // rowOfId turns id 3 into its row, here row 2, and column 1 of that row is the Name.
    QCOMPARE(model.index(model.rowOfId(3), 1).data().toString(), QStringLiteral("late"));

    // Gone from the library, gone from the rows; the error of a failure
    // before it does not stay.
    QVERIFY(query.exec(QStringLiteral("DROP TABLE Sample")));
    // With the table gone, refresh fails and the model drops every row it held.
    QVERIFY(!model.refresh());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE Sample (Id INTEGER, Name TEXT)")));
    // The table is back, empty. refresh succeeds, clears the error left by the failed refresh and
    // reads no rows.
    QVERIFY(model.refresh());
    QVERIFY(!model.lastError().isValid());
    QCOMPARE(model.rowCount(), 0);
}

TARVEL_TEST_MAIN(TestSqliteQueryModel)
#include "tst_sqlitequerymodel.moc"
