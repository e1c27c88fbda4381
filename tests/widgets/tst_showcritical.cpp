// The critical box: one Cancel button over its parent, rich text whose
// outside parts are escaped once and put in place.

#include "ModalDriver.h"
#include "TestMain.h"
#include "showCritical.h"

#include <QMessageBox>
#include <QWidget>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

// Checks argument substitution on its own, then the whole box through a driver that answers it.
class TestShowCritical : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void box();
};

void TestShowCritical::arguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("shown");

    QTest::newRow("none") << "Unable to <b>open</b>." << QStringList() << "Unable to <b>open</b>.";
    // Only the argument is escaped: the template's own quotes stay literal, while <, > and & from
    // the name become entities.
    QTest::newRow("markup in a name")
            << "The gene \"%1\" is in use." << QStringList({"<i>wnt</i> & co"})
            << "The gene \"&lt;i&gt;wnt&lt;/i&gt; &amp; co\" is in use.";
    // A marker inside an argument is text, not a place for the next one.
    QTest::newRow("marker inside an argument")
            << "%1 then %2" << QStringList({"50%2", "x"}) << "50%2 then x";
    // Markers are filled by their number, not by where they stand.
    QTest::newRow("order of the markers") << "%2, %1" << QStringList({"a", "b"}) << "b, a";
    // A marker with no matching argument is left as written.
    QTest::newRow("marker without argument") << "%1 and %3" << QStringList({"a"}) << "a and %3";
    // A percent sign with no digit after it, and the backslash in the argument, pass through
    // unchanged.
    QTest::newRow("percent sign") << "100% of %1" << QStringList({"c:\\tmp"}) << "100% of c:\\tmp";
    // Both digits are read, so %10 takes the tenth argument rather than the first followed by 0.
    QTest::newRow("two digits") << "%10"
                                << QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"})
                                << "ten";
}

void TestShowCritical::arguments()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QFETCH(QString, shown);
    QCOMPARE(withEscapedArguments(text, arguments), shown);
}

void TestShowCritical::box()
{
    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    ModalDriver driver;
    // The title is matched as given, but the argument's quotes and < come back as entities.
    driver.expectMessageBox(QStringLiteral("Cannot save <gene>"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .text(QStringLiteral("Unable to save &quot;a&lt;b&quot;."))
            .answer(QMessageBox::Cancel);
    // Queued with zero delay so the box opens from the event loop that waitUntilDone runs, once
    // the driver expects it.
    QTimer::singleShot(0, &parent, [&parent] {
        showCritical(&parent, QStringLiteral("Cannot save <gene>"),
                     QStringLiteral("Unable to save %1."), {QStringLiteral("\"a<b\"")});
    });
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(driver.seen().size(), 1);
    // Rich text is what lets the entities display as plain characters.
    QCOMPARE(driver.seen().first().textFormat, Qt::RichText);
}

TARVEL_TEST_MAIN(TestShowCritical)
#include "tst_showcritical.moc"
