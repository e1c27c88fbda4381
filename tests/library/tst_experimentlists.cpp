/*
 * Drives the manipulation and experiment list widgets on a library seeded by librarySql. It checks
 * which rows and columns they show, copying with the new-record dialog cancelled or accepted,
 * deleting with confirmation boxes, and emptying the lists through the main window. Helpers find
 * push buttons by text and read or click rows by the name in column 1; showList opens a list at
 * 700 by 400 and loads its model. ModalDriver answers each expected dialog or message box, so its
 * expectations must be set before the click that opens them. Database effects are read back
 * through the fixture's counts, rows and snapshots.
 */
#include "DB.h"
#include "DataTableView.h"
#include "DialogFields.h"
#include "ExperimentForm.h"
#include "ExperimentsWidget.h"
#include "LibraryWindow.h"
#include "ManipulationForm.h"
#include "ManipulationsWidget.h"
#include "ModalDriver.h"
#include "RecordFixtures.h"
#include "TestLibrary.h"
#include "TestMain.h"

#include <memory>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Manipulations "Intact" (1), "Beheaded" (2) and "Unused" (3); experiments
// "Zebra" (1, on Intact) and "Alpha" (2, on Beheaded), and "Dangling" whose
// manipulation is missing.
const QString librarySql = QStringLiteral(
        "INSERT INTO Publication (Id, Title, URL, Year) VALUES (1, 'Paper', '', 2001);"
        "INSERT INTO Drug (Id, Name) VALUES (1, 'Aspirin');"
        "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1), (2, 1), (3, 1);"
        "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1), (2, 2), (3, 3);"
        "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Intact', 1), "
        "(2, 'Beheaded', 2), (3, 'Unused', 3);"
        "INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, 'Zebra', 1, 1), "
        "(2, 'Alpha', 2, 1), (3, 'Dangling', 99, 1);"
        "INSERT INTO ExperimentDrug (Id, Experiment, Drug, StartTime, EndTime) VALUES "
        "(1, 1, 1, 0, 2);"
        "INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES (1, 1, 5, 3);"
        "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency) VALUES "
        "(1, 1, 1, 1);");

// Matches the exact button text, mnemonic marker included as in "&Copy"; if nothing matches, it
// warns and returns null.
QPushButton *button(QWidget *widget, const QString &text)
{
    for (QPushButton *candidate : widget->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qWarning("no button %s", qPrintable(text));
    return nullptr;
}

// Reads the given column of every row in model order. The list must contain a DataTableView,
// because the first one found is used without a null check.
QStringList shown(QWidget *list, int column = 1)
{
    QStringList names;
    QAbstractItemModel *model = list->findChild<DataTableView *>()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, column).data().toString();
    return names;
}

// Clicks the center of the first row whose column 1 equals name; passing Qt::ControlModifier adds
// the row to the current selection. If no row matches, it only warns.
void clickRow(QWidget *list, const QString &name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto *view = list->findChild<DataTableView *>();
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 1);
        if (index.data().toString() == name) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                              view->visualRect(index).center());
            return;
        }
    }
    qWarning("no row %s", qPrintable(name));
}

// Works for both list widgets, since each is built from a DB* and has updateModel.
template<typename List>
std::unique_ptr<List> showList(DB *db)
{
    std::unique_ptr<List> list(new List(db));
    list->resize(700, 400);
    list->show();
    if (!QTest::qWaitForWindowExposed(list.get()))
        qWarning("list not exposed");
    // The model is filled only after the window is exposed.
    list->updateModel(0);
    return list;
}

} // namespace

class TestExperimentLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whatTheyList();
    void copyCancelledChangesNothing_data();
    void copyCancelledChangesNothing();
    void copiedExperimentSaved();
    void manipulationInUseRefused();
    void experimentsDeleted();
    void emptyAfterDeleteAll();
};

void TestExperimentLists::initTestCase()
{
    // Keeps the application running when lists and windows shown by earlier tests close.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestExperimentLists::whatTheyList()
{
    FixtureLibrary library(QStringLiteral("list.trd"), librarySql);
    auto manipulations = showList<ManipulationsWidget>(library.db());
    auto experiments = showList<ExperimentsWidget>(library.db());
    // All three manipulations are listed in name order, Unused included.
    QCOMPARE(shown(manipulations.get()),
             QStringList({QStringLiteral("Beheaded"), QStringLiteral("Intact"),
                          QStringLiteral("Unused")}));
    // Inner joins leave out the experiment whose manipulation is missing.
    QCOMPARE(shown(experiments.get()),
             QStringList({QStringLiteral("Alpha"), QStringLiteral("Zebra")}));
    // Column 4 holds each experiment's manipulation name and column 5 its publication title.
    QCOMPARE(shown(experiments.get(), 4),
             QStringList({QStringLiteral("Beheaded"), QStringLiteral("Intact")}));
    QCOMPARE(shown(experiments.get(), 5),
             QStringList({QStringLiteral("Paper"), QStringLiteral("Paper")}));
    auto *experimentView = experiments->findChild<DataTableView *>();
    // Columns 0, 2 and 3 of the experiment view are hidden, while the manipulation column 4 stays
    // visible.
    QVERIFY(experimentView->isColumnHidden(0));
    QVERIFY(experimentView->isColumnHidden(2));
    QVERIFY(experimentView->isColumnHidden(3));
    QVERIFY(!experimentView->isColumnHidden(4));
    QVERIFY(manipulations->findChild<DataTableView *>()->isColumnHidden(2));
    QVERIFY(!manipulations->findChild<DataTableView *>()->isColumnHidden(1));

    // Each nEleChanged carries a count and singular and plural nouns; refreshing must report 2
    // experiments.
    QSignalSpy counts(experiments.get(), SIGNAL(nEleChanged(int, QString, QString)));
    experiments->updateModel(0);
    QCOMPARE(counts.last().at(0).toInt(), 2);
    QCOMPARE(counts.last().at(1).toString(), QStringLiteral("experiment"));
    QCOMPARE(counts.last().at(2).toString(), QStringLiteral("experiments"));
    // Hidden after a refresh too.
    QVERIFY(experimentView->isColumnHidden(3));
}

void TestExperimentLists::copyCancelledChangesNothing_data()
{
    // The same steps run on both lists; true selects the experiment list.
    QTest::addColumn<bool>("experiment");
    QTest::newRow("experiment") << true;
    QTest::newRow("manipulation") << false;
}

void TestExperimentLists::copyCancelledChangesNothing()
{
    QFETCH(bool, experiment);
    FixtureLibrary library(QStringLiteral("cancel.trd"), librarySql);
    std::unique_ptr<RecordListWidget> list;
    if (experiment)
        list = showList<ExperimentsWidget>(library.db());
    else
        list = showList<ManipulationsWidget>(library.db());
    const QStringList before = shown(list.get());
    // Taken before the copy, so any row the cancelled dialog wrote would show up as a difference
    // at the end.
    const QStringList rows = snapshot(
            library,
            recordTables()
                    + QStringList({QStringLiteral("Experiment"), QStringLiteral("Manipulation"),
                                   QStringLiteral("ResultSet")}));
    clickRow(list.get(), experiment ? QStringLiteral("Zebra") : QStringLiteral("Intact"));
    QString shownName;
    ModalDriver driver;
    driver.expectDialog(
            experiment ? QStringLiteral("New experiment") : QStringLiteral("New worm manipulation"),
            [&shownName](QDialog *dialog) {
                // The first line edit is read first, then replaced by the form's name field when
                // the dialog is one of the two known forms, so shownName holds the proposed name.
                shownName = dialog->findChild<QLineEdit *>()->text();
                if (auto *form = qobject_cast<ExperimentForm *>(dialog))
                    shownName = form->nameField()->text();
                if (auto *form = qobject_cast<ManipulationForm *>(dialog))
                    shownName = form->nameField()->text();
                // Cancelling must leave both the list and every snapshotted table exactly as they
                // were.
                QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
            });
    QTest::mouseClick(button(list.get(), QStringLiteral("&Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The proposed name is the source name with " - copy" appended.
    QCOMPARE(shownName,
             experiment ? QStringLiteral("Zebra - copy") : QStringLiteral("Intact - copy"));
    QCOMPARE(shown(list.get()), before);
    QCOMPARE(snapshot(library,
                      recordTables()
                              + QStringList({QStringLiteral("Experiment"),
                                             QStringLiteral("Manipulation"),
                                             QStringLiteral("ResultSet")})),
             rows);
}

void TestExperimentLists::copiedExperimentSaved()
{
    FixtureLibrary library(QStringLiteral("copy.trd"), librarySql);
    auto list = showList<ExperimentsWidget>(library.db());
    clickRow(list.get(), QStringLiteral("Zebra"));
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("New experiment"), [](QDialog *dialog) {
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(button(list.get(), QStringLiteral("&Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The accepted copy joins the list after Zebra, in name order.
    QCOMPARE(shown(list.get()),
             QStringList({QStringLiteral("Alpha"), QStringLiteral("Zebra"),
                          QStringLiteral("Zebra - copy")}));
    // The copy refers to the same manipulation 1 and publication 1 as Zebra.
    QCOMPARE(library.rows(QStringLiteral("SELECT Manipulation, Publication FROM Experiment WHERE "
                                         "Name = 'Zebra - copy'")),
             QList<Row>({Row {1, 1}}));
    // The manipulation count stays at 3, so the copy reuses Zebra's manipulation, while Zebra's
    // single drug and resultant morphology rows are duplicated from 1 to 2.
    QCOMPARE(library.count(QStringLiteral("Manipulation")), 3);
    QCOMPARE(library.count(QStringLiteral("ExperimentDrug")), 2);
    QCOMPARE(library.count(QStringLiteral("ResultantMorphology")), 2);
}

void TestExperimentLists::manipulationInUseRefused()
{
    FixtureLibrary library(QStringLiteral("inuse.trd"), librarySql);
    auto list = showList<ManipulationsWidget>(library.db());
    clickRow(list.get(), QStringLiteral("Intact"));
    // Intact is selected first, and the Ctrl-click adds Unused to the selection.
    clickRow(list.get(), QStringLiteral("Unused"), Qt::ControlModifier);
    ModalDriver driver;
    // Expected in order: the confirmation, answered Yes, then the refusal for Intact, which Zebra
    // uses, answered Cancel.
    driver.expectMessageBox(QStringLiteral("Warning"))
            .text(QStringLiteral("This action will completely delete the selected manipulations "
                                 "from the database! Are you sure?"))
            .answer(QMessageBox::Yes);
    driver.expectMessageBox(QStringLiteral("Manipulation in use"))
            .icon(QMessageBox::Critical)
            .text(QStringLiteral("The manipulation \"Intact\" cannot be deleted because it is part "
                                 "of an experiment."))
            .answer(QMessageBox::Cancel);
    QTest::mouseClick(button(list.get(), QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Only Unused is gone: Intact is refused and Beheaded was never selected.
    QCOMPARE(shown(list.get()),
             QStringList({QStringLiteral("Beheaded"), QStringLiteral("Intact")}));
    // The unused one went with its action rows.
    QCOMPARE(library.count(QStringLiteral("ManipulationAction")), 2);
    // Each manipulation had one ManipulationAction and one MorphologyAction, so both tables drop
    // from 3 to 2.
    QCOMPARE(library.count(QStringLiteral("MorphologyAction")), 2);
}

void TestExperimentLists::experimentsDeleted()
{
    FixtureLibrary library(QStringLiteral("delete.trd"), librarySql);
    auto list = showList<ExperimentsWidget>(library.db());
    clickRow(list.get(), QStringLiteral("Zebra"));
    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("Warning"))
            .text(QStringLiteral("This action will completely delete the selected experiments "
                                 "from the database! Are you sure?"))
            .answer(QMessageBox::Yes);
    QTest::mouseClick(button(list.get(), QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(shown(list.get()), QStringList({QStringLiteral("Alpha")}));
    // Zebra owned the only drug, result set and resultant morphology rows, so all three tables
    // become empty, while the manipulation, drug and publication it pointed at remain.
    for (const char *table : {"ExperimentDrug", "ResultSet", "ResultantMorphology"})
        QCOMPARE(library.count(QLatin1String(table)), 0);
    QCOMPARE(library.count(QStringLiteral("Manipulation")), 3);
    QCOMPARE(library.count(QStringLiteral("Drug")), 1);
    QCOMPARE(library.count(QStringLiteral("Publication")), 1);
}

void TestExperimentLists::emptyAfterDeleteAll()
{
    const QString path = TestLibrary::create(QStringLiteral("window.trd"));
    // Foreign keys are off while seeding, and the experiment with the missing manipulation is
    // deleted before the window opens the file.
    QVERIFY(TestLibrary::exec(path,
                              QStringLiteral("PRAGMA foreign_keys = OFF;") + librarySql
                                      + QStringLiteral("DELETE FROM Experiment WHERE Id = 3;")));
    std::unique_ptr<LibraryWindow> window(new LibraryWindow(path));
    window->show();
    auto *manipulations = window->findChild<ManipulationsWidget *>();
    auto *experiments = window->findChild<ExperimentsWidget *>();
    QVERIFY(manipulations && experiments);
    // Spies are attached before Delete all, so the count signals it causes are captured.
    QSignalSpy manipulationCounts(manipulations, SIGNAL(nEleChanged(int, QString, QString)));
    QSignalSpy experimentCounts(experiments, SIGNAL(nEleChanged(int, QString, QString)));
    // Waits until the window title no longer starts with Tarvel.
    QTRY_VERIFY(!window->windowTitle().startsWith(QStringLiteral("Tarvel")));
    // Neither list is visible at this point, yet both must still report and show their new
    // contents after Delete all.
    QVERIFY(!manipulations->isVisible());
    QVERIFY(!experiments->isVisible());
    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("Danger!")).answer(QMessageBox::Yes);
    window->findChild<QAction *>(QStringLiteral("deleteAllAct"))->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(!manipulationCounts.isEmpty());
    // Each list must have last announced a count of zero and now show no rows.
    QCOMPARE(manipulationCounts.last().at(0).toInt(), 0);
    QVERIFY(!experimentCounts.isEmpty());
    QCOMPARE(experimentCounts.last().at(0).toInt(), 0);
    QCOMPARE(shown(manipulations), QStringList());
    QCOMPARE(shown(experiments), QStringList());
}

TARVEL_TEST_MAIN(TestExperimentLists)
#include "tst_experimentlists.moc"
