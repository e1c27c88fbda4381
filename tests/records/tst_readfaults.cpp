/*
 * Tests that records read from a library with damaged rows collect a readable reason for each
 * fault, report it to the DB once, and refuse to be saved without writing anything. Each data row
 * applies its damage SQL through DamagedLibrary::create, loads expression pattern 1 or morphology
 * 1, and checks the collected faults against the expected reason. The library's bytes are compared
 * before and after to prove nothing was written. TypeRegistry is loaded from each library and
 * cleared in cleanup.
 */
#include "DB.h"
#include "DamagedLibrary.h"
#include "ExpressionPattern.h"
#include "Morphology.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <memory>

#include <QSqlError>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::DamagedLibrary;
using KestrinLab::Testing::TestLibrary;

// Records read from a damaged library know it, say why, and are not saved.
class TestReadFaults : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void damagedRecord_data();
    void damagedRecord();
    void listedFaultsAreTakenOnce();
};

void TestReadFaults::cleanup()
{
    // The registry is a single shared instance loaded per library, so it is emptied after each
    // test.
    TypeRegistry::instance()->clear();
}

void TestReadFaults::damagedRecord_data()
{
    // damage is the SQL applied to a fresh library, record picks which record is loaded, and
    // reason is a text each fault list must contain. An empty reason means the record must read
    // cleanly.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("reason");

    const QString pattern = QStringLiteral("pattern");
    const QString morphology = QStringLiteral("morphology");

    // "SELECT 1;" changes nothing, so these rows check that an intact record has no faults and
    // saves.
    QTest::newRow("intact pattern") << "SELECT 1;" << pattern << QString();
    QTest::newRow("intact morphology") << "SELECT 1;" << morphology << QString();
    QTest::newRow("gene id names no gene") << "UPDATE ExpressionPattern SET Gene = 99 WHERE Id = 1;"
                                           << pattern << "Row 99 of Gene is missing.";
    QTest::newRow("publication id names no publication")
            << "UPDATE ExpressionPattern SET Publication = 98 WHERE Id = 1;" << pattern
            << "Row 98 of Publication is missing.";
    QTest::newRow("morphology id names no morphology")
            << "UPDATE ExpressionPattern SET Morphology = 97 WHERE Id = 1;" << pattern
            << "Row 97 of Morphology is missing.";
    QTest::newRow("text where the gene id must be")
            << "UPDATE ExpressionPattern SET Gene = 'wnt' WHERE Id = 1;" << pattern
            << "Column Gene of row 1 of ExpressionPattern holds \"wnt\" where an id must be.";
    // The column may hold NULL: a region expression without a type.
    QTest::newRow("region expression without a region type")
            << "UPDATE RegionExpression SET RegionType = NULL;" << pattern << QString();
    QTest::newRow("region expression names no region type")
            << "UPDATE RegionExpression SET RegionType = 42;" << pattern
            << "names RegionType 42 in its column RegionType";
    QTest::newRow("image names no evidence type")
            << "INSERT INTO ExpressionImage (Name, ExpressionPattern, Caption, Evidence) "
               "VALUES ('slide', 1, 'dorsal', 55);"
            << pattern << "names Evidence 55 in its column Evidence";
    QTest::newRow("region names no region type")
            << "UPDATE Region SET Type = 77 WHERE Id = (SELECT MIN(Id) FROM Region "
               "WHERE Morphology = 1);"
            << morphology << "names RegionType 77 in its column Type";
    QTest::newRow("text where the region type must be")
            << "UPDATE Region SET Type = 'head' WHERE Morphology = 1;" << morphology
            << "holds \"head\" where an id must be.";
    QTest::newRow("a pattern of the morphology is damaged")
            << "UPDATE ExpressionPattern SET Gene = 99 WHERE Id = 2;" << morphology
            << "Row 99 of Gene is missing.";
    QTest::newRow("region rows end on a damaged page")
            << DamagedLibrary::damagedRegionPage << morphology
            << "Reading the Region rows of row 1 of Morphology failed: database disk image is "
               "malformed";
}

void TestReadFaults::damagedRecord()
{
    QFETCH(QString, damage);
    QFETCH(QString, record);
    QFETCH(QString, reason);

    QString error;
    const QString path = DamagedLibrary::create(QStringLiteral("damaged.trd"), damage, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // The file's bytes are kept so the end of the test can check that a refused save left the file
    // unchanged.
    const QByteArray before = TestLibrary::bytes(path);

    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    // The registry must be loaded before records are read.
    QVERIFY(TypeRegistry::instance()->load(&db));

    std::unique_ptr<ExpressionPattern> pattern;
    std::unique_ptr<Morphology> morphology;
    QStringList faults;
    if (record == QLatin1String("pattern")) {
        pattern = std::make_unique<ExpressionPattern>(1, &db);
        faults = pattern->readFaults();
    } else {
        morphology = std::make_unique<Morphology>(1, &db);
        // Its patterns are read on first use, and belong to what it read.
        morphology->expressionPatterns();
        faults = morphology->readFaults();
    }
    // A common base pointer lets both record kinds share the save checks below.
    DBElement *loaded = pattern ? static_cast<DBElement *>(pattern.get()) : morphology.get();

    if (reason.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // An intact read leaves no faults waiting in the DB, and the record saves normally.
        QVERIFY(db.takeUntoldReadFaults().isEmpty());
        QVERIFY(loaded->submit(&db) > 0);
        return;
    }
    QVERIFY2(faults.join(QLatin1Char('\n')).contains(reason),
             qPrintable(faults.join(QLatin1Char('\n'))));
    // One damage, one sentence: a value that is no id names no row 0.
    QVERIFY2(!faults.join(QLatin1Char('\n')).contains(QStringLiteral(" 0 in its column")),
             qPrintable(faults.join(QLatin1Char('\n'))));
    // The same words reach whoever tells the curator.
    QVERIFY(db.takeUntoldReadFaults().join(QLatin1Char('\n')).contains(reason));
    // Only the damaged-page row checks a partial read, and the DB then reports itself corrupt.
    if (morphology && damage == QLatin1String(DamagedLibrary::damagedRegionPage)) {
        // What came before the damaged page was read.
        QVERIFY(!morphology->regions().isEmpty());
        QVERIFY(db.isCorrupt());
    }

    // Neither the record nor a copy of it is saved, and the library says why;
    // not one statement is written for it.
    Testing::StatementTrace trace(&db);
    QCOMPARE(loaded->submit(&db), 0);
    QVERIFY2(db.lastError().text().contains(QStringLiteral("read incompletely")),
             qPrintable(db.lastError().text()));
    // The reason is matched without its last character, so "Row 99 of Gene is missing." is looked
    // for as "Row 99 of Gene is missing".
    QVERIFY(db.lastError().text().contains(reason.left(reason.size() - 1)));
    QCOMPARE(db.depth(), 0);
    if (pattern) {
        // A copy without ids is refused as well, because it carries the original's faults.
        ExpressionPattern copy(*pattern, pattern->morphology(), false);
        QCOMPARE(copy.submit(&db), 0);
    } else {
        Morphology copy(*morphology, false);
        QCOMPARE(copy.submit(&db), 0);
    }
    QVERIFY2(trace.writes().isEmpty(), qPrintable(trace.writes().join(QLatin1Char('\n'))));
    // Both records are released before the DB closes, and the bytes are compared only after that.
    pattern.reset();
    morphology.reset();
    db.close();
    QVERIFY(TestLibrary::bytes(path) == before);
}

void TestReadFaults::listedFaultsAreTakenOnce()
{
    QString error;
    // Two patterns are damaged in different ways so that each record's faults can be checked
    // separately.
    const QString path = DamagedLibrary::create(
            QStringLiteral("damaged.trd"),
            QStringLiteral("UPDATE ExpressionPattern SET Gene = 99 WHERE Id = 1;"
                           "UPDATE ExpressionPattern SET Publication = 98 WHERE Id = 2;"),
            &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    QVERIFY(TypeRegistry::instance()->load(&db));
    int told = 0;
    // The listener counts how many times the DB reports a new fault.
    db.setReadFaultListener([&told] { ++told; });

    const ExpressionPattern first(1, &db);
    const ExpressionPattern second(2, &db);
    // Each pattern knows its own faults; the library told each once.
    QCOMPARE(first.readFaults(), QStringList {QStringLiteral("Row 99 of Gene is missing.")});
    QCOMPARE(second.readFaults(),
             QStringList {QStringLiteral("Row 98 of Publication is missing.")});
    QCOMPARE(told, 2);
    // Taking the untold faults empties them, so a second take returns nothing.
    QCOMPARE(db.takeUntoldReadFaults().size(), 2);
    QVERIFY(db.takeUntoldReadFaults().isEmpty());
    // Read again, the same damage is told again.
    const ExpressionPattern again(1, &db);
    // Reading the record again reports its fault again, and the new untold list equals its faults.
    QCOMPARE(db.takeUntoldReadFaults(), again.readFaults());
}

TARVEL_TEST_MAIN(TestReadFaults)
#include "tst_readfaults.moc"
