// Run by tst_connectguard: each function makes one string connection, and
// the ones that cannot connect must fail.

#include "TestMain.h"

#include <QTimer>
#include <QtTest>

class ConnectGuardProbe : public QObject
{
    Q_OBJECT

private slots:
    void connects()
    {
        QTimer timer;
        QVERIFY(connect(&timer, SIGNAL(timeout()), &timer, SLOT(stop())));
    }
    void mistypedSignal()
    {
        QTimer timer;
        connect(&timer, SIGNAL(timedOut()), &timer, SLOT(stop()));
    }
    void mistypedSlot()
    {
        QTimer timer;
        connect(&timer, SIGNAL(timeout()), &timer, SLOT(halt()));
    }
    void noSender()
    {
        QTimer timer;
        QTimer *none = nullptr;
        connect(none, SIGNAL(timeout()), &timer, SLOT(stop()));
    }
};

TARVEL_TEST_GUILESS_MAIN(ConnectGuardProbe)
#include "connectguard_probe.moc"
