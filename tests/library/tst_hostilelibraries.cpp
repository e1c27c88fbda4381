#include "DB.h"
#include "DialogFields.h"
#include "ExpressionImage.h"
#include "GenesWidget.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "MorphologyImage.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::field;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::TestLibrary;

namespace {

const QString foreignTitle = QStringLiteral("Database holds foreign objects");
const QString corruptedTitle = QStringLiteral("Database file corrupted");

// A library of two patterns whose gene saves would erase every pattern.
const char *const wipingTrigger
        = "CREATE TRIGGER wipe AFTER INSERT ON Gene BEGIN DELETE FROM ExpressionPattern; END;"
          "CREATE TRIGGER wipeToo AFTER UPDATE ON Gene BEGIN DELETE FROM ExpressionPattern; END;";

QPushButton *buttonIn(QWidget *widget, const QString &text)
{
    const QList<QPushButton *> buttons = widget->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

int patternCount(const QString &path)
{
    const QVariantList counts
            = TestLibrary::column(path, QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern"));
    return counts.isEmpty() ? -1 : counts.first().toInt();
}

} // namespace

class TestHostileLibraries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOrRefuses_data();
    void opensOrRefuses();
    void readOnlyRefusesSave();
    void importSourceIsChecked_data();
    void importSourceIsChecked();
    void longStatementIsInterrupted();
    void picturesBeyondBudget_data();
    void picturesBeyondBudget();

private:
    Testing::WindowFixture m_fixture;
};

void TestHostileLibraries::initTestCase()
{
    m_fixture.initTestCase();
}

void TestHostileLibraries::init()
{
    QVERIFY(m_fixture.init());
}

void TestHostileLibraries::cleanup()
{
    m_fixture.cleanup();
}

void TestHostileLibraries::opensOrRefuses_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("windowTitle");

    const QString readOnly = QStringLiteral("hostile.trd (read only) - Tarvel");
    const QString closed = QStringLiteral("Tarvel");
    const int open = QMessageBox::Open;
    const int cancel = QMessageBox::Cancel;

    QTest::newRow("trigger, opened read-only")
            << wipingTrigger << foreignTitle << "wipe, wipeToo" << open << readOnly;
    QTest::newRow("trigger, cancelled")
            << wipingTrigger << foreignTitle << "wipe" << cancel << closed;
    QTest::newRow("view beside the tables") << "CREATE VIEW GeneNames AS SELECT Name FROM Gene;"
                                            << foreignTitle << "GeneNames" << open << readOnly;
    QTest::newRow("many triggers, named in part") << [] {
        QString sql;
        for (int i = 0; i < 30; ++i)
            sql += QStringLiteral("CREATE TRIGGER t%1 AFTER DELETE ON Gene BEGIN "
                                  "SELECT 1; END;")
                           .arg(i, 2, 10, QLatin1Char('0'));
        return sql;
    }() << foreignTitle << "and 20 more" << cancel << closed;
    QTest::newRow("view in place of a lookup table")
            << "DROP TABLE RegionType; CREATE VIEW RegionType AS SELECT 1 AS Id, 'x' AS Name;"
            << corruptedTitle << "not the tables of a library: RegionType." << cancel << closed;
    QTest::newRow("recursive view in place of a lookup table")
            << "DROP TABLE RegionType; CREATE VIEW RegionType AS WITH RECURSIVE n(x) AS "
               "(SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS Id, 'r' AS Name FROM n;"
            << corruptedTitle << "RegionType" << cancel << closed;
    QTest::newRow("index in place of a table")
            << "DROP TABLE Drug; CREATE INDEX Drug ON Gene (Name);" << corruptedTitle << "Drug"
            << cancel << closed;
    QTest::newRow("table without one of its columns")
            << "ALTER TABLE Gene DROP COLUMN SmedGD;" << corruptedTitle << "Gene (no column SmedGD)"
            << cancel << closed;
}

void TestHostileLibraries::opensOrRefuses()
{
    QFETCH(QString, sql);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QFETCH(int, answer);
    QFETCH(QString, windowTitle);

    const QString path = TestLibrary::createWithVersion(QStringLiteral("hostile.trd"), 1);
    QVERIFY(!path.isEmpty());
    QString error;
    QVERIFY2(TestLibrary::exec(path, sql, &error), qPrintable(error));
    const QByteArray before = TestLibrary::bytes(path);

    ModalDriver driver;
    driver.expectMessageBox(title).textContains(shown).answer(QMessageBox::StandardButton(answer));
    QElapsedTimer clock;
    clock.start();
    auto window = Testing::WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(window->windowTitle(), windowTitle);
    window.reset();
    QVERIFY(TestLibrary::bytes(path) == before);
}

void TestHostileLibraries::readOnlyRefusesSave()
{
    const QString path = TestLibrary::createWithVersion(QStringLiteral("hostile.trd"), 1);
    QVERIFY(!path.isEmpty());
    QVERIFY(TestLibrary::exec(path, QString::fromLatin1(wipingTrigger)));
    const int patterns = patternCount(path);
    QVERIFY(patterns > 0);
    const QByteArray before = TestLibrary::bytes(path);

    std::unique_ptr<LibraryWindow> window;
    {
        ModalDriver driver;
        driver.expectMessageBox(foreignTitle).answer(QMessageBox::Open);
        window = Testing::WindowFixture::startWindow(path);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    }

    auto *genes = window->findChild<GenesWidget *>();
    QVERIFY(genes);
    window->findChild<QTabWidget *>()->setCurrentWidget(genes);
    QPushButton *newButton = buttonIn(genes, QStringLiteral("&New"));
    QVERIFY(newButton);
    QTRY_VERIFY(newButton->isVisible() && newButton->isEnabled());

    ModalDriver save;
    save.expectDialog(QStringLiteral("New gene"), [](QDialog *form) {
        ModalDriver::typeInto(field<QLineEdit>(form, QStringLiteral("&Name:")),
                              QStringLiteral("fresh"));
        QTest::mouseClick(Testing::dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    save.expectMessageBox(QStringLiteral("Cannot save gene"))
            .textContains(QStringLiteral("readonly"))
            .answer(QMessageBox::Cancel);
    QTest::mouseClick(newButton, Qt::LeftButton);
    QVERIFY2(save.waitUntilDone(), qPrintable(save.report()));

    window.reset();
    QCOMPARE(patternCount(path), patterns);
    QVERIFY(TestLibrary::bytes(path) == before);
}

void TestHostileLibraries::importSourceIsChecked_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");

    QTest::newRow("trigger") << wipingTrigger << foreignTitle << "wipe";
    QTest::newRow("recursive view in place of a lookup table")
            << "DROP TABLE RegionType; CREATE VIEW RegionType AS WITH RECURSIVE n(x) AS "
               "(SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS Id, 'r' AS Name FROM n;"
            << corruptedTitle << "RegionType";
}

void TestHostileLibraries::importSourceIsChecked()
{
    QFETCH(QString, sql);
    QFETCH(QString, title);
    QFETCH(QString, shown);

    const QString target = TestLibrary::create(QStringLiteral("target.trd"));
    const QString source = TestLibrary::createWithVersion(QStringLiteral("source.trd"), 1);
    QVERIFY(!target.isEmpty() && !source.isEmpty());
    QString error;
    QVERIFY2(TestLibrary::exec(source, sql, &error), qPrintable(error));
    const QByteArray sourceBefore = TestLibrary::bytes(source);
    const QByteArray targetBefore = TestLibrary::bytes(target);

    auto window = Testing::WindowFixture::startWindow(target);
    QCOMPARE(window->windowTitle(), QStringLiteral("target.trd - Tarvel"));
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Open database to import")).typePath(source);
    driver.expectMessageBox(title).textContains(shown).answer(QMessageBox::Cancel);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QMetaObject::invokeMethod(window.get(), "importDB"));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // Nothing was imported; the open library stays open.
    QCOMPARE(window->windowTitle(), QStringLiteral("target.trd - Tarvel"));
    window.reset();
    QVERIFY(TestLibrary::bytes(source) == sourceBefore);
    QVERIFY(TestLibrary::bytes(target) == targetBefore);
}

void TestHostileLibraries::longStatementIsInterrupted()
{
    const QString path = TestLibrary::create(QStringLiteral("plain.trd"));
    QVERIFY(!path.isEmpty());
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    db.setStatementDeadline(200);
    QElapsedTimer clock;
    clock.start();
    QSqlQuery *query = db.newEmptyQuery();
    const bool ran = db.exec(*query,
                             QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                            "SELECT x + 1 FROM n) SELECT COUNT(*) FROM n"));
    delete query;
    QVERIFY(!ran);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(db.lastError().isValid());
    // Without a deadline statements run as before.
    db.setStatementDeadline(0);
    QVERIFY(db.count(QStringLiteral("Gene")) >= 0);
    QVERIFY(!db.lastError().text().isEmpty());
}

void TestHostileLibraries::picturesBeyondBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("ordinary") << TestLibrary::pngDeclaring(8, 8) << QSize(8, 8);
    QTest::newRow("declares 30000 x 30000")
            << TestLibrary::pngDeclaring(30000, 30000) << QSize(100, 100);
    QTest::newRow("declares one huge side")
            << TestLibrary::pngDeclaring(0x7fffffff, 2) << QSize(100, 100);
    QTest::newRow("not a picture") << QByteArray("no picture at all") << QSize(100, 100);
}

void TestHostileLibraries::picturesBeyondBudget()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);

    QElapsedTimer clock;
    clock.start();
    ExpressionImage image(nullptr, bytes);
    MorphologyImage picture(nullptr, bytes);
    QCOMPARE(image.pixmap().size(), shown);
    QCOMPARE(picture.pixmap().size(), shown);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The bytes stay as stored.
    QCOMPARE(image.data(), bytes);
    QCOMPARE(picture.data(), bytes);
}

TARVEL_TEST_MAIN(TestHostileLibraries)
#include "tst_hostilelibraries.moc"
