/*
 * Checks from outside that a string-based connection that fails makes the probe's test function
 * fail. Each data row runs one probe function in its own process, then checks the merged output
 * and exit code against whether that function should pass and, if it should not, which reason its
 * failure report must carry. Running the probe out of process lets its expected failures be
 * observed without failing this test itself.
 */
#include "TestMain.h"

#include <QProcess>
#include <QtTest>

class TestConnectGuard : public QObject
{
    Q_OBJECT

private slots:
    void failedConnectionFailsTheTest_data();
    void failedConnectionFailsTheTest();
};

void TestConnectGuard::failedConnectionFailsTheTest_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("reason");

    // The passing row leaves the reason empty because only failing rows look at it; each failing
    // reason is matched as a substring, so the start of the Qt warning is enough.
    QTest::newRow("connection made") << "connects" << true << QString();
    QTest::newRow("mistyped signal")
            << "mistypedSignal" << false << "a connection failed: QObject::connect: No such signal";
    QTest::newRow("mistyped slot")
            << "mistypedSlot" << false << "a connection failed: QObject::connect: No such slot";
    QTest::newRow("no sender") << "noSender" << false
                               << "a connection failed: QObject::connect: Cannot connect";
}

void TestConnectGuard::failedConnectionFailsTheTest()
{
    QFETCH(QString, function);
    QFETCH(bool, passes);
    QFETCH(QString, reason);

    QProcess probe;
    // Merging the channels lets one readAll see both the test log and any Qt warning printed on
    // stderr.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(TARVEL_CONNECTGUARD_PROBE), {function});
    // After 30 seconds a hung probe fails this row instead of blocking the run.
    QVERIFY(probe.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // An exit code of 0 means the probe function passed and any other code means it failed; on a
    // mismatch the whole probe output is printed.
    QVERIFY2((probe.exitCode() == 0) == passes, qPrintable(output));
    if (passes) {
        // This is QTest's plain-text log line, where the tag is padded to a fixed width before the
        // colon.
        QVERIFY2(output.contains(QStringLiteral("PASS   : ConnectGuardProbe::%1()").arg(function)),
                 qPrintable(output));
    } else {
        QVERIFY2(output.contains(QStringLiteral("FAIL!  : ConnectGuardProbe::%1()").arg(function)),
                 qPrintable(output));
        QVERIFY2(output.contains(reason), qPrintable(output));
    }
}

TARVEL_TEST_GUILESS_MAIN(TestConnectGuard)
#include "tst_connectguard.moc"
