/*
 * Tests that a damaged library, a test copy altered by an SQL statement or given a damaged page,
 * is listed as far as it reads. Each read fault must be told once in a critical message box, and
 * the file must not be written. The window tests start windows through WindowFixture and register
 * expected boxes and dialogs on a ModalDriver before the action that opens them. Each test then
 * waits for the driver and counts what it saw. Two tests call tellReadFaults directly: the first
 * call shows a box and returns true, and a second call with nothing new returns false. Where
 * checked, the file's bytes are captured before the window opens and compared after it is
 * destroyed.
 */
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

#include <algorithm>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::DamagedLibrary;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::TestLibrary;

namespace {

// The titles a box is matched by; in editDamagedRecord the corrupted title also selects the path
// where no edit dialog opens.
const QString incompleteTitle = QStringLiteral("Library read incompletely");
const QString corruptedTitle = QStringLiteral("Database file corrupted");

QPushButton *buttonIn(QWidget *widget, const QString &text)
{
    // The text is matched exactly, including any '&' mnemonic marker, and the first match wins.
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
    // The first visible column is found because a hidden column has an empty visual rect that
    // cannot be clicked.
    while (column < model->columnCount() && view->isColumnHidden(column))
        ++column;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Ids are read from model column 0 even when that column is hidden.
        if (model->index(row, 0).data().toInt() == id) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(model->index(row, column)).center());
            return true;
        }
    }
    // No row holds that id.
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
    void partialLoadIsTold_data();
    void partialLoadIsTold();

private:
    // One fixture serves every test slot; the slots below forward init and cleanup to it.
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

    // Every RegionExpression row names a missing RegionType, so the pattern tab still lists both
    // patterns but editing one meets the fault.
    QTest::newRow("region expression names no region type")
            << "UPDATE RegionExpression SET RegionType = 42;" << true
            << "2 expression patterns in the database" << incompleteTitle
            << "Row 1 of RegionExpression names RegionType 42";
    // Only the first region of morphology 1 is broken, so the box names the type but the test does
    // not rely on the row.
    QTest::newRow("region names no region type")
            << "UPDATE Region SET Type = 77 WHERE Id = (SELECT MIN(Id) FROM Region "
               "WHERE Morphology = 1);"
            << false << "3 morphologies in the database" << incompleteTitle
            << "names RegionType 77";
    // The reason is matched against the box text, where the quotes appear HTML-escaped.
    QTest::newRow("text where the region type must be")
            << "UPDATE Region SET Type = 'head' WHERE Morphology = 1;" << false
            << "3 morphologies in the database" << incompleteTitle
            << "holds &quot;head&quot; where an id must be";
    // A damaged page gives a corrupted-database box instead of an incomplete-read one, and no edit
    // dialog follows.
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
    // An empty path means creation failed, with the cause in error.
    const QString path = DamagedLibrary::create(QStringLiteral("damaged.trd"), damage, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // The snapshot of the unopened file, compared at the end to show nothing was saved over it.
    const QByteArray before = TestLibrary::bytes(path);

    auto window = Testing::WindowFixture::startWindow(path);
    QCOMPARE(window->windowTitle(), QStringLiteral("damaged.trd - Tarvel"));
    // The cast gives both branches one type, since the two tab classes differ.
    QWidget *tab = pattern
            ? static_cast<QWidget *>(window->findChild<ExpressionPatternsTabWidget *>())
            : window->findChild<MorphologiesWidget *>();
    QVERIFY(tab);
    window->findChild<QTabWidget *>()->setCurrentWidget(tab);
    // The list is read after the tab switch, so the status is polled until it shows the count.
    QTRY_COMPARE(Testing::statusText(window.get()), listed);
    auto *view = tab->findChild<DataTableView *>();
    QVERIFY(view);
    QVERIFY(clickRecord(view, 1));

    const bool corrupted = title == corruptedTitle;
    const QString dialog = pattern ? QStringLiteral("Edit expression pattern")
                                   : QStringLiteral("Edit morphology");
    const QString refusal = pattern ? QStringLiteral("Cannot save expression pattern")
                                    : QStringLiteral("Cannot save morphology");
    // Boxes and dialogs are modal and block the click, so every expectation must be registered
    // before it.
    ModalDriver driver;
    // One box before the dialog shows what could be read.
    driver.expectMessageBox(title)
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(reason)
            .answer(QMessageBox::Cancel);
    // When the record could be read in part: the edit dialog opens, OK is refused with a box, and
    // the dialog comes back to be cancelled, four modals in all.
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

    // Destroying the window first means anything written on closing is also caught by the
    // comparison.
    window.reset();
    QVERIFY(TestLibrary::bytes(path) == before);
}

void TestDamagedLibraries::listThatFailsSaysSo()
{
    QString error;
    // Adds genes 2 to 5000 so reading the list takes long enough to be cut off by the deadline.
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
    // Zero lifts the deadline so the statements that follow run normally.
    db.setStatementDeadline(0);

    ModalDriver driver;
    driver.expectMessageBox(incompleteTitle)
            .textContains(QStringLiteral("The list of genes could not be read: interrupted"))
            .answer(QMessageBox::Cancel);
    // The expectation is already registered, since the box is modal.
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
    // The type registry is loaded before the morphology and its patterns are read, and it is
    // cleared at the end because it is a shared instance later tests would see.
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
    // Both patterns carry the same fault, yet the sentence appears once in the box.
    QCOMPARE(driver.seen().first().text.count(QStringLiteral("Row 99 of Gene is missing.")), 1);
    // Each pattern still knows its own damage and is not saved.
    for (const ExpressionPattern *pattern : morphology.expressionPatterns())
        QVERIFY(!pattern->readFaults().isEmpty());
    TypeRegistry::instance()->clear();
}

// Indexes of the window's tabs; the others are not used here.
enum Page { Patterns = 0, Morphologies = 1, Publications = 4, Search = 5 };

void TestDamagedLibraries::partialLoadIsTold_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("page");
    // On the Search page: the kind and field chosen, the text searched.
    QTest::addColumn<QStringList>("search");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("listed");
    // Whether coming back to the page reads (and tells) it again.
    QTest::addColumn<bool>("again");
    // Then the window's action that opens the dialogs, and their titles: each
    // but the last is accepted on its first record, the last, whose
    // choosers cannot be read, is cancelled.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QStringList>("choiceReasons");

    // Without Gene the whole pattern list fails, and coming back to the page reads and tells it
    // again.
    QTest::newRow("pattern list without its genes")
            << "DROP TABLE Gene;" << int(Patterns) << QStringList()
            << QStringList {"The list of expression patterns could not be read: no such "
                            "table: Gene"}
            << "No expression patterns in the database" << true << QString() << QStringList()
            << QStringList();
    // Both lookup faults go in one box while both patterns still list; returning to the page tells
    // nothing more.
    QTest::newRow("lookup tables dropped")
            << "DROP TABLE RegionType; DROP TABLE Evidence;" << int(Patterns) << QStringList()
            << QStringList {"The lookup table RegionType could not be read: no such table: "
                            "RegionType",
                            "The lookup table Evidence could not be read: no such table: "
                            "Evidence"}
            << "2 expression patterns in the database" << false << QString() << QStringList()
            << QStringList();
    QTest::newRow("morphology list without its species")
            << "DROP TABLE Species;" << int(Morphologies) << QStringList()
            << QStringList {"The list of morphologies could not be read: no such table: Species"}
            << "No morphologies in the database" << true << QString() << QStringList()
            << QStringList();
    // The search picks Morphologies and the Num. eyes field, then searches for "2".
    QTest::newRow("search counting organs that are gone")
            << "DROP TABLE SpotOrgan;" << int(Search)
            << QStringList {"Morphologies", "Num. eyes", "2"}
            << QStringList {"The search could not be read: no such table: SpotOrgan"}
            << "No morphologies found in the database" << true << QString() << QStringList()
            << QStringList();
    // The list reads, but the morphology chooser in "Select morphology" cannot, and that is told
    // when the dialog opens.
    QTest::newRow("pattern's morphology chooser without species")
            << "DROP TABLE Species;" << int(Patterns) << QStringList() << QStringList()
            << "2 expression patterns in the database" << false << "newExpressionPatternAct"
            << QStringList {"Select morphology"}
            << QStringList {"The Morphology records to choose from could not be read: no such "
                            "table: Species"};
    QTest::newRow("morphology's species chooser without species")
            << "DROP TABLE Species;" << int(Patterns) << QStringList() << QStringList()
            << "2 expression patterns in the database" << false << "newMorphologyAct"
            << QStringList {"New morphology"}
            << QStringList {"The Species records to choose from could not be read: no such "
                            "table: Species"};
    // "Select morphology" is accepted on its first record; "New expression pattern" then cannot
    // fill either chooser and is cancelled. The listing reason is a prefix, matched as a substring
    // of the box text.
    QTest::newRow("pattern's gene and publication choosers without their tables")
            << "DROP TABLE Gene; DROP TABLE Publication;" << int(Patterns) << QStringList()
            << QStringList {"The list of expression patterns could not be read: no such table: "}
            << "No expression patterns in the database" << true << "newExpressionPatternAct"
            << QStringList {"Select morphology", "New expression pattern"}
            << QStringList {"The Publication records to choose from could not be read: no such "
                            "table: Publication",
                            "The Gene records to choose from could not be read: no such table: "
                            "Gene"};
}

// A library with a part missing opens as far as it reads; each statement
// that failed is told once, in one box per action, and nothing is written.
void TestDamagedLibraries::partialLoadIsTold()
{
    QFETCH(QString, damage);
    QFETCH(int, page);
    QFETCH(QStringList, search);
    QFETCH(QStringList, reasons);
    QFETCH(QString, listed);
    QFETCH(bool, again);
    QFETCH(QString, action);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, choiceReasons);

    QString error;
    const QString path = DamagedLibrary::create(QStringLiteral("partial.trd"), damage, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QByteArray before = TestLibrary::bytes(path);

    // All reasons are expected in one box; an empty list expects no box.
    auto expectBox = [&](ModalDriver &driver, const QStringList &told) {
        if (told.isEmpty())
            return;
        ModalDriver::Expectation &box = driver.expectMessageBox(incompleteTitle)
                                                .icon(QMessageBox::Critical)
                                                .buttons(QMessageBox::Cancel);
        for (const QString &reason : told)
            box.textContains(reason);
        box.answer(QMessageBox::Cancel);
    };
    // Exactly one box when anything is told, and each reason appears in it exactly once, so a
    // duplicate fails.
    auto checkTold = [](const ModalDriver &driver, const QStringList &told) {
        QCOMPARE(driver.seen().size(), told.isEmpty() ? 0 : 1);
        for (const QString &reason : told)
            QCOMPARE(driver.seen().first().text.count(reason), 1);
    };
    // The action that reads the damaged part: the opening, a switch to the
    // page, or a search.
    std::unique_ptr<LibraryWindow> window;
    {
        ModalDriver driver;
        expectBox(driver, reasons);
        // The window starts inside the driver's scope because the box can appear while the library
        // opens.
        window = Testing::WindowFixture::startWindow(path);
        QCOMPARE(window->windowTitle(), QStringLiteral("partial.trd - Tarvel"));
        auto *tabs = window->findChild<QTabWidget *>();
        auto *bar = tabs->tabBar();
        // The patterns tab shows first, so it needs no click.
        if (page != Patterns)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        if (!search.isEmpty()) {
            QWidget *searchPage = tabs->widget(Search);
            auto *kind = searchPage->findChild<QComboBox *>(QStringLiteral("typeCombo"));
            auto *field = searchPage->findChild<QComboBox *>(QStringLiteral("fieldCombo"));
            kind->setCurrentIndex(kind->findText(search.at(0)));
            field->setCurrentIndex(field->findText(search.at(1)));
            auto *edit = searchPage->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
            QTest::keyClicks(edit, search.at(2));
            QTest::mouseClick(searchPage->findChild<QPushButton *>(QStringLiteral("searchButton")),
                              Qt::LeftButton);
        }
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QTest::qWait(50);
        checkTold(driver, reasons);
        // A failing QCOMPARE inside checkTold returns only from the lambda, so the test stops
        // here.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(Testing::statusText(window.get()), listed);

    // Away and back: another action, which tells what it could not read.
    {
        auto *bar = window->findChild<QTabWidget *>()->tabBar();
        ModalDriver driver;
        if (again)
            expectBox(driver, reasons);
        // Leaving for Publications and coming back makes the page read again.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Publications).center());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QTest::qWait(50);
        // No box is expected when again is false or nothing was told.
        QCOMPARE(driver.seen().size(), again && !reasons.isEmpty() ? 1 : 0);
    }
    QCOMPARE(Testing::statusText(window.get()), listed);

    // A dialog whose choosers cannot be read tells it once, as it opens.
    if (!action.isEmpty()) {
        ModalDriver driver;
        for (int i = 0; i < dialogs.size(); ++i) {
            const bool last = i == dialogs.size() - 1;
            // The box comes as the last dialog opens, so it is expected before that dialog.
            if (last)
                expectBox(driver, choiceReasons);
            driver.expectDialog(dialogs.at(i), [last](QDialog *dialog) {
                auto *combo = dialog->findChild<QComboBox *>();
                // An earlier dialog takes the first entry of its first combo box before OK; the
                // last one is cancelled.
                if (!last && combo)
                    combo->setCurrentIndex(0);
                QTest::mouseClick(Testing::dialogButton(dialog,
                                                        last ? QDialogButtonBox::Cancel
                                                             : QDialogButtonBox::Ok),
                                  Qt::LeftButton);
            });
        }
        // The action is looked up by object name.
        QAction *opening = Testing::action(window.get(), action.toLatin1().constData());
        QVERIFY(opening);
        opening->trigger();
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QTest::qWait(50);
        // One box beyond the dialogs: the chooser faults share a single box.
        QCOMPARE(driver.seen().size(), dialogs.size() + 1);
        const auto box = std::find_if(
                driver.seen().cbegin(), driver.seen().cend(),
                [](const ModalDriver::Seen &seen) { return seen.title == incompleteTitle; });
        QVERIFY(box != driver.seen().cend());
        for (const QString &reason : choiceReasons)
            QCOMPARE(box->text.count(reason), 1);
    }

    // Destroying the window first means anything written on closing is also caught by the
    // comparison.
    window.reset();
    QVERIFY(TestLibrary::bytes(path) == before);
}

TARVEL_TEST_MAIN(TestDamagedLibraries)
#include "tst_damagedlibraries.moc"
