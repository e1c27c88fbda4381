/*
 * Qt Test cases that drive the Search tab of a LibraryWindow the way a curator would, over a
 * library file that init rebuilds from TestLibrary::create plus the fixture before every case.
 * Each search picks kind, field and operator by combo index, types into the line edit and presses
 * Return. The helpers then read the result model behind the view's proxy, with its Id column
 * sorted by number, and compare it with the status-bar label and, where a row gives one, a
 * gathered cell. Data-driven rows cover the kinds, fields and operators with quoted, wildcard and
 * non-number text, while dump snapshots the tables so search() can show that a search writes
 * nothing. Other cases send searches from the list tabs' context actions, ask for kinds and fields
 * out of range, paste or send very long values, and reach the edit, copy and delete dialogs, each
 * through a ModalDriver set up before the click that opens them.
 */
#include "DataTableView.h"
#include "DialogFields.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "SearchWidget.h"
#include "TestLibrary.h"
#include "TestMain.h"

#include <memory>

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::TestLibrary;

namespace {

// On top of the three seed wild types (four regions, three links, two eyes,
// two brain lobes, a pharynx and two nerve cords each): a morphology with
// two heads and no links, one with a trunk alone, one without regions, a
// species whose name holds a comma, and four patterns.
const char *const fixture = R"(
INSERT INTO Species (Id, Name) VALUES (4, 'Girardia, tigrina');
INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Two heads', 2);
INSERT INTO Morphology (Id, Name, Species) VALUES (201, 'Headless piece', 1);
INSERT INTO Morphology (Id, Name, Species) VALUES (202, 'Empty', 3);
INSERT INTO Morphology (Id, Name, Species) VALUES (203, 'Wild type', 4);
INSERT INTO Region (Id, Morphology, Type) VALUES (1000, 200, 1), (1001, 200, 1), (1002, 201, 2);
INSERT INTO Gene (Id, Name) VALUES (1, 'wnt1'), (2, 'notum'), (3, 'orphan');
INSERT INTO Publication (Id, Title, Year) VALUES (1, 'Regeneration atlas', 2015);
INSERT INTO Publication (Id, Title, Year) VALUES (2, 'Head, tail and trunk', 2019);
INSERT INTO Publication (Id, Title, Year) VALUES (3, 'Unpublished notes', NULL);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (1, 1, 1, 1);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (2, 79, 1, 2);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (3, 200, 2, 1);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (4, 203, 2, 2);
)";

// Tables that dump reads. Organ, SpotOrgan and LineOrgan are listed though the fixture writes none
// of them, so a change there would show too.
const QStringList everyTable
        = {"Species",           "Morphology", "Region",    "Gene",     "Publication",
           "ExpressionPattern", "Organ",      "SpotOrgan", "LineOrgan"};

// Reads the first QLabel found under the status bar, where the search count appears. Without one,
// the placeholder text makes the comparison fail with a readable value.
QString statusText(QMainWindow *window)
{
    auto *label = window->statusBar()->findChild<QLabel *>();
    return label ? label->text() : QStringLiteral("<no status label>");
}

// One entry per table, in the form "Table:Id|count". The aggregate has no GROUP BY, so SQLite
// returns one row holding the row count and an Id from some row of the table, or NULL and 0 when
// the table is empty. Comparing two dumps therefore catches any table whose number of rows
// changed, as an insert, a delete or a dropped table would cause.
QStringList dump(const QString &path)
{
    QStringList rows;
    for (const QString &table : everyTable) {
        for (const QVariant &row : TestLibrary::column(
                     path, QStringLiteral("SELECT quote(Id) || '|' || COUNT(*) FROM ") + table))
            rows << table + QLatin1Char(':') + row.toString();
    }
    return rows;
}

} // namespace

// Each private slot is a case. Qt Test calls initTestCase once, init before every case and
// cleanupTestCase at the end, so each case sees the fixture freshly loaded and the Search tab
// current.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void search_data();
    void search();
    void oneReturnOneSearch();
    void outOfRange_data();
    void outOfRange();
    void kindChangeDropsResult();
    void contextSearch_data();
    void contextSearch();
    void longValueSearchedWhole_data();
    void longValueSearchedWhole();
    void editAndCopyReachDialogs();
    void deleteFromResult();
    void morphologyResultOpensItsDialog();
    void refusedBatchDeleteIsReported();

private:
    // Null when the central widget is not a QTabWidget.
    QTabWidget *tabs() const { return qobject_cast<QTabWidget *>(window->centralWidget()); }
    // Makes current the tab whose text equals title exactly. With no match the current tab stays;
    // if several matched, the last would win.
    void showTab(const QString &title)
    {
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->tabText(i) == title)
                tabs()->setCurrentIndex(i);
        }
    }
    // The first SearchWidget found under the window. Every other page helper looks inside it, so
    // they all need init to have built the window first.
    SearchWidget *page() const { return window->findChild<SearchWidget *>(); }
    // Looks a combo up by object name, such as "typeCombo", "fieldCombo" or "operatorCombo"; null
    // for an unknown name.
    QComboBox *combo(const char *name) const
    {
        return page()->findChild<QComboBox *>(QLatin1String(name));
    }
    QLineEdit *edit() const { return page()->findChild<QLineEdit *>(QStringLiteral("searchEdit")); }
    // The table of results. Its model is a proxy over the result model, which result() unwraps.
    DataTableView *view() const { return page()->findChild<DataTableView *>(); }
    QAbstractItemModel *result() const;
    QStringList ids() const;
    QString cell(int id, const QString &column) const;
    QPushButton *button(const QString &text) const;
    // As the curator does it: picks from the combos, types, presses Return.
    void runSearch(int kind, int field, int op, const QString &text);
    void selectRowOf(int id);
    // Selects the row of the current list tab whose column holds the key and
    // triggers its context action; false when either is missing.
    bool sendFromList(int column, const QVariant &key, const QString &action);

    // Working directory when the suite started, restored in cleanupTestCase.
    QString m_base;
    // Temporary directory made current in initTestCase, so the relative "search.trd" used by init
    // lands inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Library file returned by TestLibrary::create. The dumps, the direct SQL checks and each new
    // LibraryWindow all use it.
    QString path;
    // Recreated by init for every case; resetting it first destroys the previous window.
    std::unique_ptr<LibraryWindow> window;
};

void TestSearch::initTestCase()
{
    // Lets the window be destroyed between cases without QApplication quitting, since later cases
    // still wait on events and dialogs.
    QApplication::setQuitOnLastWindowClosed(false);
    m_base = QDir::currentPath();
    // The XXXXXX template gives a unique name under the starting directory. The QVERIFYs stop the
    // suite if that directory cannot be created or entered.
    m_dir.reset(new QTemporaryDir(m_base + QStringLiteral("/search-XXXXXX")));
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestSearch::cleanupTestCase()
{
    // The window goes first, while the library file it opened still exists in the temporary
    // directory.
    window.reset();
    QDir::setCurrent(m_base);
}

void TestSearch::init()
{
    // A fresh library and window per case: deletes and edits change it.
    window.reset();
    // Removing the file makes every case start from a newly created library, not the one an
    // earlier case edited or deleted from.
    QFile::remove(QStringLiteral("search.trd"));
    path = TestLibrary::create(QStringLiteral("search.trd"));
    QVERIFY(!path.isEmpty());
    QString error;
    // Loads the fixture. On failure, the error text from exec becomes the failure message.
    QVERIFY2(TestLibrary::exec(path, QString::fromLatin1(fixture), &error), qPrintable(error));
    window.reset(new LibraryWindow(path));
    window->show();
    // Gives the window 30 ms of events to finish opening the library before its tabs are checked
    // as enabled.
    QTest::qWait(30);
    QVERIFY(tabs()->isEnabled());
    showTab(QStringLiteral("Search"));
    // Confirms that the Search tab exists and is the page the helpers below search in.
    QCOMPARE(tabs()->currentWidget(), static_cast<QWidget *>(page()));
}

// The view shows a proxy, and the test reads its source, so rows come in the model's own order and
// hidden columns still count. Returns null when the view's model is not a proxy, which ids reports
// as "<no result>".
QAbstractItemModel *TestSearch::result() const
{
    auto *proxy = qobject_cast<QAbstractProxyModel *>(view()->model());
    return proxy ? proxy->sourceModel() : nullptr;
}

// Takes column 0 of each result row and sorts by integer value. Ids 200, 79 and 1 give "1", "79",
// "200", where string order would give "1", "200", "79". An empty result gives an empty list, and
// a missing result model gives the single entry "<no result>".
QStringList TestSearch::ids() const
{
    QStringList list;
    QAbstractItemModel *model = result();
    if (!model)
        return {QStringLiteral("<no result>")};
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->index(row, 0).data().toString();
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return list;
}

// Finds the column whose header text equals column, then the row whose column 0 holds id, and
// returns that cell as text, e.g. cell(203, "Publication Titles"). A missing header or Id yields
// "<no cell>", which no expected value equals.
QString TestSearch::cell(int id, const QString &column) const
{
    QAbstractItemModel *model = result();
    for (int c = 0; model && c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != column)
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toInt() == id)
                return model->index(row, c).data().toString();
        }
    }
    return QStringLiteral("<no cell>");
}

// Matches the button text exactly, mnemonic ampersand included, as in "&Edit". Returns null when
// no button under the page has that text.
QPushButton *TestSearch::button(const QString &text) const
{
    for (QPushButton *b : page()->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The combos are set by index, so the numbers follow the order of their items. Select-all plus
// Delete empties the edit by keyboard before typing, so an earlier search's text never stays
// behind; with empty text, only Return is sent.
void TestSearch::runSearch(int kind, int field, int op, const QString &text)
{
    combo("typeCombo")->setCurrentIndex(kind);
    combo("fieldCombo")->setCurrentIndex(field);
    combo("operatorCombo")->setCurrentIndex(op);
    edit()->setFocus();
    edit()->selectAll();
    QTest::keyClick(edit(), Qt::Key_Delete);
    QTest::keyClicks(edit(), text);
    QTest::keyClick(edit(), Qt::Key_Return);
}

// Scans the model the list view shows, compares the given column with key as a QVariant, and keeps
// the last matching row. It clicks that row's column-1 cell to make it current, then triggers the
// first QAction under the tab whose text equals action exactly, e.g. "Search species".
bool TestSearch::sendFromList(int column, const QVariant &key, const QString &action)
{
    QWidget *list = tabs()->currentWidget();
    auto *listView = list->findChild<DataTableView *>();
    QAbstractItemModel *shown = listView->model();
    int at = -1;
    for (int r = 0; r < shown->rowCount(); ++r) {
        if (shown->index(r, column).data() == key)
            at = r;
    }
    if (at < 0)
        return false;
    QTest::mouseClick(listView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      listView->visualRect(shown->index(at, 1)).center());
    for (QAction *candidate : list->findChildren<QAction *>()) {
        if (candidate->text() == action) {
            candidate->trigger();
            return true;
        }
    }
    return false;
}

// Walks the proxied model in the order the view shows it, looking for the row whose column 0
// equals id. It clicks that row so the page's buttons act on that record.
void TestSearch::selectRowOf(int id)
{
    QAbstractItemModel *model = result();
    QVERIFY(model);
    QAbstractItemModel *shown = view()->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (shown->index(row, 0).data().toInt() == id) {
            // Column 0 is hidden: click a shown one.
            const int column = view()->isColumnHidden(1) ? 2 : 1;
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view()->visualRect(shown->index(row, column)).center());
            return;
        }
    }
    // Reached only when no shown row holds the Id; QFAIL ends this helper with a recorded failure.
    QFAIL("row not shown");
}

// Each row gives the combo indices, the typed text, the expected Ids joined by commas, the exact
// status text and an optional gathered cell. By the status texts they produce, kind 0 is patterns,
// 1 morphologies, 2 genes, 3 species and 4 publications.
void TestSearch::search_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("status");
    // "id/column/text": a gathered value of one row.
    QTest::addColumn<QString>("gathered");

    // Operator indices, in the operator combo's order.
    const int containing = 0, equal = 1, less = 2, greater = 3;
    QTest::newRow("patterns by morphology, empty text")
            << 0 << 0 << containing << ""
            << "1,2,3,4"
            << "4 expression patterns found in the database"
            << "";
    // Equal ignores letter case. "WILD type" finds patterns 1, 2 and 4 on the wild-type
    // morphologies, but not pattern 3 on Two heads.
    QTest::newRow("patterns by morphology, letter case")
            << 0 << 0 << equal << "WILD type"
            << "1,2,4"
            << "3 expression patterns found in the database"
            << "";
    // A % typed by the curator acts as a wildcard even with equal. "tw%" matches only Two heads,
    // the morphology of pattern 3.
    QTest::newRow("patterns by morphology, typed wildcard")
            << 0 << 0 << equal << "tw%"
            << "3"
            << "1 expression pattern found in the database"
            << "";
    QTest::newRow("patterns by species") << 0 << 1 << containing << "mediterranea"
                                         << "2,3"
                                         << "2 expression patterns found in the database"
                                         << "";
    QTest::newRow("patterns by gene") << 0 << 2 << equal << "wnt1"
                                      << "1,2"
                                      << "2 expression patterns found in the database"
                                      << "";
    QTest::newRow("patterns by title") << 0 << 3 << containing << "atlas"
                                       << "1,3"
                                       << "2 expression patterns found in the database"
                                       << "";
    // Year read as a number: only publication 2, from 2019, is above 2016, and patterns 2 and 4
    // cite it.
    QTest::newRow("patterns by year, number") << 0 << 4 << greater << "2016"
                                              << "2,4"
                                              << "2 expression patterns found in the database"
                                              << "";
    // The text "abc" compared with years: less keeps all four patterns, and greater, in the next
    // row, keeps none.
    QTest::newRow("patterns by year, text less") << 0 << 4 << less << "abc"
                                                 << "1,2,3,4"
                                                 << "4 expression patterns found in the database"
                                                 << "";
    QTest::newRow("patterns by year, text greater")
            << 0 << 4 << greater << "abc"
            << ""
            << "No expression patterns found in the database"
            << "";
    // Empty containing text matches every morphology: the three seeds plus 200 to 203.
    QTest::newRow("morphologies by name") << 1 << 0 << containing << ""
                                          << "1,79,92,200,201,202,203"
                                          << "7 morphologies found in the database"
                                          << "";
    // Morphology field indices run from 0 (name) to 13 (year) in the order these rows walk;
    // outOfRange uses 14 as past the end.
    QTest::newRow("regions") << 1 << 1 << equal << "4"
                             << "1,79,92"
                             << "3 morphologies found in the database"
                             << "";
    QTest::newRow("links equal to 0") << 1 << 2 << equal << "0"
                                      << ""
                                      << "No morphologies found in the database"
                                      << "";
    QTest::newRow("links") << 1 << 2 << greater << "2"
                           << "1,79,92"
                           << "3 morphologies found in the database"
                           << "";
    // Morphology 202 has no regions and is left out here and in every count row below, even for
    // less than 1 and equal to 0. That leaves 201 alone with fewer than one head.
    QTest::newRow("no head") << 1 << 3 << less << "1"
                             << "201"
                             << "1 morphology found in the database"
                             << "";
    QTest::newRow("two heads") << 1 << 3 << greater << "1"
                               << "200"
                               << "1 morphology found in the database"
                               << "";
    QTest::newRow("trunks") << 1 << 4 << equal << "1"
                            << "1,79,92,201"
                            << "4 morphologies found in the database"
                            << "";
    QTest::newRow("tails") << 1 << 5 << less << "1"
                           << "200,201"
                           << "2 morphologies found in the database"
                           << "";
    // The blanks around " 1.5 " do not stop it being compared as a number. The seeds, with two
    // eyes each, are above it.
    QTest::newRow("eyes, decimal with blanks") << 1 << 6 << greater << " 1.5 "
                                               << "1,79,92"
                                               << "3 morphologies found in the database"
                                               << "";
    QTest::newRow("no eyes") << 1 << 6 << equal << "0"
                             << "200,201"
                             << "2 morphologies found in the database"
                             << "";
    QTest::newRow("brain lobes of both sides") << 1 << 7 << equal << "2"
                                               << "1,79,92"
                                               << "3 morphologies found in the database"
                                               << "";
    QTest::newRow("pharynxes") << 1 << 8 << greater << "0"
                               << "1,79,92"
                               << "3 morphologies found in the database"
                               << "";
    QTest::newRow("nerve cords") << 1 << 9 << equal << "2"
                                 << "1,79,92"
                                 << "3 morphologies found in the database"
                                 << "";
    // Gathered cells list related values in a result column. Here it is the "Gene Names" of
    // morphology 79, whose pattern 2 is on wnt1; equal again ignores case for "WNT1".
    QTest::newRow("morphologies by gene") << 1 << 10 << equal << "WNT1"
                                          << "1,79"
                                          << "2 morphologies found in the database"
                                          << "79/Gene Names/wnt1";
    QTest::newRow("morphologies by species") << 1 << 11 << equal << "schmidtea mediterranea"
                                             << "79,200"
                                             << "2 morphologies found in the database"
                                             << "";
    // Patterns 2 and 4 cite publication 2, "Head, tail and trunk", so morphologies 79 and 203
    // match the comma. The gathered title keeps its comma whole rather than being split at it.
    QTest::newRow("morphologies by title keeps its comma")
            << 1 << 12 << containing << ","
            << "79,203"
            << "2 morphologies found in the database"
            << "203/Publication Titles/Head, tail and trunk";
    QTest::newRow("morphologies by year") << 1 << 13 << greater << "2016"
                                          << "79,203"
                                          << "2 morphologies found in the database"
                                          << "79/Publication Years/2019";
    // Gene field indices are 0 name, 1 species, 2 title and 3 year, the four that
    // kindChangeDropsResult counts. Containing ignores case, so "O" finds notum and orphan.
    QTest::newRow("genes by name") << 2 << 0 << containing << "O"
                                   << "2,3"
                                   << "2 Genes found in the database"
                                   << "";
    QTest::newRow("gene, one") << 2 << 0 << equal << "notum"
                               << "2"
                               << "1 Gene found in the database"
                               << "";
    // Gene 2 is on morphologies of two species, and the gathered cell joins their names with "; ",
    // so a name holding a comma stays readable. The next row shows that only names matching the
    // text are gathered.
    QTest::newRow("genes by species, gathered")
            << 2 << 1 << containing << "i"
            << "1,2"
            << "2 Genes found in the database"
            << "2/Species Names/Girardia, tigrina; Schmidtea mediterranea";
    QTest::newRow("genes by species, only matching names") << 2 << 1 << containing << "tigrina"
                                                           << "2"
                                                           << "1 Gene found in the database"
                                                           << "2/Species Names/Girardia, tigrina";
    QTest::newRow("genes by title") << 2 << 2 << equal << "head, tail and trunk"
                                    << "1,2"
                                    << "2 Genes found in the database"
                                    << "";
    // Genes 1 and 2 each have a pattern citing the 2015 publication. Gene 1 also cites 2019, but
    // its gathered years hold only the matching 2015.
    QTest::newRow("genes by year") << 2 << 3 << less << "2016"
                                   << "1,2"
                                   << "2 Genes found in the database"
                                   << "1/Publication Years/2015";
    // With the typed %, only species whose names start with d match: seeds 1 and 3.
    QTest::newRow("species by name") << 3 << 0 << equal << "d%"
                                     << "1,3"
                                     << "2 species found in the database"
                                     << "";
    // Notum is on morphology 200 of species 2 and on morphology 203 of species 4.
    QTest::newRow("species by gene") << 3 << 1 << equal << "notum"
                                     << "2,4"
                                     << "2 species found in the database"
                                     << "4/Gene Names/notum";
    QTest::newRow("species by title") << 3 << 2 << containing << "atlas"
                                      << "1,2"
                                      << "2 species found in the database"
                                      << "";
    QTest::newRow("species by year") << 3 << 3 << equal << "2019"
                                     << "2,4"
                                     << "2 species found in the database"
                                     << "";
    QTest::newRow("publications by title") << 4 << 0 << containing << ""
                                           << "1,2,3"
                                           << "3 publications found in the database"
                                           << "";
    // Publication field indices are 0 title, 1 year, 2 gene and 3 species.
    QTest::newRow("publication by year") << 4 << 1 << equal << "2015"
                                         << "1"
                                         << "1 publication found in the database"
                                         << "";
    // Publication 3 has a NULL year and is not counted as less than 2016, so only publication 1 is
    // found.
    QTest::newRow("year less, none left out") << 4 << 1 << less << "2016"
                                              << "1"
                                              << "1 publication found in the database"
                                              << "";
    QTest::newRow("publications by gene") << 4 << 2 << equal << "notum"
                                          << "1,2"
                                          << "2 publications found in the database"
                                          << "";
    // Publication 2 is cited by pattern 4 on morphology 203 of species 4, and its gathered species
    // name keeps its comma.
    QTest::newRow("publications by species keep commas") << 4 << 3 << containing << "Girardia"
                                                         << "2"
                                                         << "1 publication found in the database"
                                                         << "2/Species Names/Girardia, tigrina";
    // Quotes, a statement separator and comment marks are searched as plain text. Nothing matches,
    // and the dump comparison in search() shows that no table changed or was dropped.
    QTest::newRow("hostile quote") << 3 << 0 << containing << "x' OR '1'='1"
                                   << ""
                                   << "No species found in the database"
                                   << "";
    QTest::newRow("hostile statement") << 2 << 0 << equal << "'; DROP TABLE Gene; --"
                                       << ""
                                       << "No Genes found in the database"
                                       << "";
    // Text that is no number in a count field behaves as "abc" does for years. Less takes each
    // morphology with regions (1, 79, 92, 200 and 201), while 202 still drops out, so the text did
    // not widen the search to every morphology.
    QTest::newRow("hostile number field") << 1 << 3 << less << "1) OR (1=1"
                                          << "1,79,92,200,201"
                                          << "5 morphologies found in the database"
                                          << "";
}

void TestSearch::search()
{
    QFETCH(int, kind);
    QFETCH(int, field);
    QFETCH(int, op);
    QFETCH(QString, text);
    QFETCH(QString, found);
    QFETCH(QString, status);
    QFETCH(QString, gathered);

    // Snapshot taken before the search; the comparison at the end fails the row if searching wrote
    // anything.
    const QStringList before = dump(path);
    // The driver exists before Return is pressed, so any dialog the search opens meets it. Its
    // report becomes the failure message.
    ModalDriver driver;
    runSearch(kind, field, op, text);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(ids().join(QLatin1Char(',')), found);
    QCOMPARE(statusText(window.get()), status);
    // gathered is split at '/', so its parts hold no slash. "79/Gene Names/wnt1" checks the Gene
    // Names cell of row 79.
    if (!gathered.isEmpty()) {
        const QStringList parts = gathered.split(QLatin1Char('/'));
        QCOMPARE(cell(parts.at(0).toInt(), parts.at(1)), parts.at(2));
    }
    // The Id is never shown, nor the morphology Id of a pattern.
    QVERIFY(view()->isColumnHidden(0));
    QCOMPARE(view()->isColumnHidden(1), kind == 0);
    QCOMPARE(dump(path), before);
}

// Return in the line edit must run the search once, not a second time through the Search button.
// The spy counts nEleChanged signals to see how many searches ran.
void TestSearch::oneReturnOneSearch()
{
    QSignalSpy reports(page(), SIGNAL(nEleChanged(int, QString, QString)));
    runSearch(2, 0, 0, QStringLiteral("o"));
    // 300 ms leave room for a duplicate search to report before the count is taken.
    QTest::qWait(300);
    QCOMPARE(reports.count(), 1);
    // The Search button must not be left pressed by the Return key.
    QVERIFY(!page()->findChild<QPushButton *>(QStringLiteral("searchButton"))->isDown());

    // The button runs it once too.
    reports.clear();
    QTest::mouseClick(page()->findChild<QPushButton *>(QStringLiteral("searchButton")),
                      Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(ids(), QStringList({"2", "3"}));
}

void TestSearch::outOfRange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("op");
    // The kinds are 0 to 4, so 5 and -1 are out of range. Genes have four fields, morphologies
    // fourteen and the operator combo four entries, so each index here is one past the end.
    QTest::newRow("kind") << 5 << 0 << 0;
    QTest::newRow("negative kind") << -1 << 0 << 0;
    QTest::newRow("field of genes") << 2 << 4 << 0;
    QTest::newRow("field of morphologies") << 1 << 14 << 1;
    QTest::newRow("operator") << 3 << 0 << 4;
}

void TestSearch::outOfRange()
{
    QFETCH(int, kind);
    QFETCH(int, field);
    QFETCH(int, op);

    // A valid gene search runs first, so there is a result that the bad request must drop.
    runSearch(2, 0, 0, QString());
    QCOMPARE(ids().size(), 3);

    ModalDriver driver;
    // The driver answers the Information box, which offers only Cancel. Afterwards the view holds
    // no result model at all.
    driver.expectMessageBox(QStringLiteral("Not implemented"))
            .icon(QMessageBox::Information)
            .text(QStringLiteral("Sorry, this type of search is not implemented yet."))
            .buttons(QMessageBox::Cancel);
    // As the lists send it.
    QMetaObject::invokeMethod(page(), "search", Q_ARG(int, kind), Q_ARG(int, field), Q_ARG(int, op),
                              Q_ARG(QString, QStringLiteral("x")));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(ids(), QStringList({"<no result>"}));
}

void TestSearch::kindChangeDropsResult()
{
    // A publications search first, giving three results.
    runSearch(4, 0, 0, QString());
    QCOMPARE(ids().size(), 3);
    // Changing the kind drops the result and refills the field combo with that kind's fields, with
    // Name first for genes.
    combo("typeCombo")->setCurrentIndex(2);
    QCOMPARE(ids(), QStringList({"<no result>"}));
    QCOMPARE(combo("fieldCombo")->currentText(), QStringLiteral("Name"));
    QCOMPARE(combo("fieldCombo")->count(), 4);
    // New is offered for genes and morphologies but not for patterns.
    QVERIFY(button(QStringLiteral("&New"))->isVisible());
    // No search of the new kind yet: coming back runs nothing.
    showTab(QStringLiteral("Genes"));
    showTab(QStringLiteral("Search"));
    QCOMPARE(ids(), QStringList({"<no result>"}));

    combo("typeCombo")->setCurrentIndex(0);
    QVERIFY(!button(QStringLiteral("&New"))->isVisible());
    QCOMPARE(combo("fieldCombo")->count(), 5);
}

void TestSearch::contextSearch_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("found");

    // Each row names a list tab, the column-1 text to click, the context action, and the search it
    // must produce: kind, field, "equal to" and the clicked text in the edit.
    QTest::newRow("gene: morphologies") << "Genes"
                                        << "wnt1"
                                        << "Search morphologies" << 1 << 10 << "1,79";
    QTest::newRow("gene: species") << "Genes"
                                   << "notum"
                                   << "Search species" << 3 << 1 << "2,4";
    QTest::newRow("gene: publications") << "Genes"
                                        << "notum"
                                        << "Search publications" << 4 << 2 << "1,2";
    // Species 4 is only on morphology 203, and its name is searched whole, comma included.
    QTest::newRow("species: morphologies") << "Species"
                                           << "Girardia, tigrina"
                                           << "Search morphologies" << 1 << 11 << "203";
    QTest::newRow("species: genes") << "Species"
                                    << "Schmidtea mediterranea"
                                    << "Search genes" << 2 << 1 << "1,2";
    QTest::newRow("species: publications") << "Species"
                                           << "Dugesia japonica"
                                           << "Search publications" << 4 << 3 << "1";
    QTest::newRow("publication: morphologies") << "Publications"
                                               << "Head, tail and trunk"
                                               << "Search morphologies" << 1 << 12 << "79,203";
    QTest::newRow("publication: genes") << "Publications"
                                        << "Regeneration atlas"
                                        << "Search gene" << 2 << 2 << "1,2";
    QTest::newRow("publication: species") << "Publications"
                                          << "Regeneration atlas"
                                          << "Search species" << 3 << 2 << "1,2";
}

void TestSearch::contextSearch()
{
    QFETCH(QString, tab);
    QFETCH(QString, row);
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(int, field);
    QFETCH(QString, found);

    // An earlier search of the page is run again by the tab switch first.
    runSearch(2, 0, 0, QString());
    showTab(tab);
    // The row is found by its column-1 text; a false return puts that text in the failure message.
    QVERIFY2(sendFromList(1, row, action), qPrintable(row));

    QCOMPARE(tabs()->currentWidget(), static_cast<QWidget *>(page()));
    QCOMPARE(combo("typeCombo")->currentIndex(), kind);
    QCOMPARE(combo("fieldCombo")->currentIndex(), field);
    QCOMPARE(combo("operatorCombo")->currentText(), QStringLiteral("equal to"));
    // The edit holds the value sent, short enough here to show whole.
    QCOMPARE(edit()->text(), row);
    QCOMPARE(ids().join(QLatin1Char(',')), found);
    QVERIFY(statusText(window.get()).endsWith(QLatin1String(" found in the database")));
}

// Each row writes value into one record, searches for it either from a list tab's context action
// or by pasting into the edit, and expects the Ids found.
void TestSearch::longValueSearchedWhole_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("value");
    // A list tab and its context action, or "" to paste the value.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("found");

    // longName is 6 + 40000 + 2 = 40008 characters. longTitle is 7 + 33000 + 13 = 33020
    // characters, and because é takes two bytes in UTF-8 it is 66020 bytes, holding the wildcards
    // _ and %.
    const int containing = 0, equal = 1;
    // Past the usual 32767 characters of a line edit.
    const QString longName
            = QStringLiteral("notum-") + QString(40000, QLatin1Char('n')) + QStringLiteral("-1");
    // Past what SQLite takes as a LIKE pattern (50,000 bytes), with its
    // wildcards in it.
    const QString longTitle = QStringLiteral("Head_%_") + QString(33000, QChar(0x00e9))
            + QStringLiteral(" regeneration");
    // Gene 2, renamed to longName, still links to species 2 and 4. Publication 1, retitled to
    // longTitle, still links to genes 1 and 2. Finding those Ids shows that the whole value was
    // searched.
    QTest::newRow("gene name sent from its list") << "Gene" << 2 << longName << "Genes"
                                                  << "Search species" << 3 << 1 << equal << "2,4";
    QTest::newRow("title sent from its list") << "Publication" << 1 << longTitle << "Publications"
                                              << "Search gene" << 2 << 2 << equal << "1,2";
    // Pasted rows search the record itself by its name or title field, with equal, or with
    // containing for a middle part.
    QTest::newRow("gene name pasted") << "Gene" << 2 << longName << ""
                                      << "" << 2 << 0 << equal << "2";
    QTest::newRow("title pasted, in other letter case") << "Publication" << 2 << longTitle << ""
                                                        << "" << 4 << 0 << equal << "2";
    QTest::newRow("part of a title pasted")
            << "Publication" << 2 << longTitle + QStringLiteral(" of the head") << ""
            << "" << 4 << 0 << containing << "2";
}

void TestSearch::longValueSearchedWhole()
{
    QFETCH(QString, table);
    QFETCH(int, id);
    QFETCH(QString, value);
    QFETCH(QString, tab);
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(int, field);
    QFETCH(int, op);
    QFETCH(QString, found);

    // Name for Gene, Title for Publication; the table and column go into the statement text, while
    // the value and Id are bound.
    const QString column
            = table == QLatin1String("Gene") ? QStringLiteral("Name") : QStringLiteral("Title");
    QString error;
    {
        // The block ends the QSqlDatabase and QSqlQuery objects before removeDatabase, which Qt
        // needs to drop the named connection while it is unused.
        QSqlDatabase connection
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("longvalue"));
        connection.setDatabaseName(path);
        QVERIFY(connection.open());
        QSqlQuery update(connection);
        QVERIFY(update.prepare(
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE Id = ?").arg(table, column)));
        update.addBindValue(value);
        update.addBindValue(id);
        QVERIFY2(update.exec(), qPrintable(update.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("longvalue"));

    if (tab.isEmpty()) {
        combo("typeCombo")->setCurrentIndex(kind);
        combo("fieldCombo")->setCurrentIndex(field);
        combo("operatorCombo")->setCurrentIndex(op);
        // Another letter case and, for "containing", a part from the middle.
        QString typed = op == 0 ? value.mid(3, value.size() - 20) : value;
        // Upper-casing only a to z leaves é unchanged, and it is done only for publication titles.
        // For containing, typed drops 3 leading and 17 trailing characters, so the 33032-character
        // title of the last row leaves 33012, starting at "d_%_".
        if (kind == 4) {
            for (QChar &c : typed) {
                if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                    c = c.toUpper();
            }
        }
        // Goes in through the clipboard with Ctrl+V. The length comparison fails if the edit cut
        // the value, as it would at 32767 for the 40008-character name.
        QApplication::clipboard()->setText(typed);
        edit()->setFocus();
        edit()->selectAll();
        QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit()->text().size(), typed.size());
        QTest::keyClick(edit(), Qt::Key_Return);
    } else {
        showTab(tab);
        // The row is found by its Id in column 0, compared with the int id.
        QVERIFY(sendFromList(0, id, action));
        QCOMPARE(tabs()->currentWidget(), static_cast<QWidget *>(page()));
        QCOMPARE(combo("typeCombo")->currentIndex(), kind);
        QCOMPARE(combo("fieldCombo")->currentIndex(), field);
        // Shown elided, whole in the tool tip's start and end.
        QVERIFY(edit()->text().size() <= 300);
        QVERIFY(edit()->toolTip().startsWith(value.left(20)));
    }
    // The Ids found, compared for both ways of sending the value.
    QCOMPARE(ids().join(QLatin1Char(',')), found);

    // What the curator types next is searched, not the kept value.
    runSearch(2, 0, 1, QStringLiteral("wnt1"));
    QCOMPARE(ids(), QStringList({"1"}));
    // A search typed by hand also clears the tool tip that held the kept value.
    QVERIFY(edit()->toolTip().isEmpty());
}

void TestSearch::editAndCopyReachDialogs()
{
    // Equal "wnt1" finds gene 1 alone; selecting its row enables Edit.
    runSearch(2, 0, 1, QStringLiteral("wnt1"));
    selectRowOf(1);
    QVERIFY(button(QStringLiteral("&Edit"))->isEnabled());

    {
        ModalDriver driver;
        // The dialog's Name field is found by its label text. The new name is typed and OK
        // clicked, and the change then reaches the database.
        driver.expectDialog(QStringLiteral("Edit gene"), [](QDialog *form) {
            ModalDriver::typeInto(Testing::field<QLineEdit>(form, QStringLiteral("&Name:")),
                                  QStringLiteral("wnt1b"));
            QTest::mouseClick(Testing::dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(button(QStringLiteral("&Edit")), Qt::LeftButton);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    }
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT Name FROM Gene WHERE Id = 1")),
             QVariantList({QStringLiteral("wnt1b")}));
    // Run again: "equal to" is still a LIKE, and wnt1b is not wnt1.
    QCOMPARE(ids(), QStringList());

    runSearch(2, 0, 0, QStringLiteral("wnt"));
    selectRowOf(1);
    {
        ModalDriver copy;
        // Copy asks for the new name in an input dialog. The copy gets Id 4, after the fixture's
        // genes 1 to 3, and matches "wnt" too.
        copy.expectInputDialog(QStringLiteral("Copy Gene")).typeText(QStringLiteral("wnt2"));
        QTest::mouseClick(button(QStringLiteral("&Copy")), Qt::LeftButton);
        QVERIFY2(copy.waitUntilDone(), qPrintable(copy.report()));
    }
    QCOMPARE(ids(), QStringList({"1", "4"}));
    // The record that was copied is current again.
    QCOMPARE(view()->currentIndex().siblingAtColumn(0).data().toInt(), 1);

    // A double click edits too; cancelled, nothing changes.
    ModalDriver cancelled;
    // Cancel is clicked in the edit dialog opened by the double click.
    cancelled.expectDialog(QStringLiteral("Edit gene"), [](QDialog *form) {
        QTest::mouseClick(Testing::dialogButton(form, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    const QModelIndex current = view()->currentIndex().siblingAtColumn(1);
    // A double click is a click and then the second press.
    const QPoint at = view()->visualRect(current).center();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY2(cancelled.waitUntilDone(), qPrintable(cancelled.report()));
}

void TestSearch::deleteFromResult()
{
    // All three genes, then gene 1 selected.
    runSearch(2, 0, 0, QString());
    selectRowOf(1);
    {
        // Gene 1 is cited by patterns 1 and 2. After Yes on the warning, whose default button is
        // Cancel, a Critical "Gene in use" box follows and all three genes stay.
        ModalDriver inUse;
        inUse.expectMessageBox(QStringLiteral("Warning"))
                .text(QStringLiteral("This action will completely delete the selected elements "
                                     "from the database! Are you sure?"))
                .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
                .answer(QMessageBox::Yes);
        inUse.expectMessageBox(QStringLiteral("Gene in use")).icon(QMessageBox::Critical);
        QTest::mouseClick(button(QStringLiteral("&Delete")), Qt::LeftButton);
        QVERIFY2(inUse.waitUntilDone(), qPrintable(inUse.report()));
    }
    QCOMPARE(ids(), QStringList({"1", "2", "3"}));

    // Orphan, gene 3, is cited by no pattern, so it is deleted and the result becomes empty.
    runSearch(2, 0, 1, QStringLiteral("orphan"));
    selectRowOf(3);
    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("Warning")).answer(QMessageBox::Yes);
    QTest::mouseClick(button(QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(ids(), QStringList());
    QCOMPARE(statusText(window.get()), QStringLiteral("No Genes found in the database"));
    // Two genes remain in the table.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT COUNT(*) FROM Gene")),
             QVariantList({2}));
}

void TestSearch::morphologyResultOpensItsDialog()
{
    // For a morphology result, New is shown and Edit opens the morphology dialog rather than a
    // gene's. Cancel leaves the result as it was.
    runSearch(1, 0, 1, QStringLiteral("two heads"));
    QCOMPARE(ids(), QStringList({"200"}));
    QVERIFY(button(QStringLiteral("&New"))->isVisible());
    selectRowOf(200);
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Edit morphology"), [](QDialog *form) {
        QTest::mouseClick(Testing::dialogButton(form, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(button(QStringLiteral("&Edit")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(ids(), QStringList({"200"}));
}

void TestSearch::refusedBatchDeleteIsReported()
{
    // The library itself refuses one of them, after the list's own checks.
    // Added once open: a library holding a trigger is offered read-only only.
    window.reset();
    window.reset(new LibraryWindow(path));
    window->show();
    QTest::qWait(30);
    QString error;
    // The trigger aborts with the text "kept" when pattern 4 is deleted; pattern 3 has no such
    // guard.
    QVERIFY2(TestLibrary::exec(path,
                               QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON "
                                              "ExpressionPattern WHEN OLD.Id = 4 BEGIN SELECT "
                                              "RAISE(ABORT, 'kept'); END;"),
                               &error),
             qPrintable(error));
    showTab(QStringLiteral("Search"));

    // Patterns by gene, equal notum: 3 and 4.
    runSearch(0, 2, 1, QStringLiteral("notum"));
    QCOMPARE(ids(), QStringList({"3", "4"}));
    // Ctrl+A is the window's About.
    view()->selectAll();
    // With both rows selected, Delete is enabled.
    QVERIFY(button(QStringLiteral("&Delete"))->isEnabled());
    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("Warning")).answer(QMessageBox::Yes);
    // The Critical box must quote the library's "kept" message and say that nothing was deleted.
    driver.expectMessageBox(QStringLiteral("Cannot delete"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(QStringLiteral("kept"))
            .textContains(QStringLiteral("Nothing was deleted."));
    QTest::mouseClick(button(QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // All or nothing: the pattern that could go is back too.
    QCOMPARE(ids(), QStringList({"3", "4"}));
    // All four patterns remain in the table.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern")),
             QVariantList({4}));
}

TARVEL_TEST_MAIN(TestSearch)
#include "tst_search.moc"
