/*
 * Builds one shared library of thousands of expression patterns and checks that the morphology
 * dialog makes its pattern cards only as they come into sight or are reached by the keyboard,
 * while counts, layout, Tab order and saving behave as if every card existed. initTestCase builds
 * the library once from manyPatternsSql, and each test opens a Morphology and its MorphologyForm
 * through openForm. cleanup resets the form before the morphology it was built on. The helpers
 * count made, built and drawn cards, scroll a card into sight and find the run of made cards
 * around an index. Some tests work on a copy of the library file that is damaged or stripped of
 * its indexes, tracing the statements run on it.
 */
#include "DB.h"
#include "DialogFields.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternWidget.h"
#include "ExpressionPatternsWidget.h"
#include "FocusChain.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "RecordFixtures.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "setTabChain.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Wild type 1 carries as many patterns as a lab's wild type gathers, wild
// type 79 a few hundred; rows made in one statement each.
const int wildPatterns = 7085;
// Morphology 79 gets the ids after those of wild type 1, so 7,086 through 7,585.
const int fewPatterns = 500;
// A zero-based card index; pattern ids start at 1, so the card at index 7000 shows pattern 7001.
const int farIndex = 7000;
const int farPatternId = farIndex + 1;
// Far down too, and never in sight.
const int damagedPatternId = 6000;

// The recursive CTE counts from 1 to %1 (7,585) and gives ids up to %2 (7,085) to morphology 1,
// the rest to 79. Every pattern names gene 1 and publication 1, so wnt-1 starts unused. %3 is used
// both as the far pattern's Drawing and as its image's Data; %4 is that pattern's id.
QString manyPatternsSql()
{
    return QStringLiteral(
                   "INSERT INTO Gene (Id, Name, UniprotId) VALUES (1, 'piwi-1', 'P1'), "
                   "(2, 'wnt-1', 'P2');"
                   "INSERT INTO Publication (Id, Title, URL, Year) "
                   "VALUES (1, 'Stem cells', 'http://example.org', 2005);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, "
                   "Color) SELECT i, CASE WHEN i <= %2 THEN 1 ELSE 79 END, 1, 1, "
                   "'pattern ' || i, '#ff0000' FROM n;"
                   // The card far down carries a drawing, a picture and a term.
                   "UPDATE ExpressionPattern SET Drawing = %3 WHERE Id = %4;"
                   "INSERT INTO ExpressionImage (Name, ExpressionPattern, Caption, Republishable, "
                   "Evidence, Data) VALUES ('figure', %4, 'caption', 2, 2, %3);"
                   "INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, TermName) "
                   "VALUES (%4, 'PLANA:0000101', 'head');")
            .arg(wildPatterns + fewPatterns)
            .arg(wildPatterns)
            .arg(hex(pngBytes(Qt::blue)))
            .arg(farPatternId);
}

// madeCard yields null for a card not made, so unmade cards are skipped rather than dereferenced.
int cardsWithView(ExpressionPatternsWidget *row)
{
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        ExpressionPatternWidget *card = row->madeCard(i);
        shown += card && card->hasView() ? 1 : 0;
    }
    return shown;
}

// findChildren searches all descendants; the first button whose text matches exactly wins, and
// nullptr comes back when none does.
QPushButton *buttonIn(QWidget *widget, const QString &text)
{
    const QList<QPushButton *> buttons = widget->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

bool inSight(ExpressionPatternsWidget *row, QWidget *widget)
{
    // The widget's top-left is mapped into viewport coordinates, and its whole rectangle must lie
    // inside the viewport; a card clipped by even one pixel fails.
    const QRect place(widget->mapTo(row->viewport(), QPoint(0, 0)), widget->size());
    return row->viewport()->rect().contains(place);
}

// Where its text starts, as a scroll area brings a field into sight.
bool startInSight(ExpressionPatternsWidget *row, QWidget *widget)
{
    // Only the point two pixels in from the top-left is tested, so a field whose right part is
    // clipped still counts.
    return row->viewport()->rect().contains(widget->mapTo(row->viewport(), QPoint(2, 2)));
}

// Counts made cards that are also built; unmade ones are skipped like in cardsWithView.
int builtCards(ExpressionPatternsWidget *row)
{
    int built = 0;
    for (int i = 0; i < row->count(); ++i) {
        ExpressionPatternWidget *card = row->madeCard(i);
        built += card && card->isBuilt() ? 1 : 0;
    }
    return built;
}

// Scrolls the row until the index-th card is made and drawn in sight.
bool scrollToCard(ExpressionPatternsWidget *row, int index)
{
    // cardGeometry gives the card's place whether or not it is made.
    QScrollBar *bar = row->horizontalScrollBar();
    const int x = row->cardGeometry(index).x();
    // Right after opening, the bar's range may not yet reach a card this far; waiting until it
    // does keeps setValue from being clamped short.
    if (!QTest::qWaitFor([&] { return bar->maximum() > x; }))
        return false;
    // Ten pixels before the card's left edge so the whole card lands in the viewport; either wait
    // timing out returns false.
    bar->setValue(x - 10);
    return QTest::qWaitFor([&] {
        ExpressionPatternWidget *card = row->madeCard(index);
        return card && card->isBuilt() && card->hasView();
    });
}

// The made cards around the index-th, as [first, last].
QPair<int, int> madeRunAround(ExpressionPatternsWidget *row, int index)
{
    // Walks outward while neighbours are made. With cards 0 to 11 made, madeRunAround(row, 0)
    // gives {0, 11}, and card 12 is the first unmade one.
    int first = index;
    while (first > 0 && row->madeCard(first - 1))
        --first;
    int last = index;
    while (last + 1 < row->count() && row->madeCard(last + 1))
        ++last;
    return {first, last};
}

// Drops every index the new-library script and the opening added.
QString indexDrops(const QString &path)
{
    // sql IS NOT NULL leaves out the indexes SQLite makes itself for keys and UNIQUE constraints,
    // which cannot be dropped. An empty string comes back when there are none.
    QString sql;
    const QVariantList names = TestLibrary::column(
            path,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                           "sql IS NOT NULL"));
    for (const QVariant &name : names)
        sql += QStringLiteral("DROP INDEX \"%1\";").arg(name.toString());
    return sql;
}

} // namespace

// The library lives for the whole case; the morphology and its form are made per test and
// destroyed by cleanup.
class TestManyCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensWithFewWidgets();
    void tabEntersUnseenCards_data();
    void tabEntersUnseenCards();
    void tabWorkPerCardStaysFlat();
    void farCardEditedAndSaved_data();
    void farCardEditedAndSaved();
    void openWorkStaysFlat();
    void openReadsNoDrawingsNorChildRows_data();
    void openReadsNoDrawingsNorChildRows();
    void libraryWithoutIndexes_data();
    void libraryWithoutIndexes();
    void unnamedReferencesReadAtOnce_data();
    void unnamedReferencesReadAtOnce();

private:
    void openForm(int morphologyId);

    // The form is built on the morphology, so cleanup resets form before morphology.
    std::unique_ptr<FixtureLibrary> library;
    std::unique_ptr<Morphology> morphology;
    std::unique_ptr<MorphologyForm> form;
};

void TestManyCards::initTestCase()
{
    // Fixed names give QSettings() one store, which init clears so saved state from one test
    // cannot change the next.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
    // Keeps the application running when a test's form window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    library.reset(new FixtureLibrary(QStringLiteral("cards.trd"), manyPatternsSql()));
    // The count checks the recursive insert made every wild-type row.
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = 1").toInt(),
             wildPatterns);
}

void TestManyCards::init()
{
    QSettings().clear();
}

void TestManyCards::cleanup()
{
    form.reset();
    morphology.reset();
}

void TestManyCards::cleanupTestCase()
{
    library.reset();
}

void TestManyCards::openForm(int morphologyId)
{
    // The 1000×600 size fixes how many cards are in sight, and the bounds of about 20 cards
    // elsewhere rest on it.
    morphology.reset(new Morphology(morphologyId, library->db()));
    form.reset(new MorphologyForm(morphology.get(), library->db()));
    form->resize(1000, 600);
    form->show();
    // A failure here returns only from openForm; QtTest records it for the running test.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void TestManyCards::opensWithFewWidgets()
{
    openForm(1);
    ExpressionPatternsWidget *row = form->patternsWidget();
    // count reports all 7,085 patterns though only a few cards are made.
    QCOMPARE(row->count(), wildPatterns);
    QTRY_VERIFY(row->madeCard(0)->hasView());
    QCoreApplication::processEvents();
    // The cards in sight and a few more are whole; the others are not made
    // until they are seen.
    QVERIFY2(builtCards(row) <= 20, qPrintable(QString::number(builtCards(row))));
    QVERIFY2(row->madeCount() <= 20, qPrintable(QString::number(row->madeCount())));
    const int widgets = row->findChildren<QWidget *>().size();
    // About 20 widgets per made card at most.
    QVERIFY2(widgets < 20 * 20, qPrintable(QString::number(widgets)));
    // Every card holds its place in the row, the box as wide as all of them.
    const QRect last = row->cardGeometry(wildPatterns - 1);
    const QRect before = row->cardGeometry(wildPatterns - 2);
    QCOMPARE(last.width(), 250);
    QCOMPARE(last.x() - before.x(), row->madeCard(1)->x() - row->madeCard(0)->x());
    QVERIFY(row->box()->width() >= last.right());
    QVERIFY(!row->madeCard(wildPatterns - 1));
}

void TestManyCards::tabEntersUnseenCards_data()
{
    // far says whether to scroll to farIndex first; start is the object name, or for Remove the
    // text, of the widget focused first; focus is the object name expected to hold focus after the
    // key.
    QTest::addColumn<bool>("far");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");

    // From the last whole card to the next; from the dialog's bottom row
    // back to the last card; past the cards seen far down, both ways.
    QTest::newRow("Tab from the last whole card")
            << false << "Remove" << int(Qt::Key_Tab) << "geneEdit";
    QTest::newRow("Shift+Tab from New Expression Pattern")
            << false << "newPatternButton" << int(Qt::Key_Backtab) << "Remove";
    QTest::newRow("Tab past the cards seen far down")
            << true << "Remove" << int(Qt::Key_Tab) << "geneEdit";
    QTest::newRow("Shift+Tab before the cards seen far down")
            << true << "geneEdit" << int(Qt::Key_Backtab) << "Remove";
}

void TestManyCards::tabEntersUnseenCards()
{
    QFETCH(bool, far);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, focus);

    openForm(1);
    ExpressionPatternsWidget *row = form->patternsWidget();
    const bool forward = key == Qt::Key_Tab;
    // Forward, the target is the first unmade card after the run at the start; backward from
    // newPatternButton, it is the last card of the row.
    int card = forward ? madeRunAround(row, 0).second + 1 : wildPatterns - 1;
    if (far) {
        QVERIFY(scrollToCard(row, farIndex));
        const QPair<int, int> seen = madeRunAround(row, farIndex);
        // After scrolling, with a run of, say, 6995 to 7008 around 7000, the target is 7009
        // forward or 6994 backward.
        card = forward ? seen.second + 1 : seen.first - 1;
    }
    // The target must be unmade before the key, or the test would not show Tab entering an unseen
    // card.
    QVERIFY(!row->madeCard(card));
    QWidget *from = nullptr;
    if (start == QLatin1String("newPatternButton")) {
        from = form->findChild<QPushButton *>(start);
    } else {
        // The card the key leaves from: the one before the target going forward, the one after it
        // going backward.
        ExpressionPatternWidget *neighbour = row->madeCard(forward ? card - 1 : card + 1);
        QVERIFY(neighbour);
        QTRY_VERIFY(neighbour->isBuilt());
        // Remove is found by its text, the fields by object name.
        from = start == QLatin1String("Remove") ? buttonIn(neighbour, start)
                                                : neighbour->findChild<QWidget *>(start);
    }
    QVERIFY(from);
    from->setFocus(Qt::OtherFocusReason);
    // Confirms the window really took focus before the key is sent.
    QCOMPARE(QApplication::focusWidget(), from);

    // The key alone must make and build the target and move focus into it, to its first field
    // forward or its Remove button backward.
    QTest::keyClick(from, Qt::Key(key));
    QWidget *now = QApplication::focusWidget();
    ExpressionPatternWidget *target = row->madeCard(card);
    QVERIFY(target && target->isBuilt());
    QVERIFY(now && target->isAncestorOf(now));
    QCOMPARE(focusName(now), focus);
    // The row scrolls the card into sight.
    QTRY_VERIFY(startInSight(row, now));
    // And Tab goes on through the card in screen order.
    const QStringList inside {"geneEdit", "publicationEdit", "Edit", "Copy", "Remove"};
    // The names of four further focus steps from the widget now focused, in the key's direction.
    const QStringList names
            = forward ? tabChain(form.get(), now, 4) : backtabChain(form.get(), now, 4);
    QStringList expected = inside;
    if (!forward)
        std::reverse(expected.begin(), expected.end());
    // The card draws its pattern once seen: its view may join the chain.
    QStringList shown = names;
    shown.removeAll(QStringLiteral("cardView"));
    // With cardView removed, what is left must follow the card's own order, and at least four
    // names must remain.
    QCOMPARE(shown, expected.mid(0, shown.size()));
    QVERIFY(shown.size() >= 4);
    // One more step leaves the card for its neighbour in the row.
    QWidget *end = forward ? buttonIn(target, QStringLiteral("Remove"))
                           : target->findChild<QWidget *>(QStringLiteral("geneEdit"));
    end->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(end, Qt::Key(key));
    // Leaving the card by the key must make its neighbour and move focus into it.
    const int next = forward ? card + 1 : card - 1;
    QVERIFY(row->madeCard(next));
    QVERIFY(row->madeCard(next)->isAncestorOf(QApplication::focusWidget()));
}

// The dialog's Tab order costs the same per card with 500 cards as with
// 7,085: setting it is linear in the cards.
void TestManyCards::tabWorkPerCardStaysFlat()
{
    // tabChainSteps is read before and after each open; the difference is divided by the number of
    // cards. Morphology 79 runs first, so index 0 is 500 cards and index 1 is 7,085.
    QList<double> perCard;
    for (int id : {79, 1}) {
        const quint64 before = tabChainSteps();
        openForm(id);
        QCoreApplication::processEvents();
        const int cards = form->patternsWidget()->count();
        perCard << double(tabChainSteps() - before) / cards;
        // Closes the first form so the second open starts fresh.
        cleanup();
    }
    // Quadratic work would cost about 14 times as much per card (7,085 / 500 ≈ 14.2); 1.5 leaves
    // room for noise.
    QVERIFY2(perCard.at(1) <= 1.5 * perCard.at(0),
             qPrintable(QStringLiteral("steps per card: %1 with %2 cards, %3 with %4")
                                .arg(perCard.at(0))
                                .arg(fewPatterns)
                                .arg(perCard.at(1))
                                .arg(wildPatterns)));
}

void TestManyCards::farCardEditedAndSaved_data()
{
    QTest::addColumn<bool>("byTab");
    QTest::addColumn<int>("index");
    // Index 7000 is reached by scrolling; index 7084, the last card with pattern 7085, by
    // Shift+Tab from newPatternButton.
    QTest::newRow("found by scrolling") << false << farIndex;
    QTest::newRow("reached by Shift+Tab from the bottom row") << true << wildPatterns - 1;
}

// A card far down the row is found by scrolling or by the keyboard, edited,
// and its pattern read back from the file.
void TestManyCards::farCardEditedAndSaved()
{
    QFETCH(bool, byTab);
    QFETCH(int, index);

    openForm(1);
    ExpressionPatternsWidget *row = form->patternsWidget();
    const int patternId = index + 1;
    // Always the far pattern's drawing, read from the file before anything is edited, whichever
    // card this run edits.
    const QByteArray drawing
            = library->value(QStringLiteral("SELECT Drawing FROM ExpressionPattern WHERE Id = %1")
                                     .arg(farPatternId))
                      .toByteArray();
    QVERIFY(!drawing.isEmpty());
    QVERIFY(!row->madeCard(index));
    // Counted rather than assumed zero: both rows save into the same shared library, so the second
    // run starts with one wnt-1 pattern already.
    const int editedBefore
            = library->value(QStringLiteral(
                                     "SELECT COUNT(*) FROM ExpressionPattern WHERE Gene = 2"))
                      .toInt();
    QWidget *edit = nullptr;
    if (byTab) {
        // Remove, Copy, then Edit of the last card.
        QWidget *focused = form->findChild<QPushButton *>(QStringLiteral("newPatternButton"));
        focused->setFocus(Qt::OtherFocusReason);
        // Three steps back from newPatternButton reach Remove, Copy and then Edit of the last
        // card; a step that lands on cardView is not counted.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(focused, Qt::Key_Backtab);
            focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focusName(focused) == QLatin1String("cardView"))
                --i;
        }
        QCOMPARE(focusName(focused), QStringLiteral("Edit"));
        edit = focused;
    } else {
        QVERIFY(scrollToCard(row, index));
    }
    // Either path must have made the card.
    ExpressionPatternWidget *card = row->madeCard(index);
    QVERIFY(card);
    QCOMPARE(card->pattern()->id(), patternId);
    QTRY_VERIFY(card->hasView());
    QTRY_VERIFY(inSight(row, card));
    // The card shows gene 1 and publication 1 from the fixture.
    QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("geneEdit"))->text(),
             QStringLiteral("piwi-1"));
    QCOMPARE(card->findChild<QTextEdit *>(QStringLiteral("publicationEdit"))->toPlainText(),
             QStringLiteral("Stem cells"));

    // The driver handles the edit dialog once it appears: the lambda moves the gene combo to wnt-1
    // by arrow keys and replaces the comment.
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Edit expression pattern"), [](QDialog *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("geneCombo"));
        QVERIFY(combo);
        const int target = combo->findText(QStringLiteral("wnt-1"));
        QVERIFY(target >= 0);
        // guard starts at the item count and falls each step, so the loop ends even if a key fails
        // to move the index.
        for (int guard = combo->count(); combo->currentIndex() != target && guard >= 0; --guard)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        auto *comment = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
        QVERIFY(comment);
        // Ctrl+A selects the old comment, so typing replaces it instead of appending.
        QTest::keyClick(comment, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(comment, QStringLiteral("far down"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    if (byTab) {
        // Space presses the focused Edit button.
        QTest::keyClick(edit, Qt::Key_Space);
    } else {
        edit = buttonIn(card, QStringLiteral("Edit"));
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
    }
    // Fails with the driver's report if the dialog never came or its steps failed.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("geneEdit"))->text(),
             QStringLiteral("wnt-1"));

    // OK must accept the form before submit writes it; submit is expected to return 1.
    QTest::mouseClick(dialogButton(form.get(), QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(morphology->submit(library->db()), 1);

    // Exactly one more pattern names gene 2.
    QCOMPARE(library->value(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern WHERE Gene = 2"))
                     .toInt(),
             editedBefore + 1);
    const QList<Row> rows = library->rows(
            QStringLiteral("SELECT Gene, Comment FROM ExpressionPattern WHERE Id = %1")
                    .arg(patternId));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(0).toInt(), 2);
    QCOMPARE(rows.at(0).value(1).toString(), QStringLiteral("far down"));
    // The save must not add or drop rows, nor touch the comment of the pattern just before the
    // edited one.
    QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = 1").toInt(),
             wildPatterns);
    QCOMPARE(library->value(QStringLiteral("SELECT Comment FROM ExpressionPattern WHERE Id = %1")
                                    .arg(patternId - 1))
                     .toString(),
             QStringLiteral("pattern %1").arg(patternId - 1));
    // Edited whole: its drawing (as the dialog writes it back), picture and
    // term stay; the pattern far down that nobody edited stays as it was.
    const QByteArray saved
            = library->value(QStringLiteral("SELECT Drawing FROM ExpressionPattern WHERE Id = %1")
                                     .arg(farPatternId))
                      .toByteArray();
    // When the far pattern itself was edited, its drawing is written back by the dialog, so only
    // the image size must survive; in the Tab case it was not edited and its bytes must match.
    if (index == farIndex)
        QCOMPARE(QImage::fromData(saved).size(), QImage::fromData(drawing).size());
    else
        QCOMPARE(saved, drawing);
    // The far pattern's image and term survive the save.
    QCOMPARE(library->value(QStringLiteral("SELECT Caption FROM ExpressionImage WHERE "
                                           "ExpressionPattern = %1")
                                    .arg(farPatternId))
                     .toString(),
             QStringLiteral("caption"));
    QCOMPARE(library->value(QStringLiteral("SELECT TermName FROM AnnotatedOntologyTerm WHERE "
                                           "ExpressionPattern = %1")
                                    .arg(farPatternId))
                     .toString(),
             QStringLiteral("head"));
}

// Opening the dialog of 7,085 patterns runs as many statements and makes
// as many widgets as that of 500: only the cards in sight are made, and
// only they read their patterns and, once each, the genes and publications
// those name.
void TestManyCards::openWorkStaysFlat()
{
    // Index 0 of each list is morphology 79, index 1 is morphology 1.
    QList<int> statements;
    QList<int> widgets;
    QList<int> rowReads;
    QList<int> named;
    QList<int> made;
    for (int id : {79, 1}) {
        // Read before tracing starts: the distinct genes plus publications the patterns name, at
        // most how many reference rows may be read. With the fixture it is 1 + 1 = 2 for both.
        named << library->value(QStringLiteral("SELECT COUNT(DISTINCT Gene) + COUNT(DISTINCT "
                                               "Publication) FROM ExpressionPattern WHERE "
                                               "Morphology = %1")
                                        .arg(id))
                         .toInt();
        // Made before openForm so the trace holds every statement the opening runs.
        StatementTrace trace(library->db());
        openForm(id);
        ExpressionPatternsWidget *row = form->patternsWidget();
        QTRY_VERIFY(cardsWithView(row) > 0);
        // Lets reads queued after the first view settle before counting.
        QTest::qWait(50);
        // Cards in sight read their patterns whole; that work is counted
        // above and is the same for both.
        QStringList light = trace.statements();
        // removeOne drops one copy per heavy read, leaving light reads and their duplicates.
        for (const QString &heavy : Testing::patternHeavyReads(light))
            light.removeOne(heavy);
        statements << light.size();
        int references = 0;
        for (const QString &statement : qAsConst(light)) {
            // Reference rows are told apart by the statement's prefix.
            if (statement.startsWith(QLatin1String("SELECT * FROM Gene WHERE Id = "))
                || statement.startsWith(QLatin1String("SELECT * FROM Publication WHERE Id = ")))
                ++references;
        }
        rowReads << references;
        widgets << form->findChildren<QWidget *>().size();
        int patterns = 0;
        // madeExpressionPattern yields null for patterns not made as objects.
        for (int i = 0; i < morphology->expressionPatternCount(); ++i)
            patterns += morphology->madeExpressionPattern(i) ? 1 : 0;
        made << patterns;
        cleanup();
    }
    // Each arg fills the lowest marker left, so the ninth and tenth calls fill %9 and %10 though
    // they are written earlier in the text.
    const QString counts = QStringLiteral("statements %1 / %2, gene and publication rows %3 / %4, "
                                          "widgets %5 / %6, patterns made %9 / %10 for %7 / %8 "
                                          "patterns")
                                   .arg(statements.at(0))
                                   .arg(statements.at(1))
                                   .arg(rowReads.at(0))
                                   .arg(rowReads.at(1))
                                   .arg(widgets.at(0))
                                   .arg(widgets.at(1))
                                   .arg(fewPatterns)
                                   .arg(wildPatterns)
                                   .arg(made.at(0))
                                   .arg(made.at(1));
    // Only the cards made read the genes and publications they name, each
    // once; the rest is the same.
    QVERIFY2(rowReads.at(0) <= named.at(0) && rowReads.at(1) <= named.at(1), qPrintable(counts));
    // The same number of reference reads for both, and the same number of other statements, so
    // opening costs the same whatever the row's length.
    QVERIFY2(rowReads.at(1) == rowReads.at(0), qPrintable(counts));
    QVERIFY2(statements.at(1) - rowReads.at(1) == statements.at(0) - rowReads.at(0),
             qPrintable(counts));
    QVERIFY2(widgets.at(1) == widgets.at(0), qPrintable(counts));
    // Only the patterns of the cards made exist as objects.
    QVERIFY2(made.at(1) == made.at(0) && made.at(0) < fewPatterns, qPrintable(counts));
}

void TestManyCards::openReadsNoDrawingsNorChildRows_data()
{
    QTest::addColumn<int>("morphologyId");
    QTest::addColumn<int>("patterns");
    QTest::newRow("wild type of thousands") << 1 << wildPatterns;
    QTest::newRow("wild type of hundreds") << 79 << fewPatterns;
}

// Only the cards in sight read their patterns whole (the row and four
// child lists each); the others read neither drawing nor child rows.
void TestManyCards::openReadsNoDrawingsNorChildRows()
{
    QFETCH(int, morphologyId);
    QFETCH(int, patterns);
    // Tracing starts before the form opens.
    StatementTrace trace(library->db());
    openForm(morphologyId);
    ExpressionPatternsWidget *row = form->patternsWidget();
    QCOMPARE(row->count(), patterns);
    QTRY_VERIFY(cardsWithView(row) > 0);
    QTest::qWait(50);
    const int shown = cardsWithView(row);
    QVERIFY2(shown <= 20, qPrintable(QString::number(shown)));
    // Five heavy reads per card in sight, the row and four child lists, and none for any other
    // card.
    QCOMPARE(Testing::patternHeavyReads(trace.statements()).size(), 5 * shown);
}

// A read-only library that lacks the indexes is used as it is: the cards
// read their child rows through temporary indexes, and the file is not
// written.
void TestManyCards::libraryWithoutIndexes_data()
{
    // The expected listing of child tables differs between the two.
    QTest::addColumn<bool>("readOnly");
    // Read-only: temporary indexes; writable: each child table listed once.
    QTest::newRow("read-only") << true;
    QTest::newRow("writable") << false;
}

// A library another program wrote, without the foreign-key indexes: the
// cards read their child rows without a scan of each table per card, and
// the file stays as it was.
void TestManyCards::libraryWithoutIndexes()
{
    QFETCH(bool, readOnly);
    // A copy of the shared library in the current directory; an old copy is removed first since
    // QFile::copy does not overwrite.
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("no-indexes.trd"));
    QFile::remove(path);
    QVERIFY(QFile::copy(library->path(), path));
    QString error;
    // Strips every droppable index from the copy.
    QVERIFY2(TestLibrary::exec(path, indexDrops(path), &error), qPrintable(error));
    // The bytes before opening, to show later that nothing was written.
    const QByteArray before = TestLibrary::bytes(path);
    {
        // The scope closes the DB, and the trace on it, before the bytes are compared.
        DB db;
        // Opened read-only or writable by the row.
        QCOMPARE(db.open(path, readOnly), int(DB::Opened));
        StatementTrace trace(&db);
        morphology.reset(new Morphology(1, &db));
        form.reset(new MorphologyForm(morphology.get(), &db));
        form->resize(1000, 600);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ExpressionPatternsWidget *row = form->patternsWidget();
        QCOMPARE(row->count(), wildPatterns);
        // Scrolls to the far card, the one with an image, a term and a drawing.
        QVERIFY(scrollToCard(row, farIndex));
        ExpressionPatternWidget *card = row->madeCard(farIndex);
        QCOMPARE(card->pattern()->images().size(), 1);
        QCOMPARE(card->pattern()->annotatedTerms().size(), 1);
        QVERIFY(!card->pattern()->drawing().isEmpty());
        // Every heavy read must be a pattern row or a ChildKeys statement.
        const QStringList heavy = Testing::patternHeavyReads(trace.statements());
        QVERIFY(!heavy.isEmpty());
        for (const QString &statement : heavy) {
            QVERIFY2(statement.startsWith(QLatin1String("SELECT * FROM ExpressionPattern WHERE"))
                             || statement.contains(QLatin1String("AS ChildKeys")),
                     qPrintable(statement));
        }
        // Each child table is read whole once, however many cards read it.
        QStringList listed;
        // Split on spaces, section 4 of a listing statement is its table name, e.g.
        // main."ExpressionImage".
        for (const QString &statement : trace.statements()) {
            if (statement.startsWith(QLatin1String("SELECT \"ExpressionPattern\", Id FROM ")))
                listed << statement.section(QLatin1Char(' '), 4, 4);
        }
        listed.sort();
        // Read-only, no child table is listed; writable, each of the four is listed once, sorted
        // by name.
        QCOMPARE(listed,
                 readOnly
                         ? QStringList()
                         : QStringList(
                                 {"main.\"AnnotatedOntologyTerm\"", "main.\"ExpressionImage\"",
                                  "main.\"ExpressionPatternOrgan\"", "main.\"RegionExpression\""}));
        // Reset while the DB they point to still exists.
        form.reset();
        morphology.reset();
    }
    // The file must be byte for byte as it was, even when opened writable.
    QVERIFY(TestLibrary::bytes(path) == before);
    QFile::remove(path);
}

void TestManyCards::unnamedReferencesReadAtOnce_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("refusal");

    // Each damage statement is made to touch only pattern 6000.
    const QString pattern = QString::number(damagedPatternId);
    // fault is the read fault the morphology must report; refusal is the text of the message box
    // OK must raise, empty when OK accepts.
    const struct
    {
        const char *name;
        QString damage;
        QString fault;
        QString refusal;
    } cases[] = {
            {"intact", QStringLiteral("SELECT 1;"), QString(), QString()},
            {"gene left blank", QStringLiteral("UPDATE ExpressionPattern SET Gene = NULL"),
             QString(), QStringLiteral("Gene is empty")},
            {"gene id 0", QStringLiteral("UPDATE ExpressionPattern SET Gene = 0"), QString(),
             QStringLiteral("Gene is empty")},
            {"gene holds a text", QStringLiteral("UPDATE ExpressionPattern SET Gene = 'wnt'"),
             QStringLiteral("Column Gene of row %1 of ExpressionPattern holds \"wnt\" where an "
                            "id must be.")
                     .arg(pattern),
             QStringLiteral("Gene is empty")},
            {"publication names no row",
             QStringLiteral("UPDATE ExpressionPattern SET Publication = 98"),
             QStringLiteral("Row 98 of Publication is missing."), QString()},
            {"publication left blank",
             QStringLiteral("UPDATE ExpressionPattern SET Publication = NULL"), QString(),
             QStringLiteral("Publication is empty")},
    };
    // Each case runs twice; the unindexed run is marked by a DROP-INDEXES suffix since the copy to
    // strip does not exist yet, and the test strips the marker off.
    for (bool indexes : {true, false}) {
        for (const auto &row : cases) {
            QString damage = row.damage;
            // Only UPDATE cases get the WHERE clause.
            if (damage.startsWith(QLatin1String("UPDATE")))
                damage += QStringLiteral(" WHERE Id = %1;").arg(pattern);
            QTest::addRow("%s, %s", row.name, indexes ? "indexed" : "without indexes")
                    << damage + (indexes ? QString() : QStringLiteral("DROP-INDEXES")) << row.fault
                    << row.refusal;
        }
    }
}

// A pattern far down whose gene or publication is missing or no id is read
// as the dialog opens, as if every pattern were: the morphology tells what
// is wrong, and OK makes that card and refuses on it. The others are not
// read.
void TestManyCards::unnamedReferencesReadAtOnce()
{
    QFETCH(QString, damage);
    QFETCH(QString, fault);
    QFETCH(QString, refusal);

    const QString path = QDir::current().absoluteFilePath(QStringLiteral("unnamed.trd"));
    QFile::remove(path);
    QVERIFY(QFile::copy(library->path(), path));
    // chop removes the marker's twelve characters, leaving the damage script.
    const bool dropIndexes = damage.endsWith(QLatin1String("DROP-INDEXES"));
    if (dropIndexes)
        damage.chop(int(qstrlen("DROP-INDEXES")));
    QString error;
    // Damage and index drops run as one script on the copy.
    QVERIFY2(TestLibrary::exec(path, damage + (dropIndexes ? indexDrops(path) : QString()), &error),
             qPrintable(error));
    {
        DB db;
        // Opened read-only.
        QCOMPARE(db.open(path, true), int(DB::Opened));
        StatementTrace trace(&db);
        morphology.reset(new Morphology(1, &db));
        // The morphology must read exactly one pattern row, the damaged one, when the damage is an
        // UPDATE, and none for the intact file.
        QCOMPARE(morphology->expressionPatterns().size(), wildPatterns);
        QStringList rowReads;
        for (const QString &statement : trace.statements()) {
            if (statement.contains(QLatin1String("FROM ExpressionPattern WHERE Id = ")))
                rowReads << statement;
        }
        QCOMPARE(rowReads.size(), damage.startsWith(QLatin1String("UPDATE")) ? 1 : 0);
        QCOMPARE(morphology->readFaults(), fault.isEmpty() ? QStringList() : QStringList {fault});

        form.reset(new MorphologyForm(morphology.get(), &db));
        form->resize(1000, 600);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ExpressionPatternsWidget *row = form->patternsWidget();
        // The damaged card is still unmade once the form is open.
        const int index = damagedPatternId - 1;
        QVERIFY(!row->madeCard(index));
        ModalDriver driver;
        // A box is expected only where a refusal is, and is answered with OK.
        if (!refusal.isEmpty())
            driver.expectMessageBox(refusal).answer(QMessageBox::Ok);
        QTest::mouseClick(dialogButton(form.get(), QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        // A refusal rejects the form and makes the damaged card; otherwise the form is accepted
        // and that card stays unmade.
        QCOMPARE(form->result(), int(refusal.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(row->madeCard(index) != nullptr, !refusal.isEmpty());
        form.reset();
        morphology.reset();
    }
    QFile::remove(path);
}

TARVEL_TEST_MAIN(TestManyCards)
#include "tst_manycards.moc"
