/*
 * Checks that failed record saves and erases are appended to a log file, each line carrying a UTC
 * time prefix, and that work which succeeds never creates or changes the file. Helpers read the
 * log back as lines, split each line into its prefix time and its body, and seed a library whose
 * rows later saves collide with. The log belongs to the whole process, so the slots must run in
 * the declared order: the first one needs out.log to be absent, and later ones count the lines
 * that earlier ones left. Some tests start this program again as a child process, with an
 * environment variable that picks the childRun mode, so that a new process opens its own log. init
 * opens a fresh DB before every slot and cleanup deletes it.
 */
#include "DB.h"
#include "Drug.h"
#include "Gene.h"
#include "Log.h"
#include "Publication.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TestRecords.h"

#include <functional>
#include <time.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

// Makes one save or erase fail in an open library made by the script.
using Failure = std::function<bool(DB &)>;
// QTest data columns and QFETCH can hold a Failure only once its type is registered as a metatype.
Q_DECLARE_METATYPE(Failure)

namespace {

// The expected body of the first line written each time a process opens the log file.
const QString banner = QStringLiteral("###################### LOG START ########################");
// Each logged submit failure starts its body with this; the database's reason follows it directly.
const QString submitError = QStringLiteral("DBElementData:endSubmit: error: ");
// runChild sets this to "fail" or "clean" for the child; childRun skips when it is unset.
const QString childVariable = QStringLiteral("TARVEL_LOG_CHILD");

// The log is process-wide, so every test reads the file as a whole and
// compares it with what it held before.
QStringList lines(const QString &path = QStringLiteral("out.log"))
{
    QFile file(path);
    // A missing or unreadable file gives an empty list, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // The trailing newline is dropped so that "a\nb\n" yields two entries, not a third empty one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // An empty text would split into one empty string, so it maps to an empty list instead.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

const QRegularExpression &prefixPattern()
{
    // Static, so the pattern is compiled once; it matches e.g. "2001-02-03T04:05:06.007Z : " and
    // captures seven numbers.
    static const QRegularExpression prefix(QStringLiteral(
            "^(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3})Z : "));
    return prefix;
}

// The time a line was written, read from its prefix; invalid when the line
// does not start with one.
QDateTime prefixTime(const QString &line)
{
    const QRegularExpressionMatch m = prefixPattern().match(line);
    if (!m.hasMatch())
        return QDateTime();
    auto n = [&m](int i) { return m.captured(i).toInt(); };
    // Example: "2001-02-03T04:05:06.007Z : x" gives 2001-02-03 04:05:06.007 in UTC. Because the TZ
    // set in initTestCase is +05:45, a prefix written in local time would land hours outside the
    // checked window.
    return QDateTime(QDate(n(1), n(2), n(3)), QTime(n(4), n(5), n(6), n(7)), Qt::UTC);
}

// The text after the time prefix; the whole line when it has none.
QString body(const QString &line)
{
    const QRegularExpressionMatch m = prefixPattern().match(line);
    // capturedEnd is the index just past the " : " separator.
    return m.hasMatch() ? line.mid(m.capturedEnd()) : line;
}

void verifyWrittenBetween(const QStringList &written, const QDateTime &before,
                          const QDateTime &after)
{
    // An empty list passes. Every line must have a prefix, and its time must lie within before and
    // after, widened by 5 ms.
    for (const QString &line : written) {
        const QDateTime time = prefixTime(line);
        QVERIFY2(time.isValid(), qPrintable(line));
        // The prefix keeps milliseconds only; allow a little slack around them.
        QVERIFY2(time >= before.addMSecs(-5) && time <= after.addMSecs(5), qPrintable(line));
    }
}

QString library(const QString &name)
{
    // If creation fails, the empty path is returned without seeding, and init's QVERIFY catches
    // it.
    const QString path = TestLibrary::create(name);
    if (!path.isEmpty())
        TestLibrary::exec(path,
                          QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (1, 'wnt-1');"
                                         "INSERT INTO Drug (Id, Name) VALUES (1, 'nocodazole');"
                                         "INSERT INTO Publication (Id, Title, Year) "
                                         "VALUES (1, 'Regeneration', 2011);"));
    return path;
}

bool saveDuplicateGene(DB &db)
{
    Gene gene;
    gene.setName(QStringLiteral("wnt-1"));
    // True when submit returns 0, that is, when the save failed because the name collides with the
    // seeded wnt-1.
    return gene.submit(&db) == 0;
}

// Runs this test program again, in dir, as a run of its own that fails one
// save (or none); the child's out.log starts as dir holds it.
bool runChild(const QString &dir, bool fail)
{
    QProcess child;
    child.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, fail ? QStringLiteral("fail") : QStringLiteral("clean"));
    child.setProcessEnvironment(environment);
    // Passing the slot name as an argument makes the child run childRun alone, after its own init.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childRun")});
    // A run that takes more than 60 s counts as failed.
    if (!child.waitForFinished(60000))
        return false;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // A crash or a non-zero exit counts as failed; the child's output is echoed so its failing
        // check shows.
        qWarning("%s", child.readAllStandardOutput().constData());
        return false;
    }
    return true;
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // In this order: the log is one per process.
    void runWithoutFailureWritesNothing();
    void existingLogIsAppendedTo();
    void laterFailuresAddOneLineEach_data();
    void laterFailuresAddOneLineEach();
    void firstFailureOfARunCreatesLog();
    void runWithoutFailureLeavesLogUntouched();
    void unwritableLogGoesNowhere();
    void logIsWrittenOnceItCanBeOpened();

    void childRun();

private:
    // Created in init and deleted in cleanup for every slot, including childRun in a child
    // process.
    DB *db = nullptr;
};

void TestLog::initTestCase()
{
    // Far from UTC, so that a prefix in local time shows.
    qputenv("TZ", "<+0545>-5:45");
    // tzset makes the C time functions of this process pick up the changed TZ.
    tzset();
}

void TestLog::init()
{
    // Runs before every slot, so each one, and each child, starts with the seeded rows.
    const QString path = library(QStringLiteral("a.trd"));
    QVERIFY(!path.isEmpty());
    db = new DB;
    QCOMPARE(db->open(path), int(DB::Opened));
}

void TestLog::cleanup()
{
    delete db;
    db = nullptr;
}

// Must run first, while no out.log exists. Successful submits, an update, an erase, a refused
// erase and a rolled-back transaction must not create it.
void TestLog::runWithoutFailureWritesNothing()
{
    QVERIFY(!QFileInfo::exists(QStringLiteral("out.log")));

    Gene gene;
    gene.setName(QStringLiteral("hox"));
    QVERIFY(gene.submit(db) > 0);
    gene.setUniprotId(QStringLiteral("Q9"));
    QVERIFY(gene.submit(db) > 0);
    QVERIFY(gene.erase());
    Publication publication(1, db);
    QVERIFY(publication.submit(db) > 0);
    // Failures that the record store does not log either.
    Drug used(1, db);
    TestLibrary::exec(
            db->filePath(),
            QStringLiteral("INSERT INTO ExperimentDrug (Experiment, Drug) VALUES (1, 1);"));
    // The drug is referenced from ExperimentDrug, so the erase fails, yet nothing is logged.
    QVERIFY(!used.erase());
    QVERIFY(db->beginTransaction());
    QVERIFY(db->rollBackTransaction());

    QVERIFY(!QFileInfo::exists(QStringLiteral("out.log")));
}

void TestLog::existingLogIsAppendedTo()
{
    // The second line has no prefix, so the check below shows that the log only appends and never
    // reformats.
    const QByteArray earlier = "2001-02-03T04:05:06.007Z : an earlier run\n"
                               "a line of no format\n";
    {
        QFile file(QStringLiteral("out.log"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    const QDateTime before = QDateTime::currentDateTimeUtc();
    QVERIFY(saveDuplicateGene(*db));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QFile file(QStringLiteral("out.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(earlier));
    // The two lines written above are skipped, which leaves just what the failure added.
    const QStringList added = lines().mid(2);
    QCOMPARE(added.size(), 2);
    QCOMPARE(body(added.at(0)), banner);
    QVERIFY2(body(added.at(1)).startsWith(submitError), qPrintable(added.at(1)));
    QVERIFY2(body(added.at(1)).contains(QLatin1String("UNIQUE constraint failed: Gene.Name")),
             qPrintable(added.at(1)));
    verifyWrittenBetween(added, before, after);
}

void TestLog::laterFailuresAddOneLineEach_data()
{
    // Each row gives a failure to run on the open library and the text that its one new line must
    // start with.
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("text");

    QTest::newRow("duplicate gene")
            << Failure(saveDuplicateGene) << submitError + "UNIQUE constraint failed: Gene.Name";
    QTest::newRow("duplicate drug") << Failure([](DB &db) {
        Drug drug;
        drug.setName(QStringLiteral("nocodazole"));
        return drug.submit(&db) == 0;
    }) << submitError + "UNIQUE constraint failed: Drug.Name";
    QTest::newRow("publication copied with its title") << Failure([](DB &db) {
        // Loads publication 1 and copies it; submitting the copy collides with the stored title.
        Publication copy(Publication(1, &db), false);
        return copy.submit(&db) == 0;
    }) << submitError + "UNIQUE constraint failed: Publication.Title";
    QTest::newRow("gene without name") << Failure([](DB &db) {
        Gene gene;
        return gene.submit(&db) == 0;
    }) << submitError + "NOT NULL constraint failed: Gene.Name";
    QTest::newRow("update of a vanished row") << Failure([](DB &db) {
        Gene gene(1, &db);
        // Deleting the row behind the loaded gene makes the update fail. Only the common prefix is
        // checked because the reason is not fixed.
        TestLibrary::exec(db.filePath(), QStringLiteral("DELETE FROM Gene WHERE Id = 1;"));
        gene.setSmedGD(QStringLiteral("SMED_1"));
        return gene.submit(&db) == 0;
    }) << submitError;
    // A pattern still shows the morphology; the reason follows without a blank.
    QTest::newRow("erase with lists") << Failure([](DB &db) {
        TestMorphology morphology(QStringLiteral("M"));
        if (morphology.submit(&db) <= 0)
            return false;
        TestLibrary::exec(db.filePath(),
                          QStringLiteral("INSERT INTO ExpressionPattern (Morphology) VALUES (%1);")
                                  .arg(morphology.id()));
        // The erase is refused because the pattern refers to the morphology; the lambda reports
        // that refusal as true.
        return !morphology.erase();
    }) << "DBElementData:endErase: errorFOREIGN KEY constraint failed";
}

void TestLog::laterFailuresAddOneLineEach()
{
    QFETCH(Failure, failure);
    QFETCH(QString, text);

    const QStringList earlier = lines();
    // At least the four lines left by existingLogIsAppendedTo; each earlier row adds one more.
    QVERIFY(earlier.size() >= 4);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QVERIFY(failure(*db));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const QStringList now = lines();
    // Earlier lines must be unchanged and exactly one must be added, with no second banner.
    QCOMPARE(now.mid(0, earlier.size()), earlier);
    const QStringList added = now.mid(earlier.size());
    QCOMPARE(added.size(), 1);
    QVERIFY2(body(added.first()).startsWith(text), qPrintable(added.first()));
    verifyWrittenBetween(added, before, after);
    // The file holds one banner per opening of the file, not per line.
    QCOMPARE(now.filter(banner).size(), 1);
}

void TestLog::firstFailureOfARunCreatesLog()
{
    // Needs "runs" not to exist yet, so that the child starts without a log.
    QVERIFY(QDir().mkdir(QStringLiteral("runs")));
    const QString dir = QFileInfo(QStringLiteral("runs")).absoluteFilePath();
    const QString log = dir + QStringLiteral("/out.log");

    QDateTime before = QDateTime::currentDateTimeUtc();
    QVERIFY(runChild(dir, true));
    QDateTime after = QDateTime::currentDateTimeUtc();
    QStringList first = lines(log);
    QCOMPARE(first.size(), 2);
    QCOMPARE(body(first.at(0)), banner);
    QVERIFY2(body(first.at(1)).startsWith(submitError + "UNIQUE constraint failed: Gene.Name"),
             qPrintable(first.at(1)));
    verifyWrittenBetween(first, before, after);

    // The next run adds its own banner after what the first one wrote.
    before = QDateTime::currentDateTimeUtc();
    QVERIFY(runChild(dir, true));
    after = QDateTime::currentDateTimeUtc();
    const QStringList both = lines(log);
    QCOMPARE(both.size(), 4);
    // The second child must keep the first run's lines and open the file again, which writes a
    // second banner.
    QCOMPARE(both.mid(0, 2), first);
    QCOMPARE(body(both.at(2)), banner);
    QVERIFY(body(both.at(3)).startsWith(submitError + "UNIQUE constraint failed: Gene.Name"));
    verifyWrittenBetween(both.mid(2), before, after);
}

void TestLog::runWithoutFailureLeavesLogUntouched()
{
    QVERIFY(QDir().mkdir(QStringLiteral("clean")));
    const QString dir = QFileInfo(QStringLiteral("clean")).absoluteFilePath();
    // A child that only succeeds must not create the log.
    QVERIFY(runChild(dir, false));
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/out.log")));

    const QByteArray earlier = "kept as it was\n";
    QVERIFY(TestLibrary::writeBytes(dir + QStringLiteral("/out.log"), earlier));
    QVERIFY(runChild(dir, false));
    // A log that already exists must stay unchanged byte for byte after a clean run.
    QCOMPARE(TestLibrary::bytes(dir + QStringLiteral("/out.log")), earlier);
}

void TestLog::unwritableLogGoesNowhere()
{
    // A directory that does not exist stops writes also for root, whom
    // missing permissions would not stop.
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("missing"));
    const QString path = dir + QStringLiteral("/out.log");
    // Redirects the log of this process; it is set back at the end so that later slots write to
    // out.log.
    Log::setFile(path);

    QVERIFY(saveDuplicateGene(*db));
    QVERIFY(saveDuplicateGene(*db));
    QVERIFY(!QFileInfo::exists(path));
    // Neither the file nor its directory is created by a failed write.
    QVERIFY(!QFileInfo::exists(dir));

    Log::setFile(QStringLiteral("out.log"));
}

void TestLog::logIsWrittenOnceItCanBeOpened()
{
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("later"));
    const QString path = dir + QStringLiteral("/out.log");
    Log::setFile(path);
    // Fails while the directory is missing, so this line is lost.
    QVERIFY(saveDuplicateGene(*db));

    // Every write tries the file again: once it can be made, it holds the
    // banner and the line of that write only.
    QVERIFY(QDir().mkdir(dir));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QVERIFY(saveDuplicateGene(*db));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Restored before reading, so that no later write goes into this file.
    Log::setFile(QStringLiteral("out.log"));

    const QStringList written = lines(path);
    QCOMPARE(written.size(), 2);
    QCOMPARE(body(written.at(0)), banner);
    QVERIFY2(body(written.at(1)).startsWith(submitError + "UNIQUE constraint failed: Gene.Name"),
             qPrintable(written.at(1)));
    verifyWrittenBetween(written, before, after);
}

void TestLog::childRun()
{
    const QString mode = qEnvironmentVariable(qPrintable(childVariable));
    // In the parent process the variable is unset, so this slot is skipped there.
    if (mode.isEmpty())
        QSKIP("runs only as the child of the tests that start new runs");
    if (mode == QLatin1String("fail")) {
        // "fail" makes exactly one failing save, which gives a banner and one error line.
        QVERIFY(saveDuplicateGene(*db));
        return;
    }
    // Any other mode does only work that succeeds, so the child writes nothing to the log.
    Gene gene;
    gene.setName(QStringLiteral("hox"));
    QVERIFY(gene.submit(db) > 0);
    QVERIFY(gene.erase());
}

TARVEL_TEST_MAIN(TestLog)
#include "tst_log.moc"
