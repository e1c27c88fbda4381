/*
 * Tests ResultSetsWidget, the editor of an Experiment's result sets, with one ResultSetWidget per
 * set and one ResultantMorphologyWidget card per resultant morphology. Each test opens a
 * FixtureLibrary database with extra SQL, fills an Experiment through addSet, and builds the
 * editor over it. It then drives the editor by clicks and keys, queuing ModalDriver expectations
 * for dialogs and message boxes before the click that opens them. The checks cover set and card
 * order, titles, the messages of isAcceptable, the records the boxes write, the morphologyChanged
 * signal, the statements traced while building and saving, and cards that are built only once
 * seen.
 */
#include "ComboBoxNoWheel.h"
#include "DB.h"
#include "DialogFields.h"
#include "DoubleSpinBoxNoWheel.h"
#include "Experiment.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyView.h"
#include "RecordFixtures.h"
#include "ResultSet.h"
#include "ResultSetWidget.h"
#include "ResultSetsWidget.h"
#include "ResultantMorphology.h"
#include "ResultantMorphologyWidget.h"
#include "SpinBoxNoWheel.h"
#include "StatementTrace.h"
#include "TestMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

// Lets QList<double> serve as a QTest data column type.
Q_DECLARE_METATYPE(QList<double>)

namespace {

// Morphologies 2 "Headless" and 3 "Zeta" beside the wild type.
const QString morphologiesSql
        = QStringLiteral("INSERT INTO Morphology (Id, Name) VALUES (2, 'Headless'), (3, 'Zeta');");

// Deletes morphology 1 and its dependent rows, children first: each subquery reaches its rows
// through Organ and Region rows, so those rows must still exist when their children are deleted.
const QString withoutMorphologyOne = QStringLiteral(
        "DELETE FROM SpotOrgan WHERE Id IN (SELECT SpotOrgan FROM Organ WHERE Region IN "
        "(SELECT Id FROM Region WHERE Morphology = 1));"
        "DELETE FROM LineOrgan WHERE Id IN (SELECT LineOrgan FROM Organ WHERE Region IN "
        "(SELECT Id FROM Region WHERE Morphology = 1));"
        "DELETE FROM Organ WHERE Region IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM RegionParam WHERE Region IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM RegionsLink WHERE FromRegion IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM Region WHERE Morphology = 1;"
        "DELETE FROM Morphology WHERE Id = 1;");

// Searches all descendants and returns the first push button whose text matches exactly; with no
// match it warns and returns null.
QPushButton *button(QWidget *widget, const QString &text)
{
    for (QPushButton *candidate : widget->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qWarning("no button %s", qPrintable(text));
    return nullptr;
}

// A set of the period with cards of morphology 2 at the frequencies.
ResultSet *addSet(Experiment *experiment, DB *db, double period, const QList<double> &frequencies)
{
    // Each set gets 10 worms and one card per frequency, every card on morphology 2, "Headless";
    // an empty list leaves the set without cards.
    ResultSet *set = experiment->newResultSet();
    set->setNum(10);
    set->setRegenPeriod(period);
    for (double frequency : frequencies)
        set->addResultantMorphology(new Morphology(2, db))->setFrequency(frequency);
    return set;
}

// Set titles in the editor's display order.
QStringList titles(const ResultSetsWidget &widget)
{
    QStringList result;
    for (ResultSetWidget *set : widget.setWidgetList())
        result << set->title();
    return result;
}

// Renames the morphology in the open morphology dialog and accepts it.
std::function<void(QDialog *)> renameTo(const QString &name)
{
    // Captures the name by value, because the handler runs after renameTo returns; dialogs that
    // are not a MorphologyForm are left untouched.
    return [name](QDialog *dialog) {
        auto *form = qobject_cast<MorphologyForm *>(dialog);
        if (!form)
            return;
        ModalDriver::typeInto(form->nameEdit(), name);
        QTest::mouseClick(dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
    };
}

} // namespace

class TestResultSets : public QObject
{
    Q_OBJECT

private slots:
    void emptyExperimentGainsOneSet();
    void orderAndTitles();
    void validation_data();
    void validation();
    void titleLetters_data();
    void titleLetters();
    void newCopyAndRemove();
    void addMorphologyReusesWildType_data();
    void addMorphologyReusesWildType();
    void cardKeepsItsMorphology();
    void comboChoiceReportsNothing();
    void copyFromCardReachesEveryCardOnce();
    void refusedSaveKeepsCard();
    void valueBoxesWriteRecords();
    void workGrowsWithCardsAlone_data();
    void workGrowsWithCardsAlone();
    void cardsBuiltWhenSeen_data();
    void cardsBuiltWhenSeen();
};

// An experiment without sets gains one when its editor is built; the lone set's title has no
// letter, and its record holds the num of 1 and the period of 0 that its boxes show.
void TestResultSets::emptyExperimentGainsOneSet()
{
    FixtureLibrary library(QStringLiteral("empty.trd"));
    Experiment experiment;
    ResultSetsWidget sets(&experiment, library.db());
    QCOMPARE(experiment.resultSets().size(), 1);
    QCOMPARE(titles(sets), QStringList({QStringLiteral("Result set")}));
    ResultSetWidget *set = sets.setWidgetList().at(0);
    QCOMPARE(set->numEdit()->value(), 1);
    // The new set stores what its box shows.
    QCOMPARE(experiment.resultSets().at(0)->num(), 1);
    QCOMPARE(experiment.resultSets().at(0)->regenPeriod(), 0.0);
    QCOMPARE(set->cardWidgets().size(), 0);
}

void TestResultSets::orderAndTitles()
{
    FixtureLibrary library(QStringLiteral("order.trd"), morphologiesSql);
    Experiment experiment;
    ResultSet *seven = addSet(&experiment, library.db(), 7, {1});
    ResultSet *firstThree = addSet(&experiment, library.db(), 3, {1});
    // Two sets share period 3, so the tie rule of the ordering decides between them.
    ResultSet *secondThree = addSet(&experiment, library.db(), 3, {1});
    // Cards by frequency, the later of equal ones first.
    ResultantMorphology *low = seven->resultantMorphologies().at(0);
    low->setFrequency(0.2);
    ResultantMorphology *high = seven->addResultantMorphology(new Morphology(3, library.db()));
    high->setFrequency(0.4);
    ResultantMorphology *tie = seven->addResultantMorphology(new Morphology(1, library.db()));
    tie->setFrequency(0.4);
    ResultSetsWidget sets(&experiment, library.db());
    QCOMPARE(sets.setWidgetList().size(), 3);
    // Sets are shown by rising period, and of equal periods the later-added one comes first:
    // secondThree, firstThree, then seven.
    QCOMPARE(sets.setWidgetList().at(0)->record(), secondThree);
    QCOMPARE(sets.setWidgetList().at(1)->record(), firstThree);
    QCOMPARE(sets.setWidgetList().at(2)->record(), seven);
    // With more than one set, titles take letters in display order.
    QCOMPARE(titles(sets),
             QStringList({QStringLiteral("Result set A"), QStringLiteral("Result set B"),
                          QStringLiteral("Result set C")}));
    QList<ResultantMorphology *> cards;
    for (ResultantMorphologyWidget *card : sets.setWidgetList().at(2)->cardWidgets())
        cards << card->record();
    // Cards go from high frequency to low, and of equal frequencies the later-added card comes
    // first: tie (0.4, added last), high (0.4), then low (0.2).
    QCOMPARE(cards, QList<ResultantMorphology *>({tie, high, low}));
    // Building wrote nothing into the records.
    QCOMPARE(tie->frequency(), 0.4);
    QCOMPARE(tie->morphology()->id(), 1);
    QCOMPARE(seven->num(), 10);
}

void TestResultSets::validation_data()
{
    QTest::addColumn<QList<double>>("periods");
    QTest::addColumn<QList<double>>("frequencies");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("focusOnAdd");
    const QList<double> one {1};
    // These rows bound the sum tolerance: sums of 0.9995 and 1.001 pass, while 0.99 and 1.05 fail.
    QTest::newRow("within tolerance")
            << QList<double> {3} << QList<double> {0.5, 0.4995} << QString() << false;
    QTest::newRow("upper tolerance")
            << QList<double> {3} << QList<double> {0.5, 0.501} << QString() << false;
    QTest::newRow("outside tolerance")
            << QList<double> {3} << QList<double> {0.5, 0.49} << "Wrong frequencies" << true;
    QTest::newRow("above one") << QList<double> {3} << QList<double> {0.6, 0.45}
                               << "Wrong frequencies" << true;
    // A set without cards is refused with its own message.
    QTest::newRow("no cards") << QList<double> {3} << QList<double> {} << "No morphology defined"
                              << true;
    QTest::newRow("distinct periods") << QList<double> {3, 7, 10} << one << QString() << false;
    QTest::newRow("duplicated periods")
            << QList<double> {7, 3, 3} << one << "Regeneration period duplicated" << false;
    // 3 and 3.001 are not a duplicate.
    QTest::newRow("periods equal past two decimals")
            << QList<double> {3, 3.001} << one << QString() << false;
}

void TestResultSets::validation()
{
    QFETCH(QList<double>, periods);
    QFETCH(QList<double>, frequencies);
    QFETCH(QString, warning);
    QFETCH(bool, focusOnAdd);
    FixtureLibrary library(QStringLiteral("valid.trd"), morphologiesSql);
    Experiment experiment;
    for (double period : periods)
        addSet(&experiment, library.db(), period, frequencies);
    ResultSetsWidget sets(&experiment, library.db());
    sets.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sets));
    sets.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sets));
    ModalDriver driver;
    // Each warning expects its exact text; the no-morphology case also checks the warning icon.
    if (warning == QLatin1String("No morphology defined"))
        driver.expectMessageBox(warning)
                .icon(QMessageBox::Warning)
                .text(QStringLiteral("The resultant  morphologies of a result set cannot be left "
                                     "blank. Please, specify the resultant morphologies for the "
                                     "result set."))
                .answer(QMessageBox::Ok);
    else if (warning == QLatin1String("Wrong frequencies"))
        driver.expectMessageBox(warning)
                .text(QStringLiteral("The frequencies of the resultant morphologies of a result "
                                     "set should sum 1. Please, adjust the frequencies to sum 1."))
                .answer(QMessageBox::Ok);
    else if (!warning.isEmpty())
        driver.expectMessageBox(warning)
                .text(QStringLiteral("Two result sets cannot have the same regeneration period. "
                                     "Please, specify different regeneration periods for every  "
                                     "result set."))
                .answer(QMessageBox::Ok);
    // Starts true, so a refusal is seen only if isAcceptable really returns false.
    bool accepted = true;
    // Runs isAcceptable from the event loop so that any modal box it opens is handled while the
    // driver waits.
    QTimer::singleShot(0, &sets, [&]() { accepted = sets.isAcceptable(); });
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(accepted, warning.isEmpty());
    // After a frequency or no-card refusal, focus moves to the first set's add button.
    if (focusOnAdd)
        QCOMPARE(sets.focusWidget(), sets.setWidgetList().at(0)->addButton());
}

void TestResultSets::titleLetters_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    // -1 stands for a lone set and gives no letter. Indexes 0 to 25 give A to Z, then letters
    // continue like spreadsheet columns: 26 gives AA, 27 gives AB, 52 gives BA, 701 gives ZZ, and
    // 702 gives AAA.
    QTest::newRow("single") << -1 << "Result set";
    QTest::newRow("first") << 0 << "Result set A";
    QTest::newRow("26th") << 25 << "Result set Z";
    QTest::newRow("27th") << 26 << "Result set AA";
    QTest::newRow("28th") << 27 << "Result set AB";
    QTest::newRow("52nd") << 51 << "Result set AZ";
    QTest::newRow("53rd") << 52 << "Result set BA";
    QTest::newRow("702nd") << 701 << "Result set ZZ";
    QTest::newRow("703rd") << 702 << "Result set AAA";
}

void TestResultSets::titleLetters()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QCOMPARE(ResultSetWidget::titleFor(index), title);
}

void TestResultSets::newCopyAndRemove()
{
    FixtureLibrary library(QStringLiteral("newcopy.trd"), morphologiesSql);
    Experiment experiment;
    ResultSet *stored = addSet(&experiment, library.db(), 5, {0.5, 0.5});
    ResultSetsWidget sets(&experiment, library.db());
    ResultSetWidget *first = sets.setWidgetList().at(0);
    QCOMPARE(first->title(), QStringLiteral("Result set"));
    // Copy adds a set with the same period and new cards on the same morphologies.
    QTest::mouseClick(button(first, QStringLiteral("Copy")), Qt::LeftButton);
    QCOMPARE(experiment.resultSets().size(), 2);
    ResultSet *copy = experiment.resultSets().at(1);
    QCOMPARE(copy->regenPeriod(), 5.0);
    QCOMPARE(copy->resultantMorphologies().size(), 2);
    QCOMPARE(copy->resultantMorphologies().at(0)->morphology()->id(), 2);
    QCOMPARE(sets.setWidgetList().at(1)->cardWidgets().size(), 2);
    // After New the three sets take letters, and the third widget shows the third record.
    QTest::mouseClick(button(first, QStringLiteral("New")), Qt::LeftButton);
    QCOMPARE(titles(sets),
             QStringList({QStringLiteral("Result set A"), QStringLiteral("Result set B"),
                          QStringLiteral("Result set C")}));
    QCOMPARE(sets.setWidgetList().at(2)->record(), experiment.resultSets().at(2));

    // Removing all three leaves one new empty set.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(button(sets.setWidgetList().at(0), QStringLiteral("Remove")),
                          Qt::LeftButton);
        // Lets widgets scheduled for deletion go before the next round reads the list again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Removing the last set makes a fresh empty one, as for an empty experiment, so the stored
    // record is gone.
    QCOMPARE(sets.setWidgetList().size(), 1);
    QCOMPARE(titles(sets), QStringList({QStringLiteral("Result set")}));
    QCOMPARE(experiment.resultSets().size(), 1);
    QVERIFY(!experiment.resultSets().contains(stored));
    QCOMPARE(sets.setWidgetList().at(0)->cardWidgets().size(), 0);
}

void TestResultSets::addMorphologyReusesWildType_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("wildTypeId");
    QTest::newRow("morphology 1") << morphologiesSql << 1;
    QTest::newRow("built-in worm") << withoutMorphologyOne + morphologiesSql << 0;
}

void TestResultSets::addMorphologyReusesWildType()
{
    QFETCH(QString, edits);
    QFETCH(int, wildTypeId);
    FixtureLibrary library(QStringLiteral("wild.trd"), edits);
    Experiment experiment;
    ResultSetsWidget sets(&experiment, library.db());
    ResultSetWidget *set = sets.setWidgetList().at(0);
    QTest::mouseClick(set->addButton(), Qt::LeftButton);
    // Counted after the first add, which may itself save a wild-type morphology when the library
    // lacks one; the later adds must reuse it.
    const int morphologies = library.count(QStringLiteral("Morphology"));
    QTest::mouseClick(set->addButton(), Qt::LeftButton);
    QTest::mouseClick(set->addButton(), Qt::LeftButton);
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies);
    QCOMPARE(set->cardWidgets().size(), 3);
    const QList<ResultantMorphology *> records = set->record()->resultantMorphologies();
    QCOMPARE(records.size(), 3);
    for (ResultantMorphology *record : records) {
        QCOMPARE(record->frequency(), 0.0);
        QCOMPARE(record->morphology()->name(), QStringLiteral("Wild type"));
        QCOMPARE(record->morphology()->id(), records.first()->morphology()->id());
        // In the built-in worm row the id is not known beforehand, so only the shared id is
        // checked.
        if (wildTypeId > 0)
            QCOMPARE(record->morphology()->id(), wildTypeId);
    }
    QCOMPARE(set->cardWidgets().at(2)->combo()->currentText(), QStringLiteral("Wild type"));
    QCOMPARE(set->cardWidgets().at(2)->frequencyEdit()->value(), 0.0);
    // A card's Remove takes its record out.
    QTest::mouseClick(button(set->cardWidgets().at(0), QStringLiteral("Remove")), Qt::LeftButton);
    QCOMPARE(set->cardWidgets().size(), 2);
    QCOMPARE(set->record()->resultantMorphologies().size(), 2);
}

void TestResultSets::cardKeepsItsMorphology()
{
    FixtureLibrary library(QStringLiteral("keeps.trd"), morphologiesSql);
    Experiment experiment;
    // The set starts without cards so that the only card is the Zeta one added next.
    ResultSet *set = addSet(&experiment, library.db(), 1, {});
    Morphology *zeta = new Morphology(3, library.db());
    ResultantMorphology *record = set->addResultantMorphology(zeta);
    ResultSetsWidget sets(&experiment, library.db());
    ResultantMorphologyWidget *card = sets.setWidgetList().at(0)->cardWidgets().at(0);
    // Given its model the combo must not pick the first morphology.
    QCOMPARE(record->morphology(), zeta);
    QCOMPARE(card->combo()->currentText(), QStringLiteral("Zeta"));
    QCOMPARE(card->view()->morphology(), zeta);
}

void TestResultSets::comboChoiceReportsNothing()
{
    FixtureLibrary library(QStringLiteral("combo.trd"), morphologiesSql);
    Experiment experiment;
    ResultSet *set = addSet(&experiment, library.db(), 1, {1});
    ResultSetsWidget sets(&experiment, library.db());
    QSignalSpy reported(&sets, SIGNAL(morphologyChanged(int)));
    ResultantMorphologyWidget *card = sets.setWidgetList().at(0)->cardWidgets().at(0);
    // The combo lists the morphologies sorted by name: Headless, Wild type, Zeta.
    QCOMPARE(card->combo()->currentText(), QStringLiteral("Headless"));
    // Headless, Wild type, Zeta by name.
    QTest::keyClick(card->combo(), Qt::Key_Down);
    QCOMPARE(card->combo()->currentText(), QStringLiteral("Wild type"));
    // Choosing in the combo rewrites the card's record and its view but emits no
    // morphologyChanged; the signal is kept for saved morphologies.
    QCOMPARE(set->resultantMorphologies().at(0)->morphology()->id(), 1);
    QCOMPARE(card->view()->morphology(), set->resultantMorphologies().at(0)->morphology());
    QCOMPARE(reported.count(), 0);
}

void TestResultSets::copyFromCardReachesEveryCardOnce()
{
    FixtureLibrary library(QStringLiteral("copycard.trd"), morphologiesSql);
    Experiment experiment;
    addSet(&experiment, library.db(), 1, {0.5, 0.5});
    addSet(&experiment, library.db(), 2, {1});
    ResultSetsWidget sets(&experiment, library.db());
    QSignalSpy reported(&sets, SIGNAL(morphologyChanged(int)));
    ResultantMorphologyWidget *source = sets.setWidgetList().at(0)->cardWidgets().at(0);
    ResultantMorphologyWidget *sibling = sets.setWidgetList().at(0)->cardWidgets().at(1);
    ResultantMorphologyWidget *other = sets.setWidgetList().at(1)->cardWidgets().at(0);
    const int morphologies = library.count(QStringLiteral("Morphology"));

    ModalDriver driver;
    // The copy dialog suggests the source name followed by " - copy"; accepting it saves one new
    // Morphology row.
    driver.expectDialog(QStringLiteral("New morphology"), [](QDialog *dialog) {
        auto *form = qobject_cast<MorphologyForm *>(dialog);
        QVERIFY(form);
        QCOMPARE(form->nameEdit()->text(), QStringLiteral("Headless - copy"));
        QTest::mouseClick(dialogButton(form, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(button(source, QStringLiteral("Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies + 1);
    const int copyId = library.value(QStringLiteral("SELECT Id FROM Morphology WHERE Name = "
                                                    "'Headless - copy'"))
                               .toInt();
    QVERIFY(copyId > 0);
    // Only the card that was copied from moves to the copy, while its sibling keeps morphology 2.
    QCOMPARE(source->record()->morphology()->id(), copyId);
    QCOMPARE(source->combo()->currentText(), QStringLiteral("Headless - copy"));
    QCOMPARE(sibling->record()->morphology()->id(), 2);
    QCOMPARE(reported.count(), 1);
    // The signal carries the saved morphology's id.
    QCOMPARE(reported.at(0).at(0).toInt(), copyId);
    // The other cards list the new morphology and keep their own.
    QVERIFY(other->combo()->findText(QStringLiteral("Headless - copy")) >= 0);
    QCOMPARE(other->combo()->currentText(), QStringLiteral("Headless"));

    // An edit of Headless in the sibling reloads the card of the other set.
    const Morphology *before = other->record()->morphology();
    driver.expectDialog(QStringLiteral("Edit morphology"), renameTo(QStringLiteral("Tailless")));
    QTest::mouseClick(button(sibling, QStringLiteral("Edit")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(reported.count(), 2);
    QCOMPARE(reported.at(1).at(0).toInt(), 2);
    // Editing morphology 2 from one card reloads every card that uses it, here in the other set,
    // while the copy-holding card stays on the copy.
    QVERIFY(other->record()->morphology() != before);
    QCOMPARE(other->record()->morphology()->name(), QStringLiteral("Tailless"));
    QCOMPARE(other->view()->morphology(), other->record()->morphology());
    QCOMPARE(other->combo()->currentText(), QStringLiteral("Tailless"));
    QCOMPARE(source->record()->morphology()->id(), copyId);
}

void TestResultSets::refusedSaveKeepsCard()
{
    // The trigger aborts every insert into Morphology, so saving from New always fails, with the
    // trigger's message.
    FixtureLibrary library(QStringLiteral("refused.trd"),
                           morphologiesSql
                                   + QStringLiteral("CREATE TRIGGER noMorphology BEFORE INSERT ON "
                                                    "Morphology BEGIN SELECT RAISE(ABORT, 'no new "
                                                    "morphologies'); END;"));
    Experiment experiment;
    ResultSet *set = addSet(&experiment, library.db(), 1, {1});
    ResultSetsWidget sets(&experiment, library.db());
    QSignalSpy reported(&sets, SIGNAL(morphologyChanged(int)));
    ResultantMorphologyWidget *card = sets.setWidgetList().at(0)->cardWidgets().at(0);
    const Morphology *before = set->resultantMorphologies().at(0)->morphology();
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("New morphology"), renameTo(QStringLiteral("Refused")));
    // The failure is reported in a critical box that quotes the database error, and it is answered
    // with Cancel.
    driver.expectMessageBox(QStringLiteral("Cannot save morphology"))
            .icon(QMessageBox::Critical)
            .textContains(QStringLiteral("no new morphologies"))
            .answer(QMessageBox::Cancel);
    QTest::mouseClick(button(card, QStringLiteral("New")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // A failed save leaves the record's morphology object, the combo text and the signal count as
    // they were.
    QCOMPARE(set->resultantMorphologies().at(0)->morphology(), before);
    QCOMPARE(card->combo()->currentText(), QStringLiteral("Headless"));
    QCOMPARE(reported.count(), 0);
}

void TestResultSets::valueBoxesWriteRecords()
{
    FixtureLibrary library(QStringLiteral("boxes.trd"), morphologiesSql);
    Experiment experiment;
    ResultSet *set = addSet(&experiment, library.db(), 1, {1});
    ResultSetsWidget sets(&experiment, library.db());
    ResultSetWidget *setWidget = sets.setWidgetList().at(0);
    // The labelled fields are the very boxes the widget exposes.
    QCOMPARE(field<QSpinBox>(setWidget, QStringLiteral("Num worms:")),
             static_cast<QSpinBox *>(setWidget->numEdit()));
    QCOMPARE(field<QDoubleSpinBox>(setWidget, QStringLiteral("Reg. period (d):")),
             static_cast<QDoubleSpinBox *>(setWidget->periodEdit()));
    // One Up step raises num from 10 to 11 and the period from 1 to 2.
    QTest::keyClick(setWidget->numEdit(), Qt::Key_Up);
    QCOMPARE(set->num(), 11);
    QTest::keyClick(setWidget->periodEdit(), Qt::Key_Up);
    QCOMPARE(set->regenPeriod(), 2.0);
    ResultantMorphologyWidget *card = setWidget->cardWidgets().at(0);
    QCOMPARE(card->frequencyEdit()->maximum(), 1.0);
    // One Down step takes the frequency from 1 to 0.95.
    QTest::keyClick(card->frequencyEdit(), Qt::Key_Down);
    QCOMPARE(set->resultantMorphologies().at(0)->frequency(), 0.95);
}

void TestResultSets::workGrowsWithCardsAlone_data()
{
    QTest::addColumn<int>("sets");
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("extraMorphologies");
    QTest::newRow("one card") << 1 << 1 << 0;
    QTest::newRow("4 sets of 3 cards") << 4 << 3 << 0;
    QTest::newRow("4 sets of 3 cards, 300 morphologies") << 4 << 3 << 300;
}

// The cards of an editor choose from one list: building it reads the
// morphologies once, and a morphology saved from a card runs as many
// statements as with a single card, however many cards and morphologies
// there are.
void TestResultSets::workGrowsWithCardsAlone()
{
    QFETCH(int, sets);
    QFETCH(int, cards);
    QFETCH(int, extraMorphologies);
    QString sql = morphologiesSql;
    if (extraMorphologies > 0) {
        // Adds extraMorphologies rows with ids from 101 and names "Extra 1", "Extra 2" and so on,
        // so the list grows without more cards.
        sql += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) INSERT INTO Morphology (Id, Name) SELECT 100 + i, "
                              "'Extra ' || i FROM n;")
                       .arg(extraMorphologies);
    }
    FixtureLibrary library(QStringLiteral("work.trd"), sql);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QString listRead = QStringLiteral("SELECT * FROM Morphology ORDER BY Name");

    // The statements of building the editor and of a copy saved from its
    // first card.
    QStringList problems;
    // Problems are collected rather than asserted because QVERIFY and QCOMPARE expand to a bare
    // return, which does not fit a lambda that returns a pair.
    auto work = [&](int setCount, int cardCount, const QString &copyName) {
        Experiment experiment;
        for (int s = 0; s < setCount; ++s) {
            // Each set gets a distinct period, 1 to setCount, and cardCount cards of equal
            // frequency; for 3 cards each is 1/3.
            addSet(&experiment, library.db(), s + 1,
                   QVector<double>(cardCount, 1.0 / cardCount).toList());
        }
        StatementTrace trace(library.db());
        ResultSetsWidget editor(&experiment, library.db());
        const QStringList built = trace.statements();
        // Recounted in each run, because the first run's saved copy adds a row to the shared
        // library.
        const int listed = library.count(QStringLiteral("Morphology"));
        ResultantMorphologyWidget *last = editor.setWidgetList().last()->cardWidgets().last();
        // The last card's combo must hold every row and still show its own Headless, which proves
        // the shared list reached it.
        if (last->combo()->count() != listed || last->combo()->currentText() != "Headless")
            problems << copyName + QStringLiteral(": the last card lacks a row or its own");

        // Only the copy's statements are traced from here on.
        trace.clear();
        ModalDriver driver;
        driver.expectDialog(QStringLiteral("New morphology"), renameTo(copyName));
        ResultantMorphologyWidget *first = editor.setWidgetList().first()->cardWidgets().first();
        QTest::mouseClick(button(first, QStringLiteral("Copy")), Qt::LeftButton);
        if (!driver.waitUntilDone())
            problems << driver.report();
        // Every card lists the copy and keeps its own morphology.
        if (last->combo()->count() != listed + 1 || last->combo()->findText(copyName) < 0
            || (last != first && last->combo()->currentText() != "Headless")
            || first->combo()->currentText() != copyName)
            problems << copyName
                            + QStringLiteral(": the cards do not show the copy as they should");
        return qMakePair(built, trace.statements());
    };
    // Different copy names keep the second run's insert from meeting the first run's name.
    const auto single = work(1, 1, QStringLiteral("Single copy"));
    const auto many = work(sets, cards, QStringLiteral("Many copy"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Building runs exactly the one list read, whatever the counts of sets, cards and
    // morphologies.
    QCOMPARE(single.first, QStringList {listRead});
    QCOMPARE(many.first, QStringList {listRead});
    QCOMPARE(many.second.count(listRead), 1);
    // The copy rereads the list once and runs as many statements as with a single card.
    QCOMPARE(many.second.size(), single.second.size());
}

void TestResultSets::cardsBuiltWhenSeen_data()
{
    QTest::addColumn<bool>("painted");
    QTest::newRow("painted") << true;
    QTest::newRow("reached by Tab") << false;
}

// The editor builds no card's fields before it is seen: its widgets grow by
// one per card. A card painted or reached by Tab is built, in its place in
// the Tab order, and edits its own record.
void TestResultSets::cardsBuiltWhenSeen()
{
    QFETCH(bool, painted);
    FixtureLibrary library(QStringLiteral("cards.trd"), morphologiesSql);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // Counts the QWidget descendants of an editor that is never shown.
    auto widgetsOf = [&library](int cards) {
        Experiment experiment;
        addSet(&experiment, library.db(), 1, QVector<double>(cards, 1.0 / cards).toList());
        ResultSetsWidget editor(&experiment, library.db());
        return editor.findChildren<QWidget *>().size();
    };
    // Going from 2 cards to 8 adds exactly 6 widgets, one per card, so cards bring no fields until
    // built.
    QCOMPARE(widgetsOf(8) - widgetsOf(2), 6);

    Experiment experiment;
    addSet(&experiment, library.db(), 1, {0.25, 0.5, 0.25});
    // The 0.5 card, which is shown first because of the highest frequency.
    ResultantMorphology *half = experiment.resultSets().first()->resultantMorphologies().at(1);
    ResultSetsWidget editor(&experiment, library.db());
    ResultSetWidget *set = editor.setWidgetList().first();
    QVERIFY(set->isBuilt());
    const QList<ResultantMorphologyWidget *> cards
            = set->findChildren<ResultantMorphologyWidget *>();
    QCOMPARE(cards.size(), 3);
    for (const ResultantMorphologyWidget *card : cards)
        QVERIFY(!card->isBuilt());
    // The set's buttons, then the cards in screen order: the highest
    // frequency first.
    const QList<QWidget *> order = set->focusOrder();
    // Six set-level widgets come first, then the three cards.
    QCOMPARE(order.size(), 6 + 3);
    auto *first = qobject_cast<ResultantMorphologyWidget *>(order.at(6));
    QVERIFY(first);
    QCOMPARE(first->record(), half);

    editor.resize(900, 400);
    // Without updates the editor is shown but nothing of it is painted.
    editor.setUpdatesEnabled(painted);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    if (painted) {
        // Painting builds every card, possibly over several events, hence the retrying check.
        QTRY_VERIFY(
                std::all_of(cards.begin(), cards.end(),
                            [](const ResultantMorphologyWidget *card) { return card->isBuilt(); }));
    } else {
        QApplication::processEvents();
        // Events alone do not build a card.
        QVERIFY(!first->isBuilt());
        editor.activateWindow();
        // Index 5 is the set's last widget, so Tab moves into the first card.
        order.at(5)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Entering the card by Tab builds it and puts focus on its combo, the first of its own
        // focus order.
        QVERIFY(first->isBuilt());
        QCOMPARE(QApplication::focusWidget(), first->focusOrder().first());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first->combo()));
        // The other cards still wait.
        QCOMPARE(int(std::count_if(
                         cards.begin(), cards.end(),
                         [](const ResultantMorphologyWidget *card) { return card->isBuilt(); })),
                 1);
        // Tabbing through the rest of the card's order ends on its last widget, so the built
        // fields sit in place in the Tab order.
        for (int step = 1; step < first->focusOrder().size(); ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first->focusOrder().last());
    }
    QCOMPARE(first->combo()->currentText(), QStringLiteral("Headless"));
    first->frequencyEdit()->setFocus(Qt::OtherFocusReason);
    // Selects all the text so that typing replaces the value.
    QTest::keyClick(first->frequencyEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(first->frequencyEdit(), QStringLiteral("0.3"));
    // Typing in the built card writes only its own record, while the first record keeps 0.25.
    QCOMPARE(half->frequency(), 0.3);
    QCOMPARE(experiment.resultSets().first()->resultantMorphologies().at(0)->frequency(), 0.25);
}

TARVEL_TEST_MAIN(TestResultSets)
#include "tst_resultsets.moc"
