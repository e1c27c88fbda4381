/*
 * Drives the expression-pattern tab through its widgets, as a user would, against a fixture
 * library file, then checks both the database and the list. Each test gets a fresh library, tab
 * and signal spies from init, and cleanup tears them down so the tab is gone before the database
 * it reads. Dialogs opened by the tab's buttons are answered by a ModalDriver that is scripted
 * before the click. Snapshots of the record tables taken before an action prove that a cancelled
 * or refused action wrote nothing. Listed rows, their order and the button states are read back
 * from the view's model.
 */
#include "DB.h"
#include "DataTableView.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternsTabWidget.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "RecordFixtures.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTextEdit>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Patterns 20 and 21 (script morphology 1 "Wild type" of Dugesia japonica,
// piwi-1, "Stem cells") have an organ, an image, two terms and a region
// expression each. The others are chosen so that the file's order, the
// plain text order and the natural order of names all differ; pattern 8
// has no gene and 9 no publication. Pattern 6 holds bytes the canvas cannot
// read, which it keeps as they are.
QString libraryRows()
{
    // The %1 placeholder becomes the hex of a 40 by 30 white PNG, so pattern 3 carries a drawing
    // the list must not load. Pattern 7 points at morphology 79, which the new-pattern tests also
    // expect the "Schmidtea mediterranea - Wild type" choice to store. With patterns 8 and 9 left
    // out of the list, nine rows show.
    return patternRowsSql(1, 2, 20)
            + QStringLiteral(
                      "INSERT INTO Gene (Id, Name) VALUES (2, 'Smed-wnt 10'), (3, 'Smed-wnt 2'),"
                      " (4, 'armadillo');"
                      "INSERT INTO Publication (Id, Title) VALUES (2, 'Axis 10'), (3, 'Axis 2');"
                      "INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Regenerating 10', "
                      "1),"
                      " (201, 'Regenerating 2', 1);"
                      "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment,"
                      " Drawing, Color) VALUES"
                      " (1, 201, 3, 1, 'one', NULL, '#00ff00'),"
                      " (2, 200, 1, 1, 'two', NULL, '#00ff00'),"
                      " (3, 1, 2, 3, 'three', %1, '#00ff00'),"
                      " (4, 1, 3, 2, 'four', NULL, '#00ff00'),"
                      " (5, 1, 3, 3, 'five', NULL, '#00ff00'),"
                      " (6, 1, 4, 1, 'six', X'0BADC0DE', '#0000ff'),"
                      " (7, 79, 1, 1, 'seven', NULL, '#00ff00'),"
                      " (8, 1, NULL, 1, 'no gene', NULL, '#00ff00'),"
                      " (9, 1, 1, NULL, 'no publication', NULL, '#00ff00');"
                      "INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, "
                      "TermName)"
                      " VALUES (6, 'PLANA:0000103', 'pharynx');")
                      .arg(hex(pngBytes(Qt::white, 40, 30)));
}

// Morphology, gene and publication of each row, as the list shows them.
const QStringList expectedOrder = {
        "Regenerating 2 | Smed-wnt 2 | Stem cells", "Regenerating 10 | piwi-1 | Stem cells",
        "Wild type | armadillo | Stem cells",       "Wild type | piwi-1 | Stem cells",
        "Wild type | piwi-1 | Stem cells",          "Wild type | piwi-1 | Stem cells",
        "Wild type | Smed-wnt 2 | Axis 2",          "Wild type | Smed-wnt 2 | Axis 10",
        "Wild type | Smed-wnt 10 | Axis 2",
};

// Kinds of database change made before a refresh in refreshOnlyAfterChange; they travel through
// the data table as plain ints.
enum Change { NoChange, Save, Delete, OtherConnection, ThisConnection };

// The exact text the delete confirmation must show; ModalDriver compares it in full, so any change
// to the tab's wording fails deleteSelected.
const QString deleteQuestion = QStringLiteral(
        "This action will completely delete the selected expression patterns from the database! "
        "Are you sure?");

// Tables whose rows point back at a pattern through an ExpressionPattern column; patterns 20 and
// 21 have rows in each, so a delete can be checked to remove only the deleted pattern's rows.
const char *const childTables[] = {"ExpressionPatternOrgan", "ExpressionImage",
                                   "AnnotatedOntologyTerm", "RegionExpression"};

// Prefers the box named "buttonBox" and falls back to any QDialogButtonBox, so forms that leave
// the box unnamed still work; returns null when there is no box or it lacks the button.
QPushButton *formButton(QDialog *form, QDialogButtonBox::StandardButton which)
{
    auto *box = form->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!box)
        box = form->findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

// Clicks a standard button of a form the way a user would, so the form's own accept or reject
// handling runs.
void press(QDialog *form, QDialogButtonBox::StandardButton which)
{
    QPushButton *button = formButton(form, which);
    // Without the button the dialog is rejected, which still ends its modal loop, so the test goes
    // on and fails on its checks rather than waiting forever.
    if (!button) {
        qWarning("%s has no such button", qPrintable(form->windowTitle()));
        form->reject();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// Picks an entry of a combo box with the arrow keys, as a user does.
void pick(QComboBox *combo, const QString &text)
{
    // A missing entry only warns and leaves the combo as it was; the test then fails on the values
    // it reads back.
    const int target = combo->findText(text);
    if (target < 0) {
        qWarning("no entry %s", qPrintable(text));
        return;
    }
    // Each pass steps one entry toward the target, Down when below it and Up when above. The guard
    // allows at most count + 1 presses, so a combo that ignores keys cannot loop forever. Example:
    // from index 0 to a target of 3 takes three Down presses.
    for (int guard = combo->count(); combo->currentIndex() != target && guard >= 0; --guard)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

void pick(QDialog *form, const char *comboName, const QString &text)
{
    // Looks the combo up by object name, so a renamed combo on the form only warns and leaves the
    // form unchanged.
    auto *combo = form->findChild<QComboBox *>(QLatin1String(comboName));
    if (!combo) {
        qWarning("no combo %s", comboName);
        return;
    }
    pick(combo, text);
}

// Replaces whatever the comment edit holds with the given text through real key events.
void typeComment(QDialog *form, const QString &text)
{
    auto *edit = form->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
    if (!edit) {
        qWarning("no comment edit");
        return;
    }
    // Ctrl+A selects all and Delete clears it, so a copied or edited comment is replaced rather
    // than appended to.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Returns an empty string when the named combo is missing, so the comparison that follows fails
// with a readable value instead of crashing.
QString comboText(QDialog *form, const char *comboName)
{
    auto *combo = form->findChild<QComboBox *>(QLatin1String(comboName));
    return combo ? combo->currentText() : QString();
}

// Reads the comment back as plain text; an empty string when the form has no comment edit.
QString commentText(QDialog *form)
{
    auto *edit = form->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
    return edit ? edit->toPlainText() : QString();
}

} // namespace

// Qt Test class whose private slots run in order, each wrapped by init and cleanup. Slots ending
// in _data supply the rows for the slot of the same name.
class TestExpressionPatternsTab : public QObject
{
    Q_OBJECT

private slots:
    // Sets the application identity once, before any test, so the settings cleared in init and
    // read by the tab resolve to the same place.
    void initTestCase();
    // Builds a fresh fixture library, a tab on it and three spies; any fixture error stops the
    // test before a tab exists.
    void init();
    // Checks that no search was emitted, then destroys the spies, the tab and the library in that
    // order.
    void cleanup();

    void emptyWithoutModel();
    void listsPatternsWithAllReferences();
    void listCarriesNoDrawings();
    void refreshOnlyAfterChange_data();
    void refreshOnlyAfterChange();
    void orderedAfterRefresh_data();
    void orderedAfterRefresh();
    void buttonsFollowSelection();
    void rightClickOpensNothing();
    void newPattern_data();
    void newPattern();
    void editPattern_data();
    void editPattern();
    void copyPattern_data();
    void copyPattern();
    void addImageOpensFileDialogAtOnce();
    void deleteSelected_data();
    void deleteSelected();
    void refusedDeleteRollsEverythingBack();
    void refusedSaveKeepsInput_data();
    void refusedSaveKeepsInput();
    void damagedTableIsReported();

private:
    // Shows and exposes the tab, then loads its model with no row asked for; a corruption signal
    // here fails the test.
    void showTab();
    // The tab holds one DataTableView; every helper below reads the list through it.
    DataTableView *view() const { return tab->findChild<DataTableView *>(); }
    // Finds a tab button by its exact text, mnemonic ampersand included; null when none matches.
    QPushButton *button(const QString &text) const;
    // Index of the row whose column 0 holds the id, taken in column 7 so it lies in a visible
    // cell.
    QModelIndex rowOf(int id) const;
    void clickRow(int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Each row's morphology, gene and publication names joined by " | ", in display order.
    QStringList shownRows() const;
    QList<int> shownIds() const;
    // Ids of the selected rows, sorted so the comparisons do not depend on click order.
    QList<int> selectedIds() const;
    // First argument of the latest count signal, or -1 when none was emitted.
    int lastCount() const;
    int maxPatternId() const;

    // Fixture database on disk; it must outlive the tab, which reads from it.
    std::unique_ptr<FixtureLibrary> library;
    std::unique_ptr<ExpressionPatternsTabWidget> tab;
    // Records each nEleChanged emission; the first argument is the number of listed patterns.
    std::unique_ptr<QSignalSpy> counts;
    // Records search emissions; cleanup requires that there are none.
    std::unique_ptr<QSignalSpy> searches;
    // Records databaseCorrupted emissions; showTab requires that there are none.
    std::unique_ptr<QSignalSpy> corrupted;
};

void TestExpressionPatternsTab::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestExpressionPatternsTab::init()
{
    // Clears stored settings so nothing a previous test saved, such as a sort order, leaks into
    // this one.
    WindowFixture::clearSettings();
    library.reset(new FixtureLibrary(QStringLiteral("patterns.trd"), libraryRows()));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    tab.reset(new ExpressionPatternsTabWidget(library->db()));
    // Spies are attached before any model is loaded, so the first count emission is captured too.
    counts.reset(new QSignalSpy(tab.get(), SIGNAL(nEleChanged(int, QString, QString))));
    searches.reset(new QSignalSpy(tab.get(), SIGNAL(search(int, int, int, QString))));
    corrupted.reset(new QSignalSpy(tab.get(), SIGNAL(databaseCorrupted())));
}

void TestExpressionPatternsTab::cleanup()
{
    // The tab never hands a search over.
    if (searches)
        QCOMPARE(searches->size(), 0);
    // The spies go before the tab they watch, and the tab goes before the library whose database
    // it holds.
    searches.reset();
    counts.reset();
    corrupted.reset();
    tab.reset();
    library.reset();
}

void TestExpressionPatternsTab::showTab()
{
    // A fixed size keeps the rows and the header sections visible, so visualRect and header
    // positions give clickable points.
    tab->resize(800, 500);
    tab->show();
    // Clicks and key events need an exposed window; the model is loaded only after that, as the
    // tab would be when shown.
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    // An argument of 0 asks for no row to be selected; buttonsFollowSelection shows that a pattern
    // id selects that row instead.
    tab->updateModel(0);
    QCOMPARE(corrupted->size(), 0);
}

QPushButton *TestExpressionPatternsTab::button(const QString &text) const
{
    const QList<QPushButton *> buttons = tab->findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

QModelIndex TestExpressionPatternsTab::rowOf(int id) const
{
    // A linear scan of column 0, which holds the hidden pattern id.
    QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return model->index(row, 7);
    }
    // An invalid index means the pattern is not listed, which several tests check on purpose.
    return QModelIndex();
}

void TestExpressionPatternsTab::clickRow(int id, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = rowOf(id);
    // Fails the test, naming the id, when the pattern is not listed, instead of clicking an empty
    // point.
    QVERIFY2(index.isValid(), qPrintable(QString::number(id)));
    // Clicks the centre of the visible cell so the view's own selection handling runs, modifiers
    // included for multi-selection.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers,
                      view()->visualRect(index).center());
}

QStringList TestExpressionPatternsTab::shownRows() const
{
    QStringList rows;
    QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // Columns 7, 8 and 9 are the morphology, gene and publication names, the ones the user
        // sees.
        rows << QStringList {model->index(row, 7).data().toString(),
                             model->index(row, 8).data().toString(),
                             model->index(row, 9).data().toString()}
                        .join(QStringLiteral(" | "));
    }
    return rows;
}

QList<int> TestExpressionPatternsTab::shownIds() const
{
    QList<int> ids;
    QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data().toInt();
    return ids;
}

QList<int> TestExpressionPatternsTab::selectedIds() const
{
    QList<int> ids;
    // Column 0 of each selected row is the pattern id.
    for (const QModelIndex &index : view()->selectionModel()->selectedRows(0))
        ids << index.data().toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

int TestExpressionPatternsTab::lastCount() const
{
    // Example: after a refresh listing nine patterns the last emission is (9, "expression
    // pattern", "expression patterns") and this returns 9.
    return counts->isEmpty() ? -1 : counts->last().first().toInt();
}

int TestExpressionPatternsTab::maxPatternId() const
{
    // Newly saved patterns take the highest id, so comparing this before and after shows whether a
    // row was inserted.
    return library->value(QStringLiteral("SELECT MAX(Id) FROM ExpressionPattern")).toInt();
}

// Before a model is loaded only New works. Loading and selecting a row enables all five buttons,
// and clearModel returns the tab to its empty state.
void TestExpressionPatternsTab::emptyWithoutModel()
{
    tab->resize(800, 500);
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    const QStringList texts = {"&New", "&Copy", "&Edit", "&AddImage", "&Delete"};
    for (const QString &text : texts)
        QVERIFY2(button(text), qPrintable(text));
    // One character per button in the order New, Copy, Edit, AddImage, Delete; "1" means enabled.
    auto states = [&]() {
        QString s;
        for (const QString &text : texts)
            s += button(text)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // The view has a model but no rows before updateModel is called.
    QCOMPARE(view()->model()->rowCount(), 0);
    QCOMPARE(states(), QStringLiteral("10000"));

    tab->updateModel(0);
    clickRow(4);
    QCOMPARE(states(), QStringLiteral("11111"));

    // The library closes: nothing is left to act on.
    tab->clearModel();
    QCOMPARE(view()->model()->rowCount(), 0);
    QCOMPARE(states(), QStringLiteral("10000"));
    // clearModel emits no count, so only the first load has been counted.
    QCOMPARE(counts->size(), 1);

    // Opened again, a new model is built.
    tab->updateModel(0);
    // Loading after a clear shows the same rows in the same order as a first load.
    QCOMPARE(shownRows(), expectedOrder);
    QCOMPARE(counts->size(), 2);
}

void TestExpressionPatternsTab::listsPatternsWithAllReferences()
{
    // Checks which patterns are listed, which columns show, and that a refresh drops a pattern
    // once a reference it needs is gone.
    showTab();
    QList<int> ids = shownIds();
    std::sort(ids.begin(), ids.end());
    // Patterns 8 and 9 are missing because they lack a gene and a publication; the list keeps only
    // rows that have all three references.
    QCOMPARE(ids, (QList<int> {1, 2, 3, 4, 5, 6, 7, 20, 21}));
    QCOMPARE(counts->size(), 1);
    // The first emission carries the count together with the singular and plural nouns.
    QCOMPARE(counts->first(), (QVariantList {9, "expression pattern", "expression patterns"}));

    // Columns 0 to 6 are the pattern table's own columns and stay hidden; only the three name
    // columns show.
    for (int column = 0; column <= 6; ++column)
        QVERIFY2(view()->isColumnHidden(column), qPrintable(QString::number(column)));
    for (int column = 7; column <= 9; ++column)
        QVERIFY2(!view()->isColumnHidden(column), qPrintable(QString::number(column)));

    // Columns as the table has them, then the three names.
    QAbstractItemModel *model = view()->model();
    const QModelIndex row = rowOf(3);
    // Pattern 3's morphology, gene and publication ids, as the fixture stores them.
    QCOMPARE(model->index(row.row(), 1).data().toInt(), 1);
    QCOMPARE(model->index(row.row(), 2).data().toInt(), 2);
    QCOMPARE(model->index(row.row(), 3).data().toInt(), 3);
    // The comment and the colour keep their places but are not read.
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Comment"));
    QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Color"));
    // The comment column exists but holds null, since the list query never reads it.
    QVERIFY(model->index(row.row(), 4).data().isNull());
    QVERIFY(model->index(row.row(), 6).data().isNull());
    QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Morphology Name"));
    QCOMPARE(model->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Gene Name"));
    QCOMPARE(model->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Publication Title"));

    // A refresh after a pattern lost its gene elsewhere drops it.
    QVERIFY(library->exec(QStringLiteral("UPDATE ExpressionPattern SET Gene = NULL WHERE Id = 3")));
    tab->updateModel(0);
    // Pattern 3 now has no gene, so the refreshed list leaves it out and counts eight.
    QVERIFY(!rowOf(3).isValid());
    QCOMPARE(lastCount(), 8);
    // Hiding survives a rebuilt model; column 0 is not checked again here.
    for (int column = 1; column <= 6; ++column)
        QVERIFY(view()->isColumnHidden(column));
}

void TestExpressionPatternsTab::listCarriesNoDrawings()
{
    // The trace starts before showTab, so it records the first list query as well.
    StatementTrace trace(library->db());
    showTab();
    // A second refresh with nothing changed; it must run no statement, so only one list query is
    // traced.
    tab->updateModel(3);

    // The drawing really exists in the file, so a null in the list proves it was not read rather
    // than absent.
    QVERIFY(!library->value(QStringLiteral("SELECT Drawing FROM ExpressionPattern WHERE Id = 3"))
                     .toByteArray()
                     .isEmpty());
    const QModelIndex row = rowOf(3);
    QVERIFY(row.isValid());
    QAbstractItemModel *model = view()->model();
    QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Drawing"));
    for (int i = 0; i < model->rowCount(); ++i) {
        // Comment, drawing and colour are null on every row.
        for (int column : {4, 5, 6})
            QVERIFY(model->index(i, column).data().isNull());
    }

    // The list reads neither comments, drawings, colours nor images; the
    // second refresh found nothing changed and ran no statement.
    int lists = 0;
    for (const QString &statement : trace.statements()) {
        // A statement naming any of these, or selecting every column of the pattern table, would
        // load data the list never shows.
        for (const char *column : {"ExpressionPattern.Comment", "ExpressionPattern.Drawing",
                                   "ExpressionPattern.Color", "ExpressionPattern.*", "Image"})
            QVERIFY2(!statement.contains(QLatin1String(column)), qPrintable(statement));
        // Counts list queries; the second refresh must add none.
        if (statement.contains(QLatin1String("FROM ExpressionPattern")))
            ++lists;
    }
    QCOMPARE(lists, 1);
}

void TestExpressionPatternsTab::refreshOnlyAfterChange_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("expectedRows");
    QTest::newRow("nothing changed") << int(NoChange) << 9;
    QTest::newRow("a save") << int(Save) << 9;
    QTest::newRow("a delete") << int(Delete) << 8;
    QTest::newRow("a second connection") << int(OtherConnection) << 8;
    QTest::newRow("a statement on this connection") << int(ThisConnection) << 8;
}

// Shows the tab, changes the database in one of five ways, then checks that a refresh runs a
// statement only when something changed. Each change is one that a following refresh must notice.
void TestExpressionPatternsTab::refreshOnlyAfterChange()
{
    QFETCH(int, change);
    QFETCH(int, expectedRows);
    showTab();
    DB *db = library->db();
    switch (change) {
    case Save: {
        Morphology morphology(1, db);
        // A pattern saved through the model class keeps its references, so the row stays listed
        // and nine rows remain.
        ExpressionPattern pattern(4, db, &morphology);
        pattern.setComment(QStringLiteral("four, again"));
        QCOMPARE(pattern.submit(db), 4);
        break;
    }
    case Delete: {
        // Erasing pattern 5 removes one listed row, leaving eight.
        ExpressionPattern pattern(5, db);
        QVERIFY(pattern.erase());
        break;
    }
    case OtherConnection:
        // A second connection to the same file deletes pattern 1; the tab must still see the
        // change and show eight rows.
        QVERIFY(library->exec(QStringLiteral("DELETE FROM ExpressionPattern WHERE Id = 1")));
        break;
    case ThisConnection: {
        // A raw statement on the tab's own connection, outside the model classes, clears pattern
        // 2's gene and so drops it from the list.
        QSqlQuery query(db->database());
        QVERIFY(query.exec(QStringLiteral("UPDATE ExpressionPattern SET Gene = NULL "
                                          "WHERE Id = 2")));
        break;
    }
    default:
        break;
    }

    // Traced from here, so only the refresh's own statements are counted.
    StatementTrace trace(db);
    counts->clear();
    tab->updateModel(0);
    // No statement at all when nothing changed, exactly one list query otherwise.
    QCOMPARE(trace.statements().size(), change == NoChange ? 0 : 1);
    QCOMPARE(shownIds().size(), expectedRows);
    QCOMPARE(lastCount(), expectedRows);
    // A refresh emits the count once, even when it runs no statement.
    QCOMPARE(counts->size(), 1);

    // The return after that refresh finds nothing new.
    trace.clear();
    tab->updateModel(0);
    // Once the change has been seen, a further refresh runs nothing and keeps the count.
    QCOMPARE(trace.statements(), QStringList());
    QCOMPARE(lastCount(), expectedRows);
}

void TestExpressionPatternsTab::orderedAfterRefresh_data()
{
    // Header sections to click in turn; a repeated click on a section reverses its order.
    QTest::addColumn<QList<int>>("clicks");
    QTest::newRow("no user sort") << QList<int> {};
    QTest::newRow("by gene") << QList<int> {8};
    QTest::newRow("by publication") << QList<int> {9};
    QTest::newRow("by morphology descending") << QList<int> {7, 7};
    // Ends with gene descending, so the indicator rests on column 8 until the refresh.
    QTest::newRow("by publication then gene descending") << QList<int> {9, 8, 8};
}

void TestExpressionPatternsTab::orderedAfterRefresh()
{
    QFETCH(QList<int>, clicks);
    showTab();
    // Before any click the list follows expectedOrder, where "2" sorts before "10" and "Smed-wnt"
    // sorts after "piwi-1".
    QCOMPARE(shownRows(), expectedOrder);

    QHeaderView *header = view()->horizontalHeader();
    for (int column : clicks) {
        // The middle of the section, so the click hits that header and not a neighbour's edge.
        const QPoint middle(header->sectionViewportPosition(column)
                                    + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    }
    if (!clicks.isEmpty())
        QCOMPARE(header->sortIndicatorSection(), clicks.last());

    // A refresh discards the user's sort and returns to morphology name, ascending.
    tab->updateModel(0);
    QCOMPARE(shownRows(), expectedOrder);
    QCOMPARE(header->sortIndicatorSection(), 7);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

// Buttons depend on how many rows are selected: New always works; Copy, Edit and AddImage need
// exactly one row; Delete needs at least one.
void TestExpressionPatternsTab::buttonsFollowSelection()
{
    showTab();
    auto states = [&]() {
        QString s;
        for (const char *text : {"&New", "&Copy", "&Edit", "&AddImage", "&Delete"})
            s += button(QLatin1String(text))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    QCOMPARE(states(), QStringLiteral("10000"));
    clickRow(5);
    QCOMPARE(states(), QStringLiteral("11111"));
    clickRow(7, Qt::ControlModifier);
    // Two rows selected: only New and Delete stay enabled.
    QCOMPARE(states(), QStringLiteral("10001"));
    clickRow(5, Qt::ControlModifier);
    // Ctrl-clicking 5 again deselects it, leaving only 7, so all buttons are enabled.
    QCOMPARE(states(), QStringLiteral("11111"));
    clickRow(7, Qt::ControlModifier);
    // The last selected row is deselected, so only New remains.
    QCOMPARE(states(), QStringLiteral("10000"));

    // A refresh drops the selection unless it asks for a row.
    clickRow(5);
    tab->updateModel(0);
    // A refresh with 0 clears the selection and disables the row buttons.
    QCOMPARE(states(), QStringLiteral("10000"));
    tab->updateModel(2);
    // Asking for pattern 2 selects it and enables the row buttons again.
    QCOMPARE(selectedIds(), QList<int> {2});
    QCOMPARE(states(), QStringLiteral("11111"));
}

// Neither a context-menu event nor a real right click on a selected row opens a menu.
void TestExpressionPatternsTab::rightClickOpensNothing()
{
    showTab();
    clickRow(4);
    const QPoint pos = view()->visualRect(rowOf(4)).center();
    // The context-menu event is sent directly, since a right click alone may not produce one on
    // every platform.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view()->viewport(), &event);
    QTest::mouseClick(view()->viewport(), Qt::RightButton, Qt::NoModifier, pos);
    // Lets any menu that was posted rather than shown appear before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(tab->findChildren<QMenu *>().isEmpty());
}

void TestExpressionPatternsTab::newPattern_data()
{
    QTest::addColumn<QString>("stage");
    // Stage at which the flow ends: cancelled at the morphology choice, cancelled in the form, or
    // saved.
    QTest::newRow("selection cancelled") << "selection";
    QTest::newRow("pattern dialog cancelled") << "form";
    QTest::newRow("saved") << "saved";
}

// New asks for a morphology first, then opens the form. Cancelling at either step must leave the
// file, the count and the selection as they were.
void TestExpressionPatternsTab::newPattern()
{
    QFETCH(QString, stage);
    showTab();
    clickRow(4);
    // Snapshot of every record table, compared after the flow to prove that nothing was written.
    const QStringList before = snapshot(*library, recordTables());
    const int lastId = maxPatternId();
    const int countsBefore = counts->size();

    ModalDriver driver;
    // The selection dialog comes first; its handler runs while the dialog is modal.
    driver.expectDialog(QStringLiteral("Select morphology"), [stage](QDialog *select) {
        if (stage == QLatin1String("selection")) {
            // A choice made before the cancel is dropped with the pattern.
            pick(select->findChild<QComboBox *>(),
                 QStringLiteral("Schmidtea mediterranea - Wild type"));
            press(select, QDialogButtonBox::Cancel);
            return;
        }
        pick(select->findChild<QComboBox *>(),
             QStringLiteral("Schmidtea mediterranea - Wild type"));
        press(select, QDialogButtonBox::Ok);
    });
    QString morphologyShown;
    // After a cancelled selection no form may open, so it is scripted only for the other stages.
    if (stage != QLatin1String("selection")) {
        driver.expectDialog(
                QStringLiteral("New expression pattern"), [stage, &morphologyShown](QDialog *form) {
                    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("morphologyEdit"));
                    // The morphology the form shows, captured while the form is open since the
                    // form is gone afterwards.
                    morphologyShown = edit ? edit->text() : QString();
                    pick(form, "geneCombo", QStringLiteral("armadillo"));
                    pick(form, "publicationCombo", QStringLiteral("Axis 10"));
                    typeComment(form, QStringLiteral("new one"));
                    press(form,
                          stage == QLatin1String("saved") ? QDialogButtonBox::Ok
                                                          : QDialogButtonBox::Cancel);
                });
    }
    QTest::mouseClick(button(QStringLiteral("&New")), Qt::LeftButton);
    // Fails with the driver's report when a dialog did not appear, appeared out of order or stayed
    // open.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    if (stage != QLatin1String("saved")) {
        QCOMPARE(snapshot(*library, recordTables()), before);
        QCOMPARE(counts->size(), countsBefore);
        // Pattern 4, selected before New, stays selected after a cancel.
        QCOMPARE(selectedIds(), QList<int> {4});
        return;
    }
    // The form names the morphology first and the species second, the reverse of the selection
    // list.
    QCOMPARE(morphologyShown, QStringLiteral("Wild type - Schmidtea mediterranea"));
    const int id = maxPatternId();
    QVERIFY(id > lastId);
    const QList<Row> rows = library->rows(
            QStringLiteral("SELECT Morphology, Gene, Publication, Comment FROM ExpressionPattern "
                           "WHERE Id = %1")
                    .arg(id));
    QCOMPARE(rows.size(), 1);
    // Morphology 79 from the selection, gene 4 (armadillo), publication 2 (Axis 10) and the typed
    // comment.
    QCOMPARE(rows.first(), (Row {79, 4, 2, "new one"}));
    // The new pattern is selected and counted: nine listed rows plus one make ten.
    QCOMPARE(selectedIds(), QList<int> {id});
    QCOMPARE(lastCount(), 10);
    // Focus returns to the list after the form closes.
    QCOMPARE(tab->focusWidget(), view());
}

void TestExpressionPatternsTab::editPattern_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("accept");
    QTest::newRow("edit button, Ok") << false << true;
    QTest::newRow("double click, Ok") << true << true;
    // Cancel is checked with the button only; the path after a cancel does not depend on how the
    // form was opened.
    QTest::newRow("edit button, Cancel") << false << false;
}

// Opens pattern 4 with the Edit button or a double click, changes the comment, and saves or
// cancels.
void TestExpressionPatternsTab::editPattern()
{
    QFETCH(bool, doubleClick);
    QFETCH(bool, accept);
    showTab();
    clickRow(4);
    const QStringList before = snapshot(*library, recordTables());

    ModalDriver driver;
    QString geneShown;
    driver.expectDialog(QStringLiteral("Edit expression pattern"), [&](QDialog *form) {
        geneShown = comboText(form, "geneCombo");
        typeComment(form, QStringLiteral("edited"));
        press(form, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    if (doubleClick) {
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view()->visualRect(rowOf(4)).center());
    } else {
        QTest::mouseClick(button(QStringLiteral("&Edit")), Qt::LeftButton);
    }
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // The form is filled from pattern 4, whose gene is Smed-wnt 2.
    QCOMPARE(geneShown, QStringLiteral("Smed-wnt 2"));
    const QString comment
            = library->value(QStringLiteral("SELECT Comment FROM ExpressionPattern WHERE Id = 4"))
                      .toString();
    if (accept) {
        QCOMPARE(comment, QStringLiteral("edited"));
        // Editing updates in place: the table keeps its eleven rows, nine listed plus patterns 8
        // and 9.
        QCOMPARE(library->count(QStringLiteral("ExpressionPattern")), 11);
    } else {
        QCOMPARE(snapshot(*library, recordTables()), before);
    }
    QCOMPARE(selectedIds(), QList<int> {4});
    // The selection stays on pattern 4 and the list still counts nine rows.
    QCOMPARE(lastCount(), 9);
}

void TestExpressionPatternsTab::copyPattern_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

// Copy opens a new-pattern form filled from pattern 6; saving stores a second pattern with the
// same fields and ontology term.
void TestExpressionPatternsTab::copyPattern()
{
    QFETCH(bool, accept);
    showTab();
    clickRow(6);
    const QStringList before = snapshot(*library, recordTables());
    const int lastId = maxPatternId();

    ModalDriver driver;
    QString commentShown;
    driver.expectDialog(QStringLiteral("New expression pattern"), [&](QDialog *form) {
        commentShown = commentText(form);
        press(form, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(button(QStringLiteral("&Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The form is filled from the source pattern even when it is then cancelled.
    QCOMPARE(commentShown, QStringLiteral("six"));
    QCOMPARE(tab->focusWidget(), view());

    if (!accept) {
        QCOMPARE(snapshot(*library, recordTables()), before);
        QCOMPARE(selectedIds(), QList<int> {6});
        return;
    }
    const int id = maxPatternId();
    QVERIFY(id > lastId);
    const QString fields = QStringLiteral(
            "SELECT Morphology, Gene, Publication, Comment, Drawing, Color FROM ExpressionPattern "
            "WHERE Id = %1");
    const QList<Row> copy = library->rows(fields.arg(id));
    QCOMPARE(copy.size(), 1);
    // Every stored field, including the drawing and the colour, matches the source row.
    QCOMPARE(copy.first(), library->rows(fields.arg(6)).first());
    // The drawing bytes are copied exactly, even though they cannot be read as an image.
    QCOMPARE(copy.first().at(4).toByteArray(), QByteArray::fromHex("0BADC0DE"));
    // The source's ontology term is copied onto the new pattern.
    QCOMPARE(library->value(QStringLiteral("SELECT TermName FROM AnnotatedOntologyTerm "
                                           "WHERE ExpressionPattern = %1")
                                    .arg(id))
                     .toString(),
             QStringLiteral("pharynx"));
    // The source is untouched: still one term.
    QCOMPARE(library->value(QStringLiteral("SELECT COUNT(*) FROM AnnotatedOntologyTerm "
                                           "WHERE ExpressionPattern = 6"))
                     .toInt(),
             1);
    QCOMPARE(selectedIds(), QList<int> {id});
    // The copy is selected and counted: nine plus one make ten.
    QCOMPARE(lastCount(), 10);
}

// AddImage opens the file dialog at once, then the pattern form. Cancelling both must write
// nothing and keep the row selected.
void TestExpressionPatternsTab::addImageOpensFileDialogAtOnce()
{
    showTab();
    clickRow(20);
    const QStringList before = snapshot(*library, recordTables());

    ModalDriver driver;
    // The file dialog must come first and is cancelled.
    driver.expectFileDialog(QStringLiteral("Add image")).cancel();
    driver.expectDialog(QStringLiteral("Edit expression pattern"),
                        [](QDialog *form) { press(form, QDialogButtonBox::Cancel); });
    QTest::mouseClick(button(QStringLiteral("&AddImage")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Exactly two dialogs: the file dialog, then the form.
    QCOMPARE(driver.seen().size(), 2);
    QCOMPARE(snapshot(*library, recordTables()), before);
    QCOMPARE(selectedIds(), QList<int> {20});
}

void TestExpressionPatternsTab::deleteSelected_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel);
}

// Deleting two patterns asks for confirmation, then removes them along with their rows in the
// child tables and leaves everything else.
void TestExpressionPatternsTab::deleteSelected()
{
    QFETCH(int, answer);
    showTab();
    clickRow(20);
    clickRow(6, Qt::ControlModifier);
    // Two rows selected, so Delete is enabled.
    QCOMPARE(selectedIds(), (QList<int> {6, 20}));
    const QStringList before = snapshot(*library, recordTables());

    ModalDriver driver;
    // The confirmation must be a warning with Yes and Cancel, and Cancel as the default.
    driver.expectMessageBox(QStringLiteral("Warning"))
            .icon(QMessageBox::Warning)
            .text(deleteQuestion)
            .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            .answer(QMessageBox::StandardButton(answer));
    QTest::mouseClick(button(QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    if (answer != QMessageBox::Yes) {
        QCOMPARE(snapshot(*library, recordTables()), before);
        // After a cancel the two rows stay listed and selected.
        QCOMPARE(selectedIds(), (QList<int> {6, 20}));
        return;
    }
    QCOMPARE(library->value(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern "
                                           "WHERE Id IN (6, 20)"))
                     .toInt(),
             0);
    for (const char *table : childTables) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ExpressionPattern = %2");
        QCOMPARE(library->value(sql.arg(QLatin1String(table)).arg(20)).toInt(), 0);
        QCOMPARE(library->value(sql.arg(QLatin1String(table)).arg(6)).toInt(), 0);
        // Pattern 21 keeps its own.
        QVERIFY2(library->value(sql.arg(QLatin1String(table)).arg(21)).toInt() > 0, table);
    }
    // Genes and publications stay.
    QCOMPARE(library->count(QStringLiteral("Gene")), 4);
    QCOMPARE(library->count(QStringLiteral("Publication")), 3);
    // Nine listed rows minus the two deleted leave seven.
    QCOMPARE(lastCount(), 7);
    QVERIFY(!rowOf(6).isValid() && !rowOf(20).isValid());
    QCOMPARE(tab->focusWidget(), view());
}

// A trigger refuses to delete pattern 21. Deleting 20 and 21 together must then keep both, show
// the reason as escaped rich text, and work once the trigger is dropped.
void TestExpressionPatternsTab::refusedDeleteRollsEverythingBack()
{
    // The file refuses one of the two, whichever goes first.
    QVERIFY(library->exec(QStringLiteral(
            "CREATE TRIGGER keep21 BEFORE DELETE ON ExpressionPattern WHEN old.Id = 21 "
            "BEGIN SELECT RAISE(ABORT, 'pattern <21> is kept'); END;")));
    showTab();
    clickRow(20);
    clickRow(21, Qt::ControlModifier);
    const QStringList before = snapshot(*library, recordTables());

    ModalDriver driver;
    // The confirmation is answered Yes so the delete is attempted.
    driver.expectMessageBox(QStringLiteral("Warning")).answer(QMessageBox::Yes);
    // The error box shows the file's reason inside the fixed message.
    driver.expectMessageBox(QStringLiteral("Cannot delete expression patterns"))
            .icon(QMessageBox::Critical)
            .textContains(QStringLiteral("Unable to delete the selected expression patterns ("))
            .textContains(QStringLiteral("pattern &lt;21&gt; is kept"))
            .answer(QMessageBox::Cancel);
    QTest::mouseClick(button(QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The reason sits inside parentheses that close the message.
    QVERIFY(driver.seen().at(1).text.endsWith(QLatin1String(").")));
    QCOMPARE(driver.seen().at(1).textFormat, Qt::RichText);

    // Pattern 20 is kept too: the failing delete removes none of the selected patterns.
    QCOMPARE(snapshot(*library, recordTables()), before);
    // The database's depth is back at 0 after the failure.
    QCOMPARE(library->db()->depth(), 0);
    QCOMPARE(lastCount(), 9);
    QVERIFY(rowOf(20).isValid() && rowOf(21).isValid());

    // Once the file lets go, deleting works again.
    QVERIFY(library->exec(QStringLiteral("DROP TRIGGER keep21;")));
    // Each click without modifiers starts a new selection, so this selects 20 and 21 again.
    clickRow(20);
    clickRow(21, Qt::ControlModifier);
    driver.expectMessageBox(QStringLiteral("Warning")).answer(QMessageBox::Yes);
    QTest::mouseClick(button(QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Eleven patterns minus the two deleted leave nine in the table.
    QCOMPARE(library->count(QStringLiteral("ExpressionPattern")), 9);
    QCOMPARE(lastCount(), 7);
}

void TestExpressionPatternsTab::refusedSaveKeepsInput_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("gene");
    QTest::addColumn<bool>("saveAgain");
    // Columns: the action, the row selected first, the gene the form must show again, and whether
    // the second attempt saves.
    QTest::newRow("new, saved once the file allows it") << "new" << 6 << "armadillo" << true;
    QTest::newRow("new, then cancelled") << "new" << 6 << "armadillo" << false;
    QTest::newRow("edit, saved once the file allows it") << "edit" << 6 << "armadillo" << true;
    QTest::newRow("copy, saved once the file allows it") << "copy" << 4 << "Smed-wnt 2" << true;
    QTest::newRow("copy, then cancelled") << "copy" << 4 << "Smed-wnt 2" << false;
}

// Triggers refuse every insert and update of a pattern. After the error box the form must reopen
// with the curator's input; the second attempt either saves, once the triggers are dropped, or
// cancels.
void TestExpressionPatternsTab::refusedSaveKeepsInput()
{
    QFETCH(QString, action);
    QFETCH(int, selected);
    QFETCH(QString, gene);
    QFETCH(bool, saveAgain);
    QVERIFY(library->exec(
            QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON ExpressionPattern "
                           "BEGIN SELECT RAISE(ABORT, 'refused <now>'); END;"
                           "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON ExpressionPattern "
                           "BEGIN SELECT RAISE(ABORT, 'refused <now>'); END;")));
    showTab();
    clickRow(selected);
    const QStringList before = snapshot(*library, recordTables());
    const int lastId = maxPatternId();
    // The file path, so the triggers can be dropped over a separate connection while the form is
    // open.
    const QString path = library->path();
    const bool isNew = action == QLatin1String("new");
    const QString formTitle = action == QLatin1String("edit")
            ? QStringLiteral("Edit expression pattern")
            : QStringLiteral("New expression pattern");

    ModalDriver driver;
    if (isNew) {
        driver.expectDialog(QStringLiteral("Select morphology"), [](QDialog *select) {
            pick(select->findChild<QComboBox *>(),
                 QStringLiteral("Schmidtea mediterranea - Wild type"));
            press(select, QDialogButtonBox::Ok);
        });
    }
    // Only a new pattern needs a gene and a publication picked; edit and copy start from the
    // selected row.
    driver.expectDialog(formTitle, [isNew](QDialog *form) {
        if (isNew) {
            pick(form, "geneCombo", QStringLiteral("armadillo"));
            pick(form, "publicationCombo", QStringLiteral("Axis 10"));
        }
        typeComment(form, QStringLiteral("kept text"));
        press(form, QDialogButtonBox::Ok);
    });
    // The refusal must be a critical box with only Ok.
    driver.expectMessageBox(QStringLiteral("Cannot save expression pattern"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Ok)
            .textContains(QStringLiteral("Unable to save the expression pattern ("))
            .answer(QMessageBox::Ok);
    QString commentAgain;
    QString geneAgain;
    bool dropped = false;
    QString reason;
    // The reopened form: its input is read back and the reason recorded before it is saved again
    // or cancelled.
    driver.expectDialog(formTitle, [&](QDialog *form) {
        // The reason is read while the form is open, as the database reports it after the refusal.
        reason = library->db()->lastError().databaseText().trimmed();
        commentAgain = commentText(form);
        geneAgain = comboText(form, "geneCombo");
        if (saveAgain)
            dropped = TestLibrary::exec(path,
                                        QStringLiteral("DROP TRIGGER refuseInsert;"
                                                       "DROP TRIGGER refuseUpdate;"));
        press(form, saveAgain ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    const QString buttonText = isNew          ? QStringLiteral("&New")
            : action == QLatin1String("edit") ? QStringLiteral("&Edit")
                                              : QStringLiteral("&Copy");
    QTest::mouseClick(button(buttonText), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The message box is third for New, after the selection and the form, and second otherwise.
    QCOMPARE(driver.seen().at(isNew ? 2 : 1).textFormat, Qt::RichText);
    // The library's reason, escaped: the refusal itself, not what failed
    // after it.
    QVERIFY(!reason.isEmpty());
    const QString shown = driver.seen().at(isNew ? 2 : 1).text;
    // The whole message is the fixed text with the reason escaped for rich text.
    QCOMPARE(shown,
             QStringLiteral("Unable to save the expression pattern (%1).")
                     .arg(reason.toHtmlEscaped()));
    QVERIFY2(shown.contains(QLatin1String("refused &lt;now&gt;")), qPrintable(shown));
    // The message shows the refusal, not a failure that only follows from it.
    QVERIFY2(!shown.contains(QLatin1String("Unable to fetch row")), qPrintable(shown));
    QCOMPARE(dropped, saveAgain);

    // The dialog came back with what the curator had entered.
    QCOMPARE(commentAgain, QStringLiteral("kept text"));
    QCOMPARE(geneAgain, gene);
    // The database's depth is 0 after the refused save and the reopened form.
    QCOMPARE(library->db()->depth(), 0);

    if (!saveAgain) {
        QCOMPARE(snapshot(*library, recordTables()), before);
        QCOMPARE(selectedIds(), QList<int> {selected});
        // Cancelled after a refusal: nothing written, the selection kept, nine rows counted.
        QCOMPARE(lastCount(), 9);
        return;
    }
    if (action == QLatin1String("edit")) {
        QCOMPARE(
                library->value(QStringLiteral("SELECT Comment FROM ExpressionPattern WHERE Id = %1")
                                       .arg(selected))
                        .toString(),
                QStringLiteral("kept text"));
        // The edit updated pattern 6 in place and added no row.
        QCOMPARE(maxPatternId(), lastId);
        QCOMPARE(selectedIds(), QList<int> {selected});
        return;
    }
    // Saved once, as a new row: the refused attempt left no id behind.
    const int id = maxPatternId();
    // The refused insert left no gap: the saved pattern takes the next id.
    QCOMPARE(id, lastId + 1);
    // Eleven patterns plus the one saved make twelve.
    QCOMPARE(library->count(QStringLiteral("ExpressionPattern")), 12);
    const QList<Row> rows = library->rows(
            QStringLiteral("SELECT Morphology, Gene, Publication, Comment FROM ExpressionPattern "
                           "WHERE Id = %1")
                    .arg(id));
    QCOMPARE(rows.size(), 1);
    // A new pattern stores morphology 79, gene 4 and publication 2; a copy of pattern 4 keeps
    // morphology 1, gene 3 and publication 2; both carry the typed comment.
    const Row expected = isNew ? Row {79, 4, 2, "kept text"} : Row {1, 3, 2, "kept text"};
    QCOMPARE(rows.first(), expected);
    QCOMPARE(selectedIds(), QList<int> {id});
    QCOMPARE(lastCount(), 10);
}

// A library with a damaged pattern table makes a refresh emit databaseCorrupted once and no count.
void TestExpressionPatternsTab::damagedTableIsReported()
{
    const QString path = TestLibrary::createWithDamagedTable(QStringLiteral("damaged.trd"),
                                                             QStringLiteral("ExpressionPattern"));
    QVERIFY(!path.isEmpty());
    // A separate DB and tab, not the fixture from init, since the damaged file needs its own
    // connection.
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    ExpressionPatternsTabWidget damaged(&db);
    QSignalSpy reported(&damaged, SIGNAL(databaseCorrupted()));
    QSignalSpy damagedCounts(&damaged, SIGNAL(nEleChanged(int, QString, QString)));
    // The load emits databaseCorrupted, not a count.
    damaged.updateModel(0);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(damagedCounts.size(), 0);
    // The model is cleared before the tab and the database leave scope.
    damaged.clearModel();
}

TARVEL_TEST_MAIN(TestExpressionPatternsTab)
#include "tst_expressionpatternstab.moc"
