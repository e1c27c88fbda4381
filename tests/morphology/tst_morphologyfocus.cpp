/*
 * Checks the keyboard focus order of the morphology dialogs against tables of their screen order.
 * For each data row, chains builds a fixture library, opens the named dialog, walks Tab and
 * Backtab from a start widget, and compares the walk with the table. The table is turned so it
 * begins at the start widget: rotated gives the Tab order and reversedFrom gives the Backtab
 * order. The fixture lives in a member that cleanup drops after each test, and init empties
 * QSettings before each one. Two more tests check that a card added while the dialog is open joins
 * the chain, and that a selected graph region does not trap Tab.
 */
#include "DialogFields.h"
#include "ExpressionPatternWidget.h"
#include "ExpressionPatternsWidget.h"
#include "FocusChain.h"
#include "MGRegion.h"
#include "ModalDriver.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyDistCompForm.h"
#include "MorphologyDistForm.h"
#include "MorphologyDistSearchForm.h"
#include "MorphologyForm.h"
#include "MorphologyListViewerForm.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "TestMain.h"

#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Returns the chain so that it begins at start and wraps round the end, for example {a, b, c} from
// b gives {b, c, a}; if start is not in the chain, the chain comes back unchanged.
QStringList rotated(const QStringList &chain, const QString &start)
{
    const int at = chain.indexOf(start);
    if (at < 0)
        return chain;
    return chain.mid(at) + chain.mid(0, at);
}

// Reverses the chain and then turns it to begin at start. For {a, b, c} from b this gives {c, b,
// a} and then {b, a, c}, which is Backtab from b wrapping to the last entry.
QStringList reversedFrom(const QStringList &chain, const QString &start)
{
    QStringList back;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        back << *it;
    return rotated(back, start);
}

// The screen order of each dialog, top to bottom and left to right; a
// column of the distance calculator is read down before the next one.
const QStringList morphologyForm {
        "nameEdit",  "speciesCombo",   "editSpeciesButton", "newSpeciesButton",
        "graphView", "morphologyView", "patternsWidget",    "newPatternButton",
        "OK",        "Cancel"};
// The same dialog with one pattern card: the card's six entries sit between patternsWidget and
// newPatternButton.
const QStringList morphologyFormWithCard {"nameEdit",
                                          "speciesCombo",
                                          "editSpeciesButton",
                                          "newSpeciesButton",
                                          "graphView",
                                          "morphologyView",
                                          "patternsWidget",
                                          "geneEdit",
                                          "publicationEdit",
                                          "cardView",
                                          "Edit",
                                          "Copy",
                                          "Remove",
                                          "newPatternButton",
                                          "OK",
                                          "Cancel"};
// Each side's combo, three buttons and view come before the other side's, with closeButton last.
const QStringList calculator {"morphologyCombo1", "editButton1",      "copyButton1", "newButton1",
                              "morphologyView1",  "morphologyCombo2", "editButton2", "copyButton2",
                              "newButton2",       "morphologyView2",  "closeButton"};
const QStringList comparator {"morphologyCombo", "editButton",     "copyButton", "newButton",
                              "referenceView",   "comparisonView", "Close"};
const QStringList search {"graphView", "morphologyView", "resultsView", "searchButton", "Close"};
const QStringList listViewer {"listView", "Close"};

} // namespace

class TestMorphologyFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chains_data();
    void chains();
    void copiedCardJoinsTheChain();
    void graphEditorLetsTabOut();

private:
    // Owned here so that cleanup destroys each test's fixture before the next test replaces it.
    std::unique_ptr<FixtureLibrary> library;
};

void TestMorphologyFocus::initTestCase()
{
    // These names select the store that the default QSettings in init opens.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
    // Keeps the application running when a test's last dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestMorphologyFocus::init()
{
    // Each test starts with an empty settings store for this organization and application.
    QSettings().clear();
}

void TestMorphologyFocus::cleanup()
{
    library.reset();
}

void TestMorphologyFocus::chains_data()
{
    QTest::addColumn<QString>("dialog");
    // Number of pattern rows to seed; zero seeds none.
    QTest::addColumn<int>("patterns");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("morphology, from the name") << "morphology" << 0 << "nameEdit" << morphologyForm;
    QTest::newRow("morphology, from the graph")
            << "morphology" << 0 << "graphView" << morphologyForm;
    QTest::newRow("morphology with a card, from OK")
            << "morphology" << 1 << "OK" << morphologyFormWithCard;
    QTest::newRow("morphology with a card, from the gene")
            << "morphology" << 1 << "geneEdit" << morphologyFormWithCard;
    QTest::newRow("calculator, from the first combo")
            << "calculator" << 0 << "morphologyCombo1" << calculator;
    QTest::newRow("calculator, from the second side")
            << "calculator" << 0 << "copyButton2" << calculator;
    QTest::newRow("comparator") << "comparator" << 0 << "morphologyCombo" << comparator;
    QTest::newRow("comparator, from Close") << "comparator" << 0 << "Close" << comparator;
    QTest::newRow("graphical search") << "search" << 0 << "graphView" << search;
    QTest::newRow("graphical search, from the results") << "search" << 0 << "resultsView" << search;
    QTest::newRow("list viewer") << "list" << 0 << "listView" << listViewer;
}

void TestMorphologyFocus::chains()
{
    QFETCH(QString, dialog);
    QFETCH(int, patterns);
    QFETCH(QString, start);
    QFETCH(QStringList, order);

    // A nonzero count seeds rows through patternRowsSql(1, patterns); otherwise an empty QString
    // is passed.
    library.reset(new FixtureLibrary(QStringLiteral("focus.trd"),
                                     patterns ? patternRowsSql(1, patterns) : QString()));
    // A non-empty error fails the row and prints the error text.
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    DB *db = library->db();
    // Declared before form, so if the function leaves early, form is destroyed first and never
    // outlives the Morphology it was given.
    std::unique_ptr<Morphology> morphology;
    std::unique_ptr<QDialog> form;
    if (dialog == QLatin1String("morphology")) {
        morphology.reset(new Morphology(1, db));
        form.reset(new MorphologyForm(morphology.get(), db));
    } else if (dialog == QLatin1String("calculator")) {
        form.reset(new MorphologyDistForm(db));
    } else if (dialog == QLatin1String("comparator")) {
        form.reset(new MorphologyDistCompForm(db));
    } else if (dialog == QLatin1String("search")) {
        form.reset(new MorphologyDistSearchForm(db));
    } else {
        // Any other dialog name, here "list", opens the list viewer.
        form.reset(new MorphologyListViewerForm(db));
    }
    form->show();
    // Focus checks run only once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Cards in sight draw their pattern from the event loop.
    for (ExpressionPatternWidget *card : form->findChildren<ExpressionPatternWidget *>())
        QTRY_VERIFY(card->findChild<QWidget *>(QStringLiteral("cardView")));
    // Flushes events still posted after the cards appeared, so the chain is read from a settled
    // layout.
    QCoreApplication::sendPostedEvents();

    QWidget *first = focusableNamed(form.get(), start);
    QVERIFY2(first, qPrintable(start));
    // For example, calculator from copyButton2 should give copyButton2, newButton2,
    // morphologyView2, closeButton, then morphologyCombo1 through editButton2.
    QCOMPARE(tabChain(form.get(), first), rotated(order, start));
    // Backtab should follow the same table in reverse, starting at the same widget.
    QCOMPARE(backtabChain(form.get(), first), reversedFrom(order, start));
    // Destroys the dialog while morphology and the fixture still exist.
    form.reset();
}

void TestMorphologyFocus::copiedCardJoinsTheChain()
{
    // A card added while the dialog is open takes its place beside the
    // others, before the bottom row.
    library.reset(new FixtureLibrary(QStringLiteral("focus.trd"), patternRowsSql(1, 1)));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    Morphology morphology(1, library->db());
    MorphologyForm form(&morphology, library->db());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    ModalDriver driver;
    // Registered before the Copy click that opens the dialog; the handler accepts it with OK.
    driver.expectDialog(QStringLiteral("New expression pattern"), [](QDialog *dialog) {
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    auto *card = form.patternsWidget()->findChild<ExpressionPatternWidget *>();
    QVERIFY(card);
    QPushButton *copy = nullptr;
    // If several buttons read Copy, the last one found is used.
    for (QPushButton *button : card->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Copy"))
            copy = button;
    }
    QVERIFY(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    // Fails with the driver's report if the expected dialog was not handled.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Retries until the copied card appears as a second card.
    QTRY_COMPARE(form.patternsWidget()->findChildren<ExpressionPatternWidget *>().size(), 2);
    QCoreApplication::sendPostedEvents();
    // Returns activation to the form after the modal dialog, so that focus moves within it.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // A card draws its pattern once in sight: its view stands below the
    // publication, left of the buttons.
    QStringList cardsChain;
    // Builds the expected entries card by card, in findChildren order; cardView is listed only for
    // a card that has already created it.
    for (ExpressionPatternWidget *shown :
         form.patternsWidget()->findChildren<ExpressionPatternWidget *>()) {
        cardsChain << "geneEdit"
                   << "publicationEdit";
        if (shown->findChild<QWidget *>(QStringLiteral("cardView")))
            cardsChain << "cardView";
        cardsChain << "Edit"
                   << "Copy"
                   << "Remove";
    }
    QStringList expected = morphologyForm;
    // patternsWidget is at index 6, so after is 7. Inserting from the last entry back at that
    // index leaves cardsChain in its own order, just before newPatternButton.
    const int after = expected.indexOf(QStringLiteral("patternsWidget")) + 1;
    for (int i = cardsChain.size() - 1; i >= 0; --i)
        expected.insert(after, cardsChain.at(i));
    // Only the forward Tab walk from the name field is checked here.
    QCOMPARE(tabChain(&form, form.nameEdit()), expected);
}

void TestMorphologyFocus::graphEditorLetsTabOut()
{
    // A region picked in the graph holds the scene's focus; Tab still
    // leaves the editor for the worm beside it, and comes back.
    library.reset(new FixtureLibrary(QStringLiteral("focus.trd")));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    Morphology morphology(1, library->db());
    MorphologyForm form(&morphology, library->db());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    MorphoGraphView *graph = form.graphView();
    // Looks up the scene item for the morphology's first region; the test needs one to exist.
    MGRegion *node = graph->regionNode(morphology.regions().first());
    QVERIFY(node);
    // Centering and checking that the mapped point lies in the viewport makes sure the click lands
    // on the node.
    graph->centerOn(node);
    const QPoint at = graph->mapFromScene(node->scenePos());
    QVERIFY(graph->viewport()->rect().contains(at));
    QTest::mouseClick(graph->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(node->isSelected());
    // The view itself must hold focus after the click, even though the scene item is selected.
    QCOMPARE(QApplication::focusWidget(), graph);

    // From the graph, Tab reaches morphologyView and Backtab returns. A second Backtab reaches
    // newSpeciesButton, the graph's two neighbours in morphologyForm.
    QTest::keyClick(graph, Qt::Key_Tab);
    QCOMPARE(focusName(QApplication::focusWidget()), QStringLiteral("morphologyView"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), graph);
    QTest::keyClick(graph, Qt::Key_Backtab);
    QCOMPARE(focusName(QApplication::focusWidget()), QStringLiteral("newSpeciesButton"));
}

TARVEL_TEST_MAIN(TestMorphologyFocus)
#include "tst_morphologyfocus.moc"
