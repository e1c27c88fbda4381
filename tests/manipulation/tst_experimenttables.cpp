/*
 * Tests for the experiment's drug and gene tables. Each test builds a FixtureLibrary from a file
 * name and optional SQL inserts, an Experiment, and one or both table widgets on the library's
 * database. It then drives them the way a user would, through button clicks, key presses and typed
 * cells. A ModalDriver is given the expected message boxes and input dialogs in order, with the
 * answer to each, before the click that opens them. The checks read the experiment's records, the
 * table's rows and combos, and the database rows.
 */
#include "DB.h"
#include "Drug.h"
#include "Experiment.h"
#include "ExperimentDrug.h"
#include "ExperimentDrugsWidget.h"
#include "ExperimentGene.h"
#include "ExperimentGenesWidget.h"
#include "Gene.h"
#include "Manipulation.h"
#include "ModalDriver.h"
#include "Publication.h"
#include "RecordFixtures.h"
#include "TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QTableWidget>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Ids matter to the tests: Nocodazole is drug 1 and Aspirin drug 2, piwi-1 is gene 1 and hh gene
// 2. By name, Aspirin comes before Nocodazole and hh before piwi-1, so the lower id is not the
// first name.
const QString drugsSql
        = QStringLiteral("INSERT INTO Drug (Id, Name) VALUES (1, 'Nocodazole'), (2, 'Aspirin');"
                         "INSERT INTO Gene (Id, Name) VALUES (1, 'piwi-1'), (2, 'hh');");

// Returns the first child push button whose text matches exactly, at any depth below the widget.
// If none matches it logs a warning and returns null, so a renamed button shows up in the test
// log.
QPushButton *button(QWidget *widget, const QString &text)
{
    for (QPushButton *candidate : widget->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qWarning("no button %s", qPrintable(text));
    return nullptr;
}

// Column 0 of each row holds a combo as its cell widget. The qobject_cast gives null if the cell
// has no widget or the widget is not a combo.
QComboBox *rowCombo(QTableWidget *table, int row)
{
    return qobject_cast<QComboBox *>(table->cellWidget(row, 0));
}

// Types into a cell as a user does: F2, the text, Return.
void typeInCell(QTableWidget *table, int row, int column, const QString &text)
{
    // Focus and the current cell are set before F2 so that the edit key opens the editor on this
    // cell and not on another.
    table->setFocus();
    table->setCurrentCell(row, column);
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit *line = nullptr;
    // The cell editor is a QLineEdit inside the viewport. Only a visible one is taken, and if
    // several are visible the last one found wins.
    for (QLineEdit *candidate : table->viewport()->findChildren<QLineEdit *>()) {
        if (candidate->isVisible())
            line = candidate;
    }
    if (!line) {
        qWarning("no cell editor");
        return;
    }
    // Ctrl+A selects the text already in the cell, so the typed text replaces it instead of being
    // added to it.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    // The closed editor goes before the next cell is edited.
    QTest::qWait(1);
}

} // namespace

class TestExperimentTables : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void addWithoutDrugsWarns();
    void addTakesFirstDrugByName();
    void daysTyped_data();
    void daysTyped();
    void sortedTableKeepsRowsAndRecords();
    void renameOfDrugUsedTwice();
    void unchangedNameAsksAgain();
    void newDrugSavedAtOnce();
    void removeRows();
    void genesAddNewAndEdit();
};

// Qt Test runs this after every test function. daysTyped sets the default locale for each of its
// data rows, and resetting it to C here keeps the parsing in later tests from depending on that
// row.
void TestExperimentTables::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Neither table is seeded, so each Add click must raise a warning box and add nothing. The driver
// expects the drugs box first because it is clicked first. Only the drugs box is checked for the
// Warning icon, and the gene box title is spelled "Genes".
void TestExperimentTables::addWithoutDrugsWarns()
{
    FixtureLibrary library(QStringLiteral("nodrugs.trd"));
    Experiment experiment;
    ExperimentDrugsWidget drugs(&experiment, library.db());
    ExperimentGenesWidget genes(&experiment, library.db());
    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("No drugs found in the database"))
            .icon(QMessageBox::Warning)
            .text(QStringLiteral(
                    "The database contains no drugs. Please, create a new drug first."))
            .answer(QMessageBox::Ok);
    driver.expectMessageBox(QStringLiteral("No Genes found in the database"))
            .text(QStringLiteral(
                    "The database contains no genes. Please, create a new gene first."))
            .answer(QMessageBox::Ok);
    QTest::mouseClick(button(&drugs, QStringLiteral("Add")), Qt::LeftButton);
    QTest::mouseClick(button(&genes, QStringLiteral("Add")), Qt::LeftButton);
    // waitUntilDone fails if a scripted dialog never appeared. report() carries the details into
    // the failure message.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(experiment.drugs().size(), 0);
    QCOMPARE(drugs.tableWidget()->rowCount(), 0);
    QCOMPARE(experiment.genes().size(), 0);
}

// With both drugs seeded, Add uses the drug first by name: Aspirin (id 2) and not Nocodazole (id
// 1). The new row gets empty day cells and becomes the current row.
void TestExperimentTables::addTakesFirstDrugByName()
{
    FixtureLibrary library(QStringLiteral("add.trd"), drugsSql);
    Experiment experiment;
    ExperimentDrugsWidget drugs(&experiment, library.db());
    QTableWidget *table = drugs.tableWidget();
    QCOMPARE(drugs.title(), QStringLiteral("Drugs"));
    // Column 0 is the drug combo and column 1 the start day, labelled in days.
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Start (d)"));
    QTest::mouseClick(button(&drugs, QStringLiteral("Add")), Qt::LeftButton);
    QCOMPARE(experiment.drugs().size(), 1);
    QCOMPARE(experiment.drugs().at(0)->drug()->name(), QStringLiteral("Aspirin"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(rowCombo(table, 0)->currentText(), QStringLiteral("Aspirin"));
    QCOMPARE(table->item(0, 1)->text(), QString());
    QCOMPARE(table->item(0, 2)->text(), QString());
    QCOMPARE(table->currentRow(), 0);

    // Another drug chosen in the row goes into the record.
    QTest::keyClick(rowCombo(table, 0), Qt::Key_Down);
    // One Down key moves the combo from Aspirin to Nocodazole, so the combo lists names in the
    // same order that Add uses. The record's drug changes to id 1 with it.
    QCOMPARE(experiment.drugs().at(0)->drug()->name(), QStringLiteral("Nocodazole"));
    QCOMPARE(experiment.drugs().at(0)->drug()->id(), 1);
}

// Each row gives a default locale, the text typed into the start and end cells, and the days
// expected afterwards. Text that does not parse, including an empty cell, gives 0. Under de_DE,
// "3,5" gives 3.5 and a dot is still read, so "4.5" gives 4.5 while "x1" gives 0.
void TestExperimentTables::daysTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<double>("startDays");
    QTest::addColumn<double>("endDays");
    QTest::newRow("C notation") << "C"
                                << "3.5"
                                << "12" << 3.5 << 12.0;
    QTest::newRow("not a number") << "C"
                                  << "three"
                                  << "" << 0.0 << 0.0;
    QTest::newRow("decimal comma") << "de_DE"
                                   << "3,5"
                                   << "0,25" << 3.5 << 0.25;
    QTest::newRow("C notation under a comma locale") << "de_DE"
                                                     << "4.5"
                                                     << "x1" << 4.5 << 0.0;
}

// The locale is set before the widget is built. The window has to be shown and active because
// typeInCell sends real key events to the focused editor.
void TestExperimentTables::daysTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(double, startDays);
    QFETCH(double, endDays);
    QLocale::setDefault(QLocale(locale));
    FixtureLibrary library(QStringLiteral("days.trd"), drugsSql);
    Experiment experiment;
    ExperimentDrugsWidget drugs(&experiment, library.db());
    drugs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&drugs));
    drugs.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&drugs));
    QTest::mouseClick(button(&drugs, QStringLiteral("Add")), Qt::LeftButton);
    ExperimentDrug *record = experiment.drugs().at(0);
    // Both days are preset to 9, so an expected 0 proves the typed text was parsed to 0 and not
    // left as it was.
    record->setStartTime(9);
    record->setEndTime(9);
    typeInCell(drugs.tableWidget(), 0, 1, start);
    typeInCell(drugs.tableWidget(), 0, 2, end);
    QCOMPARE(record->startTime(), startDays);
    QCOMPARE(record->endTime(), endDays);
}

// The two records exist before the widget is built, so the widget fills its rows from the
// experiment's current drugs. Sorting must move each row's cells and combo together and keep
// recordOfRow pointing at the right record.
void TestExperimentTables::sortedTableKeepsRowsAndRecords()
{
    FixtureLibrary library(QStringLiteral("sorted.trd"), drugsSql);
    Experiment experiment;
    // Two stored rows: Nocodazole from day 5, Aspirin from day 1.
    ExperimentDrug *late = experiment.newDrug(new Drug(1, library.db()));
    late->setStartTime(5);
    ExperimentDrug *early = experiment.newDrug(new Drug(2, library.db()));
    early->setStartTime(1);
    ExperimentDrugsWidget drugs(&experiment, library.db());
    drugs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&drugs));
    drugs.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&drugs));
    QTableWidget *table = drugs.tableWidget();
    // A click on the header sorts by the start day.
    QHeaderView *header = table->horizontalHeader();
    // The click lands 5 pixels inside section 1 of the header, the start-day column. The resulting
    // sort order is not fixed here, so it is read back from the sort indicator.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 1);
    const Qt::SortOrder order = header->sortIndicatorOrder();
    // For every visual row, the combo must show the mapped record's drug name, and the start cell,
    // parsed with daysFromText, must equal that record's start time. Any row whose cells, combo
    // and record came apart fails here.
    auto check = [&]() {
        for (int row = 0; row < table->rowCount(); ++row) {
            ExperimentDrug *record = drugs.recordOfRow(row);
            QVERIFY(record);
            QCOMPARE(rowCombo(table, row)->currentText(), record->drug()->name());
            const QString startText = table->item(row, 1)->text();
            QCOMPARE(ExperimentDrugsWidget::daysFromText(startText), record->startTime());
        }
    };
    check();
    // Starts are 1 for early and 5 for late, so ascending puts early in row 0 and descending puts
    // it in row 1.
    QCOMPARE(drugs.recordOfRow(order == Qt::AscendingOrder ? 0 : 1), early);

    // A new row in the sorted table: its cells and its combo stay together.
    QTest::mouseClick(button(&drugs, QStringLiteral("Add")), Qt::LeftButton);
    // The new record is appended at the end of experiment.drugs(). Its visual row is found through
    // currentRow, because the sorted table may place it anywhere.
    ExperimentDrug *added = experiment.drugs().last();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(drugs.recordOfRow(table->currentRow()), added);
    const int addedRow = table->currentRow();
    // Typing 3 must change only the added record, which the next three checks confirm.
    typeInCell(table, addedRow, 1, QStringLiteral("3"));
    QCOMPARE(added->startTime(), 3.0);
    QCOMPARE(late->startTime(), 5.0);
    QCOMPARE(early->startTime(), 1.0);
    check();
    // Sorted by day, the new row sits between the two others.
    QCOMPARE(drugs.recordOfRow(1), added);
    // Days typed into whichever row the sort moved it to.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (drugs.recordOfRow(row) == late)
            typeInCell(table, row, 2, QStringLiteral("8"));
    }
    // Only late gets an end day of 8. The other two keep 0.
    QCOMPARE(late->endTime(), 8.0);
    QCOMPARE(added->endTime(), 0.0);
    QCOMPARE(early->endTime(), 0.0);
    check();
}

// The fixture adds a publication and a manipulation chain so that the experiment can be submitted.
// Both Add clicks pick Aspirin (drug 2), so one drug is shared by two rows.
void TestExperimentTables::renameOfDrugUsedTwice()
{
    FixtureLibrary library(
            QStringLiteral("twice.trd"),
            drugsSql
                    + QStringLiteral("INSERT INTO Publication (Id, Title) VALUES (1, 'P');"
                                     "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);"
                                     "INSERT INTO ManipulationAction (Id, MorphologyAction) "
                                     "VALUES (1, 1);"
                                     "INSERT INTO Manipulation (Id, Name, RootAction) VALUES "
                                     "(1, 'Intact', 1);"));
    Experiment experiment;
    experiment.setName(QStringLiteral("Twice"));
    experiment.setManipulation(new Manipulation(1, library.db()));
    experiment.setPublication(new Publication(1, library.db()));
    ExperimentDrugsWidget drugs(&experiment, library.db());
    QTableWidget *table = drugs.tableWidget();
    QTest::mouseClick(button(&drugs, QStringLiteral("Add")), Qt::LeftButton);
    QTest::mouseClick(button(&drugs, QStringLiteral("Add")), Qt::LeftButton);
    QCOMPARE(experiment.drugs().size(), 2);
    // Row 1 is made current, so Edit acts on the second row's drug.
    table->setCurrentCell(1, 0);
    ModalDriver driver;
    driver.expectInputDialog(QStringLiteral("Edit drug"))
            .label(QStringLiteral("Drug name:"))
            .shows(QStringLiteral("Aspirin"))
            .typeText(QStringLiteral("Aspirin B"));
    QTest::mouseClick(button(&drugs, QStringLiteral("Edit")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Both rows' combos show the new name, and the Drug table already holds it before submit.
    QCOMPARE(rowCombo(table, 0)->currentText(), QStringLiteral("Aspirin B"));
    QCOMPARE(rowCombo(table, 1)->currentText(), QStringLiteral("Aspirin B"));
    QCOMPARE(library.value(QStringLiteral("SELECT Name FROM Drug WHERE Id = 2")).toString(),
             QStringLiteral("Aspirin B"));
    // The other row's older copy of the drug never writes the old name back.
    QVERIFY(experiment.submit(library.db()) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT Name FROM Drug WHERE Id = 2")).toString(),
             QStringLiteral("Aspirin B"));
    // After submit the Drug table still holds the new name. The two ExperimentDrug rows both refer
    // to drug 2 with 0 days, since no days were typed.
    QCOMPARE(library.rows(QStringLiteral("SELECT Drug, StartTime, EndTime FROM ExperimentDrug")),
             QList<Row>({Row {2, 0.0, 0.0}, Row {2, 0.0, 0.0}}));
}

// Renaming a drug to its current name counts as a clash: a message box is shown and the name is
// asked for again. The empty second answer ends the exchange. The Drug table still has its 2
// seeded rows.
void TestExperimentTables::unchangedNameAsksAgain()
{
    FixtureLibrary library(QStringLiteral("same.trd"), drugsSql);
    Experiment experiment;
    ExperimentDrugsWidget drugs(&experiment, library.db());
    QTest::mouseClick(button(&drugs, QStringLiteral("Add")), Qt::LeftButton);
    drugs.tableWidget()->setCurrentCell(0, 0);
    ModalDriver driver;
    driver.expectInputDialog(QStringLiteral("Edit drug"))
            .shows(QStringLiteral("Aspirin"))
            .typeText(QStringLiteral("Aspirin"));
    driver.expectMessageBox(QStringLiteral("Drug with same name found"))
            .text(QStringLiteral("The database already contains a drug with the same name. "
                                 "Please, specify a different name for this drug."))
            .answer(QMessageBox::Ok);
    driver.expectInputDialog(QStringLiteral("Edit drug")).typeText(QString());
    QTest::mouseClick(button(&drugs, QStringLiteral("Edit")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(library.count(QStringLiteral("Drug")), 2);
}

// New asks for a name, starting from an empty field. A name already in the database brings the
// same-name box and a second question. The accepted name, Caffeine, is inserted at once: 3 drugs
// in the table, and the record's drug has a positive id before any submit.
void TestExperimentTables::newDrugSavedAtOnce()
{
    FixtureLibrary library(QStringLiteral("newdrug.trd"), drugsSql);
    Experiment experiment;
    ExperimentDrugsWidget drugs(&experiment, library.db());
    ModalDriver driver;
    driver.expectInputDialog(QStringLiteral("New drug"))
            .label(QStringLiteral("Drug name:"))
            .shows(QString())
            .typeText(QStringLiteral("Aspirin"));
    driver.expectMessageBox(QStringLiteral("Drug with same name found")).answer(QMessageBox::Ok);
    driver.expectInputDialog(QStringLiteral("New drug")).typeText(QStringLiteral("Caffeine"));
    QTest::mouseClick(button(&drugs, QStringLiteral("New")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(library.count(QStringLiteral("Drug")), 3);
    QCOMPARE(experiment.drugs().size(), 1);
    QVERIFY(experiment.drugs().at(0)->drug()->id() > 0);
    QCOMPARE(rowCombo(drugs.tableWidget(), 0)->currentText(), QStringLiteral("Caffeine"));
    // A cancelled question adds nothing.
    driver.expectInputDialog(QStringLiteral("New drug")).typeText(QString());
    QTest::mouseClick(button(&drugs, QStringLiteral("New")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(experiment.drugs().size(), 1);
    QCOMPARE(library.count(QStringLiteral("Drug")), 3);
}

// Removing a row removes the record from the experiment but never the Drug or Gene row from the
// database; both tables keep their 2 seeded rows.
void TestExperimentTables::removeRows()
{
    FixtureLibrary library(QStringLiteral("remove.trd"), drugsSql);
    Experiment experiment;
    ExperimentDrug *first = experiment.newDrug(new Drug(1, library.db()));
    ExperimentDrug *second = experiment.newDrug(new Drug(2, library.db()));
    experiment.newGene(new Gene(1, library.db()));
    ExperimentDrugsWidget drugs(&experiment, library.db());
    ExperimentGenesWidget genes(&experiment, library.db());
    // No current row: nothing goes.
    QTest::mouseClick(button(&genes, QStringLiteral("Remove")), Qt::LeftButton);
    QCOMPARE(experiment.genes().size(), 1);
    genes.tableWidget()->setCurrentCell(0, 0);
    QTest::mouseClick(button(&genes, QStringLiteral("Remove")), Qt::LeftButton);
    QCOMPARE(experiment.genes().size(), 0);
    QCOMPARE(genes.tableWidget()->rowCount(), 0);
    // first's visual row is looked up through recordOfRow, since row order is not assumed. Column
    // 1 is used to show that any cell of the row selects it.
    for (int row = 0; row < 2; ++row) {
        if (drugs.recordOfRow(row) == first)
            drugs.tableWidget()->setCurrentCell(row, 1);
    }
    QTest::mouseClick(button(&drugs, QStringLiteral("Remove")), Qt::LeftButton);
    // Only second is left, both in the experiment and in row 0.
    QCOMPARE(experiment.drugs(), QList<ExperimentDrug *>({second}));
    QCOMPARE(drugs.recordOfRow(0), second);
    QCOMPARE(library.count(QStringLiteral("Gene")), 2);
    QCOMPARE(library.count(QStringLiteral("Drug")), 2);
}

// Gene version of Add, New and Edit. The title is "Gene", and Add picks hh as first by name. A
// duplicate name under New brings the same-name box and a second question. The accepted gene is
// inserted at once and appended as the second record.
void TestExperimentTables::genesAddNewAndEdit()
{
    FixtureLibrary library(QStringLiteral("genes.trd"), drugsSql);
    Experiment experiment;
    ExperimentGenesWidget genes(&experiment, library.db());
    QCOMPARE(genes.title(), QStringLiteral("Gene"));
    QTest::mouseClick(button(&genes, QStringLiteral("Add")), Qt::LeftButton);
    QCOMPARE(experiment.genes().at(0)->gene()->name(), QStringLiteral("hh"));
    ModalDriver driver;
    driver.expectInputDialog(QStringLiteral("New Gene"))
            .label(QStringLiteral("Gene name:"))
            .typeText(QStringLiteral("piwi-1"));
    driver.expectMessageBox(QStringLiteral("Gene with same name found"))
            .text(QStringLiteral("The database already contains a Gene with the same name. "
                                 "Please, specify a different name for this Gene."))
            .answer(QMessageBox::Ok);
    driver.expectInputDialog(QStringLiteral("New Gene")).typeText(QStringLiteral("wnt1"));
    QTest::mouseClick(button(&genes, QStringLiteral("New")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(experiment.genes().size(), 2);
    QCOMPARE(experiment.genes().at(1)->gene()->name(), QStringLiteral("wnt1"));
    QCOMPARE(library.count(QStringLiteral("Gene")), 3);

    // The first record is hh (gene 2). Its row is found through recordOfRow, and Edit renames it.
    ExperimentGene *first = experiment.genes().at(0);
    for (int row = 0; row < 2; ++row) {
        if (genes.recordOfRow(row) == first)
            genes.tableWidget()->setCurrentCell(row, 0);
    }
    driver.expectInputDialog(QStringLiteral("Edit Gene"))
            .shows(QStringLiteral("hh"))
            .typeText(QStringLiteral("hedgehog"));
    QTest::mouseClick(button(&genes, QStringLiteral("Edit")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The rename is written to the Gene table at once, and the record's gene object shows the new
    // name too.
    QCOMPARE(library.value(QStringLiteral("SELECT Name FROM Gene WHERE Id = 2")).toString(),
             QStringLiteral("hedgehog"));
    QCOMPARE(first->gene()->name(), QStringLiteral("hedgehog"));
}

TARVEL_TEST_MAIN(TestExperimentTables)
#include "tst_experimenttables.moc"
