/*
 * Drives the four record lists (genes, species, publications and drugs) through the UI against a
 * fixture library built from the rows below, then checks both the widgets and the stored rows.
 * Each test calls showList first, which builds the list, attaches a spy to its count signal and
 * loads the model. Clicks, modal dialogs and message boxes are then driven in the order a user
 * would meet them. The helpers read names from the view's column 1, and the file's own rows are
 * read back in Id order. Dialog scripts are queued on a ModalDriver before the click that opens
 * them.
 */
#include "DB.h"
#include "DataTableView.h"
#include "DialogFields.h"
#include "DrugsWidget.h"
#include "GenesWidget.h"
#include "ModalDriver.h"
#include "PublicationsWidget.h"
#include "RecordFixtures.h"
#include "SpeciesWidget.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"

#include <memory>

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTextDocument>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Genes: alpha is drawn in a pattern, beta is part of an experiment only,
// gamma is free, delta is kept by the file itself (a trigger), and gene 5,
// whose name is markup, is drawn in a pattern. Publications: A is the
// publication of an experiment, B of a pattern only, C and D are free (D kept
// by a trigger). Drugs: nocodazole is given in an experiment. Species: the
// script's three have morphologies, "Free species" has none.
const char *const libraryRows
        = "INSERT INTO Gene (Id, Name, UniprotId, SmedGD, GenBankId) VALUES "
          "(1, 'alpha', 'Q1', 'S1', 'G1'), (2, 'beta', NULL, NULL, NULL), (3, 'gamma', 'Q3', NULL, "
          "NULL),"
          "(4, 'delta', NULL, NULL, NULL), (5, '<i>x</i> & \"y\"', NULL, NULL, NULL);"
          "INSERT INTO Publication (Id, Title, URL, Year) VALUES "
          "(1, 'Pub A', 'https://papers.invalid/a', 2001), (2, 'Pub B', NULL, 2002),"
          "(3, 'Pub C', '', 2003), (4, 'Pub D', NULL, 2004);"
          "INSERT INTO Drug (Id, Name) VALUES (1, 'nocodazole'), (2, 'colchicine');"
          "INSERT INTO Species (Id, Name, UniprotId, PlanMineId) VALUES (4, 'Free species', 'U4', "
          "'P4');"
          "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);"
          "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1);"
          "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'cut', 1);"
          "INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, 'exp', 1, 1);"
          "INSERT INTO ExperimentGene (Id, Experiment, Gene) VALUES (1, 1, 2);"
          "INSERT INTO ExperimentDrug (Id, Experiment, Drug, StartTime, EndTime) VALUES (1, 1, 1, "
          "0, 1);"
          "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (1, 1, 1, 2), "
          "(2, 1, 5, NULL);"
          "CREATE TRIGGER keepDelta BEFORE DELETE ON Gene WHEN old.Name = 'delta' "
          "BEGIN SELECT RAISE(ABORT, 'delta is kept'); END;"
          "CREATE TRIGGER keepPubD BEFORE DELETE ON Publication WHEN old.Title = 'Pub D' "
          "BEGIN SELECT RAISE(ABORT, 'Pub D is kept'); END;";

// Ties a list kind, as written in the data rows, to the table and the column that holds its name
// or title.
struct KindInfo
{
    // The kind string used in test data and passed to makeList, such as "genes".
    const char *kind;
    // The table queried for that kind; copyRecord also builds the input label from it, so "Gene"
    // yields "Gene name:".
    const char *table;
    // Publications keep their label in Title; the other three keep it in Name.
    const char *nameColumn;
};

// One entry per list kind; kindInfo scans this array in order.
const KindInfo kinds[] = {{"genes", "Gene", "Name"},
                          {"species", "Species", "Name"},
                          {"publications", "Publication", "Title"},
                          {"drugs", "Drug", "Name"}};

// Returns the entry whose kind matches exactly. An unknown kind falls back to the first entry, the
// genes one, rather than failing.
const KindInfo &kindInfo(const QString &kind)
{
    for (const KindInfo &info : kinds) {
        if (kind == QLatin1String(info.kind))
            return info;
    }
    return kinds[0];
}

// Builds the widget for a kind, handing it the library. Any kind that is not genes, species or
// publications gets a DrugsWidget, so a typo silently tests drugs.
RecordListWidget *makeList(const QString &kind, DB *db)
{
    if (kind == QLatin1String("genes"))
        return new GenesWidget(db);
    if (kind == QLatin1String("species"))
        return new SpeciesWidget(db);
    if (kind == QLatin1String("publications"))
        return new PublicationsWidget(db);
    return new DrugsWidget(db);
}

// Looks for a button among all the list's descendants by its exact text, mnemonic ampersand
// included, so "&Edit" matches and "Edit" does not. Returns the first match or nullptr.
QPushButton *listButton(QWidget *list, const QString &text)
{
    const QList<QPushButton *> buttons = list->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Renders rich text and returns what a reader would see. For example, an escaped
// "&lt;i&gt;x&lt;/i&gt; &amp; &quot;y&quot;" comes back as the literal <i>x</i> & "y", which is
// how the tests tell escaped names from names taken as markup.
QString plain(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// Takes the place of the desktop's URL opener. QDesktopServices calls the slot named "open" for
// each registered scheme, so the slot's name must match the string given to setUrlHandler.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every address passed to open, in the order received; the tests compare the whole list to
    // prove exactly one open or none.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Each slot runs on a fresh fixture library built by init and torn down by cleanup. The data
// functions feed the slot of the same name one row at a time.
class TestListWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsAndCounts_data();
    void listsAndCounts();
    void buttonsFollowSelection();
    void deleteRefusesRecordsInUse_data();
    void deleteRefusesRecordsInUse();
    void newRecord_data();
    void newRecord();
    void copyRecord_data();
    void copyRecord();
    void editRecord_data();
    void editRecord();
    void renameSpeciesToItsOwnName();
    void failedSaveIsShown_data();
    void failedSaveIsShown();
    void updateModelSelectsRowAndKeepsSort();
    void contextMenuSearches_data();
    void contextMenuSearches();
    void damagedTableIsReported();
    void publicationAddressOpens();
    void longAddressOpensWhole();

private:
    // Replaces any current list with a new one of the given kind and returns it. The spy and the
    // model load are both set up inside.
    RecordListWidget *showList(const QString &kind);
    // The list's table view; the helpers below assume exactly the one found here.
    DataTableView *view() const { return list->findChild<DataTableView *>(); }
    // Finds the row whose column 1 reads the given name and returns that cell's index. It scans
    // rows in view order and returns the first match, or an invalid index when the name is not
    // shown.
    QModelIndex rowOf(const QString &name) const;
    void clickRow(const QString &name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QStringList shownNames() const;
    QString currentName() const;
    QStringList names(const QString &kind) const;
    int lastCount() const;

    // Owns the on-disk fixture; the list and its model use its DB, so it must outlive both.
    std::unique_ptr<FixtureLibrary> library;
    // The list under test, replaced by each showList call.
    std::unique_ptr<RecordListWidget> list;
    // Records every nEleChanged emission of the current list; it is attached before the first load
    // so that load's count is the first entry.
    std::unique_ptr<QSignalSpy> counts;
};

// Sets the organization and application names so that a default-constructed QSettings reaches the
// application's own store.
void TestListWidgets::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

// Gives each test slot the same clean starting point.
void TestListWidgets::init()
{
    // Wipes stored settings so state left by an earlier test, such as a saved sort, cannot leak
    // into this one.
    QSettings().clear();
    // Creates the library file and runs the rows script on it; any error from that script fails
    // the slot before it starts.
    library.reset(new FixtureLibrary(QStringLiteral("lists.trd"), QString::fromUtf8(libraryRows)));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

// Tears down in dependency order: the spy watches the list, and the list uses the library's DB, so
// each goes before what it depends on.
void TestListWidgets::cleanup()
{
    counts.reset();
    list.reset();
    library.reset();
}

// The order matters: the spy exists before updateModel so the first count is recorded, and the
// window is exposed before any test computes visualRect or sends clicks.
RecordListWidget *TestListWidgets::showList(const QString &kind)
{
    list.reset(makeList(kind, library->db()));
    // The signal carries the count followed by the singular and plural nouns, as listsAndCounts
    // checks.
    counts.reset(new QSignalSpy(list.get(), SIGNAL(nEleChanged(int, QString, QString))));
    list->resize(700, 500);
    list->show();
    // A window that never becomes exposed only warns, so later clicks may miss and fail on their
    // own asserts.
    if (!QTest::qWaitForWindowExposed(list.get()))
        qWarning("list not exposed");
    // Zero asks for no row to be selected; updateModelSelectsRowAndKeepsSort shows that a nonzero
    // Id selects that record.
    list->updateModel(0);
    return list.get();
}

// Column 1 holds the displayed name; column 0 is hidden.
QModelIndex TestListWidgets::rowOf(const QString &name) const
{
    QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 1);
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

// Clicks the centre of the named row, so plain, Ctrl and other modifier clicks behave as a user's
// selection would.
void TestListWidgets::clickRow(const QString &name, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = rowOf(name);
    // On an unknown name the check fails and returns from this helper only; the calling test then
    // fails at this point too.
    QVERIFY2(index.isValid(), qPrintable(name));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers,
                      view()->visualRect(index).center());
}

// Lists the names in the view's current sort order, unlike names(), which reads the file in Id
// order.
QStringList TestListWidgets::shownNames() const
{
    QStringList shown;
    QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 1).data().toString();
    return shown;
}

// Reads the name on the current index's row whatever column holds focus; no current index gives an
// empty string.
QString TestListWidgets::currentName() const
{
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? current.sibling(current.row(), 1).data().toString() : QString();
}

// The names or titles in the file, in Id order.
QStringList TestListWidgets::names(const QString &kind) const
{
    // The query is built from the fixed KindInfo strings only, never from user text.
    const KindInfo &info = kindInfo(kind);
    QStringList found;
    const QList<Row> rows = library->rows(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY Id")
                    .arg(QLatin1String(info.nameColumn), QLatin1String(info.table)));
    for (const Row &row : rows)
        found << row.first().toString();
    return found;
}

// The count from the most recent nEleChanged emission, or -1 when the list has not announced one
// yet.
int TestListWidgets::lastCount() const
{
    return counts->isEmpty() ? -1 : counts->last().first().toInt();
}

// One row per kind: the names expected in the view's default sort and the nouns the count signal
// carries.
void TestListWidgets::listsAndCounts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("eleName");
    QTest::addColumn<QString>("eleNameP");

    // The markup-named gene sorts first because '<' comes before every letter; the view sorts the
    // stored text and does not render it.
    QTest::newRow("genes") << "genes"
                           << QStringList {"<i>x</i> & \"y\"", "alpha", "beta", "delta", "gamma"}
                           << "gene"
                           << "genes";
    // Three species come from the library's creation script and one from the rows added here.
    QTest::newRow("species") << "species"
                             << QStringList {"Dugesia dorotocephala", "Dugesia japonica",
                                             "Free species", "Schmidtea mediterranea"}
                             << "species"
                             << "species";
    QTest::newRow("publications") << "publications"
                                  << QStringList {"Pub A", "Pub B", "Pub C", "Pub D"}
                                  << "publication"
                                  << "publications";
    QTest::newRow("drugs") << "drugs" << QStringList {"colchicine", "nocodazole"} << "drug"
                           << "drugs";
}

// Checks the first load, and that clearing and reloading rebuilds the model and announces the
// count again.
void TestListWidgets::listsAndCounts()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, shown);
    QFETCH(QString, eleName);
    QFETCH(QString, eleNameP);

    showList(kind);
    QCOMPARE(shownNames(), shown);
    // Column 0 is loaded but hidden; the helpers rely on names being in column 1.
    QVERIFY(view()->isColumnHidden(0));
    QCOMPARE(counts->size(), 1);
    // With five genes the first emission is {5, "gene", "genes"}.
    QCOMPARE(counts->first(), (QVariantList {shown.size(), eleName, eleNameP}));

    // Clearing empties the view but sends no new count; the spy still holds one entry.
    list->clearModel();
    QCOMPARE(view()->model()->rowCount(), 0);
    QCOMPARE(counts->size(), 1);
    // A library opened again builds a new model.
    list->updateModel(0);
    QCOMPARE(shownNames(), shown);
    QCOMPARE(counts->size(), 2);
    QCOMPARE(lastCount(), shown.size());
}

// Copy and Edit need exactly one selected row and Delete needs at least one; each digit of the
// pattern below is 1 when that button is enabled, in the order Copy, Edit, Delete.
void TestListWidgets::buttonsFollowSelection()
{
    showList(QStringLiteral("genes"));
    QPushButton *copy = listButton(list.get(), QStringLiteral("&Copy"));
    QPushButton *edit = listButton(list.get(), QStringLiteral("&Edit"));
    QPushButton *remove = listButton(list.get(), QStringLiteral("&Delete"));
    QVERIFY(copy && edit && remove && listButton(list.get(), QStringLiteral("&New")));
    // Builds a string such as "001" from the three enabled flags so a whole state is checked in
    // one comparison.
    auto enabled = [&]() {
        return QString::fromLatin1("%1%2%3")
                .arg(copy->isEnabled())
                .arg(edit->isEnabled())
                .arg(remove->isEnabled());
    };

    QCOMPARE(enabled(), QStringLiteral("000"));
    // One row selected: all three buttons are enabled.
    clickRow(QStringLiteral("beta"));
    QCOMPARE(enabled(), QStringLiteral("111"));
    // Ctrl adds gamma, making two rows; only Delete stays enabled.
    clickRow(QStringLiteral("gamma"), Qt::ControlModifier);
    QCOMPARE(enabled(), QStringLiteral("001"));
    // Ctrl on gamma again deselects it, which brings back the single-row state.
    clickRow(QStringLiteral("gamma"), Qt::ControlModifier);
    QCOMPARE(enabled(), QStringLiteral("111"));
    // Deselecting the last row leaves nothing selected, and all three go off.
    clickRow(QStringLiteral("beta"), Qt::ControlModifier);
    QCOMPARE(enabled(), QStringLiteral("000"));

    // A refresh drops the selection, and the buttons follow.
    clickRow(QStringLiteral("beta"));
    // Reloading with Id 0 selects nothing, and the buttons must follow the selection's reset.
    list->updateModel(0);
    QCOMPARE(enabled(), QStringLiteral("000"));
}

// Each row selects some records, answers the confirmation, and lists one refusal box per record
// the list declines, as well as the names left and the writes traced.
void TestListWidgets::deleteRefusesRecordsInUse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("inUseTitle");
    // The refused names as the boxes show them, in selection order.
    QTest::addColumn<QStringList>("refusedTexts");
    QTest::addColumn<QStringList>("left");
    // What the batch writes: refused records are not even tried unless only
    // the file itself refuses them.
    QTest::addColumn<QStringList>("writes");

    // The confirmation text for genes; the other kinds give theirs inline.
    const QString genes = QStringLiteral("This action will completely delete the selected Genes "
                                         "from the database! Are you sure?");
    // Builds the text a refusal box shows for a named gene once plain() has turned its rich text
    // back into plain text.
    auto gene = [](const QString &name) {
        return "The Gene \"" + name
                + "\" cannot be deleted because it is part of an expression pattern.";
    };
    auto publication = [](const QString &name) {
        return "The publication \"" + name
                + "\" cannot be deleted because it contains experiments included in the database.";
    };
    // All five genes in Id order, as names() returns them when nothing is deleted.
    const QStringList allGenes {"alpha", "beta", "gamma", "delta", "<i>x</i> & \"y\""};

    // Only gamma and delta reach the file: gamma is deleted, while delta's DELETE runs and is
    // undone by its trigger, which also yields a refusal box.
    QTest::newRow("genes: pattern, experiment, file refuse; free one goes")
            << "genes" << QStringList {"alpha", "beta", "gamma", "delta", "<i>x</i> & \"y\""}
            << int(QMessageBox::Yes) << genes << "Gene in use"
            << QStringList {gene("alpha"), gene("beta"), gene("delta"), gene("<i>x</i> & \"y\"")}
            << QStringList {"alpha", "beta", "delta", "<i>x</i> & \"y\""}
            << QStringList {"BEGIN TRANSACTION;", "DELETE Gene 3", "DELETE Gene 4", "COMMIT;"};
    // No boxes: the batch only deletes gamma, Id 3.
    QTest::newRow("genes: only free ones")
            << "genes" << QStringList {"gamma"} << int(QMessageBox::Yes) << genes << "Gene in use"
            << QStringList() << QStringList {"alpha", "beta", "delta", "<i>x</i> & \"y\""}
            << QStringList {"BEGIN TRANSACTION;", "DELETE Gene 3", "COMMIT;"};
    // Cancel at the question: no refusal boxes, no writes and no transaction at all.
    QTest::newRow("genes: cancelled")
            << "genes" << QStringList {"gamma", "alpha"} << int(QMessageBox::Cancel) << genes
            << "Gene in use" << QStringList() << allGenes << QStringList();
    // Selection order is kept: Pub D's DELETE is tried first and aborted by its trigger, then Pub
    // C's succeeds.
    QTest::newRow("publications: experiment, pattern, file refuse")
            << "publications" << QStringList {"Pub D", "Pub C", "Pub B", "Pub A"}
            << int(QMessageBox::Yes)
            << "This action will completely delete the selected publications from the database! "
               "Are "
               "you sure?"
            << "Publication in use"
            << QStringList {publication("Pub D"), publication("Pub B"), publication("Pub A")}
            << QStringList {"Pub A", "Pub B", "Pub D"}
            << QStringList {"BEGIN TRANSACTION;", "DELETE Publication 4", "DELETE Publication 3",
                            "COMMIT;"};
    // Only the free species, Id 4, is deleted.
    QTest::newRow("species: one with morphologies")
            << "species" << QStringList {"Dugesia japonica", "Free species"}
            << int(QMessageBox::Yes)
            << "This action will completely delete the selected species from the database! Are you "
               "sure?"
            << "Species in use"
            << QStringList {"The species \"Dugesia japonica\" cannot be deleted because it is used "
                            "in "
                            "morphologies included in the database."}
            << QStringList {"Dugesia japonica", "Schmidtea mediterranea", "Dugesia dorotocephala"}
            << QStringList {"BEGIN TRANSACTION;", "DELETE Species 4", "COMMIT;"};
    // Colchicine, Id 2, goes; nocodazole is refused because of the experiment drug row.
    QTest::newRow("drugs: one given in an experiment")
            << "drugs" << QStringList {"colchicine", "nocodazole"} << int(QMessageBox::Yes)
            << "This action will completely delete the selected drugs from the database! Are you "
               "sure?"
            << "Drug in use"
            << QStringList {"The drug \"nocodazole\" cannot be deleted because it is part of an "
                            "experiment."}
            << QStringList {"nocodazole"}
            << QStringList {"BEGIN TRANSACTION;", "DELETE Drug 2", "COMMIT;"};
}

// Selects the rows, scripts the question and every refusal box in advance, clicks Delete, and then
// checks the boxes, the writes, the file and the view.
void TestListWidgets::deleteRefusesRecordsInUse()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, selected);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, inUseTitle);
    QFETCH(QStringList, refusedTexts);
    QFETCH(QStringList, left);
    QFETCH(QStringList, writes);

    showList(kind);
    // Trace starts after the list is loaded so only writes caused by the Delete click are
    // captured.
    StatementTrace trace(library->db());
    // The first name is a plain click, replacing any selection; the rest are added with Ctrl in
    // the data's order.
    clickRow(selected.first());
    for (const QString &name : selected.mid(1))
        clickRow(name, Qt::ControlModifier);

    // The driver answers boxes in the order they are queued: the question first, then one critical
    // box per refused record, each closed with Cancel.
    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("Warning"))
            .icon(QMessageBox::Warning)
            .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            .text(question)
            .answer(QMessageBox::StandardButton(answer));
    for (int i = 0; i < refusedTexts.size(); ++i) {
        driver.expectMessageBox(inUseTitle)
                .icon(QMessageBox::Critical)
                .buttons(QMessageBox::Cancel)
                .answer(QMessageBox::Cancel);
    }
    QTest::mouseClick(listButton(list.get(), QStringLiteral("&Delete")), Qt::LeftButton);
    // Fails with the driver's report if a box was missing, unexpected or different from its
    // script.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Names from the library are escaped, so the box shows them as they are.
    QStringList shownTexts;
    // Skips the question box, so only refusal texts are compared, in the order they were shown.
    for (const ModalDriver::Seen &seen : driver.seen().mid(1)) {
        QCOMPARE(seen.textFormat, Qt::RichText);
        shownTexts << plain(seen.text);
    }
    QCOMPARE(shownTexts, refusedTexts);

    // SQLite reports a statement again for each program it runs (triggers,
    // reference checks): each counts once.
    QStringList written;
    // Collapses consecutive repeats only, so the same statement run twice in a row counts once
    // while separate deletes stay separate.
    for (const QString &statement : signatures(trace.writes())) {
        if (written.isEmpty() || written.last() != statement)
            written << statement;
    }
    QCOMPARE(written, writes);
    // The file, the view's rows and the last announced count must all agree on what is left.
    QCOMPARE(names(kind), left);
    QCOMPARE(view()->model()->rowCount(), left.size());
    QCOMPARE(lastCount(), left.size());
}

// Each kind is run both saved and cancelled; only a saved publication is expected to end up as the
// current row.
void TestListWidgets::newRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("selected");

    // Row names such as "genes saved" and "genes cancelled" are built from the loop value.
    for (bool accept : {true, false}) {
        const char *how = accept ? "saved" : "cancelled";
        QTest::newRow(qPrintable(QStringLiteral("genes %1").arg(how)))
                << "genes"
                << "epsilon" << accept << false;
        QTest::newRow(qPrintable(QStringLiteral("species %1").arg(how)))
                << "species"
                << "Planaria maculata" << accept << false;
        QTest::newRow(qPrintable(QStringLiteral("drugs %1").arg(how)))
                << "drugs"
                << "taxol" << accept << false;
        QTest::newRow(qPrintable(QStringLiteral("publications %1").arg(how)))
                << "publications"
                << "Pub E" << accept << accept;
    }
}

// Genes and publications use a form with fields; species and drugs use a single input dialog.
void TestListWidgets::newRecord()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, accept);
    QFETCH(bool, selected);

    showList(kind);
    const QStringList before = names(kind);
    // An empty answer is what the input dialog is given when the row expects a cancel; the checks
    // below then expect no new record.
    const QString cancel;

    ModalDriver driver;
    if (kind == QLatin1String("genes")) {
        driver.expectDialog(QStringLiteral("New gene"), [&](QDialog *form) {
            // Fields are found by their label text, mnemonic included.
            ModalDriver::typeInto(field<QLineEdit>(form, QStringLiteral("&Name:")), name);
            ModalDriver::typeInto(field<QLineEdit>(form, QStringLiteral("&UniprotId:")),
                                  QStringLiteral("P42"));
            QTest::mouseClick(
                    dialogButton(form, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                    Qt::LeftButton);
        });
    } else if (kind == QLatin1String("publications")) {
        driver.expectDialog(QStringLiteral("New publication"), [&](QDialog *form) {
            ModalDriver::typeInto(field<QLineEdit>(form, QStringLiteral("&Title:")), name);
            ModalDriver::typeInto(field<QLineEdit>(form, QStringLiteral("&URL:")),
                                  QStringLiteral("https://e.invalid"));
            QTest::mouseClick(
                    dialogButton(form, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                    Qt::LeftButton);
        });
    } else {
        const bool drugs = kind == QLatin1String("drugs");
        // Both input dialogs must open empty, since a new record has no name yet.
        driver.expectInputDialog(drugs ? QStringLiteral("New drug") : QStringLiteral("New species"))
                .label(drugs ? QStringLiteral("Drug name:") : QStringLiteral("Species name:"))
                .shows(QString())
                .typeText(accept ? name : cancel);
    }
    QTest::mouseClick(listButton(list.get(), QStringLiteral("&New")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // A saved record is last in Id order because it gets the highest Id.
    QCOMPARE(names(kind), accept ? before + QStringList {name} : before);
    // After a save the count announced matches the file; after a cancel the last count is still
    // the one from the initial load.
    QCOMPARE(lastCount(), names(kind).size());
    // Only a saved publication becomes current; the other kinds leave no current row.
    QCOMPARE(currentName(), selected ? name : QString());
    if (accept && kind == QLatin1String("genes")) {
        QCOMPARE(
                library->value(QStringLiteral("SELECT UniprotId FROM Gene WHERE Name = 'epsilon'")),
                QVariant(QStringLiteral("P42")));
    }
    // The year was never typed, so the saved row must carry the current year as its default.
    if (accept && kind == QLatin1String("publications")) {
        QCOMPARE(library->rows(
                         QStringLiteral("SELECT URL, Year FROM Publication WHERE Title = 'Pub E'")),
                 (QList<Row> {
                         Row {QStringLiteral("https://e.invalid"), QDate::currentDate().year()}}));
        // Focus returns to the table after the form closes.
        QCOMPARE(list->focusWidget(), view());
    }
}

// Each row copies one record, saves or cancels, and reads the copy back with a query that only
// finds rows above the fixture's highest Id.
void TestListWidgets::copyRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("accept");
    // The copy's row, the name or title first; a value never given reads empty.
    QTest::addColumn<QString>("rowQuery");
    QTest::addColumn<Row>("row");

    // Gene and species copies keep only the name, so their other columns read empty; a publication
    // copy also keeps URL and year.
    for (bool accept : {true, false}) {
        const char *how = accept ? "saved" : "cancelled";
        QTest::newRow(qPrintable(QStringLiteral("genes %1").arg(how)))
                << "genes"
                << "gamma" << accept
                << "SELECT Name, ifnull(UniprotId, ''), ifnull(SmedGD, ''), ifnull(GenBankId, '') "
                   "FROM Gene WHERE Id > 5"
                << Row {"gamma - copy", "", "", ""};
        QTest::newRow(qPrintable(QStringLiteral("species %1").arg(how)))
                << "species"
                << "Free species" << accept
                << "SELECT Name, ifnull(UniprotId, ''), ifnull(PlanMineId, '') FROM Species WHERE "
                   "Id > 4"
                << Row {"Free species - copy", "", ""};
        QTest::newRow(qPrintable(QStringLiteral("drugs %1").arg(how)))
                << "drugs"
                << "colchicine" << accept << "SELECT Name FROM Drug WHERE Id > 2"
                << Row {"colchicine - copy"};
        QTest::newRow(qPrintable(QStringLiteral("publications %1").arg(how)))
                << "publications"
                << "Pub A" << accept << "SELECT Title, URL, Year FROM Publication WHERE Id > 4"
                << Row {"Pub A - copy", "https://papers.invalid/a", 2001};
    }
}

// Selects the source, clicks Copy, and checks the form's prefill, the copied row, the selection
// and focus.
void TestListWidgets::copyRecord()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    QFETCH(bool, accept);
    QFETCH(QString, rowQuery);
    QFETCH(Row, row);

    showList(kind);
    clickRow(source);
    // A copy is named by appending " - copy", for example "gamma - copy".
    const QString copyName = source + QStringLiteral(" - copy");
    const QString cancel;

    ModalDriver driver;
    // Stays true for the input-dialog kinds, which have no form to inspect; for publications it is
    // set only inside the callback, so if the form never opens the check below fails.
    bool formShowsCopy = kind != QLatin1String("publications");
    if (kind == QLatin1String("publications")) {
        driver.expectDialog(QStringLiteral("New publication"), [&](QDialog *form) {
            formShowsCopy = field<QLineEdit>(form, QStringLiteral("&Title:"))->text() == copyName
                    && field<QLineEdit>(form, QStringLiteral("&URL:"))->text()
                            == "https://papers.invalid/a"
                    && field<QSpinBox>(form, QStringLiteral("&Year:"))->value() == 2001;
            QTest::mouseClick(
                    dialogButton(form, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                    Qt::LeftButton);
        });
    } else {
        // Only the gene title is capitalized, as "Copy Gene".
        const QString title = kind == QLatin1String("genes") ? QStringLiteral("Copy Gene")
                : kind == QLatin1String("species")           ? QStringLiteral("Copy species")
                                                             : QStringLiteral("Copy drug");
        // The label is built from the table name, giving "Gene name:", "Species name:" or "Drug
        // name:".
        const QString type = QLatin1String(kindInfo(kind).table);
        driver.expectInputDialog(title)
                .label(type + QStringLiteral(" name:"))
                .shows(copyName)
                .typeText(accept ? copyName : cancel);
    }
    QTest::mouseClick(listButton(list.get(), QStringLiteral("&Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(formShowsCopy);

    // No row above the fixture's Ids means the cancel wrote nothing.
    const QList<Row> copies = library->rows(rowQuery);
    if (accept) {
        QCOMPARE(copies, QList<Row> {row});
        // A saved copy becomes current; a cancel leaves the source selected.
        QCOMPARE(currentName(), copyName);
    } else {
        QCOMPARE(copies, QList<Row>());
        QCOMPARE(currentName(), source);
    }
    QCOMPARE(lastCount(), names(kind).size());
    QCOMPARE(list->focusWidget(), view());
}

// Covers opening the editor both by double-click and by the Edit button, with a new name for each.
void TestListWidgets::editRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("renamed");

    QTest::newRow("gene by double-click") << "genes"
                                          << "gamma" << true << "gamma-2";
    QTest::newRow("gene by button") << "genes"
                                    << "gamma" << false << "gamma-2";
    QTest::newRow("species by double-click") << "species"
                                             << "Free species" << true << "Kept species";
    QTest::newRow("publication by button") << "publications"
                                           << "Pub C" << false << "Pub C, revised";
    QTest::newRow("drug by double-click") << "drugs"
                                          << "colchicine" << true << "colcemid";
}

// Renames a record through its editor and checks that the file, the selection and focus follow.
void TestListWidgets::editRecord()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, doubleClick);
    QFETCH(QString, renamed);

    showList(kind);
    const QStringList before = names(kind);

    ModalDriver driver;
    // Genes and publications are edited in a form; species and drugs in an input dialog that opens
    // showing the old name.
    if (kind == QLatin1String("genes") || kind == QLatin1String("publications")) {
        const bool genes = kind == QLatin1String("genes");
        driver.expectDialog(
                genes ? QStringLiteral("Edit gene") : QStringLiteral("Edit publication"),
                [&renamed, genes](QDialog *form) {
                    ModalDriver::typeInto(field<QLineEdit>(form,
                                                           genes ? QStringLiteral("&Name:")
                                                                 : QStringLiteral("&Title:")),
                                          renamed);
                    QTest::mouseClick(dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
                });
    } else {
        const bool drugs = kind == QLatin1String("drugs");
        driver.expectInputDialog(drugs ? QStringLiteral("Edit drug")
                                       : QStringLiteral("Edit species"))
                .label(drugs ? QStringLiteral("Drug name:") : QStringLiteral("Species name:"))
                .shows(name)
                .typeText(renamed);
    }
    if (doubleClick) {
        // A double-click is a click and then the second press.
        const QPoint at = view()->visualRect(rowOf(name)).center();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        clickRow(name);
        QTest::mouseClick(listButton(list.get(), QStringLiteral("&Edit")), Qt::LeftButton);
    }
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QStringList expected = before;
    // Names are in Id order, so the rename keeps its slot: gamma, at index 2 among the genes,
    // becomes gamma-2 in that same place.
    expected.replace(before.indexOf(name), renamed);
    QCOMPARE(names(kind), expected);
    // The edited row is the selected one.
    QCOMPARE(currentName(), renamed);
    // Exactly one row stays selected after the model reloads.
    QCOMPARE(view()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->focusWidget(), view());
}

// Entering the species' current name raises the duplicate box, then the question opens again still
// showing that name; an empty answer ends it.
void TestListWidgets::renameSpeciesToItsOwnName()
{
    showList(QStringLiteral("species"));
    const QStringList before = names(QStringLiteral("species"));
    clickRow(QStringLiteral("Free species"));

    // The name question counts the unchanged name as taken; Cancel keeps it.
    ModalDriver driver;
    driver.expectInputDialog(QStringLiteral("Edit species"))
            .label(QStringLiteral("Species name:"))
            .shows(QStringLiteral("Free species"))
            .typeText(QStringLiteral("Free species"));
    // Only the box's title and answer are checked here.
    driver.expectMessageBox(QStringLiteral("Species with same name found")).answer(QMessageBox::Ok);
    driver.expectInputDialog(QStringLiteral("Edit species"))
            .label(QStringLiteral("Species name:"))
            .shows(QStringLiteral("Free species"))
            .typeText(QString());
    QTest::mouseClick(listButton(list.get(), QStringLiteral("&Edit")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Neither the names nor the other columns change: Id 4 still has the UniprotId from the
    // fixture rows.
    QCOMPARE(names(QStringLiteral("species")), before);
    QCOMPARE(library->value(QStringLiteral("SELECT UniprotId FROM Species WHERE Id = 4")),
             QVariant(QStringLiteral("U4")));
}

// Each row adds a trigger that aborts the chosen write, performs that action through the UI, and
// names the box expected to report it.
void TestListWidgets::failedSaveIsShown_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("shownStart");

    // The reason holds markup so the test can tell whether it is shown as text or rendered.
    const QString refuse = QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN "
                                          "SELECT RAISE(ABORT, 'refused <b>now</b>'); END;");
    QTest::newRow("new gene") << "genes"
                              << "&New" << refuse.arg("INSERT", "Gene") << "Cannot save gene"
                              << "Unable to save the gene (";
    QTest::newRow("edited gene") << "genes"
                                 << "&Edit" << refuse.arg("UPDATE", "Gene") << "Cannot save gene"
                                 << "Unable to save the gene (";
    QTest::newRow("copied gene") << "genes"
                                 << "&Copy" << refuse.arg("INSERT", "Gene") << "Cannot save gene"
                                 << "Unable to save the gene (";
    QTest::newRow("new species") << "species"
                                 << "&New" << refuse.arg("INSERT", "Species")
                                 << "Cannot save species"
                                 << "Unable to save the species (";
    QTest::newRow("edited drug") << "drugs"
                                 << "&Edit" << refuse.arg("UPDATE", "Drug") << "Cannot save drug"
                                 << "Unable to save the drug (";
    QTest::newRow("new publication")
            << "publications"
            << "&New" << refuse.arg("INSERT", "Publication") << "Cannot save publication"
            << "Unable to save the publication (";
    QTest::newRow("copied publication")
            << "publications"
            << "&Copy" << refuse.arg("INSERT", "Publication") << "Cannot save publication"
            << "Unable to save the publication (";
}

// Forces a save to fail and checks that exactly one critical box reports the library's reason,
// with no change to the file or the list.
void TestListWidgets::failedSaveIsShown()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, trigger);
    QFETCH(QString, boxTitle);
    QFETCH(QString, shownStart);

    QString error;
    // The trigger is added before the list is built; a failure to create it fails the row at once.
    QVERIFY2(library->exec(trigger, &error), qPrintable(error));
    showList(kind);
    const KindInfo &info = kindInfo(kind);
    // A dump of the whole table taken before the action, compared afterwards to show nothing was
    // written.
    const QStringList before = library->dump(QLatin1String(info.table));
    // The source row for edits and copies; the species row only adds a record, so its value is
    // never clicked.
    const QString source = kind == QLatin1String("genes") ? QStringLiteral("gamma")
            : kind == QLatin1String("publications")       ? QStringLiteral("Pub C")
                                                          : QStringLiteral("colchicine");
    // A new record needs no selection, so nothing is clicked and nothing is current afterwards.
    if (action != QLatin1String("&New"))
        clickRow(source);

    ModalDriver driver;
    const QString fresh = QStringLiteral("fresh");
    // Genes use the form for New and Edit but an input dialog for Copy; the publication rows both
    // open the "New publication" form.
    if (kind == QLatin1String("genes") && action != QLatin1String("&Copy")) {
        driver.expectDialog(
                action == QLatin1String("&New") ? QStringLiteral("New gene")
                                                : QStringLiteral("Edit gene"),
                [&](QDialog *form) {
                    ModalDriver::typeInto(field<QLineEdit>(form, QStringLiteral("&Name:")), fresh);
                    QTest::mouseClick(dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
                });
    } else if (kind == QLatin1String("publications")) {
        driver.expectDialog(QStringLiteral("New publication"), [&](QDialog *form) {
            ModalDriver::typeInto(field<QLineEdit>(form, QStringLiteral("&Title:")), fresh);
            QTest::mouseClick(dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
        });
    } else if (kind == QLatin1String("genes")) {
        driver.expectInputDialog(QStringLiteral("Copy Gene"))
                .label(QStringLiteral("Gene name:"))
                .shows(source + " - copy")
                .typeText(fresh);
    } else if (kind == QLatin1String("species")) {
        driver.expectInputDialog(QStringLiteral("New species"))
                .label(QStringLiteral("Species name:"))
                .shows(QString())
                .typeText(fresh);
    } else {
        driver.expectInputDialog(QStringLiteral("Edit drug"))
                .label(QStringLiteral("Drug name:"))
                .shows(source)
                .typeText(fresh);
    }
    // Queued after the editor, this box is expected once the refused save returns, and Cancel
    // closes it.
    driver.expectMessageBox(boxTitle).answer(QMessageBox::Cancel);
    // Saved so that a count announced by a save that did not happen would show up as a change.
    const int countsBefore = lastCount();
    QTest::mouseClick(listButton(list.get(), action), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QList<ModalDriver::Seen> boxes;
    // The driver also records the editor, so only message boxes are counted.
    for (const ModalDriver::Seen &seen : driver.seen()) {
        if (seen.className == QLatin1String("QMessageBox"))
            boxes << seen;
    }
    QCOMPARE(boxes.size(), 1);
    const ModalDriver::Seen box = boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    QCOMPARE(box.textFormat, Qt::RichText);
    // The library's reason, shown as it was given.
    const QString shown = plain(box.text);
    // The plain text still contains the literal markup, so the reason was escaped and not
    // rendered; the message is wrapped as "Unable to save the gene (", the reason, then ").".
    QVERIFY2(shown.startsWith(shownStart) && shown.contains(QStringLiteral("refused <b>now</b>"))
                     && shown.endsWith(QStringLiteral(").")),
             qPrintable(shown));

    // The aborted write leaves the table exactly as it was.
    QCOMPARE(library->dump(QLatin1String(info.table)), before);
    QCOMPARE(lastCount(), countsBefore);
    // Nothing new is selected as if it had been saved.
    QCOMPARE(currentName(), action == QLatin1String("&New") ? QString() : source);
    QVERIFY(!shownNames().contains(fresh));
}

// Sorts by name descending, then checks that reloading with an Id selects that record without
// losing the sort.
void TestListWidgets::updateModelSelectsRowAndKeepsSort()
{
    showList(QStringLiteral("genes"));
    // The user sorts by the name, descending.
    const QHeaderView *header = view()->horizontalHeader();
    // A point five pixels inside the name section's left edge, at mid-height, lands on column 1's
    // header.
    const QPoint onName(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(view()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      onName);
    // The view under test is expected to sort descending on this first click; gamma then leads,
    // since '<' sorts below every letter and the markup name falls to the end.
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(shownNames().first(), QStringLiteral("gamma"));

    // Id 3 is gamma in the fixture rows.
    list->updateModel(3);
    QCOMPARE(currentName(), QStringLiteral("gamma"));
    QCOMPARE(view()->selectionModel()->selectedRows().size(), 1);
    // Id 2 is beta; the reload keeps the sort column and order, so gamma still leads.
    list->updateModel(2);
    QCOMPARE(currentName(), QStringLiteral("beta"));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(shownNames().first(), QStringLiteral("gamma"));

    // No gene has Id 999, so nothing is current.
    list->updateModel(999);
    QCOMPARE(currentName(), QString());
    // One emission from the first load and one from each of the three reloads; the header click
    // added none.
    QCOMPARE(counts->size(), 4);
    QCOMPARE(lastCount(), 5);
}

// Each row right-clicks a record and gives the menu's entries and, per entry, two numbers that the
// search signal must carry.
void TestListWidgets::contextMenuSearches_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("entries");
    // Type and field of each entry; empty when the entries are disabled.
    QTest::addColumn<QList<int>>("searches");

    // Pairs are read by entry: entry i gives values at 2*i and 2*i+1, so the second entry here
    // yields 1 and 4.
    QTest::newRow("genes") << "genes"
                           << "beta"
                           << QStringList {"Search morphologies", "Search species",
                                           "Search publications"}
                           << QList<int> {1, 10, 3, 1, 4, 2};
    QTest::newRow("species") << "species"
                             << "Free species"
                             << QStringList {"Search morphologies", "Search genes",
                                             "Search publications"}
                             << QList<int> {1, 11, 2, 1, 4, 3};
    QTest::newRow("publications") << "publications"
                                  << "Pub B"
                                  << QStringList {"Search morphologies", "Search gene",
                                                  "Search species"}
                                  << QList<int> {1, 12, 2, 2, 3, 2};
    // The drug rows give no pairs, so every entry is expected to be disabled and none is clicked.
    QTest::newRow("drugs") << "drugs"
                           << "colchicine"
                           << QStringList {"Search experiments",  "Search manipulations",
                                           "Search morphologies", "Search Gene",
                                           "Search species",      "Search publications"}
                           << QList<int>();
}

// Builds the context menu on demand and checks its entries, icons, enabled state and the search
// each emits.
void TestListWidgets::contextMenuSearches()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, searches);

    showList(kind);
    // Spies on the four-argument search signal; the values come from the data pairs, then 1, then
    // the selected name.
    QSignalSpy searched(list.get(), SIGNAL(search(int, int, int, QString)));
    // The menu is a child of the list and is reused on each right-click.
    auto *menu = list->findChild<QMenu *>();
    QVERIFY(menu);
    // Sends a context menu event at the viewport's centre directly, so no OS menu behaviour is
    // involved.
    auto rightClick = [&]() {
        const QPoint at = view()->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &event);
    };

    // With no selection the menu is neither shown nor filled.
    rightClick();
    QVERIFY(!menu->isVisible());
    QVERIFY(menu->actions().isEmpty());

    // The row is selected and the menu opened afresh for each entry, since choosing an entry
    // closes the menu.
    for (int i = 0; i < entries.size(); ++i) {
        clickRow(name);
        rightClick();
        // The menu opens through the event loop, so the check polls until it appears.
        QTRY_VERIFY(menu->isVisible());
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, entries);
        QAction *entry = menu->actions().at(i);
        QVERIFY(!entry->icon().isNull());
        // Entries are enabled only when the row gives searches to expect.
        QCOMPARE(entry->isEnabled(), !searches.isEmpty());
        // With entries disabled, the one look is enough; the menu is closed so it does not stay
        // open.
        if (searches.isEmpty()) {
            menu->close();
            break;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(entry).center());
        // The signal is awaited because the action is triggered from the menu's own event
        // handling.
        QTRY_COMPARE(searched.size(), i + 1);
        // The third value is 1 for every entry in these rows.
        QCOMPARE(searched.last(),
                 (QVariantList {searches.at(2 * i), searches.at(2 * i + 1), 1, name}));
    }
}

// Opens a library whose Gene table is damaged and checks that loading reports it instead of
// announcing a count.
void TestListWidgets::damagedTableIsReported()
{
    const QString path = TestLibrary::createWithDamagedTable(QStringLiteral("damaged.trd"),
                                                             QStringLiteral("Gene"));
    // An empty path means the damaged file could not be made.
    QVERIFY(!path.isEmpty());
    DB db;
    // The damage does not stop the file from opening; it shows up only when the list loads.
    QCOMPARE(db.open(path), int(DB::Opened));
    GenesWidget genes(&db);
    QSignalSpy corrupted(&genes, SIGNAL(databaseCorrupted()));
    QSignalSpy counted(&genes, SIGNAL(nEleChanged(int, QString, QString)));
    // One corruption signal and no count: the list must not announce a count for a table it could
    // not read.
    genes.updateModel(0);
    QCOMPARE(corrupted.size(), 1);
    QCOMPARE(counted.size(), 0);
    genes.clearModel();
}

// Clicks the URL column for each publication and checks that only a stored https address reaches
// the opener, then checks the hover cursor.
void TestListWidgets::publicationAddressOpens()
{
    showList(QStringLiteral("publications"));
    UrlCatcher catcher;
    // Replaces the desktop's https opener with the catcher for the clicks below.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Clicks a given column of the titled row; column 2 holds the URL and column 1 the title.
    auto click = [&](const QString &title, int column) {
        const QModelIndex index = rowOf(title).sibling(rowOf(title).row(), column);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view()->visualRect(index).center());
    };
    // Only this click has a web address: Pub A's title cell, Pub C's empty URL and Pub B's missing
    // URL must open nothing.
    click(QStringLiteral("Pub A"), 2);
    click(QStringLiteral("Pub A"), 1);
    click(QStringLiteral("Pub C"), 2);
    click(QStringLiteral("Pub B"), 2);
    // Only web addresses are opened: a stored address of another scheme is not.
    UrlCatcher otherSchemes;
    for (const char *scheme : {"file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &otherSchemes, "open");
    for (const char *address :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://papers.invalid/b"}) {
        // Each address is written straight to the file, then the list is reloaded so the view
        // shows it before the click.
        QSqlQuery update(library->db()->database());
        update.prepare(QStringLiteral("UPDATE Publication SET URL = ? WHERE Title = 'Pub B'"));
        update.addBindValue(QString::fromLatin1(address));
        QVERIFY(update.exec());
        list->updateModel(0);
        click(QStringLiteral("Pub B"), 2);
    }
    // Handlers are removed while the catchers still exist, since the desktop services would
    // otherwise keep pointing at destroyed local objects.
    for (const char *scheme : {"file", "javascript", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QVERIFY(otherSchemes.urls.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Exactly one open, Pub A's address, after all seven clicks.
    QCOMPARE(catcher.urls, QList<QUrl> {QUrl(QStringLiteral("https://papers.invalid/a"))});

    // The pointing hand shows over an address only.
    auto hover = [&](const QString &title, int column) {
        const QModelIndex index = rowOf(title).sibling(rowOf(title).row(), column);
        QTest::mouseMove(view()->viewport(), view()->visualRect(index).center());
    };
    hover(QStringLiteral("Pub A"), 2);
    // The cursor change comes through events, so the check polls for it.
    QTRY_VERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    hover(QStringLiteral("Pub B"), 1);
    // Over a title the override is removed rather than set to another shape.
    QTRY_VERIFY(!QApplication::overrideCursor());
}

// The list shows a long address short; a click opens the whole of it.
void TestListWidgets::longAddressOpensWhole()
{
    // The URL column shows a shortened form of a long address, but the click must open the address
    // as stored.
    showList(QStringLiteral("publications"));
    // The address is more than 400 characters long, so the column cannot show it whole.
    const QString address = QStringLiteral("https://papers.invalid/")
            + QString(400, QLatin1Char('q')) + QStringLiteral("/end");
    QSqlQuery update(library->db()->database());
    update.prepare(QStringLiteral("UPDATE Publication SET URL = ? WHERE Title = 'Pub B'"));
    update.addBindValue(address);
    QVERIFY(update.exec());
    list->updateModel(0);
    const QModelIndex index
            = rowOf(QStringLiteral("Pub B")).sibling(rowOf(QStringLiteral("Pub B")).row(), 2);
    // Shorter display text proves the shown value is not the whole address.
    QVERIFY(index.data().toString().size() < address.size());

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view()->visualRect(index).center());
    // Removed before the catcher goes out of scope, as in the test above.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The opened URL equals the full stored address, not the shortened text.
    QCOMPARE(catcher.urls, QList<QUrl> {QUrl(address)});
}

TARVEL_TEST_MAIN(TestListWidgets)
#include "tst_listwidgets.moc"
