#include "DB.h"
#include "DamagedLibrary.h"
#include "DataTableView.h"
#include "DialogFields.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternsTabWidget.h"
#include "GenesWidget.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "MorphologiesWidget.h"
#include "Morphology.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"
#include "WindowFixture.h"
#include "tellReadFaults.h"

#include <memory>

#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::DamagedLibrary;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::TestLibrary;

namespace {

const QString incompleteTitle = QStringLiteral("Library read incompletely");
const QString corruptedTitle = QStringLiteral("Database file corrupted");

QPushButton *buttonIn(QWidget *widget, const QString &text)
{
    for (QPushButton *button : widget->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Clicks the row of the record with that id in a visible column.
bool clickRecord(DataTableView *view, int id)
{
    QAbstractItemModel *model = view->model();
    int column = 0;
    while (column < model->columnCount() && view->isColumnHidden(column))
        ++column;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(model->index(row, column)).center());
            return true;
        }
    }
    return false;
}

} // namespace

// Damaged libraries opened through the window: what was read is listed,
// what could not be read is told once, and nothing is saved over it.
class TestDamagedLibraries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editDamagedRecord_data();
    void editDamagedRecord();
    void listThatFailsSaysSo();
    void sameDamageToldOnce();

private:
    Testing::WindowFixture m_fixture;
};

void TestDamagedLibraries::initTestCase()
{
    m_fixture.initTestCase();
}

void TestDamagedLibraries::init()
{
    QVERIFY(m_fixture.init());
}

void TestDamagedLibraries::cleanup()
{
    m_fixture.cleanup();
}

void TestDamagedLibraries::editDamagedRecord_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason");

    QTest::newRow("region expression names no region type")
            << "UPDATE RegionExpression SET RegionType = 42;" << true
            << "2 expression patterns in the database" << incompleteTitle
            << "Row 1 of RegionExpression names RegionType 42";
    QTest::newRow("region names no region type")
            << "UPDATE Region SET Type = 77 WHERE Id = (SELECT MIN(Id) FROM Region "
               "WHERE Morphology = 1);"
            << false << "3 morphologies in the database" << incompleteTitle
            << "names RegionType 77";
    QTest::newRow("text where the region type must be")
            << "UPDATE Region SET Type = 'head' WHERE Morphology = 1;" << false
            << "3 morphologies in the database" << incompleteTitle
            << "holds &quot;head&quot; where an id must be";
    QTest::newRow("region rows end on a damaged page")
            << DamagedLibrary::damagedRegionPage << false << "3 morphologies in the database"
            << corruptedTitle << "Reason: database disk image is malformed";
}

void TestDamagedLibraries::editDamagedRecord()
{
    QFETCH(QString, damage);
    QFETCH(bool, pattern);
    QFETCH(QString, listed);
    QFETCH(QString, title);
    QFETCH(QString, reason);

    QString error;
    const QString path = DamagedLibrary::create(QStringLiteral("damaged.trd"), damage, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QByteArray before = TestLibrary::bytes(path);

    auto window = Testing::WindowFixture::startWindow(path);
    QCOMPARE(window->windowTitle(), QStringLiteral("damaged.trd - Tarvel"));
    QWidget *tab = pattern
            ? static_cast<QWidget *>(window->findChild<ExpressionPatternsTabWidget *>())
            : window->findChild<MorphologiesWidget *>();
    QVERIFY(tab);
    window->findChild<QTabWidget *>()->setCurrentWidget(tab);
    QTRY_COMPARE(Testing::statusText(window.get()), listed);
    auto *view = tab->findChild<DataTableView *>();
    QVERIFY(view);
    QVERIFY(clickRecord(view, 1));

    const bool corrupted = title == corruptedTitle;
    const QString dialog = pattern ? QStringLiteral("Edit expression pattern")
                                   : QStringLiteral("Edit morphology");
    const QString refusal = pattern ? QStringLiteral("Cannot save expression pattern")
                                    : QStringLiteral("Cannot save morphology");
    ModalDriver driver;
    // One box before the dialog shows what could be read.
    driver.expectMessageBox(title)
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(reason)
            .answer(QMessageBox::Cancel);
    if (!corrupted) {
        driver.expectDialog(dialog, [](QDialog *form) {
            QTest::mouseClick(Testing::dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        driver.expectMessageBox(refusal)
                .textContains(QStringLiteral("read incompletely"))
                .textContains(reason)
                .answer(QMessageBox::Ok);
        // Back on the same record, the curator gives up.
        driver.expectDialog(dialog, [](QDialog *form) {
            QTest::mouseClick(Testing::dialogButton(form, QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
    }
    QTest::mouseClick(buttonIn(tab, QStringLiteral("&Edit")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Nothing more is told once the action is over.
    QTest::qWait(50);
    QCOMPARE(driver.seen().size(), corrupted ? 1 : 4);
    if (corrupted)
        QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));

    window.reset();
    QVERIFY(TestLibrary::bytes(path) == before);
}

void TestDamagedLibraries::listThatFailsSaysSo()
{
    QString error;
    const QString path = DamagedLibrary::create(
            QStringLiteral("slow.trd"),
            QStringLiteral(
                    "WITH RECURSIVE n(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM n "
                    "WHERE x < 5000) INSERT INTO Gene (Id, Name) SELECT x, 'g' || x FROM n;"),
            &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    GenesWidget genes(&db, nullptr);
    genes.show();
    QVERIFY(QTest::qWaitForWindowExposed(&genes));

    // Every statement is interrupted: the list cannot be read.
    db.setStatementDeadline(1);
    QTest::qWait(5);
    genes.updateModel(0);
    db.setStatementDeadline(0);

    ModalDriver driver;
    driver.expectMessageBox(incompleteTitle)
            .textContains(QStringLiteral("The list of genes could not be read: interrupted"))
            .answer(QMessageBox::Cancel);
    QVERIFY(tellReadFaults(&db, &genes));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Told once.
    QVERIFY(!tellReadFaults(&db, &genes));
    genes.clearModel();
}

// Two patterns of a morphology name the same missing gene: the box says so
// once.
void TestDamagedLibraries::sameDamageToldOnce()
{
    QString error;
    const QString path = DamagedLibrary::create(
            QStringLiteral("damaged.trd"),
            QStringLiteral("UPDATE ExpressionPattern SET Gene = 99;"), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    QVERIFY(TypeRegistry::instance()->load(&db));
    Morphology morphology(1, &db);
    QCOMPARE(morphology.expressionPatterns().size(), 2);
    QWidget parent;

    ModalDriver driver;
    driver.expectMessageBox(incompleteTitle)
            .textContains(QStringLiteral("Row 99 of Gene is missing."))
            .answer(QMessageBox::Cancel);
    QVERIFY(tellReadFaults(&db, &parent));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen().first().text.count(QStringLiteral("Row 99 of Gene is missing.")), 1);
    // Each pattern still knows its own damage and is not saved.
    for (const ExpressionPattern *pattern : morphology.expressionPatterns())
        QVERIFY(!pattern->readFaults().isEmpty());
    TypeRegistry::instance()->clear();
}

TARVEL_TEST_MAIN(TestDamagedLibraries)
#include "tst_damagedlibraries.moc"
