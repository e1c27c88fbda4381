// The library's reason for a failure, worded once: SQLite's message without
// the driver's name for the step that failed, and the box that shows it.

#include "DB.h"
#include "Gene.h"
#include "ModalDriver.h"
#include "RecordFixtures.h"
#include "TestMain.h"
#include "failureReason.h"
#include "submitOrReport.h"

#include <memory>

#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

// These metatype declarations let both types be used as QTest data columns.
Q_DECLARE_METATYPE(KestrinLab::AfterRefusal)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Every insert into Gene is aborted with the message "no new genes". The trigger is created when
// the fixture is built.
const char *const refuseGenes = "CREATE TRIGGER refuse BEFORE INSERT ON Gene "
                                "BEGIN SELECT RAISE(ABORT, 'no new genes'); END;";

} // namespace

class TestFailureReason : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wording_data();
    void wording();
    void trigger();
    void refusedSave_data();
    void refusedSave();

private:
    std::unique_ptr<FixtureLibrary> library;
};

void TestFailureReason::init()
{
    // The fixture runs the trigger SQL, so each test starts with inserts into Gene refused.
    library.reset(
            new FixtureLibrary(QStringLiteral("reasons.trd"), QString::fromLatin1(refuseGenes)));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

void TestFailureReason::cleanup()
{
    library.reset();
}

void TestFailureReason::wording_data()
{
    // Each row gives the database's text, the driver's text, and the expected reason. Note that
    // QSqlError's constructor takes the driver text first.
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("reason");

    // The driver's "Unable to fetch row" names only the failed step, so it is dropped.
    QTest::newRow("trigger") << "no new genes"
                             << "Unable to fetch row"
                             << "no new genes";
    QTest::newRow("statement") << "no such table: Gen"
                               << "Unable to execute statement"
                               << "no such table: Gen";
    // A step phrase is dropped whatever its case.
    QTest::newRow("step in other case") << "database is locked"
                                        << "unable to commit transaction"
                                        << "database is locked";
    // Surrounding spaces are trimmed from the database text.
    QTest::newRow("library only") << "  /tmp/x is a directory "
                                  << ""
                                  << "/tmp/x is a directory";
    // The driver text is used when the database gives none.
    QTest::newRow("driver only") << ""
                                 << "Driver not loaded"
                                 << "Driver not loaded";
    // A driver text that differs from the database text only in case is dropped.
    QTest::newRow("driver repeats") << "unable to open database file"
                                    << "Unable to open database file"
                                    << "unable to open database file";
    // A driver text that adds something is kept after the database text, joined by "; ".
    QTest::newRow("driver says more") << "disk I/O error"
                                      << "Error while reading page 7"
                                      << "disk I/O error; Error while reading page 7";
    // Two empty texts give an empty reason.
    QTest::newRow("none") << ""
                          << ""
                          << "";
}

void TestFailureReason::wording()
{
    QFETCH(QString, databaseText);
    QFETCH(QString, driverText);
    QFETCH(QString, reason);
    QCOMPARE(failureReason(QSqlError(driverText, databaseText, QSqlError::StatementError)), reason);
}

// The fixture shows the fault: the error's own text runs both on.
void TestFailureReason::trigger()
{
    QSqlQuery insert(library->db()->database());
    // The trigger makes the insert fail.
    QVERIFY(!insert.exec(QStringLiteral("INSERT INTO Gene (Name) VALUES ('wnt-1')")));
    // The raw error text still carries the driver's step phrase.
    QVERIFY(insert.lastError().text().contains(QStringLiteral("Unable to fetch row")));
    // failureReason strips that phrase and keeps only the trigger's message.
    QCOMPARE(failureReason(insert.lastError()), QStringLiteral("no new genes"));
}

void TestFailureReason::refusedSave_data()
{
    // The caller's choice after a refusal decides the box's only button: Cancel for Stop, Ok for
    // BackToDialog.
    QTest::addColumn<AfterRefusal>("after");
    QTest::addColumn<QMessageBox::StandardButton>("button");

    QTest::newRow("list stays") << AfterRefusal::Stop << QMessageBox::Cancel;
    QTest::newRow("dialog comes back") << AfterRefusal::BackToDialog << QMessageBox::Ok;
}

void TestFailureReason::refusedSave()
{
    QFETCH(AfterRefusal, after);
    QFETCH(QMessageBox::StandardButton, button);

    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The row count before the attempt, compared at the end to show nothing was stored.
    const int before = library->count(QStringLiteral("Gene"));
    Gene gene;
    gene.setName(QStringLiteral("wnt-1"));
    ModalDriver driver;
    // Expects one critical box whose text wraps the reason in a sentence, and answers it with the
    // row's button.
    driver.expectMessageBox(QStringLiteral("Cannot save gene"))
            .icon(QMessageBox::Critical)
            .buttons(button)
            .text(QStringLiteral("Unable to save the gene (no new genes)."))
            .answer(button);
    int id = -1;
    // The submit is queued, so it runs inside waitUntilDone's event loop, where the driver can
    // answer the modal box that submitOrReport opens.
    QTimer::singleShot(0, &parent, [&] {
        id = submitOrReport(&gene, library->db(), QStringLiteral("gene"), &parent, after);
    });
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // An id of 0 is the result of a refused save.
    QCOMPARE(id, 0);
    QCOMPARE(driver.seen().size(), 1);
    // The reason must appear once in the box, not repeated from the driver text.
    QCOMPARE(driver.seen().first().text.count(QStringLiteral("no new genes")), 1);
    QCOMPARE(library->count(QStringLiteral("Gene")), before);
}

TARVEL_TEST_MAIN(TestFailureReason)
#include "tst_failurereason.moc"
