#include "DB.h"
#include "DamagedLibrary.h"
#include "FocusChain.h"
#include "LibraryImporterForm.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "StatementTrace.h"
#include "TablesWidget.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"
#include "WorkCount.h"

#include <functional>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSqlDriver>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::StatementTrace;
using KestrinLab::Testing::TestLibrary;
using KestrinLab::Testing::WorkCount;
using Page = LibraryImporterForm::TablesWidget;

namespace {

// Ids collide between the two libraries on purpose. The target holds a
// pattern of its own (notum, "Target only") and one the source holds too.
const char *const targetRows = R"(
INSERT INTO Gene (Id, Name, UniprotId) VALUES (1, 'wnt1', 'P1');
INSERT INTO Gene (Id, Name) VALUES (2, 'notum');
INSERT INTO Gene (Id, Name) VALUES (3, 'smedwi');
INSERT INTO Publication (Id, Title, URL, Year) VALUES (1, 'Atlas', 'https://atlas.example', 2001);
INSERT INTO Publication (Id, Title, Year) VALUES (2, 'Target only', 2002);
INSERT INTO Morphology (Id, Name, Species) VALUES (4, 'Target shape', 3);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color)
    VALUES (1, 1, 2, 2, 'target only', '#00ff00');
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color)
    VALUES (2, 1, 3, 1, 'shared', '#00ff00');
INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, TermName)
    VALUES (2, 'PLANA:0000001', 'head');
)";

// A Modified gene (wnt1), a New gene, publication and pattern on wild type
// 1, and a New morphology carrying a pattern. Its evidence types 2 and 3
// are numbered the other way round, evidence 4 is its own, and its first
// two organ pictures swap names (%1 and %2 are the target's names).
const char *const sourceRows = R"(
UPDATE Evidence SET Name = 'spatial pattern of transcript expression evidence',
    OntologyId = 'ECO:0000047' WHERE Id = 2;
UPDATE Evidence SET Name = 'spatial pattern of protein expression evidence',
    OntologyId = 'ECO:0000045' WHERE Id = 3;
INSERT INTO Evidence (Id, Name, OntologyId) VALUES (4, 'in situ hybridization', 'ECO:0000200');
UPDATE OrganExpression SET Name = '%2' WHERE Id = 1;
UPDATE OrganExpression SET Name = '%1' WHERE Id = 2;
INSERT INTO Gene (Id, Name, UniprotId) VALUES (1, 'piwi', 'Q9');
INSERT INTO Gene (Id, Name, UniprotId) VALUES (2, 'wnt1', 'P2');
INSERT INTO Gene (Id, Name) VALUES (3, 'smedwi');
INSERT INTO Publication (Id, Title, Year) VALUES (1, 'New paper', 2020);
INSERT INTO Publication (Id, Title, URL, Year) VALUES (2, 'Atlas', 'https://atlas.example', 2001);
INSERT INTO Morphology (Id, Name, Species) VALUES (4, 'Bent', 2);
INSERT INTO Region (Id, Morphology, Type) VALUES (100, 4, 1);
INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (100, 0, 61.5);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color)
    VALUES (1, 1, 3, 2, 'shared', '#00ff00');
INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, TermName)
    VALUES (1, 'PLANA:0000001', 'head');
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color)
    VALUES (2, 1, 1, 1, 'new pattern', '#ff0000');
INSERT INTO ExpressionImage (ExpressionPattern, Name, Caption, Republishable, Evidence, Data)
    VALUES (2, 'a.png', 'first', 2, 2, X'89504E47');
INSERT INTO ExpressionImage (ExpressionPattern, Name, Caption, Republishable, Evidence, Data)
    VALUES (2, 'b.png', 'second', 0, 4, X'00');
INSERT INTO ExpressionPatternOrgan (ExpressionPattern, OrganExpression) VALUES (2, 1);
INSERT INTO RegionExpression (ExpressionPattern, RegionType, Percentage) VALUES (2, 1, 80);
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color)
    VALUES (3, 4, 2, 2, 'on bent', '#0000ff');
)";

const char *const tabTexts[] = {"Morphologies (2)", "Genes (3)", "Species (0)", "Publications (2)",
                                "ExpressionPatterns (3)"};

// Every row of every table, in rowid order, as text: two libraries with the
// same dump hold the same rows under the same ids.
QString dump(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("<cannot open>");
    }
    QStringList tables;
    QString out;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master ORDER BY name", -1, &statement,
                       nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        out += name + QLatin1Char(':')
                + QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)))
                + QLatin1Char('\n');
        if (!name.startsWith(QLatin1String("sqlite_autoindex")))
            tables << name;
    }
    sqlite3_finalize(statement);
    for (const QString &table : qAsConst(tables)) {
        sqlite3_stmt *rows = nullptr;
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\"").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            out += table;
            for (int i = 0; i < sqlite3_column_count(rows); ++i) {
                const QByteArray value(reinterpret_cast<const char *>(sqlite3_column_blob(rows, i)),
                                       sqlite3_column_bytes(rows, i));
                out += QLatin1Char('|') + QString::fromLatin1(value.toHex());
            }
            out += QLatin1Char('\n');
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return out;
}

QVariant scalar(const QString &path, const QString &sql)
{
    QString error;
    const QVariantList values = TestLibrary::column(path, sql, &error);
    if (!error.isEmpty())
        return QStringLiteral("<error: %1>").arg(error);
    return values.value(0);
}

QStringList texts(const QString &path, const QString &sql)
{
    QStringList list;
    for (const QVariant &value : TestLibrary::column(path, sql))
        list << value.toString();
    return list;
}

QStringList keys(Page *page, Page::Table which)
{
    QStringList list;
    for (int row = 0; row < page->rowCount(which); ++row)
        list << page->table(which)->item(row, 0)->text();
    return list;
}

QStringList tabTextsOf(LibraryImporterForm *importer)
{
    QStringList list;
    for (int i = 0; i < importer->tabs()->count(); ++i)
        list << importer->tabs()->tabText(i);
    return list;
}

void tickAll(Page *page, Page::Table which)
{
    QTableWidget *table = page->table(which);
    for (int row = 0; row < table->rowCount(); ++row) {
        // A click on the tick box of the row's item.
        const QRect rect = table->visualItemRect(table->item(row, 0));
        table->scrollToItem(table->item(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 10, rect.center().y()));
    }
}

void clickOk(LibraryImporterForm *importer)
{
    QTest::mouseClick(importer->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Once the comparison has listed its rows, presses Ok; an import refused
// leaves the dialog open, and it is cancelled. *listed tells whether the
// rows came.
void pressOkThenCancel(QDialog *dialog, bool *listed = nullptr)
{
    auto *importer = qobject_cast<LibraryImporterForm *>(dialog);
    QTimer::singleShot(0, dialog, [importer, listed] {
        const bool came = QTest::qWaitFor(
                [importer] { return importer->tabs()->tabText(4).contains('('); });
        if (listed)
            *listed = came;
        if (came)
            clickOk(importer);
        if (importer->isVisible())
            QTest::mouseClick(importer->buttons()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
    });
}

// Presses "Abort" of the importer's progress dialog once its label reads
// the given text.
class AbortPresser : public QObject
{
public:
    AbortPresser(QWidget *importer, const QString &label)
        : m_importer(importer)
        , m_label(label)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    bool pressed() const { return m_pressed; }

private:
    void poll()
    {
        for (QProgressDialog *progress : m_importer->findChildren<QProgressDialog *>()) {
            if (!progress->isVisible() || progress->labelText() != m_label)
                continue;
            for (QPushButton *button : progress->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Abort")) {
                    m_timer.stop();
                    m_pressed = true;
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
        }
    }

    QWidget *m_importer;
    QString m_label;
    QTimer m_timer;
    bool m_pressed = false;
};

// Rows of n morphologies of Schmidtea mediterranea, each a body of three
// linked regions with parameters, an organ and a picture, and two patterns
// on each, with an image, an organ mark, a term and a region expression.
QString generatedRows(int n)
{
    return QStringLiteral(R"(
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)
INSERT INTO Morphology (Id, Name, Species) SELECT 1000 + i, 'Shape ' || i, 2 FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3 * %1)
INSERT INTO Region (Id, Morphology, Type) SELECT 10000 + i, 1000 + (i + 2) / 3, 1 + (i - 1) % 3
FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 6 * %1)
INSERT INTO RegionParam (Region, ParamInd, Value) SELECT 10000 + (i + 1) / 2, 1 - i % 2, i * 0.5
FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * %1)
INSERT INTO RegionsLink (FromRegion, ToRegion, Dist, Ratio, Ang)
SELECT 10000 + 3 * ((i - 1) / 2) + 1 + (i - 1) % 2, 10000 + 3 * ((i - 1) / 2) + 2 + (i - 1) % 2,
       0.5, 0.5, 0 FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)
INSERT INTO SpotOrgan (Id, Type, Rot) SELECT 1000 + i, 1, i FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)
INSERT INTO Organ (Region, VecX, VecY, SpotOrgan) SELECT 10000 + 3 * i - 1, 0.25, 0.5, 1000 + i
FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)
INSERT INTO MorphologyImage (Morphology, Data) SELECT 1000 + i, X'89504E47' FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)
INSERT INTO Gene (Id, Name) SELECT 100 + i, 'gene ' || i FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)
INSERT INTO Publication (Id, Title, Year) SELECT 100 + i, 'Paper ' || i, 2000 FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * %1)
INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color)
SELECT 5000 + i, 1000 + (i + 1) / 2, 100 + (i + 1) / 2, 100 + 1 + i % %1, 'pattern ' || i,
       '#00ff00' FROM k;
INSERT INTO ExpressionImage (ExpressionPattern, Name, Caption, Republishable, Evidence, Data)
SELECT Id, 'a.png', Comment, 0, 2, X'00' FROM ExpressionPattern WHERE Id > 5000;
INSERT INTO ExpressionPatternOrgan (ExpressionPattern, OrganExpression)
SELECT Id, 1 FROM ExpressionPattern WHERE Id > 5000;
INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, TermName)
SELECT Id, 'PLANA:0000001', 'head' FROM ExpressionPattern WHERE Id > 5000;
INSERT INTO RegionExpression (ExpressionPattern, RegionType, Percentage)
SELECT Id, 1, 50 FROM ExpressionPattern WHERE Id > 5000;
)")
            .arg(n);
}

bool dropIndexes(const QString &path)
{
    QString sql;
    for (const QVariant &name : TestLibrary::column(
                 path, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
        sql += QStringLiteral("DROP INDEX \"%1\";").arg(name.toString());
    return TestLibrary::column(path,
                               "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                               "AND sql IS NOT NULL")
                    .value(0)
                    .toInt()
            > 0
            && TestLibrary::exec(path, sql);
}

// Imports source into the window's library by Ctrl+I, with OK pressed once
// the comparison has listed the patterns; false with the driver's report.
bool importThroughWindow(LibraryWindow *window, const QString &source, QString *report)
{
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Open database to import")).typePath(source);
    driver.expectDialog(QStringLiteral("Import data: %1 -> %2")
                                .arg(QFileInfo(source).fileName(),
                                     window->windowTitle().section(QLatin1Char(' '), 0, 0)),
                        [](QDialog *dialog) {
                            auto *importer = qobject_cast<LibraryImporterForm *>(dialog);
                            QTimer::singleShot(0, dialog, [importer] {
                                if (QTest::qWaitFor([importer] {
                                        return importer->tabs()->tabText(4).contains('(');
                                    }))
                                    clickOk(importer);
                            });
                        });
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        *report = QStringLiteral("The window did not become active");
        return false;
    }
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    const bool done = driver.waitUntilDone();
    *report = driver.report();
    return done;
}

} // namespace

class TestLibraryImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importsByContent_data();
    void importsByContent();
    void wildTypeBodyKeepsItsPatterns();
    void sharedKeysMatchInOrder_data();
    void sharedKeysMatchInOrder();
    void keysMatchByTheirText_data();
    void keysMatchByTheirText();
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void abortThenOkIsOnePass();
    void abortDuringComparisonRejects();
    void selfImportRefused_data();
    void selfImportRefused();
    void byteCopyThroughWindowChangesNothing();
    void importThroughWindowRefreshesTab();
    void hostileSourceLeavesLibrary_data();
    void hostileSourceLeavesLibrary();
    void focusChain_data();
    void focusChain();
    void comparisonReadsEachKeyOnce();
    void workGrowsWithTheLibrary_data();
    void workGrowsWithTheLibrary();
    void importReadsEachSourceRowOnce_data();
    void importReadsEachSourceRowOnce();
    void sourceChangedAfterComparison();
    void sourceFileStaysAsItWas_data();
    void sourceFileStaysAsItWas();
    void windowReadsSourceThroughOncePerImport_data();
    void windowReadsSourceThroughOncePerImport();
    void comparisonReadsOnlyWhatItCompares_data();
    void comparisonReadsOnlyWhatItCompares();
    void damagedSourceNamesItsTable_data();
    void damagedSourceNamesItsTable();

private:
    // A pair made by "New database" and filled through SQLite.
    bool makePair(const QString &target, const QString &source, const QString &targetSql,
                  const QString &sourceSql);
    bool openPair(const QString &target, const QString &source);
    void closePair();
    std::unique_ptr<LibraryImporterForm> startImporter(int progressDelay = 500);

    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_target;
    QString m_source;
    std::unique_ptr<DB> m_targetDb;
    std::unique_ptr<DB> m_sourceDb;
};

void TestLibraryImporter::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_base = QDir::currentPath();
}

void TestLibraryImporter::init()
{
    QSettings().clear();
    m_dir.reset(new QTemporaryDir(m_base + QStringLiteral("/case-XXXXXX")));
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_target = QDir::current().absoluteFilePath(QStringLiteral("target.trd"));
    m_source = QDir::current().absoluteFilePath(QStringLiteral("source.trd"));
}

void TestLibraryImporter::cleanup()
{
    closePair();
    QDir::setCurrent(m_base);
    m_dir.reset();
}

bool TestLibraryImporter::makePair(const QString &target, const QString &source,
                                   const QString &targetSql, const QString &sourceSql)
{
    if (TestLibrary::create(target).isEmpty() || TestLibrary::create(source).isEmpty())
        return false;
    const QStringList organs
            = texts(target,
                    QStringLiteral("SELECT Name FROM OrganExpression WHERE Id IN (1, 2) "
                                   "ORDER BY Id"));
    if (organs.size() != 2)
        return false;
    QString error;
    if (!TestLibrary::exec(target, targetSql, &error)
        || !TestLibrary::exec(source,
                              sourceSql.contains(QLatin1String("%1"))
                                      ? QString(sourceSql).arg(organs.at(0), organs.at(1))
                                      : sourceSql,
                              &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

bool TestLibraryImporter::openPair(const QString &target, const QString &source)
{
    m_targetDb = std::make_unique<DB>();
    m_sourceDb = std::make_unique<DB>();
    if (m_targetDb->open(target) != DB::Opened || m_sourceDb->open(source) != DB::Opened)
        return false;
    // As the window does: records find the open library's lookup rows there.
    return TypeRegistry::instance()->load(m_targetDb.get());
}

void TestLibraryImporter::closePair()
{
    TypeRegistry::instance()->buildDefaults();
    if (m_sourceDb)
        m_sourceDb->close();
    if (m_targetDb)
        m_targetDb->close();
    m_sourceDb.reset();
    m_targetDb.reset();
}

std::unique_ptr<LibraryImporterForm> TestLibraryImporter::startImporter(int progressDelay)
{
    auto importer = std::make_unique<LibraryImporterForm>(m_sourceDb.get(), m_targetDb.get());
    importer->setProgressMinimumDuration(progressDelay);
    importer->show();
    // The comparison starts from the event loop once the dialog is shown.
    const bool compared = QTest::qWaitFor(
            [&] { return importer->tabs()->tabText(4).contains(QLatin1Char('(')); }, 5000);
    if (!compared)
        qWarning("the comparison did not finish");
    return importer;
}

void TestLibraryImporter::importsByContent_data()
{
    QTest::addColumn<bool>("tickDeleted");
    QTest::newRow("as listed") << false;
    QTest::newRow("every Deleted row ticked") << true;
}

void TestLibraryImporter::importsByContent()
{
    QFETCH(bool, tickDeleted);
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    QVERIFY(openPair(m_target, m_source));
    auto importer = startImporter();

    QCOMPARE(importer->windowTitle(), QStringLiteral("Import data: source.trd -> target.trd"));
    QCOMPARE(tabTextsOf(importer.get()),
             QStringList({tabTexts[0], tabTexts[1], tabTexts[2], tabTexts[3], tabTexts[4]}));
    using Kind = LibraryImporterForm::Kind;
    struct Listed
    {
        Kind kind;
        QStringList modified, added, deleted;
    };
    const Listed listed[] = {
            {Kind::Morphologies,
             {},
             {"Bent - Schmidtea mediterranea"},
             {"Target shape - Dugesia dorotocephala"}},
            {Kind::Genes, {"wnt1"}, {"piwi"}, {"notum"}},
            {Kind::Species, {}, {}, {}},
            {Kind::Publications, {}, {"New paper"}, {"Target only"}},
            {Kind::ExpressionPatterns,
             {},
             {"Wild type - piwi - New paper", "Bent - wnt1 - Atlas"},
             {"Wild type - notum - Target only"}},
    };
    for (const Listed &rows : listed) {
        Page *page = importer->page(rows.kind);
        QCOMPARE(keys(page, Page::Modified), rows.modified);
        QCOMPARE(keys(page, Page::New), rows.added);
        QCOMPARE(keys(page, Page::Deleted), rows.deleted);
        QCOMPARE(page->label(Page::Modified)->text(),
                 QStringLiteral("Modified (%1)").arg(rows.modified.size()));
        QCOMPARE(page->label(Page::Deleted)->text(),
                 QStringLiteral("Deleted (%1)").arg(rows.deleted.size()));
        for (int row = 0; row < page->rowCount(Page::Deleted); ++row)
            QVERIFY(!page->isTicked(Page::Deleted, row));
    }
    // Modified and New rows hold the source id, Deleted rows the target id.
    QCOMPARE(importer->page(Kind::Genes)->rowId(Page::Modified, 0), 2);
    QCOMPARE(importer->page(Kind::Genes)->rowId(Page::New, 0), 1);
    QCOMPARE(importer->page(Kind::Genes)->rowId(Page::Deleted, 0), 2);
    QCOMPARE(importer->page(Kind::ExpressionPatterns)->rowId(Page::Deleted, 0), 1);
    QCOMPARE(importer->listedTotal(), 10);

    if (tickDeleted) {
        for (int kind = 0; kind < LibraryImporterForm::KindCount; ++kind) {
            importer->tabs()->setCurrentIndex(kind);
            tickAll(importer->page(Kind(kind)), Page::Deleted);
        }
        QVERIFY(importer->page(Kind::Genes)->isTicked(Page::Deleted, 0));
    }
    ModalDriver driver;
    clickOk(importer.get());
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(driver.seen().isEmpty());
    QCOMPARE(importer->result(), int(QDialog::Accepted));
    importer.reset();

    const QString t = m_target;
    // The Modified gene is written in place.
    QCOMPARE(scalar(t, "SELECT Name || '/' || UniprotId FROM Gene WHERE Id = 1").toString(),
             QStringLiteral("wnt1/P2"));
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM Gene WHERE Name = 'piwi'").toInt(), 1);
    // The new pattern is saved once, referring to target rows.
    QCOMPARE(texts(t,
                   "SELECT m.Id || '|' || g.Name || '|' || p.Title FROM ExpressionPattern e "
                   "JOIN Morphology m ON e.Morphology = m.Id JOIN Gene g ON e.Gene = g.Id "
                   "JOIN Publication p ON e.Publication = p.Id WHERE e.Comment = 'new pattern'"),
             QStringList({"1|piwi|New paper"}));
    // Its images keep their evidence, its organ its picture, matched by content.
    QCOMPARE(texts(t,
                   "SELECT v.Name FROM ExpressionImage i JOIN Evidence v ON i.Evidence = v.Id "
                   "JOIN ExpressionPattern e ON i.ExpressionPattern = e.Id "
                   "WHERE e.Comment = 'new pattern' ORDER BY i.Caption"),
             QStringList({"spatial pattern of transcript expression evidence",
                          "in situ hybridization"}));
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM Evidence").toInt(), 4);
    QCOMPARE(scalar(t,
                    "SELECT o.Name FROM ExpressionPatternOrgan x JOIN OrganExpression o "
                    "ON x.OrganExpression = o.Id JOIN ExpressionPattern e "
                    "ON x.ExpressionPattern = e.Id WHERE e.Comment = 'new pattern'"),
             scalar(t, "SELECT Name FROM OrganExpression WHERE Id = 2"));
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM RegionExpression").toInt(), 1);
    // The New morphology comes once with its species, body and pattern.
    QCOMPARE(texts(t,
                   "SELECT s.Name || '|' || (SELECT COUNT(*) FROM Region r WHERE "
                   "r.Morphology = m.Id) FROM Morphology m JOIN Species s ON m.Species = s.Id "
                   "WHERE m.Name = 'Bent'"),
             QStringList({"Schmidtea mediterranea|1"}));
    QCOMPARE(texts(t,
                   "SELECT m.Name || '|' || e.Gene || '|' || e.Publication FROM "
                   "ExpressionPattern e JOIN Morphology m ON e.Morphology = m.Id "
                   "WHERE e.Comment = 'on bent'"),
             QStringList({"Bent|1|1"}));
    QCOMPARE(scalar(t,
                    "SELECT Value FROM RegionParam WHERE Region IN (SELECT r.Id FROM Region r "
                    "JOIN Morphology m ON r.Morphology = m.Id WHERE m.Name = 'Bent')")
                     .toDouble(),
             61.5);
    // The shared pattern stays as it was.
    QCOMPARE(texts(t, "SELECT Id FROM ExpressionPattern WHERE Comment = 'shared'"),
             QStringList({"2"}));

    const int kept = tickDeleted ? 0 : 1;
    QCOMPARE(scalar(t,
                    "SELECT COUNT(*) FROM ExpressionPattern WHERE Id = 1 AND "
                    "Comment = 'target only'")
                     .toInt(),
             kept);
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM Gene WHERE Name = 'notum'").toInt(), kept);
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM Publication WHERE Title = 'Target only'").toInt(),
             kept);
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM Morphology WHERE Name = 'Target shape'").toInt(),
             kept);
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM ExpressionPattern").toInt(), 3 + kept);
    QCOMPARE(scalar(t, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QCOMPARE(TestLibrary::column(t, "PRAGMA foreign_key_check").size(), 0);

    // Compared again, the source has nothing new or different any more.
    auto again = startImporter();
    for (int kind = 0; kind < LibraryImporterForm::KindCount; ++kind) {
        QCOMPARE(again->page(Kind(kind))->rowCount(Page::Modified), 0);
        QCOMPARE(again->page(Kind(kind))->rowCount(Page::New), 0);
    }
}

void TestLibraryImporter::wildTypeBodyKeepsItsPatterns()
{
    // Only wild type 1's body differs; each side has a pattern of its own on it.
    const QString targetSql = QString::fromLatin1(targetRows);
    const QString sourceSql = QStringLiteral(
            "INSERT INTO Gene (Id, Name) VALUES (3, 'smedwi');"
            "INSERT INTO Gene (Id, Name) VALUES (4, 'hox');"
            "INSERT INTO Publication (Id, Title, URL, Year) VALUES (1, 'Atlas', "
            "'https://atlas.example', 2001);"
            "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color) "
            "VALUES (7, 1, 3, 1, 'shared', '#00ff00');"
            "INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, TermName) "
            "VALUES (7, 'PLANA:0000001', 'head');"
            "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color) "
            "VALUES (8, 1, 4, 1, 'source only', '#00ff00');"
            "UPDATE RegionParam SET Value = Value + 5 WHERE ParamInd = 0 AND Region = "
            "(SELECT MIN(Id) FROM Region WHERE Morphology = 1);");
    QVERIFY(makePair(m_target, m_source, targetSql, sourceSql));
    const QVariant changed = scalar(m_source,
                                    "SELECT Value FROM RegionParam WHERE ParamInd = 0 "
                                    "AND Region = (SELECT MIN(Id) FROM Region WHERE "
                                    "Morphology = 1)");
    const int regions
            = scalar(m_target, "SELECT COUNT(*) FROM Region WHERE Morphology = 1").toInt();
    QVERIFY(openPair(m_target, m_source));
    auto importer = startImporter();
    using Kind = LibraryImporterForm::Kind;
    QCOMPARE(keys(importer->page(Kind::Morphologies), Page::Modified),
             QStringList({"Wild type - Dugesia japonica"}));
    QCOMPARE(importer->page(Kind::Morphologies)->rowCount(), 2); // and "Target shape"
    QCOMPARE(keys(importer->page(Kind::ExpressionPatterns), Page::New),
             QStringList({"Wild type - hox - Atlas"}));
    QCOMPARE(keys(importer->page(Kind::ExpressionPatterns), Page::Deleted),
             QStringList({"Wild type - notum - Target only"}));

    ModalDriver driver;
    clickOk(importer.get());
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(importer->result(), int(QDialog::Accepted));
    importer.reset();

    const QString t = m_target;
    QCOMPARE(scalar(t,
                    "SELECT Value FROM RegionParam WHERE ParamInd = 0 AND Region = "
                    "(SELECT MIN(Id) FROM Region WHERE Morphology = 1)"),
             changed);
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM Region WHERE Morphology = 1").toInt(), regions);
    // The wild type's patterns keep their ids; the source's own joins them once.
    QCOMPARE(texts(t, "SELECT Comment FROM ExpressionPattern WHERE Morphology = 1 ORDER BY Id"),
             QStringList({"target only", "shared", "source only"}));
    QCOMPARE(texts(t, "SELECT Id FROM ExpressionPattern WHERE Id <= 2 ORDER BY Id"),
             QStringList({"1", "2"}));
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM AnnotatedOntologyTerm").toInt(), 1);
    QCOMPARE(scalar(t, "SELECT COUNT(*) FROM Morphology").toInt(), 4);
    QCOMPARE(TestLibrary::column(t, "PRAGMA foreign_key_check").size(), 0);
}

void TestLibraryImporter::sharedKeysMatchInOrder_data()
{
    QTest::addColumn<QString>("sourceComments");
    QTest::addColumn<QStringList>("modified");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QList<int>>("deleted");
    // Two target patterns of one worm share a key.
    QTest::newRow("one source row finds the later target row")
            << "'second'" << QStringList() << QStringList() << QList<int>({10});
    QTest::newRow("a copy finds each row")
            << "'first', 'second'" << QStringList() << QStringList() << QList<int>();
    QTest::newRow("one more source row is new")
            << "'first', 'second', 'third'" << QStringList()
            << QStringList({"Wild type - smedwi - Atlas"}) << QList<int>();
    // The same key on the wild type of another species.
    QTest::newRow("the source's own worm")
            << "'second'" << QStringList() << QStringList() << QList<int>({10});
}

void TestLibraryImporter::sharedKeysMatchInOrder()
{
    QFETCH(QString, sourceComments);
    QFETCH(QStringList, modified);
    QFETCH(QStringList, added);
    QFETCH(QList<int>, deleted);
    const QString references
            = QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (3, 'smedwi');"
                             "INSERT INTO Publication (Id, Title) VALUES (1, 'Atlas');");
    const QString targetSql = references
            + QStringLiteral("INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, "
                             "Comment) VALUES (10, 1, 3, 1, 'first'), (11, 1, 3, 1, 'second');");
    // The source's rows come in the order of its ids, as listed.
    const bool otherWorm = QTest::currentDataTag() == QLatin1String("the source's own worm");
    QStringList rows;
    const QStringList comments = sourceComments.split(QStringLiteral(", "));
    for (int i = 0; i < comments.size(); ++i)
        rows << QStringLiteral("(%1, %2, 3, 1, %3)")
                        .arg(i + 1)
                        .arg(otherWorm ? 79 : 1)
                        .arg(comments.at(i));
    const QString sourceSql = references
            + QStringLiteral("INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, "
                             "Comment) VALUES %1;")
                      .arg(rows.join(QStringLiteral(", ")));
    QVERIFY(makePair(m_target, m_source, targetSql, sourceSql));
    QVERIFY(openPair(m_target, m_source));
    auto importer = startImporter();
    Page *page = importer->page(LibraryImporterForm::ExpressionPatterns);
    QCOMPARE(keys(page, Page::Modified), modified);
    QCOMPARE(keys(page, Page::New), added);
    QList<int> deletedIds;
    for (int row = 0; row < page->rowCount(Page::Deleted); ++row)
        deletedIds << page->rowId(Page::Deleted, row);
    QCOMPARE(deletedIds, deleted);
}

void TestLibraryImporter::keysMatchByTheirText_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QList<int>>("deleted");
    // The target holds the gene 'smedwi-1' (id 7).
    QTest::newRow("the same text") << "'smedwi-1'" << QStringList() << QList<int>();
    QTest::newRow("the same text stored as bytes")
            << "CAST('smedwi-1' AS BLOB)" << QStringList() << QList<int>();
    QTest::newRow("a number stored as bytes")
            << "CAST('12' AS BLOB)" << QStringList({"12"}) << QList<int>({7});
    QTest::newRow("an empty name") << "''" << QStringList({""}) << QList<int>({7});
    QTest::newRow("another text") << "'smedwi-2'" << QStringList({"smedwi-2"}) << QList<int>({7});
}

void TestLibraryImporter::keysMatchByTheirText()
{
    QFETCH(QString, sourceName);
    QFETCH(QStringList, added);
    QFETCH(QList<int>, deleted);
    QVERIFY(makePair(
            m_target, m_source,
            QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (7, 'smedwi-1');"),
            QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (4, %1);").arg(sourceName)));
    QVERIFY(openPair(m_target, m_source));
    auto importer = startImporter();
    Page *page = importer->page(LibraryImporterForm::Genes);
    QCOMPARE(keys(page, Page::Modified), QStringList());
    QCOMPARE(keys(page, Page::New), added);
    QList<int> deletedIds;
    for (int row = 0; row < page->rowCount(Page::Deleted); ++row)
        deletedIds << page->rowId(Page::Deleted, row);
    QCOMPARE(deletedIds, deleted);
    if (!added.isEmpty())
        QCOMPARE(page->rowId(Page::New, 0), 4);
}

void TestLibraryImporter::refusedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("reason");
    QTest::newRow("first insert") << "BEFORE INSERT ON Publication WHEN NEW.Title = 'New paper'"
                                  << "no new papers";
    QTest::newRow("update of a Modified gene") << "BEFORE UPDATE ON Gene WHEN NEW.UniprotId = 'P2'"
                                               << "genes are frozen";
    QTest::newRow("a pattern after its references")
            << "BEFORE INSERT ON ExpressionPattern WHEN NEW.Comment = 'on bent'"
            << "not on this worm";
    QTest::newRow("an image of a pattern")
            << "BEFORE INSERT ON ExpressionImage WHEN NEW.Caption = 'second'"
            << "no images";
}

void TestLibraryImporter::refusedSaveChangesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, reason);
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    QVERIFY(TestLibrary::exec(m_target,
                              QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT "
                                             "RAISE(ABORT, '%2'); END;")
                                      .arg(trigger, reason)));
    const QString before = dump(m_target);
    QVERIFY(openPair(m_target, m_source));
    auto importer = startImporter();

    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("Cannot import data"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(reason);
    clickOk(importer.get());
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(importer->isVisible());
    QCOMPARE(m_targetDb->depth(), 0);
    QCOMPARE(dump(m_target), before);

    // The pages keep their rows: once the trigger is gone, Ok imports.
    QVERIFY(TestLibrary::exec(m_target, QStringLiteral("DROP TRIGGER refuse;")));
    clickOk(importer.get());
    QCOMPARE(importer->result(), int(QDialog::Accepted));
    QCOMPARE(scalar(m_target,
                    "SELECT COUNT(*) FROM ExpressionPattern WHERE Comment IN "
                    "('new pattern', 'on bent')")
                     .toInt(),
             2);
}

void TestLibraryImporter::abortThenOkIsOnePass()
{
    // A second pair, imported in one pass, is the reference.
    const QString onceTarget = QDir::current().absoluteFilePath(QStringLiteral("once.trd"));
    const QString onceSource = QDir::current().absoluteFilePath(QStringLiteral("once-src.trd"));
    QVERIFY(makePair(onceTarget, onceSource, QLatin1String(targetRows), QLatin1String(sourceRows)));
    QVERIFY(openPair(onceTarget, onceSource));
    {
        auto importer = startImporter();
        clickOk(importer.get());
        QCOMPARE(importer->result(), int(QDialog::Accepted));
    }
    closePair();

    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    const QString before = dump(m_target);
    QVERIFY(openPair(m_target, m_source));
    auto importer = startImporter(0);
    {
        // Publications and genes are written by then.
        AbortPresser presser(importer.get(), QStringLiteral("Importing morphologies..."));
        clickOk(importer.get());
        QVERIFY(presser.pressed());
    }
    QVERIFY(importer->isVisible());
    QVERIFY(importer->result() != QDialog::Accepted);
    QCOMPARE(dump(m_target), before);
    clickOk(importer.get());
    QCOMPARE(importer->result(), int(QDialog::Accepted));
    importer.reset();
    QCOMPARE(dump(m_target), dump(onceTarget));
}

void TestLibraryImporter::abortDuringComparisonRejects()
{
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    const QByteArray before = TestLibrary::bytes(m_target);
    QVERIFY(openPair(m_target, m_source));
    auto importer = std::make_unique<LibraryImporterForm>(m_sourceDb.get(), m_targetDb.get());
    importer->setProgressMinimumDuration(0);
    AbortPresser presser(importer.get(), QStringLiteral("Comparing genes..."));
    importer->show();
    QTRY_VERIFY(presser.pressed());
    QTRY_VERIFY(!importer->isVisible());
    QCOMPARE(importer->result(), int(QDialog::Rejected));
    // Nothing was listed after the abort.
    QCOMPARE(importer->tabs()->tabText(4), QStringLiteral("ExpressionPatterns"));
    importer.reset();
    QCOMPARE(TestLibrary::bytes(m_target), before);
}

void TestLibraryImporter::selfImportRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the same path") << "target.trd";
    QTest::newRow("another relative name") << "sub/../target.trd";
    QTest::newRow("a symbolic link") << "link.trd";
    QTest::newRow("a hard link") << "hard.trd";
}

void TestLibraryImporter::selfImportRefused()
{
    QFETCH(QString, name);
    QVERIFY(!TestLibrary::create(m_target).isEmpty());
    QVERIFY(TestLibrary::exec(m_target, QLatin1String(targetRows)));
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(m_target, QStringLiteral("link.trd")));
    QCOMPARE(::link(QFile::encodeName(m_target).constData(), "hard.trd"), 0);
    const QByteArray before = TestLibrary::bytes(m_target);

    LibraryWindow window(m_target);
    window.show();
    QTRY_VERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Open database to import"))
            .typePath(QDir::current().absoluteFilePath(name));
    driver.expectMessageBox(QStringLiteral("Cannot import database"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(TestLibrary::bytes(m_target), before);
    QVERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
}

void TestLibraryImporter::byteCopyThroughWindowChangesNothing()
{
    QVERIFY(!TestLibrary::create(m_target).isEmpty());
    QVERIFY(TestLibrary::exec(m_target, QLatin1String(targetRows)));
    const QString copy = QDir::current().absoluteFilePath(QStringLiteral("copy.trd"));
    QVERIFY(QFile::copy(m_target, copy));
    const QByteArray before = TestLibrary::bytes(m_target);

    LibraryWindow window(m_target);
    window.show();
    QTRY_VERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Open database to import")).typePath(copy);
    QStringList listed;
    driver.expectDialog(QStringLiteral("Import data: copy.trd -> target.trd"),
                        [&listed](QDialog *dialog) {
                            auto *importer = qobject_cast<LibraryImporterForm *>(dialog);
                            QTimer::singleShot(0, dialog, [importer, &listed] {
                                if (!QTest::qWaitFor([importer] {
                                        return importer->tabs()->tabText(4).contains('(');
                                    }))
                                    return;
                                listed = tabTextsOf(importer);
                                clickOk(importer);
                            });
                        });
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(listed,
             QStringList({"Morphologies (0)", "Genes (0)", "Species (0)", "Publications (0)",
                          "ExpressionPatterns (0)"}));
    QCOMPARE(TestLibrary::bytes(m_target), before);
    QVERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    // The dialog's size is kept for next time.
    QVERIFY(QSettings().contains(QStringLiteral("LibraryImporterForm/size")));
    QCOMPARE(QSettings().value(QStringLiteral("LibraryImporterForm/maximized")).toBool(), false);
}

void TestLibraryImporter::importThroughWindowRefreshesTab()
{
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    LibraryWindow window(m_target);
    window.show();
    QTRY_VERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    auto *status = window.statusBar()->findChild<QLabel *>();
    QVERIFY(status);
    QCOMPARE(status->text(), QStringLiteral("2 expression patterns in the database"));

    QString report;
    QVERIFY2(importThroughWindow(&window, m_source, &report), qPrintable(report));
    // The window shows the imported patterns at once.
    QCOMPARE(status->text(), QStringLiteral("4 expression patterns in the database"));
    QCOMPARE(scalar(m_target, "SELECT COUNT(*) FROM ExpressionPattern").toInt(), 4);
}

void TestLibraryImporter::hostileSourceLeavesLibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("importerOpens");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a library") << "text"
                                   << "Cannot open database" << false << QString();
    QTest::newRow("damaged pattern table")
            << "damaged"
            << "Cannot import database" << false << "ExpressionPattern";
    // A key table is read whole before the dialog opens.
    QTest::newRow("pattern table damaged past its first page")
            << "damaged deep"
            << "Cannot import database" << false << "The table ExpressionPattern cannot be read";
    QTest::newRow("table missing") << "missing table"
                                   << "Cannot import database" << false << "ExpressionImage";
    QTest::newRow("gene without a name") << "null name"
                                         << "Cannot import data" << true << "NOT NULL";
    QTest::newRow("pattern of a missing gene") << "missing gene"
                                               << "Cannot import data" << true << "gene (id 99)";
    QTest::newRow("morphology of a missing species")
            << "missing species"
            << "Cannot import data" << true << "species (id 77)";
}

void TestLibraryImporter::hostileSourceLeavesLibrary()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QFETCH(bool, importerOpens);
    QFETCH(QString, reason);
    QVERIFY(!TestLibrary::create(m_target).isEmpty());
    QVERIFY(TestLibrary::exec(m_target, QLatin1String(targetRows)));
    const QString source = QDir::current().absoluteFilePath(QStringLiteral("hostile.trd"));
    if (kind == QLatin1String("text")) {
        QVERIFY(TestLibrary::writeBytes(source, "Id|Name\n1|wnt1\n"));
    } else if (kind == QLatin1String("damaged")) {
        QVERIFY(!TestLibrary::createWithDamagedTable(source, QStringLiteral("ExpressionPattern"))
                         .isEmpty());
    } else if (kind == QLatin1String("damaged deep")) {
        // Patterns over many pages, written last: the file's last page
        // holds the last of them.
        QVERIFY(!TestLibrary::createWithoutIndexes(source).isEmpty());
        QVERIFY(TestLibrary::exec(
                source,
                QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (1, 'wnt');"
                               "INSERT INTO Publication (Id, Title) VALUES (1, 'Worms');"
                               "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                               "WHERE i < 400) INSERT INTO ExpressionPattern (Morphology, Gene, "
                               "Publication, Comment, Color) SELECT 1, 1, 1, "
                               "hex(zeroblob(100)), '#00ff00' FROM k;")));
        QVERIFY(TestLibrary::damageLastPage(source));
    } else {
        QVERIFY(!TestLibrary::create(source).isEmpty());
        const QString bent = QStringLiteral(
                "INSERT INTO Publication (Id, Title) VALUES (5, 'Hostile');"
                "INSERT INTO Morphology (Id, Name, Species) VALUES (9, 'Bent', %1);"
                "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) "
                "VALUES (1, 9, %2, 5);");
        QString sql;
        if (kind == QLatin1String("missing table"))
            sql = QStringLiteral("DROP TABLE ExpressionImage;");
        else if (kind == QLatin1String("null name"))
            sql = QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE Gene;"
                                 "CREATE TABLE Gene (Id INTEGER PRIMARY KEY, Name VARCHAR, "
                                 "UniprotId VARCHAR, SmedGD VARCHAR, GenBankId VARCHAR);"
                                 "INSERT INTO Gene (Id, Name) VALUES (1, NULL);")
                    + bent.arg(QStringLiteral("2"), QStringLiteral("1"));
        else if (kind == QLatin1String("missing gene"))
            sql = bent.arg(QStringLiteral("2"), QStringLiteral("99"));
        else
            sql = bent.arg(QStringLiteral("77"), QStringLiteral("NULL"))
                    + QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (3, 'hox');"
                                     "UPDATE ExpressionPattern SET Gene = 3 WHERE Id = 1;");
        QString error;
        QVERIFY2(TestLibrary::exec(source, sql, &error), qPrintable(error));
    }
    const QByteArray before = TestLibrary::bytes(m_target);

    LibraryWindow window(m_target);
    window.show();
    QTRY_VERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Open database to import")).typePath(source);
    if (importerOpens) {
        driver.expectDialog(QStringLiteral("Import data: hostile.trd -> target.trd"),
                            [](QDialog *dialog) { pressOkThenCancel(dialog); });
    }
    auto &expected = driver.expectMessageBox(box).icon(QMessageBox::Critical);
    if (!reason.isEmpty())
        expected.textContains(reason);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(TestLibrary::bytes(m_target), before);
    QVERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
}

void TestLibraryImporter::focusChain_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("expected");
    const QStringList forward {"kindTabs", "modifiedTable", "newTable", "deletedTable",
                               "OK",       "Cancel"};
    QTest::newRow("Tab from the tabs")
            << int(LibraryImporterForm::Genes) << "kindTabs" << false << forward;
    QTest::newRow("Tab on another page")
            << int(LibraryImporterForm::ExpressionPatterns) << "kindTabs" << false << forward;
    QTest::newRow("Tab leaves a filled table")
            << int(LibraryImporterForm::Genes) << "newTable" << false
            << QStringList {"newTable", "deletedTable", "OK",
                            "Cancel",   "kindTabs",     "modifiedTable"};
    QTest::newRow("Shift+Tab from the tabs")
            << int(LibraryImporterForm::Genes) << "kindTabs" << true
            << QStringList {"kindTabs",     "Cancel",   "OK",
                            "deletedTable", "newTable", "modifiedTable"};
}

void TestLibraryImporter::focusChain()
{
    QFETCH(int, page);
    QFETCH(QString, first);
    QFETCH(bool, backwards);
    QFETCH(QStringList, expected);
    QVERIFY(makePair(m_target, m_source, QString::fromLatin1(targetRows),
                     QString::fromLatin1(sourceRows)));
    QVERIFY(openPair(m_target, m_source));
    std::unique_ptr<LibraryImporterForm> importer = startImporter();
    // Only the shown page has made its tables; the others make theirs when
    // they are first shown, with the rows listed meanwhile.
    for (int kind = 0; kind < LibraryImporterForm::KindCount; ++kind)
        QCOMPARE(importer->page(LibraryImporterForm::Kind(kind))->isBuilt(), kind == 0);
    const int listed = importer->page(LibraryImporterForm::Kind(page))->rowCount();
    importer->tabs()->setCurrentIndex(page);
    QVERIFY(importer->page(LibraryImporterForm::Kind(page))->isBuilt());
    QCOMPARE(importer->page(LibraryImporterForm::Kind(page))->rowCount(), listed);
    // Every page has its tables under the same names: the shown page's.
    QWidget *start = first == QLatin1String("kindTabs")
            ? importer->findChild<QWidget *>(first)
            : importer->page(LibraryImporterForm::Kind(page))->findChild<QWidget *>(first);
    QVERIFY(start);
    const QStringList chain = backwards ? KestrinLab::Testing::backtabChain(importer.get(), start)
                                        : KestrinLab::Testing::tabChain(importer.get(), start);
    QCOMPARE(chain, expected);
}

void TestLibraryImporter::windowReadsSourceThroughOncePerImport_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("indexed source") << true;
    QTest::newRow("source without indexes") << false;
}

void TestLibraryImporter::windowReadsSourceThroughOncePerImport()
{
    QFETCH(bool, indexed);
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    QVERIFY(TestLibrary::exec(m_source, generatedRows(4)));
    if (!indexed)
        QVERIFY(dropIndexes(m_source));

    LibraryWindow window(m_target);
    window.show();
    QTRY_VERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    // Two imports of the same file: the check that walks every table runs
    // once for each, not once in the window and again in its dialog.
    for (bool accept : {false, true}) {
        const int before = LibraryImporterForm::readThroughCount();
        ModalDriver driver;
        driver.expectFileDialog(QStringLiteral("Open database to import")).typePath(m_source);
        driver.expectDialog(QStringLiteral("Import data: source.trd -> target.trd"),
                            [accept](QDialog *dialog) {
                                auto *importer = qobject_cast<LibraryImporterForm *>(dialog);
                                QTimer::singleShot(0, dialog, [importer, accept] {
                                    if (!QTest::qWaitFor([importer] {
                                            return importer->tabs()->tabText(4).contains('(');
                                        }))
                                        return;
                                    if (accept)
                                        clickOk(importer);
                                    else
                                        importer->reject();
                                });
                            });
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QCOMPARE(LibraryImporterForm::readThroughCount() - before, 1);
    }
    QCOMPARE(scalar(m_target, "SELECT COUNT(*) FROM ExpressionPattern WHERE Id > 0").toInt(),
             2 + 2 + 8);
}

void TestLibraryImporter::comparisonReadsOnlyWhatItCompares_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("indexesMade");
    // Against a new library only the wild types are compared: a few scans.
    QTest::newRow("new library, indexed source") << true << false << false;
    QTest::newRow("new library, source without indexes") << false << false << false;
    // Against a copy every body plan and pattern: the children are indexed.
    QTest::newRow("copy, indexed source") << true << true << false;
    QTest::newRow("copy, source without indexes") << false << true << true;
}

void TestLibraryImporter::comparisonReadsOnlyWhatItCompares()
{
    QFETCH(bool, indexed);
    QFETCH(bool, copy);
    QFETCH(bool, indexesMade);
    QVERIFY(!TestLibrary::create(m_source).isEmpty());
    QVERIFY(TestLibrary::exec(m_source, generatedRows(24)));
    if (copy) {
        QFile::remove(m_target);
        QVERIFY(QFile::copy(m_source, m_target));
    } else {
        QVERIFY(!TestLibrary::create(m_target).isEmpty());
    }
    if (!indexed)
        QVERIFY(dropIndexes(m_source));
    QVERIFY(openPair(m_target, m_source));
    StatementTrace sourceTrace(m_sourceDb.get());
    auto importer = startImporter();
    QCOMPARE(importer->listedTotal() == 0, copy);

    // The tables whose keys are listed are walked whole by their key
    // statements alone, and none is counted besides; the others are read
    // as far as their first row.
    QStringList counted;
    QStringList firstRows;
    int temporaryTables = 0;
    for (const QString &statement : sourceTrace.statements()) {
        if (statement.startsWith(QLatin1String("SELECT COUNT(*) FROM ")))
            counted << statement;
        if (statement.endsWith(QLatin1String(" LIMIT 1")))
            firstRows << statement.section(QLatin1Char(' '), -3, -3);
        if (statement.startsWith(QLatin1String("CREATE TEMP TABLE")))
            ++temporaryTables;
    }
    QCOMPARE(counted, QStringList());
    QCOMPARE(firstRows.size(), 16);
    firstRows.removeDuplicates();
    QCOMPARE(firstRows.size(), 16);
    QCOMPARE(m_sourceDb->temporaryChildIndexesMade(), temporaryTables);
    QCOMPARE(temporaryTables > 0, indexesMade);
}

void TestLibraryImporter::damagedSourceNamesItsTable_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<bool>("compared");
    // Both pass the check, which reads only the first pages of such tables.
    QTest::newRow("wild type's regions, met by the comparison") << "Region" << true;
    QTest::newRow("pattern images, met by the import") << "ExpressionImage" << false;
}

void TestLibraryImporter::damagedSourceNamesItsTable()
{
    QFETCH(QString, damaged);
    QFETCH(bool, compared);
    QString error;
    QString source;
    if (damaged == QLatin1String("Region")) {
        source = Testing::DamagedLibrary::create(
                QStringLiteral("damaged.trd"), Testing::DamagedLibrary::damagedRegionPage, &error);
    } else {
        // Images of one pattern over many pages; the last page written
        // holds the last of them.
        source = TestLibrary::createWithoutIndexes(QStringLiteral("damaged.trd"));
        QVERIFY(!source.isEmpty());
        QVERIFY(TestLibrary::exec(
                source,
                QStringLiteral(
                        "INSERT INTO Gene (Id, Name) VALUES (1, 'wnt');"
                        "INSERT INTO Publication (Id, Title) VALUES (1, 'Worms');"
                        "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) "
                        "VALUES (1, 1, 1, 1);"
                        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE "
                        "i < 400) INSERT INTO ExpressionImage (ExpressionPattern, Name, Caption, "
                        "Republishable, Evidence, Data) SELECT 1, 'a.png', 'c', 0, 2, "
                        "zeroblob(400) FROM k;"),
                &error));
        QVERIFY(TestLibrary::damageLastPage(source));
    }
    QVERIFY2(!source.isEmpty(), qPrintable(error));
    QVERIFY(!TestLibrary::create(m_target).isEmpty());
    const QByteArray before = TestLibrary::bytes(m_target);
    const QByteArray sourceBefore = TestLibrary::bytes(source);

    LibraryWindow window(m_target);
    window.show();
    QTRY_VERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Open database to import")).typePath(source);
    // Damage met by the comparison is told as it runs, before the dialog
    // is seen; the import's once Ok is pressed, the dialog staying open.
    bool listed = false;
    if (!compared) {
        driver.expectDialog(QStringLiteral("Import data: damaged.trd -> target.trd"),
                            [&listed](QDialog *dialog) { pressOkThenCancel(dialog, &listed); });
    }
    driver.expectMessageBox(QStringLiteral("Cannot import data"))
            .icon(QMessageBox::Critical)
            .textContains(QStringLiteral("The file damaged.trd cannot be imported: it is not a "
                                         "complete library. The table %1 cannot be read (")
                                  .arg(damaged));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(listed, !compared);
    QCOMPARE(TestLibrary::bytes(m_target), before);
    QCOMPARE(TestLibrary::bytes(source), sourceBefore);
}

TARVEL_TEST_MAIN(TestLibraryImporter)
#include "tst_libraryimporter.moc"

void TestLibraryImporter::workGrowsWithTheLibrary_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("indexed source") << true;
    QTest::newRow("source without indexes") << false;
}

void TestLibraryImporter::workGrowsWithTheLibrary()
{
    QFETCH(bool, indexed);
    // The same library at two sizes, compared with and imported into a new
    // library, from a source with or without indexes; the indexed twin of
    // each is imported too, as the reference of what is written.
    const int sizes[] = {15, 60};
    qint64 steps[2] = {};
    qint64 statements[2] = {};
    int progressMoves[2] = {};
    int listed[2] = {};
    for (int i = 0; i < 2; ++i) {
        QString dumps[2];
        for (bool measured : {true, false}) {
            const bool withIndexes = measured ? indexed : true;
            const QString name = QStringLiteral("%1-%2").arg(i).arg(measured);
            const QString source = QDir::current().absoluteFilePath(name + "-src.trd");
            const QString target = QDir::current().absoluteFilePath(name + "-dst.trd");
            QVERIFY(!(withIndexes ? TestLibrary::create(source)
                                  : TestLibrary::createWithoutIndexes(source))
                             .isEmpty());
            QVERIFY(!TestLibrary::create(target).isEmpty());
            QString error;
            QVERIFY2(TestLibrary::exec(source, generatedRows(sizes[i]), &error), qPrintable(error));
            QVERIFY(openPair(target, source));
            {
                WorkCount sourceWork(m_sourceDb.get());
                WorkCount targetWork(m_targetDb.get());
                const int movesBefore = LibraryImporterForm::progressUpdateCount();
                // The progress stays hidden however slow the build (with
                // sanitizers, say): the driver below answers boxes only.
                auto importer = startImporter(3600 * 1000);
                QCOMPARE(importer->page(LibraryImporterForm::ExpressionPatterns)
                                 ->rowCount(Page::New),
                         2 * sizes[i]);
                ModalDriver driver;
                clickOk(importer.get());
                QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
                QVERIFY(driver.seen().isEmpty());
                QCOMPARE(importer->result(), int(QDialog::Accepted));
                if (measured) {
                    steps[i] = sourceWork.steps() + targetWork.steps();
                    statements[i] = sourceWork.statements() + targetWork.statements();
                    progressMoves[i] = LibraryImporterForm::progressUpdateCount() - movesBefore;
                    listed[i] = importer->listedTotal();
                }
            }
            closePair();
            QCOMPARE(scalar(target, "SELECT COUNT(*) FROM ExpressionImage").toInt(), 2 * sizes[i]);
            QCOMPARE(TestLibrary::column(target, "PRAGMA foreign_key_check").size(), 0);
            dumps[measured] = dump(target);
        }
        // What is written does not depend on the source's indexes.
        QCOMPARE(dumps[true], dumps[false]);
    }
    const double growth = double(sizes[1]) / sizes[0];
    qInfo("per pattern: %.0f then %.0f steps, %.1f then %.1f statements",
          double(steps[0]) / (2 * sizes[0]), double(steps[1]) / (2 * sizes[1]),
          double(statements[0]) / (2 * sizes[0]), double(statements[1]) / (2 * sizes[1]));
    // Linear work grows as the library does; a whole table read for each
    // record grows with its square.
    QVERIFY2(steps[1] < 1.25 * growth * steps[0],
             qPrintable(QStringLiteral("%1 steps, then %2").arg(steps[0]).arg(steps[1])));
    QVERIFY2(statements[1] < 1.25 * growth * statements[0],
             qPrintable(QStringLiteral("%1 statements, then %2")
                                .arg(statements[0])
                                .arg(statements[1])));
    // Each move of a progress runs the event loop and paints: the comparison
    // and the import move theirs about a hundred times each, however many
    // rows they walk.
    QVERIFY2(listed[1] > 2 * 101 && progressMoves[1] <= 2 * 101,
             qPrintable(QStringLiteral("%1 progress moves for %2 listed rows, then %3 for %4")
                                .arg(progressMoves[0])
                                .arg(listed[0])
                                .arg(progressMoves[1])
                                .arg(listed[1])));
}

void TestLibraryImporter::importReadsEachSourceRowOnce_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<bool>("targetHoldsReferences");
    QTest::newRow("indexed, new references") << true << false;
    QTest::newRow("indexed, references in the target") << true << true;
    QTest::newRow("without indexes, new references") << false << false;
    QTest::newRow("without indexes, references in the target") << false << true;
}

void TestLibraryImporter::importReadsEachSourceRowOnce()
{
    QFETCH(bool, indexed);
    QFETCH(bool, targetHoldsReferences);
    // Two patterns per gene and per publication, all marking organ picture 1.
    const int sizes[] = {6, 24};
    int prepared[2] = {};
    int textsBuilt[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int n = sizes[i];
        const QString source
                = QDir::current().absoluteFilePath(QStringLiteral("%1-src.trd").arg(i));
        const QString target
                = QDir::current().absoluteFilePath(QStringLiteral("%1-dst.trd").arg(i));
        QVERIFY(!(indexed ? TestLibrary::create(source) : TestLibrary::createWithoutIndexes(source))
                         .isEmpty());
        QVERIFY(!TestLibrary::create(target).isEmpty());
        QString error;
        QVERIFY2(TestLibrary::exec(source, generatedRows(n), &error), qPrintable(error));
        if (targetHoldsReferences) {
            QVERIFY2(TestLibrary::exec(
                             target,
                             QStringLiteral(
                                     "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                     "FROM k WHERE i < %1) INSERT INTO Gene (Id, Name) SELECT "
                                     "100 + i, 'gene ' || i FROM k;"
                                     "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                     "FROM k WHERE i < %1) INSERT INTO Publication (Id, Title, "
                                     "Year) SELECT 100 + i, 'Paper ' || i, 2000 FROM k;")
                                     .arg(n),
                             &error),
                     qPrintable(error));
        }
        QVERIFY(openPair(target, source));
        {
            auto importer = startImporter(3600 * 1000);
            QCOMPARE(importer->page(LibraryImporterForm::ExpressionPatterns)->rowCount(Page::New),
                     2 * n);
            QCOMPARE(importer->page(LibraryImporterForm::Genes)->rowCount(Page::New),
                     targetHoldsReferences ? 0 : n);
            StatementTrace sourceTrace(m_sourceDb.get());
            const int sourcePrepared = m_sourceDb->preparedCount();
            const int targetPrepared = m_targetDb->preparedCount();
            const int targetTexts = m_targetDb->insertTextsBuilt();
            ModalDriver driver;
            clickOk(importer.get());
            QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
            QCOMPARE(importer->result(), int(QDialog::Accepted));
            prepared[i] = m_sourceDb->preparedCount() - sourcePrepared + m_targetDb->preparedCount()
                    - targetPrepared;
            textsBuilt[i] = m_targetDb->insertTextsBuilt() - targetTexts;

            // A gene or publication new to the target is read once to be
            // saved there; a pattern takes the target's and reads none.
            auto rowReads = [&sourceTrace](const char *table) {
                const QString start = QStringLiteral("SELECT * FROM %1 WHERE Id = ").arg(table);
                int reads = 0;
                for (const QString &statement : sourceTrace.statements())
                    reads += statement.startsWith(start) ? 1 : 0;
                return reads;
            };
            QCOMPARE(rowReads("Gene"), targetHoldsReferences ? 0 : n);
            QCOMPARE(rowReads("Publication"), targetHoldsReferences ? 0 : n);
            QCOMPARE(rowReads("OrganExpression"), 1);
        }
        closePair();
        QCOMPARE(scalar(target,
                        "SELECT COUNT(*) FROM ExpressionPatternOrgan o JOIN OrganExpression p "
                        "ON o.OrganExpression = p.Id WHERE p.Id = 1")
                         .toInt(),
                 2 * n);
        QCOMPARE(scalar(target,
                        "SELECT COUNT(DISTINCT Gene) FROM ExpressionPattern "
                        "WHERE Comment LIKE 'pattern %'")
                         .toInt(),
                 n);
    }
    // Statements are prepared and insert texts built once per kind of row,
    // however many rows an import writes.
    QCOMPARE(prepared[1], prepared[0]);
    QCOMPARE(textsBuilt[1], textsBuilt[0]);
    QVERIFY(textsBuilt[0] > 0);
}

void TestLibraryImporter::sourceChangedAfterComparison()
{
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    QVERIFY(dropIndexes(m_source));
    QVERIFY(openPair(m_target, m_source));
    // The comparison reads the shared pattern's children; another program
    // then adds an image to a New pattern before Ok.
    auto importer = startImporter();
    QVERIFY(TestLibrary::exec(
            m_source,
            QStringLiteral("INSERT INTO ExpressionImage (ExpressionPattern, Name, Caption, "
                           "Republishable, Evidence, Data) VALUES (2, 'c.png', 'third', 0, 2, "
                           "X'01');"
                           "DELETE FROM ExpressionImage WHERE Caption = 'first';")));
    ModalDriver driver;
    clickOk(importer.get());
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(importer->result(), int(QDialog::Accepted));
    QCOMPARE(texts(m_target,
                   "SELECT i.Caption FROM ExpressionImage i JOIN ExpressionPattern e "
                   "ON i.ExpressionPattern = e.Id WHERE e.Comment = 'new pattern' "
                   "ORDER BY i.Id"),
             QStringList({"second", "third"}));
}

void TestLibraryImporter::sourceFileStaysAsItWas_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("indexed source") << true;
    QTest::newRow("source without indexes") << false;
}

void TestLibraryImporter::sourceFileStaysAsItWas()
{
    QFETCH(bool, indexed);
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    QVERIFY(TestLibrary::exec(m_source, generatedRows(4)));
    if (!indexed)
        QVERIFY(dropIndexes(m_source));
    const QByteArray before = TestLibrary::bytes(m_source);
    const QStringList files = QDir::current().entryList(QDir::Files);

    LibraryWindow window(m_target);
    window.show();
    QTRY_VERIFY(window.windowTitle().startsWith(QLatin1String("target.trd")));
    QString report;
    QVERIFY2(importThroughWindow(&window, m_source, &report), qPrintable(report));
    QCOMPARE(scalar(m_target, "SELECT COUNT(*) FROM ExpressionPattern WHERE Id > 0").toInt(),
             2 + 2 + 8);
    // Not a byte of the source changed, and nothing was left beside it.
    QCOMPARE(TestLibrary::bytes(m_source), before);
    QStringList after = QDir::current().entryList(QDir::Files);
    after.removeAll(QStringLiteral("out.log"));
    QCOMPARE(after, files);
}

void TestLibraryImporter::comparisonReadsEachKeyOnce()
{
    QVERIFY(makePair(m_target, m_source, QLatin1String(targetRows), QLatin1String(sourceRows)));
    QVERIFY(openPair(m_target, m_source));
    StatementTrace sourceTrace(m_sourceDb.get());
    StatementTrace targetTrace(m_targetDb.get());
    auto importer = startImporter();
    QCOMPARE(tabTextsOf(importer.get()),
             QStringList({tabTexts[0], tabTexts[1], tabTexts[2], tabTexts[3], tabTexts[4]}));
    const char *const keyQueries[]
            = {"SELECT Morphology.Id, Morphology.Name || ' - ' || Species.Name FROM Morphology",
               "SELECT * FROM Gene", "SELECT * FROM Species", "SELECT * FROM Publication",
               "SELECT ExpressionPattern.Id, Morphology.Name || ' - ' || Gene.Name"};
    auto runs = [](const StatementTrace &trace, const QString &start) {
        int count = 0;
        for (const QString &statement : trace.statements()) {
            if (statement.startsWith(start) && !statement.contains(QLatin1String("WHERE")))
                ++count;
        }
        return count;
    };
    for (const char *query : keyQueries) {
        QCOMPARE(runs(sourceTrace, QLatin1String(query)), 1);
        QCOMPARE(runs(targetTrace, QLatin1String(query)), 1);
    }
    // The check that the source is readable reads them, and counts nothing.
    for (const QString &statement : sourceTrace.statements())
        QVERIFY2(!statement.startsWith(QLatin1String("SELECT COUNT(*) FROM ")),
                 qPrintable(statement));
}
