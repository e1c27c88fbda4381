/*
 * Runs a QtTest object and treats every QObject::connect warning as a failure. runTests installs
 * its handler after qInit, forwards each message to the handler it replaced, counts connect
 * warnings and fails the current test function on each one. The old handler is restored before
 * qCleanup.
 */
#include "TestMain.h"

#include <QByteArray>
#include <QString>

namespace KestrinLab {
namespace Testing {

namespace {

QtMessageHandler testLogHandler = nullptr;
int connectWarnings = 0;

void failOnConnectWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (testLogHandler)
        testLogHandler(type, context, message);
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("QObject::connect")))
        return;
    ++connectWarnings;
    // Outside a test function, as during the setup of the test object, no test can be failed. The
    // count alone then makes runTests return 1.
    if (QTest::currentTestFunction()) {
        const QByteArray text = "a connection failed: " + message.toLocal8Bit();
        QTest::qFail(text.constData(), context.file ? context.file : __FILE__,
                     context.file ? context.line : __LINE__);
    }
}

} // namespace

int runTests(QObject *testObject, int argc, char **argv)
{
    connectWarnings = 0;
    QTest::qInit(testObject, argc, argv);
    // QtTest installs its own handler in qInit; this one hands every
    // message on to it.
    testLogHandler = qInstallMessageHandler(failOnConnectWarning);
    int result = QTest::qRun();
    // The handler is restored before qCleanup, so QtTest tears down with its own handler in place.
    qInstallMessageHandler(testLogHandler);
    testLogHandler = nullptr;
    QTest::qCleanup();
    // A run that passed every test still returns 1 when any connect warning was seen.
    if (result == 0 && connectWarnings > 0)
        result = 1;
    return result;
}

} // namespace Testing
} // namespace KestrinLab
