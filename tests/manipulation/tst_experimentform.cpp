/*
 * Drives the experiment dialog through QtTest the way a user would, against a small on-disk
 * library that each test builds from SQL: two publications, two manipulations, one stored
 * experiment with one result set and one card. Each test opens an ExperimentForm over an
 * Experiment record, either new or loaded by id. It then types, picks entries, tabs or clicks, and
 * lets ModalDriver answer the message boxes and child dialogs that open in between. Finally it
 * checks the record, the widgets and the rows the library holds. Data-driven slots get their rows
 * from the matching _data slot, which QtTest calls first.
 */
#include "ComboBoxNoWheel.h"
#include "DB.h"
#include "DialogFields.h"
#include "Experiment.h"
#include "ExperimentDrugsWidget.h"
#include "ExperimentForm.h"
#include "ExperimentGenesWidget.h"
#include "FocusChain.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ManipulationView.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "Publication.h"
#include "RecordFixtures.h"
#include "ResultSet.h"
#include "ResultSetWidget.h"
#include "ResultSetsWidget.h"
#include "ResultantMorphology.h"
#include "ResultantMorphologyWidget.h"
#include "SpinBoxNoWheel.h"
#include "TestMain.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Publications "Alpha" (1) and "Beta" (2), manipulations "Intact" (1) and
// "Second" (2) on the wild type, and the stored experiment "Stored" (1).
const QString librarySql = QStringLiteral(
        "INSERT INTO Publication (Id, Title, URL, Year) VALUES (1, 'Alpha', 'http://alpha.org', "
        "2001), (2, 'Beta', 'https://beta.org/?a=1&b=\"2\"', 2002);"
        "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1), (2, 1);"
        "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1), (2, 2);"
        "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Intact', 1), "
        "(2, 'Second', 2);"
        "INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, 'Stored', 1, 1);"
        "INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES (1, 1, 5, 3);"
        "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency) VALUES "
        "(1, 1, 1, 1);");

// Looks a push button up by object name anywhere below the parent; a missing one is reported and
// null is returned, so the caller's click or QVERIFY then fails.
QPushButton *named(QWidget *parent, const char *name)
{
    auto *button = parent->findChild<QPushButton *>(QLatin1String(name));
    if (!button)
        qWarning("no button %s", name);
    return button;
}

// Picks an entry of a combo box with the arrow keys, as a user does.
void pick(QComboBox *combo, const QString &text)
{
    // findText gives -1 when no entry matches; the combo box is then left untouched.
    const int target = combo->findText(text);
    if (target < 0) {
        qWarning("no entry %s", qPrintable(text));
        return;
    }
    // An empty selection (-1) is first moved onto the first entry with Home, so the arrow steps
    // below start from a real index.
    if (combo->currentIndex() < 0)
        QTest::keyClick(combo, Qt::Key_Home);
    // The guard caps the steps at count + 1 presses, so the loop ends even if a key press does not
    // move the index. Example: two entries, nothing chosen, target "Second" at index 1: Home
    // selects 0, then one Down reaches 1.
    for (int guard = combo->count(); combo->currentIndex() != target && guard >= 0; --guard)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Shows the widget and waits until it is both exposed and the active window, so the key clicks and
// focus checks that follow reach it.
void showActive(QWidget *widget)
{
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

// Sets 2 to 1 + count of experiment 1, of periods 11 upward, each with the
// given number of cards on the wild type at equal shares.
QString extraSetsSql(int count, int cards)
{
    // Example with count 3 and cards 2: sets 2, 3 and 4 get Num 1 to 3 and RegenPeriod 11 to 13.
    // Each of them gets two cards of morphology 1 at frequency 0.5. Set 1 is skipped by s.Id > 1,
    // so it keeps its single card from librarySql. The cards take ids the database assigns.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < %1) INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) "
                          "SELECT 1 + i, 1, i, 10 + i FROM n;"
                          "WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE "
                          "j < %2) INSERT INTO ResultantMorphology (ResultSet, Morphology, "
                          "Frequency) SELECT s.Id, 1, 1.0 / %2 FROM ResultSet s, k WHERE s.Id > 1 "
                          "ORDER BY s.Id, k.j;")
            .arg(count)
            .arg(cards);
}

// Needs at least one result set on the record. It adds one card of morphology 1 with frequency 1
// to the first set, which is enough to pass the form's check for empty sets.
void giveCard(Experiment *experiment, DB *db)
{
    experiment->resultSets().at(0)->addResultantMorphology(new Morphology(1, db))->setFrequency(1);
}

} // namespace

// Each slot builds its own library file and form, so the slots do not depend on each other's
// order. A slot named with _data feeds the rows of the slot with the same name.
class TestExperimentForm : public QObject
{
    Q_OBJECT

private slots:
    void newExperimentOpensEmpty();
    void checkOrder_data();
    void checkOrder();
    void storedNameKept_data();
    void storedNameKept();
    void escapeIgnored();
    void settings();
    void manipulationChosen();
    void newManipulationKeptAfterCancel_data();
    void newManipulationKeptAfterCancel();
    void copyManipulationName();
    void publicationLink_data();
    void publicationLink();
    void publicationEditedFromDialog();
    void refusedSavesKeepRecords_data();
    void refusedSavesKeepRecords();
    void cardFarDownEditedAndSaved();
    void openBuildsWhatIsInSight_data();
    void openBuildsWhatIsInSight();
    void setFarDownBuiltWhenReached_data();
    void setFarDownBuiltWhenReached();
};

// A record without an id opens with nothing chosen, even though the publication list is filled
// from the library.
void TestExperimentForm::newExperimentOpensEmpty()
{
    FixtureLibrary library(QStringLiteral("new.trd"), librarySql);
    Experiment experiment;
    ExperimentForm form(&experiment, library.db(), nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("New experiment"));
    QCOMPARE(form.nameField()->text(), QString());
    QCOMPARE(form.publicationChooser()->currentIndex(), -1);
    QCOMPARE(form.manipulationChooser()->currentIndex(), -1);
    QCOMPARE(form.publicationChooser()->count(), 2);
    QCOMPARE(form.manipulationPreview()->shownManipulation(), nullptr);
    QCOMPARE(form.drugs()->tableWidget()->rowCount(), 0);
    QCOMPARE(form.genes()->tableWidget()->rowCount(), 0);
    // The form shows exactly one set, headed "Result set", for an experiment that holds none yet.
    QCOMPARE(form.resultSets()->setWidgetList().size(), 1);
    QCOMPARE(form.resultSets()->setWidgetList().at(0)->title(), QStringLiteral("Result set"));
    QCOMPARE(experiment.manipulation(), nullptr);
    QCOMPARE(experiment.publication(), nullptr);
}

// Each row leaves the first missing item blank and fills everything before it. This makes the
// form's checks come in a fixed order: manipulation, publication, empty name, a name already used,
// and a result set without cards. The focus column names the widget that must hold focus after the
// warning; an empty value means focus is not checked.
void TestExperimentForm::checkOrder_data()
{
    QTest::addColumn<QString>("manipulation");
    QTest::addColumn<QString>("publication");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withCard");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << true << "Manipulation is empty"
                             << "The manipulation of an experiment cannot be left blank. Please, "
                                "specify a manipulation for the experiment."
                             << "manipulation";
    QTest::newRow("no publication") << "Intact"
                                    << ""
                                    << "" << true << "Publication is empty"
                                    << "The publication of an experiment cannot be left blank. "
                                       "Please, specify a publication for the experiment."
                                    << "publication";
    QTest::newRow("no name") << "Intact"
                             << "Beta"
                             << "" << true << "Name is empty"
                             << "The name of an experiment cannot be left blank. Please, specify "
                                "a name for this experiment."
                             << "name";
    QTest::newRow("name of another") << "Intact"
                                     << "Beta"
                                     << "Stored" << true << "Experiment with same name found"
                                     << "The database already contains an experiment with the "
                                        "same name. Please, specify a different name for this "
                                        "experiment."
                                     << "name";
    // Everything else is valid here, so only the missing card can stop the save. No focus target
    // is given for this case.
    QTest::newRow("no cards") << "Second"
                              << "Alpha"
                              << "Fresh" << false << "No morphology defined"
                              << "The resultant  morphologies of a result set cannot be left "
                                 "blank. Please, specify the resultant morphologies for the "
                                 "result set."
                              << "";
    // An empty warning means OK must close the dialog without any message box.
    QTest::newRow("all well") << "Second"
                              << "Alpha"
                              << "Fresh" << true << ""
                              << ""
                              << "";
}

// The result set is created before the form opens, so the form shows this set and, when withCard
// is true, its card.
void TestExperimentForm::checkOrder()
{
    QFETCH(QString, manipulation);
    QFETCH(QString, publication);
    QFETCH(QString, name);
    QFETCH(bool, withCard);
    QFETCH(QString, warning);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    FixtureLibrary library(QStringLiteral("order.trd"), librarySql);
    Experiment experiment;
    experiment.newResultSet();
    if (withCard)
        giveCard(&experiment, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    showActive(&form);
    if (!manipulation.isEmpty())
        pick(form.manipulationChooser(), manipulation);
    if (!publication.isEmpty())
        pick(form.publicationChooser(), publication);
    // Typed and never left: OK reads the edit.
    ModalDriver::typeInto(form.nameField(), name);
    ModalDriver driver;
    // Only a row that expects a refusal registers a message box. With none registered, an
    // unexpected box makes waitUntilDone fail.
    if (!warning.isEmpty())
        driver.expectMessageBox(warning)
                .icon(QMessageBox::Warning)
                .text(text)
                .answer(QMessageBox::Ok);
    QSignalSpy accepted(&form, SIGNAL(accepted()));
    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // A refused OK must neither emit accepted nor hide the dialog, so the user can correct the
    // field that has focus.
    QCOMPARE(accepted.count(), warning.isEmpty() ? 1 : 0);
    QCOMPARE(form.isVisible(), !warning.isEmpty());
    // The typed name reaches the record on OK even when a check refuses the save. For the "name of
    // another" row, the record holds "Stored" although the dialog stayed open.
    QCOMPARE(experiment.name(), name);
    QWidget *expectedFocus = nullptr;
    if (focus == QLatin1String("manipulation"))
        expectedFocus = form.manipulationChooser();
    else if (focus == QLatin1String("publication"))
        expectedFocus = form.publicationChooser();
    else if (focus == QLatin1String("name"))
        expectedFocus = form.nameField();
    // Focus is compared only when a row names a target.
    if (expectedFocus)
        QCOMPARE(form.focusWidget(), expectedFocus);
    // Only an accepted form is saved. The new row must point at "Second" (id 2) and "Alpha" (id
    // 1), and it is told apart from the stored experiment by its id.
    if (warning.isEmpty()) {
        QCOMPARE(experiment.manipulation()->name(), manipulation);
        QCOMPARE(experiment.publication()->title(), publication);
        QVERIFY(experiment.submit(library.db()) > 0);
        QCOMPARE(library.rows(QStringLiteral("SELECT Name, Manipulation, Publication FROM "
                                             "Experiment WHERE Id <> 1")),
                 QList<Row>({Row {name, 2, 1}}));
    }
}

// The duplicate-name check ignores the experiment being edited. Keeping its own stored name
// passes, while taking the name of experiment 2 is refused.
void TestExperimentForm::storedNameKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("own stored name") << "Stored" << true;
    QTest::newRow("another's name") << "Other" << false;
    QTest::newRow("a new name") << "Renamed" << true;
}

// A second experiment named "Other" is added so there is a name that belongs to another record.
void TestExperimentForm::storedNameKept()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    FixtureLibrary library(QStringLiteral("stored.trd"),
                           librarySql
                                   + QStringLiteral("INSERT INTO Experiment (Id, Name, "
                                                    "Manipulation, Publication) VALUES (2, "
                                                    "'Other', 2, 2);"));
    // A record loaded by id opens in edit mode with its manipulation and publication already
    // chosen. The preview shows the same Manipulation object the record holds.
    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("Edit experiment"));
    QCOMPARE(form.manipulationChooser()->currentText(), QStringLiteral("Intact"));
    QCOMPARE(form.publicationChooser()->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(form.manipulationPreview()->shownManipulation(), experiment.manipulation());
    showActive(&form);
    ModalDriver::typeInto(form.nameField(), name);
    ModalDriver driver;
    // Only the refused row answers a duplicate-name warning. The accepted rows expect no box at
    // all.
    if (!accepted)
        driver.expectMessageBox(QStringLiteral("Experiment with same name found"))
                .answer(QMessageBox::Ok);
    QSignalSpy spy(&form, SIGNAL(accepted()));
    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(spy.count(), accepted ? 1 : 0);
}

// Escape, whether pressed on the dialog or inside the name field, must neither reject nor close
// it. Only the Cancel button rejects.
void TestExperimentForm::escapeIgnored()
{
    FixtureLibrary library(QStringLiteral("escape.trd"), librarySql);
    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    showActive(&form);
    QSignalSpy rejected(&form, SIGNAL(rejected()));
    // A key press is sent to the dialog itself and then to a child edit, because Escape can reach
    // the dialog by either path.
    QTest::keyClick(&form, Qt::Key_Escape);
    QTest::keyClick(form.nameField(), Qt::Key_Escape);
    QCOMPARE(rejected.count(), 0);
    QVERIFY(form.isVisible());
    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(rejected.count(), 1);
}

// The form's size and maximized state are written to QSettings under the ExperimentForm group when
// it is destroyed, and they are read again by the next form. The inner scopes end each form's life
// so that the write happens before the checks.
void TestExperimentForm::settings()
{
    FixtureLibrary library(QStringLiteral("settings.trd"), librarySql);
    Experiment experiment(1, library.db());
    {
        ExperimentForm form(&experiment, library.db(), nullptr);
        // With nothing saved yet, the form opens at 1000 by 800.
        QCOMPARE(form.size(), QSize(1000, 800));
        form.resize(900, 700);
    }
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("ExperimentForm/size")).toSize(), QSize(900, 700));
    QCOMPARE(settings.value(QStringLiteral("ExperimentForm/maximized")).toBool(), false);
    {
        ExperimentForm form(&experiment, library.db(), nullptr);
        QCOMPARE(form.size(), QSize(900, 700));
        // Maximizing must not overwrite the saved normal size. After this form closes the size
        // stays 900 by 700 and only the maximized flag changes.
        form.setWindowState(Qt::WindowMaximized);
    }
    QCOMPARE(settings.value(QStringLiteral("ExperimentForm/maximized")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("ExperimentForm/size")).toSize(), QSize(900, 700));
    ExperimentForm form(&experiment, library.db(), nullptr);
    // The third form takes its state from the saved flag and opens maximized.
    QVERIFY(form.windowState() & Qt::WindowMaximized);
}

// Choosing a manipulation in the combo box replaces the record's manipulation and refreshes the
// preview. Calling the slot again with the index already chosen must leave the same object in
// place.
void TestExperimentForm::manipulationChosen()
{
    FixtureLibrary library(QStringLiteral("chosen.trd"), librarySql);
    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    showActive(&form);
    Manipulation *intact = experiment.manipulation();
    // The same again changes nothing.
    pick(form.manipulationChooser(), QStringLiteral("Second"));
    // "Second" has id 2 in librarySql, so the record now holds it, and the preview has built an
    // item for it.
    QCOMPARE(experiment.manipulation()->id(), 2);
    QCOMPARE(form.manipulationPreview()->shownManipulation(), experiment.manipulation());
    QVERIFY(form.manipulationPreview()->item());
    Manipulation *second = experiment.manipulation();
    // Index 2 is passed directly, not picked from the combo box. The record must still point at
    // the same object afterwards, so the slot did not reload it.
    form.manipulationChosen(2);
    QCOMPARE(experiment.manipulation(), second);
    Q_UNUSED(intact);
}

void TestExperimentForm::newManipulationKeptAfterCancel_data()
{
    QTest::addColumn<bool>("acceptManipulation");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

// A manipulation created from the experiment dialog is written to the library at once, so it stays
// there even after the experiment dialog is cancelled. A cancelled manipulation dialog adds
// nothing and leaves the chooser empty.
void TestExperimentForm::newManipulationKeptAfterCancel()
{
    QFETCH(bool, acceptManipulation);
    FixtureLibrary library(QStringLiteral("newmanip.trd"), librarySql);
    // The row count is taken before the form opens, so the growth can be compared afterwards.
    const int manipulations = library.count(QStringLiteral("Manipulation"));
    Experiment experiment;
    {
        ExperimentForm form(&experiment, library.db(), nullptr);
        showActive(&form);
        ModalDriver driver;
        // The callback runs while the manipulation dialog is modal. It types a name and closes the
        // dialog with OK or Cancel according to the row.
        driver.expectDialog(
                QStringLiteral("New worm manipulation"), [acceptManipulation](QDialog *dialog) {
                    auto *manipulationForm = qobject_cast<ManipulationForm *>(dialog);
                    QVERIFY(manipulationForm);
                    ModalDriver::typeInto(manipulationForm->nameField(),
                                          QStringLiteral("Fresh cut"));
                    QTest::mouseClick(dialogButton(dialog,
                                                   acceptManipulation ? QDialogButtonBox::Ok
                                                                      : QDialogButtonBox::Cancel),
                                      Qt::LeftButton);
                });
        QTest::mouseClick(named(&form, "newManipulationButton"), Qt::LeftButton);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        // On acceptance the new entry is added to the chooser, selected, set on the record and
        // shown in the preview.
        if (acceptManipulation) {
            QCOMPARE(form.manipulationChooser()->currentText(), QStringLiteral("Fresh cut"));
            QCOMPARE(form.manipulationChooser()->count(), manipulations + 1);
            QVERIFY(experiment.manipulation());
            QCOMPARE(experiment.manipulation()->name(), QStringLiteral("Fresh cut"));
            QCOMPARE(form.manipulationPreview()->shownManipulation(), experiment.manipulation());
        } else {
            QCOMPARE(form.manipulationChooser()->currentIndex(), -1);
            QCOMPARE(experiment.manipulation(), nullptr);
        }
        // Cancelling the experiment dialog writes no experiment. The library still holds only the
        // stored experiment, while an accepted manipulation stays saved.
        QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Cancel), Qt::LeftButton);
    }
    QCOMPARE(library.count(QStringLiteral("Manipulation")),
             manipulations + (acceptManipulation ? 1 : 0));
    QCOMPARE(library.count(QStringLiteral("Experiment")), 1);
}

// Copy opens the new-manipulation dialog with the current manipulation's name followed by " -
// copy". Cancelling it keeps the record on manipulation 1 and adds no row, so the library still
// holds only the two fixture manipulations.
void TestExperimentForm::copyManipulationName()
{
    FixtureLibrary library(QStringLiteral("copymanip.trd"), librarySql);
    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    showActive(&form);
    QString shown;
    ModalDriver driver;
    // The callback copies out the prefilled name before it cancels, so the test can check it after
    // the dialog closes.
    driver.expectDialog(QStringLiteral("New worm manipulation"), [&shown](QDialog *dialog) {
        auto *manipulationForm = qobject_cast<ManipulationForm *>(dialog);
        QVERIFY(manipulationForm);
        shown = manipulationForm->nameField()->text();
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(named(&form, "copyManipulationButton"), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(shown, QStringLiteral("Intact - copy"));
    QCOMPARE(experiment.manipulation()->id(), 1);
    QCOMPARE(library.count(QStringLiteral("Manipulation")), 2);
}

// The label is an anchor reading "Publication:", and its href is built from the publication's URL.
// For http and https URLs, an ampersand becomes &amp;, while quotes and angle brackets are
// percent-encoded as %22, %3C and %3E. Any other scheme, and an empty URL, gives an empty href.
void TestExperimentForm::publicationLink_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("label");
    QTest::newRow("web page") << "http://alpha.org"
                              << "<a href=\"http://alpha.org\">Publication</a>:";
    // This is the URL Beta holds in librarySql, written into Alpha here so the encoding of both
    // kinds of character is checked.
    QTest::newRow("quotes and ampersands")
            << "https://beta.org/?a=1&b=\"2\""
            << "<a href=\"https://beta.org/?a=1&amp;b=%222%22\">Publication</a>:";
    // A quote followed by markup must stay inside the href, encoded, so the label still shows only
    // the single anchor.
    QTest::newRow("markup") << "http://x.org/\"><b>bold</b>"
                            << "<a href=\"http://x.org/%22%3E%3Cb%3Ebold%3C/b%3E\">"
                               "Publication</a>:";
    // The "script" and "local file" rows use schemes other than http and https, and both are
    // expected to produce an empty href.
    QTest::newRow("script") << "javascript:alert(1)"
                            << "<a href=\"\">Publication</a>:";
    QTest::newRow("local file") << "file:///etc/passwd"
                                << "<a href=\"\">Publication</a>:";
    QTest::newRow("empty") << ""
                           << "<a href=\"\">Publication</a>:";
}

void TestExperimentForm::publicationLink()
{
    QFETCH(QString, url);
    QFETCH(QString, label);
    FixtureLibrary library(QStringLiteral("link.trd"), librarySql);
    // Single quotes are doubled because the URL is placed inside an SQL string literal; the URL is
    // then read back through the Experiment record.
    QVERIFY(library.exec(
            QStringLiteral("UPDATE Publication SET URL = '%1' WHERE Id = 1")
                    .arg(QString(url).replace(QLatin1Char('\''), QStringLiteral("''")))));
    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    QCOMPARE(form.publicationLabel()->text(), label);
    // Clicking the label opens the link in an outside browser rather than emitting a signal.
    QVERIFY(form.publicationLabel()->openExternalLinks());
}

// Editing the publication from the experiment dialog saves it at once. The link label and the
// record's Publication object are updated in place, and the change stays in the library after the
// experiment dialog is cancelled.
void TestExperimentForm::publicationEditedFromDialog()
{
    FixtureLibrary library(QStringLiteral("editpub.trd"), librarySql);
    Experiment experiment(1, library.db());
    {
        ExperimentForm form(&experiment, library.db(), nullptr);
        showActive(&form);
        ModalDriver driver;
        driver.expectDialog(QStringLiteral("Edit publication"), [](QDialog *dialog) {
            // field finds the edit by the text of its label, "&URL:" with its shortcut marker.
            ModalDriver::typeInto(field<QLineEdit>(dialog, QStringLiteral("&URL:")),
                                  QStringLiteral("https://alpha.example.org"));
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(named(&form, "editPublicationButton"), Qt::LeftButton);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QCOMPARE(form.publicationLabel()->text(),
                 QStringLiteral("<a href=\"https://alpha.example.org\">Publication</a>:"));
        QCOMPARE(experiment.publication()->url(), QStringLiteral("https://alpha.example.org"));
        QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Cancel), Qt::LeftButton);
    }
    // Saved at once, and kept after the experiment dialog was cancelled.
    QCOMPARE(library.value(QStringLiteral("SELECT URL FROM Publication WHERE Id = 1")).toString(),
             QStringLiteral("https://alpha.example.org"));
}

// Each row names a table that gets a trigger refusing every insert, and the kind of record whose
// "New" button is pressed. table is used in the SQL and in the counts, while what appears in the
// title of the error box.
void TestExperimentForm::refusedSavesKeepRecords_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("what");
    QTest::newRow("publication") << "Publication"
                                 << "publication";
    QTest::newRow("manipulation") << "Manipulation"
                                  << "manipulation";
    QTest::newRow("drug") << "Drug"
                          << "drug";
    QTest::newRow("gene") << "Gene"
                          << "gene";
}

// When the library refuses to save a new record, a critical box titled "Cannot save <what>" shows
// the database's message. After Cancel the library, the record and the form must look as they did
// before the button was pressed.
void TestExperimentForm::refusedSavesKeepRecords()
{
    QFETCH(QString, table);
    QFETCH(QString, what);
    // RAISE(ABORT) inside the BEFORE INSERT trigger makes every insert into that table fail with
    // the message "no new rows here", which the error box must contain.
    FixtureLibrary library(QStringLiteral("refused.trd"),
                           librarySql
                                   + QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 "
                                                    "BEGIN SELECT RAISE(ABORT, 'no new rows "
                                                    "here'); END;")
                                             .arg(table));
    Experiment experiment(1, library.db());
    // The objects are kept so the test can check that the form restores these same objects, not
    // copies of them.
    Publication *publication = experiment.publication();
    Manipulation *manipulation = experiment.manipulation();
    ExperimentForm form(&experiment, library.db(), nullptr);
    showActive(&form);
    const int rows = library.count(table);
    ModalDriver driver;
    QPushButton *newButton = nullptr;
    if (what == QLatin1String("publication")) {
        driver.expectDialog(QStringLiteral("New publication"), [](QDialog *dialog) {
            ModalDriver::typeInto(field<QLineEdit>(dialog, QStringLiteral("&Title:")),
                                  QStringLiteral("Refused paper"));
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        newButton = named(&form, "newPublicationButton");
    } else if (what == QLatin1String("manipulation")) {
        driver.expectDialog(QStringLiteral("New worm manipulation"), [](QDialog *dialog) {
            auto *manipulationForm = qobject_cast<ManipulationForm *>(dialog);
            QVERIFY(manipulationForm);
            ModalDriver::typeInto(manipulationForm->nameField(), QStringLiteral("Refused cut"));
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        newButton = named(&form, "newManipulationButton");
    } else {
        // Drugs and genes are added through an input dialog rather than a form, and the two titles
        // differ in case: "New drug" and "New Gene".
        const bool drug = what == QLatin1String("drug");
        driver.expectInputDialog(drug ? QStringLiteral("New drug") : QStringLiteral("New Gene"))
                .typeText(QStringLiteral("Refused"));
        // The cast gives both branches of the conditional the same type, QWidget.
        QWidget *table = drug ? static_cast<QWidget *>(form.drugs()) : form.genes();
        // The New button of the drugs or genes widget is found by its caption; if several match,
        // the last one found is used.
        for (QPushButton *candidate : table->findChildren<QPushButton *>()) {
            if (candidate->text() == QLatin1String("New"))
                newButton = candidate;
        }
    }
    // Both expectations are registered before the click, because the error box opens only after
    // the dialog and its save have run.
    driver.expectMessageBox(QStringLiteral("Cannot save ") + what)
            .icon(QMessageBox::Critical)
            .textContains(QStringLiteral("no new rows here"))
            .answer(QMessageBox::Cancel);
    QVERIFY(newButton);
    QTest::mouseClick(newButton, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The row count must not change, and the choosers and preview must still show Alpha and
    // Intact. The record must hold no drug or gene, since the fixture experiment has none.
    QCOMPARE(library.count(table), rows);
    QCOMPARE(experiment.publication(), publication);
    QCOMPARE(experiment.manipulation(), manipulation);
    QCOMPARE(form.publicationChooser()->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(form.manipulationChooser()->currentText(), QStringLiteral("Intact"));
    QCOMPARE(form.manipulationPreview()->shownManipulation(), manipulation);
    QCOMPARE(experiment.drugs().size(), 0);
    QCOMPARE(experiment.genes().size(), 0);
}

// Tab reaches the last of many result sets in screen order, scrolled into
// sight; what is edited there is what the library holds after the save, and
// no other set changes.
void TestExperimentForm::cardFarDownEditedAndSaved()
{
    const int extraSets = 200;
    // 200 sets with ids 2 to 201 are added, each with one card whose id equals the set id. Set 201
    // has Num 200 and RegenPeriod 210, and morphologies 2 "Headless" and 3 "Zeta" are added for
    // the card combo.
    FixtureLibrary library(
            QStringLiteral("manysets.trd"),
            librarySql
                    + QStringLiteral(
                              "INSERT INTO Morphology (Id, Name) VALUES (2, 'Headless'), (3, "
                              "'Zeta');"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) INSERT INTO ResultSet (Id, Experiment, Num, "
                              "RegenPeriod) SELECT 1 + i, 1, i, 10 + i FROM n;"
                              "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, "
                              "Frequency) SELECT Id, Id, 1, 1 FROM ResultSet WHERE Id > 1;")
                              .arg(extraSets));
    // A failed fixture script would leave too few sets, so its error is reported before anything
    // else runs.
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // With %1 set to 201, this query covers every set except the last. The snapshot taken before
    // editing must match the one taken after the save.
    const QString setsSql = QStringLiteral(
            "SELECT s.Id, s.Num, s.RegenPeriod, r.Id, r.Morphology, r.Frequency FROM ResultSet s "
            "JOIN ResultantMorphology r ON r.ResultSet = s.Id WHERE s.Id < %1 ORDER BY s.Id");
    const QList<Row> othersBefore = library.rows(setsSql.arg(extraSets + 1));

    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    showActive(&form);
    const QList<ResultSetWidget *> sets = form.resultSets()->setWidgetList();
    QCOMPARE(sets.size(), extraSets + 1);
    ResultSetWidget *last = sets.last();
    // The last widget belongs to set 201, with period 10 + 200 = 210. It starts below the visible
    // area of the scroll view.
    QCOMPARE(last->record()->regenPeriod(), 10.0 + extraSets);
    QWidget *viewport = form.resultSets()->viewport();
    auto inSight = [viewport](QWidget *widget) {
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return viewport->rect().contains(shown);
    };
    // inSight requires the widget's whole rectangle to lie inside the viewport, so the checks
    // below prove that each focused field was scrolled fully into view.
    QVERIFY(!inSight(last));

    // Back from OK: the last card's fields, then its set's, bottom up.
    dialogButton(&form, QDialogButtonBox::Ok)->setFocus();
    // Shift+Tab from OK walks the last card's fields from the bottom up, with the names as
    // focusName reports them. Each field must be a direct child of the card and scrolled into
    // view.
    const QStringList cardBack {"Remove",
                                "Frequency:",
                                "New",
                                "Copy",
                                "Edit",
                                "cardMorphologyView",
                                "cardMorphologyCombo"};
    ResultantMorphologyWidget *card = last->cardWidgets().first();
    for (const QString &name : cardBack) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(QApplication::focusWidget()), name);
        QCOMPARE(QApplication::focusWidget()->parentWidget(), card);
        QVERIFY(inSight(QApplication::focusWidget()));
    }
    // Zeta is last by name.
    QTest::keyClick(card->combo(), Qt::Key_End);
    // The combo box lists morphologies sorted by name, so End selects morphology 3.
    QCOMPARE(card->combo()->currentText(), QStringLiteral("Zeta"));
    // Going on backwards leaves the card and passes through its set's own controls, ending on the
    // Num worms field.
    for (const QString &name :
         {"New", "Copy", "Remove", "Add morph.", "Reg. period (d):", "Num worms:"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(QApplication::focusWidget()), QString(name));
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(last->numEdit()));
    QVERIFY(inSight(last->numEdit()));
    // Ctrl+A selects the old value so that the typed text replaces it.
    QTest::keyClick(last->numEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(last->numEdit(), QStringLiteral("42"));

    QSignalSpy accepted(&form, SIGNAL(accepted()));
    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    // accepted only closes the dialog. The record is written by submit, and it must report a
    // positive result.
    QVERIFY(experiment.submit(library.db()) > 0);

    // The edited set is found by its period. It must now hold Num 42, with its card on Zeta
    // (morphology 3) at frequency 1.
    const QList<Row> edited = library.rows(
            QStringLiteral("SELECT s.Num, r.Morphology, r.Frequency FROM ResultSet s JOIN "
                           "ResultantMorphology r ON r.ResultSet = s.Id WHERE s.RegenPeriod = %1")
                    .arg(10 + extraSets));
    QCOMPARE(edited, QList<Row>({Row {42, 3, 1.0}}));
    // The other 200 sets, with their ids, values and cards, are unchanged, and no set was added or
    // removed.
    QCOMPARE(library.rows(setsSql.arg(extraSets + 1)), othersBefore);
    QCOMPARE(library.count(QStringLiteral("ResultSet")), extraSets + 1);
}

// Each row gives the number of cards in every added set, to show that the cost of a set out of
// sight does not depend on its content.
void TestExperimentForm::openBuildsWhatIsInSight_data()
{
    QTest::addColumn<int>("cards");
    QTest::newRow("one card a set") << 1;
    QTest::newRow("three cards a set") << 3;
}

// The sets out of sight cost one widget each at open, whatever they hold:
// twenty times the sets build the same sets and fields.
void TestExperimentForm::openBuildsWhatIsInSight()
{
    QFETCH(int, cards);
    // One measurement per opening: the sets shown, how many of them are built, and how many
    // widgets the form holds in total.
    struct Open
    {
        int sets = 0;
        int built = 0;
        int widgets = 0;
    };
    // Each call builds its own library named after the set count, so the two openings do not share
    // a file.
    auto open = [cards](int extraSets) {
        Open result;
        FixtureLibrary library(QStringLiteral("open%1.trd").arg(extraSets),
                               librarySql + extraSetsSql(extraSets, cards));
        // A failed fixture or window returns zeros, and the comparisons below then fail on the set
        // counts.
        if (!library.error().isEmpty())
            return result;
        Experiment experiment(1, library.db());
        ExperimentForm form(&experiment, library.db(), nullptr);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return result;
        // Pending events are processed so that the sets in sight are built before counting.
        QApplication::processEvents();
        const QList<ResultSetWidget *> sets = form.resultSets()->setWidgetList();
        result.sets = sets.size();
        result.built = int(std::count_if(sets.begin(), sets.end(), [](const ResultSetWidget *set) {
            return set->isBuilt();
        }));
        result.widgets = form.findChildren<QWidget *>().size();
        return result;
    };
    // Example: 21 and 401 sets. The same number must be built in both, fewer than 21. The widget
    // totals must differ by exactly 401 - 21 = 380, that is one widget for each set that is not
    // built, for one card per set as for three.
    const Open few = open(20);
    const Open many = open(400);
    QCOMPARE(few.sets, 21);
    QCOMPARE(many.sets, 401);
    QVERIFY(few.built > 0);
    QVERIFY2(few.built < few.sets, qPrintable(QString::number(few.built)));
    QCOMPARE(many.built, few.built);
    QCOMPARE(many.widgets - few.widgets, many.sets - few.sets);
}

// All three routes reach the same set and must build it on arrival.
void TestExperimentForm::setFarDownBuiltWhenReached_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("scrolled to") << "scroll";
    QTest::newRow("Tab from the set above") << "tab";
    QTest::newRow("Shift+Tab from the set below") << "backtab";
}

// A set far down is built as the scroll or the keyboard reaches it; what is
// typed into it is saved, and the sets never built keep what they held.
void TestExperimentForm::setFarDownBuiltWhenReached()
{
    QFETCH(QString, route);
    const int extraSets = 200;
    // Index 150 is set id 151, with Num 150 and period 10 + 150 = 160. Index 0 is set 1 from
    // librarySql, with period 3.
    const int targetIndex = 150;
    FixtureLibrary library(QStringLiteral("farsets.trd"), librarySql + extraSetsSql(extraSets, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const double targetPeriod = 10 + targetIndex;
    const QString othersSql
            = QStringLiteral(
                      "SELECT s.Id, s.Num, s.RegenPeriod, r.Id, r.Morphology, r.Frequency FROM "
                      "ResultSet s "
                      "JOIN ResultantMorphology r ON r.ResultSet = s.Id WHERE s.RegenPeriod <> %1 "
                      "ORDER BY s.Id")
                      .arg(targetPeriod);
    // Every set except the target, with its card, is recorded before the form opens.
    const QList<Row> othersBefore = library.rows(othersSql);

    Experiment experiment(1, library.db());
    ExperimentForm form(&experiment, library.db(), nullptr);
    showActive(&form);
    const QList<ResultSetWidget *> sets = form.resultSets()->setWidgetList();
    QCOMPARE(sets.size(), extraSets + 1);
    ResultSetWidget *target = sets.at(targetIndex);
    QCOMPARE(target->record()->regenPeriod(), targetPeriod);
    // The target lies far below the viewport, so it must not be built when the form opens.
    QVERIFY(!target->isBuilt());
    QWidget *viewport = form.resultSets()->viewport();
    // This version of inSight also requires the widget to be visible.
    auto inSight = [viewport](QWidget *widget) {
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return widget->isVisible() && viewport->rect().contains(shown);
    };

    if (route == QLatin1String("scroll")) {
        // Scrolling so the set's top is at the top of the viewport. The build may wait for the
        // event loop, so QTRY_VERIFY polls until the set is built.
        form.resultSets()->verticalScrollBar()->setValue(target->y());
        QTRY_VERIFY(target->isBuilt());
        QVERIFY(inSight(target->numEdit()));
        QTest::mouseClick(target->numEdit(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    } else if (route == QLatin1String("tab")) {
        // Tab from the last field in the focus order of the last card of the set above must build
        // the target and go on to its Num worms field.
        QWidget *above = sets.at(targetIndex - 1)->cardWidgets().last()->focusOrder().last();
        above->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(above, Qt::Key_Tab);
        QVERIFY(target->isBuilt());
    } else {
        // Shift+Tab from the Num worms field of the set below must build the target and land on
        // the Remove field of its last card, scrolled into view.
        QWidget *below = sets.at(targetIndex + 1)->numEdit();
        below->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(below, Qt::Key_Backtab);
        QVERIFY(target->isBuilt());
        // The last field of its card, then back through the card and the set.
        ResultantMorphologyWidget *card = target->cardWidgets().last();
        QCOMPARE(focusName(QApplication::focusWidget()), QStringLiteral("Remove"));
        QCOMPARE(QApplication::focusWidget()->parentWidget(), card);
        QVERIFY(inSight(QApplication::focusWidget()));
        // The walk back to Num worms is capped at 12 presses, so a broken focus chain fails the
        // comparison below instead of looping.
        for (int step = 0; step < 12 && QApplication::focusWidget() != target->numEdit(); ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(target->numEdit()));
    QVERIFY(inSight(target->numEdit()));
    QTest::keyClick(target->numEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(target->numEdit(), QStringLiteral("42"));
    // Reaching one far set must build only a few sets, under 20 out of 201, and not everything
    // between the top and the target.
    const int built = int(std::count_if(sets.begin(), sets.end(),
                                        [](const ResultSetWidget *set) { return set->isBuilt(); }));
    QVERIFY2(built < 20, qPrintable(QString::number(built)));

    QSignalSpy accepted(&form, &QDialog::accepted);
    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    // Sets that were never built must still be saved with what they held. A form that wrote empty
    // sets would break the comparison with othersBefore.
    QVERIFY(experiment.submit(library.db()) > 0);

    const QList<Row> edited = library.rows(
            QStringLiteral("SELECT s.Num, r.Morphology, r.Frequency FROM ResultSet s JOIN "
                           "ResultantMorphology r ON r.ResultSet = s.Id WHERE s.RegenPeriod = %1")
                    .arg(targetPeriod));
    // The target set now holds Num 42, with its single card still on morphology 1 at frequency 1.
    QCOMPARE(edited, QList<Row>({Row {42, 1, 1.0}}));
    QCOMPARE(library.rows(othersSql), othersBefore);
    QCOMPARE(library.count(QStringLiteral("ResultSet")), extraSets + 1);
    // Each of the 201 sets keeps exactly one card, set 1's included, so both tables hold 201 rows.
    QCOMPARE(library.count(QStringLiteral("ResultantMorphology")), extraSets + 1);
}

TARVEL_TEST_MAIN(TestExperimentForm)
#include "tst_experimentform.moc"
