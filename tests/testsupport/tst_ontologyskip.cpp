// The tests that need the published ontology skip, naming it, when the
// build carries the small stand-in; they run when it carries the release.

#include "PublishedOntology.h"
#include "TestMain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace KestrinLab::Testing;

// Checks publishedOntologyMissing on chosen files directly, and through a probe process, against
// the ontology this build compiled in.
class TestOntologySkip : public QObject
{
    Q_OBJECT

private slots:
    void reason_data();
    void reason();
    void compiledInOntologySkipsOrRuns();
};

void TestOntologySkip::reason_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("published");

    // A file from the source tree and a path that does not exist must both produce a reason; only
    // the file named by TARVEL_PUBLISHED_ONTOLOGY must produce none.
    const QString standIn
            = QStringLiteral(TARVEL_SOURCE_DIR "/src/resources/ontology/small-plana.owl");
    QTest::newRow("small stand-in") << standIn << false;
    QTest::newRow("no file") << QStringLiteral(TARVEL_SOURCE_DIR "/no-such-ontology.owl") << false;
    QTest::newRow("published release") << QStringLiteral(TARVEL_PUBLISHED_ONTOLOGY) << true;
}

void TestOntologySkip::reason()
{
    QFETCH(QString, file);
    QFETCH(bool, published);

    // When the build names no published file this row skips instead of failing on an empty path.
    if (file.isEmpty())
        QSKIP("this build was given no published ontology file to compare with");
    // An empty result means the file is accepted as the release; otherwise it holds the reason for
    // rejecting it.
    const QString why = publishedOntologyMissing(file);
    if (published) {
        QVERIFY2(why.isEmpty(), qPrintable(why));

        // One byte more and it is no longer the release.
        QTemporaryDir dir;
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // The copy lives in a temporary directory, so the given file is left untouched and
        // acceptance has to rest on content rather than on location.
        QFile changed(dir.filePath(QStringLiteral("plana.owl")));
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write(in.readAll() + '\n');
        changed.close();
        QVERIFY(!publishedOntologyMissing(changed.fileName()).isEmpty());
    } else {
        // The reason must name the release being expected and the define that points the build at
        // a file.
        QVERIFY2(why.contains(QStringLiteral("planarian anatomy ontology, release 2019-02-21")),
                 qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("-DTARVEL_ONTOLOGY_FILE=")), qPrintable(why));
    }
}

void TestOntologySkip::compiledInOntologySkipsOrRuns()
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // With no arguments every probe function runs.
    probe.start(QStringLiteral(TARVEL_ONTOLOGYSKIP_PROBE), QStringList());
    QVERIFY(probe.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // The probe must exit 0 whether its function passes or skips, since a skip is not a failure.
    QVERIFY2(probe.exitCode() == 0, qPrintable(output));

    // Called without a file, the check judges the ontology this build compiled in, the same one
    // the probe reads, so this decides which outcome to expect.
    const QString why = publishedOntologyMissing();
    const QString function = QStringLiteral("OntologySkipProbe::needsPublishedTerms()");
    if (why.isEmpty()) {
        QVERIFY2(output.contains(QStringLiteral("PASS   : ") + function), qPrintable(output));
    } else {
        QVERIFY2(output.contains(QStringLiteral("SKIP   : ") + function), qPrintable(output));
        // The probe's skip message must carry the same reason text.
        QVERIFY2(output.contains(why), qPrintable(output));
    }
}

TARVEL_TEST_GUILESS_MAIN(TestOntologySkip)
#include "tst_ontologyskip.moc"
