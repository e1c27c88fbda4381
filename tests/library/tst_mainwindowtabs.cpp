/*
 * Exercises the library main window's tab widget, Edit menu, tool actions and bulk deletes through
 * Qt Test. Helpers in the anonymous namespace find the central QTabWidget, reach a tab's list
 * model behind its sorting proxy, and count rows in tables of a library file. Each test builds a
 * library file with TestLibrary, optionally filled with the filledLibrary SQL by filled(). It then
 * starts a window through WindowFixture, with a ModalDriver that scripts and checks the dialogs
 * and message boxes it expects. Results are judged by status bar text, tab state, shown row counts
 * and row counts read back from the file. The fixture's init and cleanup run around every test,
 * and the data-driven tests pair each `_data` function with QFETCH in the test of the same name.
 */
#include "ConnectionsTrace.h"
#include "DataTableView.h"
#include "ExpressionPatternsTabWidget.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include <algorithm>
#include <memory>

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::action;
using KestrinLab::Testing::ConnectionsTrace;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::statusText;
using KestrinLab::Testing::TestLibrary;
using KestrinLab::Testing::WindowFixture;

namespace {

// Actions that actionsFollowLibrary expects enabled while a library is open and disabled once it
// is closed.
const char *const recordActions[]
        = {"morDistCalcAct",   "morDistCompAct", "morDistSearchAct",
           "morListViewerAct", "deleteAllAct",   "newExpressionPatternAct",
           "newMorphologyAct", "newGeneAct",     "newPublicationAct"};

// Null when the central widget is missing or is not a QTabWidget, because qobject_cast returns
// null on a type mismatch.
QTabWidget *tabs(QMainWindow *window)
{
    return qobject_cast<QTabWidget *>(window->centralWidget());
}

// The list's own model behind the table's sorting proxy.
QAbstractItemModel *listModel(QWidget *tab)
{
    auto *view = tab->findChild<DataTableView *>();
    // A view whose model is not a QAbstractProxyModel counts as having no list model, the same as
    // a tab with no view at all.
    auto *proxy = view ? qobject_cast<QAbstractProxyModel *>(view->model()) : nullptr;
    return proxy ? proxy->sourceModel() : nullptr;
}

// The rows a tab's table shows (-1 without a model).
int shownRows(QWidget *tab)
{
    // Rows are counted on the view's proxy model, not on the source model that listModel returns,
    // so this is what the table displays.
    return listModel(tab) ? tab->findChild<DataTableView *>()->model()->rowCount() : -1;
}

bool hasModel(QWidget *tab)
{
    // A non-null model pointer converts to true. Tests use this to prove that a tab has not been
    // loaded yet.
    return listModel(tab);
}

// Morphology 1 is the library's wild type: a manipulation that starts from
// it, an experiment on that manipulation with a drug, a gene, a result set
// and a resultant morphology, a morphology picture and one expression
// pattern with an organ, an image, a term and a region expression.
const char *const filledLibrary = R"(
INSERT INTO Gene (Id, Name) VALUES (1, 'wnt1');
INSERT INTO Gene (Id, Name) VALUES (2, 'notum');
INSERT INTO Publication (Id, Title) VALUES (1, 'Regeneration atlas');
INSERT INTO Species (Id, Name) VALUES (100, 'Dugesia extra');
INSERT INTO Drug (Id, Name) VALUES (1, 'nocodazole');
INSERT INTO MorphologyImage (Id, Morphology, Data) VALUES (1, 1, x'89504E47');
INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);
INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1);
INSERT INTO CropAction (Id, FromAction) VALUES (1, 1);
INSERT INTO ManipulationAction (Id, CropAction) VALUES (2, 1);
INSERT INTO CropActionAreaPoint (Id, CropAction, PointInd, PointX, PointY) VALUES (1, 1, 0, 0.5, 0.5);
INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'head cut', 2);
INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, 'cut and wait', 1, 1);
INSERT INTO ExperimentDrug (Id, Experiment, Drug, StartTime, EndTime) VALUES (1, 1, 1, 0, 1);
INSERT INTO ExperimentGene (Id, Experiment, Gene) VALUES (1, 1, 2);
INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES (1, 1, 10, 7);
INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency) VALUES (1, 1, 1, 1.0);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Drawing, Color)
    VALUES (1, 1, 1, 1, 'anterior', x'89504E47', '#00ff00');
INSERT INTO ExpressionPatternOrgan (Id, ExpressionPattern, OrganExpression)
    VALUES (1, 1, (SELECT MIN(Id) FROM OrganExpression));
INSERT INTO ExpressionImage (Id, Name, ExpressionPattern, Caption, Republishable, Data)
    VALUES (1, 'fig 1', 1, 'whole mount', 0, x'89504E47');
INSERT INTO AnnotatedOntologyTerm (Id, ExpressionPattern, OntologyTerm, TermName)
    VALUES (1, 1, 'PLANA:0000001', 'head');
INSERT INTO RegionExpression (Id, ExpressionPattern, RegionType, Percentage)
    VALUES (1, 1, (SELECT MIN(Id) FROM RegionType), 40);
)";

// Tables that deleteAllExperiments must empty. The order does not matter to the checks, which
// compare counts per table.
const QStringList experimentTables
        = {"ExperimentDrug", "ExperimentGene", "ResultantMorphology", "ResultSet", "Experiment"};
// Tables that deleteAllExpAndManipulations empties in addition to the experiment tables.
const QStringList manipulationTables = {"Manipulation",        "RemoveActionAreaPoint",
                                        "CropActionAreaPoint", "IrradiationActionAreaPoint",
                                        "ManipulationAction",  "MorphologyAction",
                                        "RemoveAction",        "CropAction",
                                        "JoinAction",          "IrradiationAction"};
// Tables that deleteAll empties in addition to the experiment and manipulation tables.
const QStringList morphologyTables = {"Organ",
                                      "LineOrgan",
                                      "SpotOrgan",
                                      "RegionsLink",
                                      "RegionParam",
                                      "MorphologyImage",
                                      "Region",
                                      "ExpressionPatternOrgan",
                                      "ExpressionImage",
                                      "RegionExpression",
                                      "AnnotatedOntologyTerm",
                                      "ExpressionPattern",
                                      "Morphology"};
// Lookup tables whose row counts every bulk delete must leave unchanged.
const QStringList keptTables
        = {"Gene",       "Species",       "Publication",   "Drug",           "Evidence",
           "RegionType", "SpotOrganType", "LineOrganType", "OrganExpression"};

// Returns -1 when the query yields no value, so a failed count never equals the 0 that the emptied
// tables are checked against.
int rowCount(const QString &path, const QString &table)
{
    const QVariantList value
            = TestLibrary::column(path, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return value.isEmpty() ? -1 : value.first().toInt();
}

// Keyed by table name, so QCOMPARE of two maps reports a mismatch per table and the order of the
// list does not matter.
QMap<QString, int> counts(const QString &path, const QStringList &tables)
{
    QMap<QString, int> result;
    for (const QString &table : tables)
        result.insert(table, rowCount(path, table));
    return result;
}

} // namespace

// Test slots run in declaration order, each wrapped by init and cleanup. Rows of a `_data` slot
// run the test of the same name once each.
class TestMainWindowTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tabsWithoutLibrary();
    void editMenu_data();
    void editMenu();
    void toolActionsInNoMenu();
    void actionsFollowLibrary();
    void openingRefreshesOnlyCurrentTab();
    void patternsReadOnlyWhenChanged();
    void switchingTabsReportsCount_data();
    void switchingTabsReportsCount();
    void keysSwitchTabsFromList_data();
    void keysSwitchTabsFromList();
    void newGeneFromEditMenu();
    void newMorphologyFromEditMenu();
    void listViewerFromItsAction();
    void deleteAllCancelled();
    void deleteAll();
    void bulkDeletes_data();
    void bulkDeletes();
    void failedBulkDeleteRollsBack_data();
    void failedBulkDeleteRollsBack();

private:
    QString filled(const QString &name);

    // Shared by every test. Its init must succeed before a test runs, and its cleanup follows each
    // test.
    WindowFixture m_fixture;
};

void TestMainWindowTabs::initTestCase()
{
    m_fixture.initTestCase();
}

void TestMainWindowTabs::init()
{
    // A failing QVERIFY here skips the test, so no test runs against a half-prepared fixture.
    QVERIFY(m_fixture.init());
}

void TestMainWindowTabs::cleanup()
{
    m_fixture.cleanup();
}

// Returns an empty path when the library cannot be created or the fill SQL fails, printing the SQL
// error in the second case. Callers QVERIFY that the path is non-empty.
QString TestMainWindowTabs::filled(const QString &name)
{
    const QString path = TestLibrary::create(name);
    if (path.isEmpty())
        return path;
    QString error;
    if (!TestLibrary::exec(path, QString::fromLatin1(filledLibrary), &error)) {
        qWarning("fixture: %s", qPrintable(error));
        return QString();
    }
    return path;
}

// An empty path starts the window with no library. The test checks the six tab titles in order and
// that the first tab is an ExpressionPatternsTabWidget. It also checks that the whole tab widget
// is disabled, that no tab has a list model, and the status text.
void TestMainWindowTabs::tabsWithoutLibrary()
{
    ModalDriver driver;
    auto window = WindowFixture::startWindow(QString());
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QTabWidget *tabWidget = tabs(window.get());
    QVERIFY(tabWidget);
    const QStringList titles
            = {"Expression Patterns", "Morphologies", "Genes", "Species", "Publications", "Search"};
    QCOMPARE(tabWidget->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(tabWidget->tabText(i), titles.at(i));
    QVERIFY(qobject_cast<ExpressionPatternsTabWidget *>(tabWidget->widget(0)));
    QVERIFY(!tabWidget->isEnabled());
    for (int i = 0; i < tabWidget->count(); ++i)
        QVERIFY2(!hasModel(tabWidget->widget(i)), qPrintable(titles.at(i)));
    QCOMPARE(statusText(window.get()), QStringLiteral("No database opened"));

    // The drugs, manipulations and experiments lists are built but never shown.
    int hiddenLists = 0;
    // Only direct children of the window are checked. Each one, apart from the tab widget, that
    // holds a DataTableView counts as one hidden list, and exactly three are expected.
    for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != tabWidget && child->findChild<DataTableView *>()) {
            ++hiddenLists;
            QVERIFY(child->isHidden());
        }
    }
    QCOMPARE(hiddenLists, 3);
}

// Each row checks one position of the Edit menu, which must hold six entries. Row 4 has an empty
// name, which marks the separator.
void TestMainWindowTabs::editMenu_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("icon");

    const QString silk = QStringLiteral(":/Images/silkicons/");
    QTest::newRow("new pattern") << 0 << "newExpressionPatternAct"
                                 << "&New expression pattern..."
                                 << "Create a new expression pattern" << silk + "add.png";
    QTest::newRow("new morphology") << 1 << "newMorphologyAct"
                                    << "&New morphology..."
                                    << "Create a new morphology" << silk + "add.png";
    QTest::newRow("new gene") << 2 << "newGeneAct"
                              << "&New gene..."
                              << "Create a new gene" << silk + "add.png";
    QTest::newRow("new publication") << 3 << "newPublicationAct"
                                     << "&New publication..."
                                     << "Create a new publication" << silk + "add.png";
    QTest::newRow("separator") << 4 << QString() << QString() << QString() << QString();
    QTest::newRow("delete all")
            << 5 << "deleteAllAct"
            << "Delete all"
            << "Delete all expression patterns and morphologies in the database!"
            << silk + "database_delete.png";
}

void TestMainWindowTabs::editMenu()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(QString, icon);

    LibraryWindow window;
    const QList<QAction *> menus = window.menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&Edit"));
    QCOMPARE(menus.at(2)->text(), QStringLiteral("&Help"));
    const QList<QAction *> entries = menus.at(1)->menu()->actions();
    QCOMPARE(entries.size(), 6);

    QAction *entry = entries.at(position);
    // The separator row checks only isSeparator and returns, since it has no name, text, tip or
    // icon.
    if (name.isEmpty()) {
        QVERIFY(entry->isSeparator());
        return;
    }
    // The menu entry must be the very action found on the window by object name, and be owned by
    // the window.
    QCOMPARE(entry, action(&window, qPrintable(name)));
    QCOMPARE(entry->parent(), &window);
    QCOMPARE(entry->text(), text);
    QCOMPARE(entry->statusTip(), tip);
    QVERIFY(entry->shortcut().isEmpty());
    // QIcon has no equality operator, so both icons are rendered to 16 by 16 images and the images
    // are compared.
    QCOMPARE(entry->icon().pixmap(16, 16).toImage(), QIcon(icon).pixmap(16, 16).toImage());
}

// The four tool actions must exist on the window with the expected text, tip and icon, but appear
// in no menu bar menu and no toolbar.
void TestMainWindowTabs::toolActionsInNoMenu()
{
    struct Tool
    {
        const char *name;
        const char *text;
        const char *tip;
        const char *icon;
    };
    const Tool tools[] = {
            {"morDistCalcAct", "Morphology distance calculator",
             "Tool to calculate the distance between morphologies", "calculator.png"},
            {"morDistCompAct", "Morphology distance comparator",
             "Tool to compare the distance of a morphology with the rest of morphologies in the "
             "database",
             "calculator_add.png"},
            {"morDistSearchAct", "Morphology graphical search",
             "Tool to search morphologies in the database close to an arbitrary created morphology",
             "find.png"},
            {"morListViewerAct", "Morphology list viewer",
             "Tool to display a graphical list of  all the morphologies in the database",
             "report.png"},
    };

    LibraryWindow window;
    QList<QAction *> inMenus;
    // Gathers the entries of each top-level menu and of every toolbar. Each tool action is then
    // checked against this list.
    for (QAction *menu : window.menuBar()->actions())
        inMenus += menu->menu()->actions();
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        inMenus += bar->actions();

    for (const Tool &tool : tools) {
        QAction *entry = action(&window, tool.name);
        QVERIFY2(entry, tool.name);
        QCOMPARE(entry->parent(), &window);
        QCOMPARE(entry->text(), QString::fromLatin1(tool.text));
        QCOMPARE(entry->statusTip(), QString::fromLatin1(tool.tip));
        QVERIFY(entry->shortcut().isEmpty());
        const QIcon icon(QStringLiteral(":/Images/silkicons/") + QLatin1String(tool.icon));
        QCOMPARE(entry->icon().pixmap(16, 16).toImage(), icon.pixmap(16, 16).toImage());
        QVERIFY2(!inMenus.contains(entry), tool.name);
    }
}

// An empty library is enough here, since only the enabled states, the models and the status text
// are checked.
void TestMainWindowTabs::actionsFollowLibrary()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(tabs(window.get())->isEnabled());
    for (const char *name : recordActions)
        QVERIFY2(action(window.get(), name)->isEnabled(), name);

    // Closing must disable the tabs and every record action, and drop every tab's list model. The
    // status bar then shows the same text as with no library.
    action(window.get(), "closeDBAct")->trigger();
    QVERIFY(!tabs(window.get())->isEnabled());
    for (const char *name : recordActions)
        QVERIFY2(!action(window.get(), name)->isEnabled(), name);
    QTabWidget *tabWidget = tabs(window.get());
    for (int i = 0; i < tabWidget->count(); ++i)
        QVERIFY(!hasModel(tabWidget->widget(i)));
    QCOMPARE(statusText(window.get()), QStringLiteral("No database opened"));
}

void TestMainWindowTabs::openingRefreshesOnlyCurrentTab()
{
    // The filled library holds one expression pattern, which matches the one row and the singular
    // status text expected below.
    const QString path = filled(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QTabWidget *tabWidget = tabs(window.get());
    QCOMPARE(tabWidget->currentIndex(), 0);
    QCOMPARE(shownRows(tabWidget->widget(0)), 1);
    QCOMPARE(statusText(window.get()), QStringLiteral("1 expression pattern in the database"));
    // Tabs other than the current one stay unloaded until they are visited.
    for (int i = 1; i < tabWidget->count(); ++i)
        QVERIFY2(!hasModel(tabWidget->widget(i)), qPrintable(tabWidget->tabText(i)));
}

// Covers the zero, singular and plural forms of the status text.
void TestMainWindowTabs::switchingTabsReportsCount_data()
{
    QTest::addColumn<int>("genes");
    QTest::addColumn<QString>("status");

    QTest::newRow("none") << 0 << "No genes in the database";
    QTest::newRow("one") << 1 << "1 gene in the database";
    QTest::newRow("twelve") << 12 << "12 genes in the database";
}

void TestMainWindowTabs::switchingTabsReportsCount()
{
    QFETCH(int, genes);
    QFETCH(QString, status);

    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    QString sql;
    // Genes are inserted without an Id, so SQLite assigns the Ids. The names run g1, g2 and so on.
    for (int i = 1; i <= genes; ++i)
        sql += QStringLiteral("INSERT INTO Gene (Name) VALUES ('g%1');").arg(i);
    // With zero genes the SQL is empty and is not executed.
    if (!sql.isEmpty())
        QVERIFY(TestLibrary::exec(path, sql));

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Before any switch, the status reports the first tab, and the created library has no
    // expression patterns.
    QCOMPARE(statusText(window.get()), QStringLiteral("No expression patterns in the database"));

    QTabWidget *tabWidget = tabs(window.get());
    QTabBar *bar = tabWidget->tabBar();
    // Clicks the centre of the Genes tab's rectangle in the tab bar, the way a user would.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCOMPARE(tabWidget->currentIndex(), 2);
    QCOMPARE(statusText(window.get()), status);
    QCOMPARE(shownRows(tabWidget->widget(2)), genes);

    // A gene added behind the window's back shows at the next switch.
    QVERIFY(TestLibrary::exec(path, QStringLiteral("INSERT INTO Gene (Name) VALUES ('late');")));
    // Visiting Species and then coming back to Genes makes the Genes list read the file again.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    QVERIFY(statusText(window.get()).endsWith(QStringLiteral(" species in the database")));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCOMPARE(shownRows(tabWidget->widget(2)), genes + 1);
    // For zero genes, genes + 1 is 1 and takes the singular form. For 12 genes the expected text
    // is "13 genes in the database".
    QCOMPARE(statusText(window.get()),
             genes == 0 ? QStringLiteral("1 gene in the database")
                        : QStringLiteral("%1 genes in the database").arg(genes + 1));
}

void TestMainWindowTabs::keysSwitchTabsFromList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("start");
    // The current tab after one press in the start tab's list, and after a
    // second press wherever the first left the focus.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    // Modifiers are stored as int to fit the int columns, and are converted back with
    // Qt::KeyboardModifiers in the test. For example, the "Ctrl+Tab from the last list" row starts
    // on Publications (4), reaches Search (5), then wraps to 0.
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << 0 << 1 << 2;
    QTest::newRow("Ctrl+Tab from the last list reaches Search, then wraps")
            << int(Qt::Key_Tab) << ctrl << 4 << 5 << 0;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << ctrlShift << 2 << 1 << 0;
    QTest::newRow("Ctrl+Shift+Tab as Tab with Shift")
            << int(Qt::Key_Tab) << ctrlShift << 1 << 0 << 5;
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << 1 << 2 << 3;
    QTest::newRow("Ctrl+PageUp wraps") << int(Qt::Key_PageUp) << ctrl << 0 << 5 << 4;
    QTest::newRow("PageDown alone stays in the list") << int(Qt::Key_PageDown) << 0 << 2 << 2 << 2;
}

void TestMainWindowTabs::keysSwitchTabsFromList()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, start);
    QFETCH(int, first);
    QFETCH(int, second);

    // The filled library gives each start tab used by the rows (0, 1, 2 and 4) a row at index 0 to
    // click.
    const QString path = filled(QStringLiteral("filled.trd"));
    QVERIFY(!path.isEmpty());
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QTabWidget *tabWidget = tabs(window.get());
    QTabBar *bar = tabWidget->tabBar();
    // What a click on each title shows in the status bar.
    QStringList clicked;
    // Clicks each tab once, starting with the one after start and ending on start itself: (start +
    // 1 + i) % 6 for i from 0 to 5. clicked[i] then holds the status text for tab (start + 1 + i)
    // % 6.
    for (int i = 0; i < tabWidget->count(); ++i) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect((start + 1 + i) % 6).center());
        clicked << statusText(window.get());
    }
    // The last click, with i = 5, landed on start.
    QCOMPARE(tabWidget->currentIndex(), start);
    // Rotating by 5 - start makes clicked[k] the text for tab k. For start 2, the clicks run 3, 4,
    // 5, 0, 1, 2, and rotating by 3 brings tab 0's text to the front.
    std::rotate(clicked.begin(), clicked.begin() + (5 - start), clicked.end());
    auto *list = tabWidget->currentWidget()->findChild<DataTableView *>();
    QVERIFY(list);
    // Clicking cell (0, 1) gives the list focus and a current row. QTRY_VERIFY keeps polling until
    // the focus has arrived.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 1)).center());
    QTRY_VERIFY(list->hasFocus());
    // The status text after the click in the list, expected unchanged when the key does not switch
    // tabs.
    const QString listed = statusText(window.get());

    const QList<int> expected = {first, second};
    for (int press = 0; press < 2; ++press) {
        // Each press goes to whichever widget holds focus at that moment, so the second press
        // starts from wherever the first one left the focus.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(tabWidget->currentIndex(), expected.at(press));
        // The focus went with the page, ready for the next press.
        QVERIFY(tabWidget->currentWidget()->isAncestorOf(QApplication::focusWidget()));
    }
    if (first == start) {
        // Not a switch: the list moved its current row and nothing was read.
        QCOMPARE(statusText(window.get()), listed);
        QVERIFY(list->hasFocus());
        return;
    }
    // Each switch refreshed the tab it reached, as a click on its title does
    // (the Search page, with no search run, leaves the count shown before).
    QCOMPARE(statusText(window.get()), clicked.at(second == 5 ? first : second));
}

// Checks that returning to the patterns tab reads the pattern list only when the file has changed.
// ConnectionsTrace counts traced statements containing the list query text.
void TestMainWindowTabs::patternsReadOnlyWhenChanged()
{
    const QString path = filled(QStringLiteral("filled.trd"));
    QVERIFY(!path.isEmpty());
    const QString list = QStringLiteral("FROM ExpressionPattern INNER JOIN");
    // Constructed before the window starts, so the query made while opening is counted.
    ConnectionsTrace trace;
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(window->windowTitle(), QStringLiteral("filled.trd - Tarvel"));
    QTabWidget *tabWidget = tabs(window.get());
    QCOMPARE(tabWidget->currentIndex(), 0);
    // Opening fills the tab once.
    QCOMPARE(trace.count(list), 1);
    QCOMPARE(statusText(window.get()), QStringLiteral("1 expression pattern in the database"));

    // A QCOMPARE that fails inside this lambda returns only from the lambda. The failure is still
    // recorded, but the rest of the test keeps running.
    auto goAwayAndBack = [&]() {
        QTabBar *bar = tabWidget->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        QCOMPARE(tabWidget->currentIndex(), 2);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
        QCOMPARE(tabWidget->currentIndex(), 0);
    };
    // Nothing changed: the list is not read again, the count still shown.
    goAwayAndBack();
    QCOMPARE(trace.count(list), 1);
    QCOMPARE(statusText(window.get()), QStringLiteral("1 expression pattern in the database"));

    // Another program adds a pattern: the next return reads the list.
    QVERIFY(TestLibrary::exec(path,
                              QStringLiteral("INSERT INTO ExpressionPattern (Id, Morphology, Gene, "
                                             "Publication, Comment, Color) "
                                             "VALUES (2, 1, 2, 1, 'posterior', '#00ff00');")));
    goAwayAndBack();
    // Exactly one more read of the list, with the new row shown and the plural status text.
    QCOMPARE(trace.count(list), 2);
    QCOMPARE(shownRows(tabWidget->widget(0)), 2);
    QCOMPARE(statusText(window.get()), QStringLiteral("2 expression patterns in the database"));
    goAwayAndBack();
    // A further round trip with no change reads nothing.
    QCOMPARE(trace.count(list), 2);
}

void TestMainWindowTabs::newGeneFromEditMenu()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // The dialog handler is registered before the action is triggered. It types a name into the
    // form's first QLineEdit and presses Ok.
    driver.expectDialog(QStringLiteral("New gene"), [](QDialog *form) {
        auto *name = form->findChild<QLineEdit *>();
        QVERIFY(name);
        ModalDriver::typeInto(name, QStringLiteral("piwi-1"));
        auto *box = form->findChild<QDialogButtonBox *>();
        QVERIFY(box);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QMenu *edit = window->menuBar()->actions().at(1)->menu();
    // Position 2 of the Edit menu is newGeneAct, as editMenu checks.
    edit->actions().at(2)->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The Gene table must hold only the new name, which requires the created library to start with
    // no genes.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT Name FROM Gene")),
             QVariantList {QStringLiteral("piwi-1")});
}

void TestMainWindowTabs::newMorphologyFromEditMenu()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QTabWidget *tabWidget = tabs(window.get());
    QTabBar *bar = tabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    // The created library already holds three morphologies.
    QCOMPARE(statusText(window.get()), QStringLiteral("3 morphologies in the database"));

    driver.expectDialog(QStringLiteral("New morphology"), [](QDialog *form) {
        // The widgets are found by object name, because a morphology form may hold more than one
        // line edit or button box.
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        QVERIFY(name);
        ModalDriver::typeInto(name, QStringLiteral("Two heads"));
        auto *box = form->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QMenu *edit = window->menuBar()->actions().at(1)->menu();
    // Position 1 of the Edit menu is newMorphologyAct.
    edit->actions().at(1)->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(TestLibrary::column(path,
                                 QStringLiteral("SELECT Name FROM Morphology WHERE Name = "
                                                "'Two heads'")),
             QVariantList {QStringLiteral("Two heads")});
    // The status text and the Morphologies list both show four, so the tab was refreshed after the
    // dialog closed.
    QCOMPARE(statusText(window.get()), QStringLiteral("4 morphologies in the database"));
    QCOMPARE(shownRows(tabWidget->widget(1)), 4);
}

void TestMainWindowTabs::listViewerFromItsAction()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    int rows = 0;
    // rows is only a 0 or 1 flag, telling whether the viewer's scene has any item. It is captured
    // by reference because the handler runs before waitUntilDone returns.
    driver.expectDialog(QStringLiteral("Morphology list viewer"), [&rows](QDialog *viewer) {
        rows = viewer->findChild<QGraphicsView *>()->scene()->items().isEmpty() ? 0 : 1;
        auto *box = viewer->findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    });
    action(window.get(), "morListViewerAct")->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(rows, 1);
}

void TestMainWindowTabs::deleteAllCancelled()
{
    const QString path = filled(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    // A byte snapshot of the file, so a cancelled delete is shown to have written nothing at all.
    const QByteArray before = TestLibrary::bytes(path);

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Checks the title, icon, text, buttons and default button (Cancel) of the warning, then
    // answers Cancel.
    driver.expectMessageBox(QStringLiteral("Danger!"))
            .icon(QMessageBox::Warning)
            .text(QStringLiteral("This action will delete ALL the expression patterns, and "
                                 "morphologies stored in the database! Are you sure?"))
            .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            .answer(QMessageBox::Cancel);
    action(window.get(), "deleteAllAct")->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(shownRows(tabs(window.get())->widget(0)), 1);
    // The window is destroyed before the second snapshot, so the bytes must also match after it
    // has closed the library.
    window.reset();
    QCOMPARE(TestLibrary::bytes(path), before);
}

void TestMainWindowTabs::deleteAll()
{
    const QString path = filled(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    // Lookup table counts taken before the window opens, to compare once everything else has been
    // deleted.
    const QMap<QString, int> kept = counts(path, keptTables);

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    driver.expectMessageBox(QStringLiteral("Danger!")).answer(QMessageBox::Yes);
    action(window.get(), "deleteAllAct")->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Every table of the three groups must be empty after the delete.
    for (const QString &table : experimentTables + manipulationTables + morphologyTables)
        QVERIFY2(rowCount(path, table) == 0, qPrintable(table));
    QCOMPARE(counts(path, keptTables), kept);
    QCOMPARE(shownRows(tabs(window.get())->widget(0)), 0);
    // The species list reports last.
    QCOMPARE(statusText(window.get()),
             QStringLiteral("%1 species in the database").arg(kept.value("Species")));
    // foreign_key_check returns a row for each dangling reference, so an empty result means the
    // delete left no row pointing at a deleted one.
    QVERIFY(TestLibrary::column(path, QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
}

// slot names the window method that invokeMethod calls by name. yes is the confirming button of
// its message box, Ok for experiments and Yes for the other delete.
void TestMainWindowTabs::bulkDeletes_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("yes");
    QTest::addColumn<QStringList>("emptied");

    QTest::newRow("experiments")
            << "deleteAllExperiments"
            << "This action will delete ALL the experiments stored in the database! Are you sure?"
            << int(QMessageBox::Ok) << experimentTables;
    QTest::newRow("experiments and manipulations")
            << "deleteAllExpAndManipulations"
            << "This action will delete ALL the experiments and ALL the manipulations stored in "
               "the database! Are you sure?"
            << int(QMessageBox::Yes) << experimentTables + manipulationTables;
}

void TestMainWindowTabs::bulkDeletes()
{
    QFETCH(QString, slot);
    QFETCH(QString, text);
    QFETCH(int, yes);
    QFETCH(QStringList, emptied);

    const QString path = filled(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    // Every listed table that this row does not empty must keep its count.
    QStringList untouched = experimentTables + manipulationTables + morphologyTables + keptTables;
    for (const QString &table : emptied)
        untouched.removeAll(table);
    const QMap<QString, int> before = counts(path, untouched);

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Cancel first: nothing goes.
    const QByteArray bytes = TestLibrary::bytes(path);
    driver.expectMessageBox(QStringLiteral("Danger!"))
            .icon(QMessageBox::Warning)
            .text(text)
            .buttons(QMessageBox::StandardButton(yes) | QMessageBox::Cancel, QMessageBox::Cancel)
            .answer(QMessageBox::Cancel);
    // invokeMethod fails, and the QVERIFY with it, when the window has no invokable method of that
    // name.
    QVERIFY(QMetaObject::invokeMethod(window.get(), qPrintable(slot)));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(TestLibrary::bytes(path), bytes);

    // The second call confirms, and only the row's emptied tables may lose rows.
    driver.expectMessageBox(QStringLiteral("Danger!")).answer(QMessageBox::StandardButton(yes));
    QVERIFY(QMetaObject::invokeMethod(window.get(), qPrintable(slot)));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    for (const QString &table : emptied)
        QVERIFY2(rowCount(path, table) == 0, qPrintable(table));
    QCOMPARE(counts(path, untouched), before);
}

// Each refusal SQL adds a trigger that blocks the last table a delete reaches. RAISE(ABORT) makes
// the delete fail with an error. RAISE(IGNORE) silently keeps the CropAction rows, and the window
// must still report the failure.
void TestMainWindowTabs::failedBulkDeleteRollsBack_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("yes");
    QTest::addColumn<QString>("refusal");

    // The last table of each delete refuses, after everything else went.
    QTest::newRow("delete all, morphologies refused")
            << "deleteAll" << int(QMessageBox::Yes)
            << "CREATE TRIGGER keep BEFORE DELETE ON Morphology BEGIN "
               "SELECT RAISE(ABORT, 'morphologies are kept'); END;";
    QTest::newRow("delete all, an action left dangling")
            << "deleteAll" << int(QMessageBox::Yes)
            << "CREATE TRIGGER keep BEFORE DELETE ON CropAction BEGIN "
               "SELECT RAISE(IGNORE); END;";
    QTest::newRow("experiments, experiment refused")
            << "deleteAllExperiments" << int(QMessageBox::Ok)
            << "CREATE TRIGGER keep BEFORE DELETE ON Experiment BEGIN "
               "SELECT RAISE(ABORT, 'experiments are kept'); END;";
    // No IrradiationAction row exists in the filled library, so one is inserted for the per-row
    // trigger to fire on.
    QTest::newRow("manipulations, action refused")
            << "deleteAllExpAndManipulations" << int(QMessageBox::Yes)
            << "CREATE TRIGGER keep BEFORE DELETE ON IrradiationAction BEGIN "
               "SELECT RAISE(ABORT, 'actions are kept'); END;"
               "INSERT INTO IrradiationAction (Id, FromAction) VALUES (1, 1);";
}

void TestMainWindowTabs::failedBulkDeleteRollsBack()
{
    QFETCH(QString, slot);
    QFETCH(int, yes);
    QFETCH(QString, refusal);

    const QString path = filled(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    const QStringList all = experimentTables + manipulationTables + morphologyTables + keptTables;

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Added once open: a library holding a trigger is offered read-only only.
    QString error;
    // Runs on a separate connection while the window holds the library open, and the SQL error is
    // shown if it fails.
    QVERIFY2(TestLibrary::exec(path, refusal, &error), qPrintable(error));
    const QMap<QString, int> before = counts(path, all);
    driver.expectMessageBox(QStringLiteral("Danger!")).answer(QMessageBox::StandardButton(yes));
    // Expected after the confirmation, in this order: a critical box with only a Cancel button
    // whose text mentions that nothing was deleted.
    driver.expectMessageBox(QStringLiteral("Cannot delete"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(QStringLiteral("Nothing was deleted."))
            .answer(QMessageBox::Cancel);
    QVERIFY(QMetaObject::invokeMethod(window.get(), qPrintable(slot)));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Counts equal to those taken after the trigger was added show that every table's deletes were
    // rolled back.
    QCOMPARE(counts(path, all), before);
    // The library stays open and usable.
    QCOMPARE(window->windowTitle(), QStringLiteral("lib.trd - Tarvel"));
    // The library is still open and its patterns list still shows its one row.
    QCOMPARE(shownRows(tabs(window.get())->widget(0)), 1);
    // The window is closed before the foreign key check, so the file is read back after the window
    // has let go of it.
    window.reset();
    QVERIFY(TestLibrary::column(path, QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
}

TARVEL_TEST_MAIN(TestMainWindowTabs)
#include "tst_mainwindowtabs.moc"
