/*
 * Tests for keyboard focus order in the manipulation and experiment forms. Each test builds a form
 * over a FixtureLibrary database, optionally changes it by selecting a graph node, adding an
 * action, or pressing a button, and then walks the form with Tab or Shift+Tab using the tabChain
 * helpers from the name field. It compares the visited widgets with an expected list, which mixes
 * field labels, object names and button texts. Two tests go further and check that the row focus
 * lands on is the row a button acts on, and that focus follows the table's sorted row order.
 */
#include "DB.h"
#include "EDGAction.h"
#include "Experiment.h"
#include "ExperimentDrug.h"
#include "ExperimentDrugsWidget.h"
#include "ExperimentForm.h"
#include "FocusChain.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ManipulationGraphView.h"
#include "RecordFixtures.h"
#include "ResultSetWidget.h"
#include "ResultSetsWidget.h"
#include "TestMain.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// The stored experiment "Stored" (1) with the drugs "Alpha" and "Beta", the
// gene "wnt1", the manipulation "Intact" and one result set with one card.
const QString librarySql = QStringLiteral(
        "INSERT INTO Publication (Id, Title) VALUES (1, 'Atlas');"
        "INSERT INTO Drug (Id, Name) VALUES (1, 'Alpha'), (2, 'Beta');"
        "INSERT INTO Gene (Id, Name) VALUES (1, 'wnt1');"
        "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);"
        "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1);"
        "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Intact', 1);"
        "INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, 'Stored', 1, 1);"
        "INSERT INTO ExperimentDrug (Id, Experiment, Drug, StartTime, EndTime) VALUES "
        "(1, 1, 1, 0, 1), (2, 1, 2, 1, 2);"
        "INSERT INTO ExperimentGene (Id, Experiment, Gene) VALUES (1, 1, 1);"
        "INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES (1, 1, 5, 3);"
        "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency) VALUES "
        "(1, 1, 1, 1);");

// Focus stops of one result set, in order. A set's cards come after these.
const QStringList setFields {"Num worms:", "Reg. period (d):", "Add morph.", "Remove", "Copy",
                             "New"};
// Focus stops of one morphology card inside a result set.
const QStringList cardFields {
        "cardMorphologyCombo", "cardMorphologyView", "Edit", "Copy", "New", "Frequency:", "Remove"};

// Keeps the first item and reverses the rest: {a, b, c, d} gives {a, d, c, b}, which is a
// Shift+Tab walk starting from the same first widget. It reads chain.first(), so chain must not be
// empty.
QStringList reversed(const QStringList &chain)
{
    QStringList back {chain.first()};
    for (int i = chain.size() - 1; i > 0; --i)
        back << chain.at(i);
    return back;
}

} // namespace

class TestManipulationFocus : public QObject
{
    Q_OBJECT

private slots:
    void manipulationChain_data();
    void manipulationChain();
    void experimentChain_data();
    void experimentChain();
    void rowReachedByTabIsActedOn();
    void rowsFollowTheSort_data();
    void rowsFollowTheSort();
};

// added names the action put on the selected node, selectRoot says whether the root node is
// selected first, and page lists the focus stops of the side page that this selection shows. With
// nothing selected the page has one stop. Selecting the root shows the morphology selector. Every
// row that adds an action also selects the root.
void TestManipulationFocus::manipulationChain_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("selectRoot");
    QTest::addColumn<QStringList>("page");

    QTest::newRow("resultant piece") << QString() << false << QStringList {"Resultant piece:"};
    QTest::newRow("morphology selector")
            << QString() << true
            << QStringList {"morphologyCombo", "Edit", "Copy", "New", "morphologyView"};
    QTest::newRow("crop") << "crop" << true << QStringList {"Crop action:"};
    QTest::newRow("remove") << "remove" << true << QStringList {"Remove action:"};
    QTest::newRow("join") << "join" << true << QStringList {"Join action:"};
    QTest::newRow("irradiation") << "irradiation" << true << QStringList {"Irradiation action:"};
}

// The page beside the graph is the one its selection shows; Tab goes
// through that page only, then to the buttons.
void TestManipulationFocus::manipulationChain()
{
    QFETCH(QString, added);
    QFETCH(bool, selectRoot);
    QFETCH(QStringList, page);
    // No SQL is given, so the manipulation starts new. The library's error text must be empty
    // before the form is built.
    FixtureLibrary library(QStringLiteral("focus.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Manipulation manipulation(library.db());
    ManipulationForm form(&manipulation, library.db(), nullptr);
    ManipulationGraphView *graph = form.graph();
    if (selectRoot)
        graph->node(manipulation.rootAction())->setSelected(true);
    if (added == QLatin1String("crop"))
        graph->addCropAction2SelecNode();
    else if (added == QLatin1String("remove"))
        graph->addRemoveAction2SelecNode();
    else if (added == QLatin1String("join"))
        graph->addJoinAction2SelecNode();
    else if (added == QLatin1String("irradiation"))
        graph->addIrradiationAction2SelecNode();

    // The page's stops sit between the manipulation field and the OK and Cancel buttons. The
    // backward walk visits the same stops in reverse after the name field.
    const QStringList expected
            = QStringList {"Name:", "Manipulation:"} + page + QStringList {"OK", "Cancel"};
    QCOMPARE(tabChain(&form, form.nameField()), expected);
    QCOMPARE(backtabChain(&form, form.nameField()), reversed(expected));
}

// stored loads experiment 1 from librarySql instead of a new one. pressed is a button's object
// name, or a button text looked up in the first result set. middle covers the stops from the name
// field through the manipulation, and sets covers the result sets. backwards switches the walk to
// Shift+Tab.
void TestManipulationFocus::experimentChain_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QStringList>("middle");
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<bool>("backwards");

    const QStringList top {"Name:", "publicationCombo", "editPublicationButton",
                           "newPublicationButton"};
    const QStringList emptyTables {
            "drugTable", "addDrugButton", "removeDrugButton", "editDrugButton", "newDrugButton",
            "geneTable", "addGeneButton", "removeGeneButton", "editGeneButton", "newGeneButton"};
    // Tab into a table without a current cell goes on to the combo of its
    // first row, which becomes current.
    const QStringList filledTables {"drugCombo",        "drugCombo",      "addDrugButton",
                                    "removeDrugButton", "editDrugButton", "newDrugButton",
                                    "geneCombo",        "addGeneButton",  "removeGeneButton",
                                    "editGeneButton",   "newGeneButton"};
    const QStringList manipulation {"manipulationCombo", "manipulationPreview",
                                    "editManipulationButton", "copyManipulationButton",
                                    "newManipulationButton"};

    // A new experiment's empty tables are stops themselves, and it shows one result set with no
    // card.
    QTest::newRow("new experiment")
            << false << QString() << (top + emptyTables + manipulation) << setFields << false;
    QTest::newRow("stored experiment") << true << QString() << (top + filledTables + manipulation)
                                       << setFields + cardFields << false;
    // The added drug gives a third drugCombo stop, and the drug table itself becomes a stop before
    // the combos.
    QTest::newRow("a drug added") << true << "addDrugButton"
                                  << (top + QStringList {"drugTable", "drugCombo"} + filledTables
                                      + manipulation)
                                  << setFields + cardFields << false;
    QTest::newRow("a card added") << true << "Add morph." << (top + filledTables + manipulation)
                                  << setFields + cardFields + cardFields << false;
    // Pressing the first set's New puts a second set, without cards, after the first set and its
    // card.
    QTest::newRow("a result set added") << true << "New" << (top + filledTables + manipulation)
                                        << setFields + cardFields + setFields << false;
    // Shift+Tab stops at each table before its rows: the table already has
    // a current row when the keyboard comes back to it.
    const QStringList tablesBack {"drugTable",     "drugCombo",        "drugCombo",
                                  "addDrugButton", "removeDrugButton", "editDrugButton",
                                  "newDrugButton", "geneTable",        "geneCombo",
                                  "addGeneButton", "removeGeneButton", "editGeneButton",
                                  "newGeneButton"};
    // The stored experiment walked backwards. The result is compared with reversed(expected), so
    // tablesBack is written in forward order.
    QTest::newRow("Shift+Tab, stored experiment")
            << true << QString() << (top + tablesBack + manipulation) << setFields + cardFields
            << true;
}

// Down the left column (name, publication, drugs, genes), the manipulation
// beside it, the result sets under both, then the buttons; rows, cards and
// sets added later take their places in it.
void TestManipulationFocus::experimentChain()
{
    QFETCH(bool, stored);
    QFETCH(QString, pressed);
    QFETCH(QStringList, middle);
    QFETCH(QStringList, sets);
    QFETCH(bool, backwards);
    FixtureLibrary library(QStringLiteral("focus.trd"), librarySql);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // The unique_ptr owns the experiment. The form only receives the raw pointer.
    std::unique_ptr<Experiment> experiment(stored ? new Experiment(1, library.db())
                                                  : new Experiment());
    ExperimentForm form(experiment.get(), library.db(), nullptr);
    if (!pressed.isEmpty()) {
        // The first set's own buttons, found by name or by text.
        QPushButton *button = form.findChild<QPushButton *>(pressed);
        // Card buttons share texts such as Copy and New with the set's buttons. Matching only
        // direct children of the first set's widget keeps to the set's own buttons, and if several
        // match, the last one found is taken.
        if (!button) {
            const QList<QPushButton *> buttons
                    = form.resultSets()->setWidgetList().first()->findChildren<QPushButton *>();
            for (QPushButton *each : buttons) {
                if (each->text() == pressed
                    && each->parentWidget() == form.resultSets()->setWidgetList().first()) {
                    button = each;
                }
            }
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets queued events run, so that widgets added by the click are in place before the walk.
        QApplication::processEvents();
    }

    const QStringList expected = middle + sets + QStringList {"OK", "Cancel"};
    if (backwards)
        QCOMPARE(backtabChain(&form, form.nameField()), reversed(expected));
    else
        QCOMPARE(tabChain(&form, form.nameField()), expected);
}

// A row reached by Tab is the row that Remove removes.
void TestManipulationFocus::rowReachedByTabIsActedOn()
{
    // Stored experiment 1 has two drug rows, Alpha and Beta.
    FixtureLibrary library(QStringLiteral("focus.trd"), librarySql);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    QTableWidget *table = form.drugs()->tableWidget();
    QCOMPARE(table->rowCount(), 2);
    ExperimentDrug *second = form.drugs()->recordOfRow(1);
    // From the name field, the walk passes the three publication stops and both drug combos. It
    // stops on the second row's combo, which also makes row 1 current.
    const QStringList chain = tabChain(&form, form.nameField(), 5);
    QCOMPARE(chain.last(), QStringLiteral("drugCombo"));
    QCOMPARE(QApplication::focusWidget(), table->cellWidget(1, 0));
    QCOMPARE(table->currentRow(), 1);
    // Two Tabs from that combo reach Add and then Remove. Space presses Remove, which must delete
    // row 1's record, the record captured before the walk.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("removeDrugButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(table->rowCount(), 1);
    QVERIFY(!experiment.drugs().contains(second));
}

// Alpha starts on day 0 and Beta on day 1. One click on the start column sorts Alpha first, and a
// second click reverses the order.
void TestManipulationFocus::rowsFollowTheSort_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("drugs");
    QTest::newRow("earliest start first") << 1 << QStringList {"Alpha", "Beta"};
    QTest::newRow("latest start first") << 2 << QStringList {"Beta", "Alpha"};
}

// Tab goes down the drug rows as they stand after a sort.
void TestManipulationFocus::rowsFollowTheSort()
{
    QFETCH(int, clicks);
    QFETCH(QStringList, drugs);
    FixtureLibrary library(QStringLiteral("focus.trd"), librarySql);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    QTableWidget *table = form.drugs()->tableWidget();
    QHeaderView *header = table->horizontalHeader();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Each click lands in the middle of section 1 of the header. The window is shown first so the
    // header has a real geometry.
    for (int i = 0; i < clicks; ++i) {
        const QPoint start(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    }
    QCOMPARE(header->sortIndicatorSection(), 1);

    QStringList reached;
    // Walking from the table, its first stop is the table itself, then one combo per row.
    const QStringList chain = tabChain(&form, table, 2);
    QCOMPARE(chain, (QStringList {"drugTable", "drugCombo", "drugCombo"}));
    // The walk ends on the second row's combo; the first is one Shift+Tab back.
    auto *second = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(second);
    QTest::keyClick(second, Qt::Key_Backtab);
    auto *first = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(first);
    reached << first->currentText() << second->currentText();
    // The combo texts, read in the order focus reached them, must match the sorted order. The
    // first combo reached must also be the cell widget of visual row 0.
    QCOMPARE(reached, drugs);
    QCOMPARE(table->cellWidget(0, 0), first);
}

TARVEL_TEST_MAIN(TestManipulationFocus)
#include "tst_manipulationfocus.moc"
