// Mouse events go through the window system, so a right click opens the real
// context menu of the graph editor.
#define QTEST_QPA_MOUSE_HANDLING

#include "DB.h"
#include "DialogFields.h"
#include "DistCalculator.h"
#include "LibraryWindow.h"
#include "MGRegion.h"
#include "ModalDriver.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyDistCompForm.h"
#include "MorphologyDistForm.h"
#include "MorphologyDistSearchForm.h"
#include "MorphologyItem.h"
#include "MorphologyListView.h"
#include "MorphologyView.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "RegionParam.h"
#include "TestLibrary.h"
#include "TestMain.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// The three seed wild types named apart, so the name order is known.
const char *const Names = "UPDATE Morphology SET Name = 'Alpha' WHERE Id = 1;"
                          "UPDATE Morphology SET Name = 'Beta' WHERE Id = 79;";

// Runs the distance dialogs, the calculator (MorphologyDistForm), the comparator
// (MorphologyDistCompForm) and the graphical search (MorphologyDistSearchForm), against a fixture
// library rebuilt for every test, and checks the library window actions that open them. init
// clears saved settings and builds the library with the seed names applied, and cleanup drops it.
// Modal dialogs and message boxes are answered by a ModalDriver. Its expectations are queued
// before the click that opens them, and waitUntilDone is checked after, because that click blocks
// until the modal dialog closes. The helpers build the expected distance label, add a morphology
// named Gamma, and read the graph labels left to right.
QString distanceText(const QString &value)
{
    // The value goes in as given, so callers pass it already formatted to two decimals, e.g.
    // "0.00" or "12.50".
    return QStringLiteral("The distance between the morphologies is %1 units").arg(value);
}

// Gamma: Alpha with one parameter 125 longer, 12.50 units away from it.
int addGamma(DB *db)
{
    // Id 1 is the seed named Alpha by the Names script.
    const Morphology alpha(1, db);
    Morphology gamma(alpha, false);
    gamma.setName(QStringLiteral("Gamma"));
    // Only the first region's parameter 0 is changed, so Gamma and Alpha differ in that one value.
    Region *region = gamma.regions().first();
    region->setParamValue(0, region->paramValue(0) + 125.0);
    // Callers check the result is above zero and later compare it with a view's id, so it is used
    // as the new row's Id.
    return gamma.submit(db);
}

QStringList labelsInRow(QGraphicsScene *scene)
{
    // Only text items count; worm items and any other scene items are skipped.
    QList<QGraphicsTextItem *> labels;
    // items() comes in stacking order, not by position, so the list is sorted below.
    for (QGraphicsItem *item : scene->items()) {
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
            labels << text;
    }
    // Sorting by x gives the drawing order from left to right. std::sort is not stable, so labels
    // with equal x come out in no set order.
    std::sort(labels.begin(), labels.end(), [](QGraphicsTextItem *a, QGraphicsTextItem *b) {
        return a->pos().x() < b->pos().x();
    });
    QStringList texts;
    for (QGraphicsTextItem *label : qAsConst(labels))
        texts << label->toPlainText();
    // An empty scene or one without text items gives an empty list.
    return texts;
}

} // namespace

// Each private slot is one test case, and a slot ending in _data supplies the rows for the test of
// the same name.
class TestDistanceDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void calculatorOpensOnFirstByName();
    void calculatorShowsTwoDecimals();
    void checkAlgorithmRunsUntilStopped();
    void copyOffersCopyName();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void editReachesBothSides();
    void refusedSaveKeepsSide();
    void emptyLibrary();
    void comparatorRanksLibrary();
    void comparatorEditRunsAgain();
    void abortEndsTheFirstComparison();
    void searchListsNearestFirst();
    void searchFollowsTheDrawnPlan();
    void toolActionsRunTheirDialogs_data();
    void toolActionsRunTheirDialogs();
    void newMorphologyReachesCurrentTab();

private:
    // Owned fixture for the current test. It is reset in init and cleanup, and released early by
    // the tests that open the same file in a LibraryWindow by its path.
    std::unique_ptr<FixtureLibrary> library;
};

void TestDistanceDialogs::initTestCase()
{
    // Each test opens and closes its own top-level windows, and closing the last one must not end
    // the application between tests.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestDistanceDialogs::init()
{
    // Wipes everything stored under this organisation and application name, so state saved by one
    // test cannot shape the next one's dialogs.
    QSettings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel")).clear();
    // The fixture applies Names after the seed data, so the seeds sort as Alpha, Beta and then the
    // remaining wild type.
    library.reset(new FixtureLibrary(QStringLiteral("dist.trd"), QLatin1String(Names)));
    // A fixture that failed to build stops the test with its own error text.
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

void TestDistanceDialogs::cleanup()
{
    library.reset();
}

void TestDistanceDialogs::calculatorOpensOnFirstByName()
{
    MorphologyDistForm form(library->db());
    // With nothing chosen yet, both sides start on the first name in order, Alpha with Id 1.
    for (int side = 0; side < 2; ++side) {
        QCOMPARE(form.comboBox(side)->currentText(), QStringLiteral("Alpha"));
        QVERIFY(form.view(side)->morphology());
        QCOMPARE(form.view(side)->morphology()->id(), 1);
    }
    // Each side holds its own Morphology object even when both show the same record.
    QVERIFY(form.view(0)->morphology() != form.view(1)->morphology());
    // The same record on both sides gives a distance of exactly zero.
    QCOMPARE(form.distanceLabel()->text(), distanceText("0.00"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Morphology distance calculator"));
}

void TestDistanceDialogs::calculatorShowsTwoDecimals()
{
    const int gamma = addGamma(library->db());
    QVERIFY(gamma > 0);
    MorphologyDistForm form(library->db());
    // The form is shown so that the key clicks reach the focused combo box.
    form.show();
    QComboBox *second = form.comboBox(1);
    second->setFocus();
    // Alpha, Beta, Gamma, Wild type: two steps down.
    QTest::keyClick(second, Qt::Key_Down);
    // Two Down presses move from index 0, Alpha, past Beta to Gamma.
    QTest::keyClick(second, Qt::Key_Down);
    QCOMPARE(second->currentText(), QStringLiteral("Gamma"));
    QCOMPARE(form.view(1)->morphology()->id(), gamma);
    // The label uses two decimals, so Gamma's distance from Alpha appears as 12.50.
    QCOMPARE(form.distanceLabel()->text(), distanceText("12.50"));
}

void TestDistanceDialogs::checkAlgorithmRunsUntilStopped()
{
    QVERIFY(addGamma(library->db()) > 0);
    {
        MorphologyDistForm form(library->db());
        // The running check shows itself by stepping both combo boxes, so the spies count their
        // index changes.
        QSignalSpy first(form.comboBox(0), SIGNAL(currentIndexChanged(int)));
        QSignalSpy second(form.comboBox(1), SIGNAL(currentIndexChanged(int)));
        // The first call starts the check.
        form.checkAlgorithmStartStop();
        // Waits until both sides have moved at least once, proving the loop runs through the event
        // loop.
        QTRY_VERIFY(first.count() > 0 && second.count() > 0);
        QVERIFY(form.distanceLabel()->text().startsWith(
                QLatin1String("The distance between the morphologies is ")));
        // The second call stops it. The count is taken right after.
        form.checkAlgorithmStartStop();
        const int changes = first.count() + second.count();
        QTest::qWait(50);
        // No further changes within 50 ms shows the loop really stopped.
        QCOMPARE(first.count() + second.count(), changes);
        // Started again, the loop ends with the dialog.
        form.checkAlgorithmStartStop();
    }
    // Lets events queued by the loop, which was left running when the form was destroyed, be
    // processed before the next test.
    QTest::qWait(20);
}

void TestDistanceDialogs::copyOffersCopyName()
{
    MorphologyDistForm form(library->db());
    form.show();
    const int before = library->count(QStringLiteral("Morphology"));
    // The copy dialog is modal, so the answer must be queued before the click.
    ModalDriver driver;
    QString offered;
    driver.expectDialog(QStringLiteral("New morphology"), [&offered](QDialog *dialog) {
        // Reads the proposed name before accepting it unchanged.
        offered = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text();
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Buttons are numbered from 1, so copyButton1 belongs to side 0 (comboBox(0)).
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("copyButton1")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(offered, QStringLiteral("Alpha - copy"));
    // Accepting adds exactly one row.
    QCOMPARE(library->count(QStringLiteral("Morphology")), before + 1);
    const int copyId
            = library->value("SELECT Id FROM Morphology WHERE Name = 'Alpha - copy'").toInt();
    QVERIFY(copyId > 0);
    // The copying side switches to the new copy, both in its combo box and in its view.
    QCOMPARE(form.comboBox(0)->currentText(), QStringLiteral("Alpha - copy"));
    QCOMPARE(form.view(0)->morphology()->id(), copyId);
    // The other side keeps its morphology, found again in the refreshed list.
    QCOMPARE(form.comboBox(1)->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(form.distanceLabel()->text(), distanceText("0.00"));
}

void TestDistanceDialogs::cancelChangesNothing_data()
{
    // Each row names a button on side 1 (suffix 2) and the title of the dialog it should open.
    // Edit opens "Edit morphology", while copy and new both open "New morphology".
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("edit") << "editButton2"
                          << "Edit morphology";
    QTest::newRow("copy") << "copyButton2"
                          << "New morphology";
    QTest::newRow("new") << "newButton2"
                         << "New morphology";
}

void TestDistanceDialogs::cancelChangesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    MorphologyDistForm form(library->db());
    form.show();
    // Whole-table snapshots of both tables catch any write, not only a change to the name.
    const QStringList before = library->dump(QStringLiteral("Morphology"));
    const QStringList regions = library->dump(QStringLiteral("Region"));
    // The pointer is kept to prove that the side's object is not replaced after a cancel.
    Morphology *shown = form.view(1)->morphology();
    ModalDriver driver;
    driver.expectDialog(title, [](QDialog *dialog) {
        // A name is typed first, so a cancel that still applied the edit would show up as
        // "Changed".
        ModalDriver::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit")),
                              QStringLiteral("Changed"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(library->dump(QStringLiteral("Morphology")), before);
    QCOMPARE(library->dump(QStringLiteral("Region")), regions);
    QCOMPARE(form.view(1)->morphology(), shown);
    // The shown object keeps its name as well as the database row.
    QCOMPARE(shown->name(), QStringLiteral("Alpha"));
    QCOMPARE(form.comboBox(1)->currentText(), QStringLiteral("Alpha"));
}

void TestDistanceDialogs::editReachesBothSides()
{
    // Both sides show Alpha; an edit on one must not leave an older copy on
    // the other, nor let that copy write the old name back.
    MorphologyDistForm form(library->db());
    form.show();
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Edit morphology"), [](QDialog *dialog) {
        ModalDriver::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit")),
                              QStringLiteral("Zeta"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // editButton1 edits the morphology on side 0, but both sides show record 1.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("editButton1")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(library->value("SELECT Name FROM Morphology WHERE Id = 1").toString(),
             QStringLiteral("Zeta"));
    // Its place in the name order moved; the combo follows it.
    QCOMPARE(form.comboBox(0)->currentText(), QStringLiteral("Zeta"));
    // Side 1 must show the same record with the new name, not an older copy still named Alpha.
    QCOMPARE(form.view(1)->morphology()->id(), 1);
    QCOMPARE(form.view(1)->morphology()->name(), QStringLiteral("Zeta"));
    QCOMPARE(form.comboBox(1)->currentText(), QStringLiteral("Zeta"));
    QCOMPARE(form.distanceLabel()->text(), distanceText("0.00"));

    // Editing from side 1 must open with the new name. Otherwise pressing OK would write "Alpha"
    // back.
    driver.expectDialog(QStringLiteral("Edit morphology"), [](QDialog *dialog) {
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(),
                 QStringLiteral("Zeta"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("editButton2")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The name is still Zeta after the second save.
    QCOMPARE(library->value("SELECT Name FROM Morphology WHERE Id = 1").toString(),
             QStringLiteral("Zeta"));
}

void TestDistanceDialogs::refusedSaveKeepsSide()
{
    // The trigger makes every UPDATE on Morphology fail with a fixed message, so saving an edit is
    // refused.
    QVERIFY(library->exec("CREATE TRIGGER frozen BEFORE UPDATE ON Morphology BEGIN "
                          "SELECT RAISE(ABORT, 'morphologies are frozen'); END;"));
    MorphologyDistForm form(library->db());
    form.show();
    const QStringList before = library->dump(QStringLiteral("Morphology"));
    // Kept to check afterwards that the side still holds this same object.
    Morphology *shown = form.view(0)->morphology();

    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Edit morphology"), [](QDialog *dialog) {
        ModalDriver::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit")),
                              QStringLiteral("Renamed"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The dialog comes back after the box: its one button is OK, and the
    // reason is the trigger's own, without the driver's words.
    driver.expectMessageBox(QStringLiteral("Cannot save morphology"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Ok)
            .text(QStringLiteral("Unable to save the morphology (morphologies are frozen)."))
            .answer(QMessageBox::Ok);
    // After the error box, the edit dialog opens again. This captures what its name field holds
    // then.
    QString typedAgain;
    driver.expectDialog(QStringLiteral("Edit morphology"), [&typedAgain](QDialog *dialog) {
        typedAgain = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text();
        // Cancelling the reopened dialog ends the edit, so nothing is saved.
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("editButton1")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // The reopened dialog keeps the name the user typed rather than the stored one.
    QCOMPARE(typedAgain, QStringLiteral("Renamed"));
    QCOMPARE(library->dump(QStringLiteral("Morphology")), before);
    QCOMPARE(form.view(0)->morphology(), shown);
    // The refused save leaves the shown object's name unchanged too.
    QCOMPARE(shown->name(), QStringLiteral("Alpha"));
}

void TestDistanceDialogs::emptyLibrary()
{
    // Removes every morphology, so all three dialogs start with nothing to show.
    QVERIFY(library->exec("DELETE FROM Morphology;"));
    MorphologyDistForm calculator(library->db());
    QCOMPARE(calculator.comboBox(0)->count(), 0);
    QVERIFY(!calculator.view(0)->morphology());
    // With no morphologies, the label is left empty rather than showing 0.00.
    QVERIFY(calculator.distanceLabel()->text().isEmpty());

    MorphologyDistCompForm comparator(library->db());
    // An empty library is not treated as an abort.
    QVERIFY(!comparator.aborted);
    QVERIFY(comparator.compared().isEmpty());
    QVERIFY(comparator.comparisonScene()->items().isEmpty());

    MorphologyDistSearchForm search(library->db());
    search.show();
    // The click is only sent once the window is exposed, so it reaches the button.
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    QTest::mouseClick(search.findChild<QPushButton *>(QStringLiteral("searchButton")),
                      Qt::LeftButton);
    // Searching an empty library finds nothing.
    QVERIFY(search.results()->morphologies().isEmpty());
}

void TestDistanceDialogs::comparatorRanksLibrary()
{
    QVERIFY(addGamma(library->db()) > 0);
    MorphologyDistCompForm form(library->db());
    QVERIFY(!form.aborted);
    QCOMPARE(form.windowTitle(), QStringLiteral("Morphology distance comparator"));
    QCOMPARE(form.comboBox()->currentText(), QStringLiteral("Alpha"));

    // The map is keyed by distance from the reference. Four entries means the three seeds plus
    // Gamma, with the reference itself included.
    const QMultiMap<double, Morphology *> compared = form.compared();
    QCOMPARE(compared.size(), 4);
    // The reference is compared with itself; among equal distances the one
    // compared later comes first (the last wild type has Alpha's body).
    QCOMPARE(compared.firstKey(), 0.0);
    // QMultiMap::values(key) lists the most recently inserted value first, so the order of Ids
    // reflects the order they were compared.
    QList<int> atZero;
    for (const Morphology *morphology : compared.values(0.0))
        atZero << morphology->id();
    // Record 92 was compared after record 1, so it comes first.
    QCOMPARE(atZero, QList<int>({92, 1}));
    const QStringList labels = labelsInRow(form.comparisonScene());
    QCOMPARE(labels.size(), 4);
    // Drawn left to right in the map's order, each with its distance.
    QStringList expected;
    // The expected labels follow the map's order, each key formatted with two decimals.
    for (auto it = compared.cbegin(); it != compared.cend(); ++it)
        expected << QString::number(it.key(), 'f', 2);
    QCOMPARE(labels, expected);
    // The reference and the matching wild type lead the row, both at 0.00.
    QCOMPARE(labels.mid(0, 2), QStringList({QStringLiteral("0.00"), QStringLiteral("0.00")}));
    QVERIFY(labels.contains(QStringLiteral("12.50")));

    // lowest starts at 0, so it only records tops above the scene origin (negative y).
    int worms = 0;
    qreal lowest = 0;
    for (QGraphicsItem *item : form.comparisonScene()->items()) {
        if (dynamic_cast<MorphologyItem *>(item)) {
            ++worms;
            // Keeps the smallest top edge among the worm items.
            lowest = qMin(lowest, item->sceneBoundingRect().top());
        }
    }
    QCOMPARE(worms, 4);
    // The labels stand on one line at the lowest edge of the lowest worm.
    for (QGraphicsItem *item : form.comparisonScene()->items()) {
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
            QCOMPARE(text->pos().y(), qreal(int(lowest)));
    }
    // The comparison view's first action is the one that saves the picture.
    QVERIFY(form.comparison()->actions().first()->text() == QStringLiteral("Save image..."));
}

void TestDistanceDialogs::comparatorEditRunsAgain()
{
    MorphologyDistCompForm form(library->db());
    form.show();
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("New morphology"), [](QDialog *dialog) {
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Copying the reference adds a morphology and makes the comparison run again.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("copyButton")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(form.comboBox()->currentText(), QStringLiteral("Alpha - copy"));
    // Three seeds plus the copy are compared; Gamma is not added in this test.
    QCOMPARE(form.compared().size(), 4);
    // The copy is the reference now: it and Alpha are both at 0.00.
    QCOMPARE(labelsInRow(form.comparisonScene()).mid(0, 3),
             QStringList({QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}));
}

void TestDistanceDialogs::abortEndsTheFirstComparison()
{
    // Enough morphologies for the progress window to come up: their loads
    // take well over its half second.
    QVERIFY(library->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000)"
            " INSERT INTO Morphology (Id, Name, Species) SELECT 1000 + i, 'Worm ' || i, 1 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000)"
            " INSERT INTO Region (Morphology, Type) SELECT 1000 + i, 2 FROM n;")));
    // A shown parent window gives the form and its progress dialog an exposed owner.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ModalDriver driver;
    // The progress dialog is expected without a title. The handler first checks that it really is
    // a QProgressDialog.
    driver.expectDialog(QString(), [](QDialog *dialog) {
        auto *progress = qobject_cast<QProgressDialog *>(dialog);
        QVERIFY(progress);
        QCOMPARE(progress->labelText(), QStringLiteral("Comparing worms..."));
        // The Abort button is found by its text among the dialog's buttons.
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Abort"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    // The comparison runs inside the constructor, so the driver answers while this line is still
    // running.
    MorphologyDistCompForm form(library->db(), &window);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(form.aborted);
    // 80003 is the 80000 added rows plus the three seeds; fewer means the comparison stopped
    // early.
    QVERIFY(form.compared().size() < 80003);
    QVERIFY(form.comparisonScene()->items().isEmpty());
    // After an abort, the form draws nothing and stays hidden.
    QVERIFY(!form.isVisible());
    // No progress dialog may stay visible after the abort.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<QProgressDialog *>(widget))
            QVERIFY(!progress->isVisible());
    }
}

void TestDistanceDialogs::searchListsNearestFirst()
{
    QVERIFY(addGamma(library->db()) > 0);
    MorphologyDistSearchForm form(library->db());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Morphology graphical search"));
    QVERIFY(form.searched());
    // The searched morphology is an unsaved one with Id 0, shared by the graph editor and the worm
    // view.
    QCOMPARE(form.searched()->id(), 0);
    QCOMPARE(form.graph()->morphology(), form.searched());
    QCOMPARE(form.view()->morphology(), form.searched());
    // Nothing is listed before the first search.
    QVERIFY(form.results()->morphologies().isEmpty());

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("searchButton")),
                      Qt::LeftButton);
    const QList<Morphology *> found = form.results()->morphologies();
    QCOMPARE(found.size(), 4);
    // Starting below zero lets the first distance pass, since distances are not negative.
    double previous = -1;
    for (const Morphology *morphology : found) {
        // The distance is recomputed independently, so the check covers the order, not only the
        // count.
        const double d = DistCalculator::calcMorphologyDist(form.searched(), morphology);
        QVERIFY(d >= previous);
        previous = d;
    }
    // Searching again replaces the results.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("searchButton")),
                      Qt::LeftButton);
    QCOMPARE(form.results()->morphologies().size(), 4);
    QCOMPARE(form.searched()->id(), 0);
    // Searching does not save the searched morphology, so the row count stays at four.
    QCOMPARE(library->count(QStringLiteral("Morphology")), 4);
}

void TestDistanceDialogs::searchFollowsTheDrawnPlan()
{
    // Every region of Gamma's plan but the tail stays: a worm of one region
    // drawn in the editor is nearer to nothing than before.
    MorphologyDistSearchForm form(library->db());
    // A fixed size gives the graph room for the node to be brought into view.
    form.resize(1000, 700);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    MorphoGraphView *graph = form.graph();
    Morphology *searched = form.searched();
    const int regions = searched->regions().size();
    QVERIFY(regions > 1);
    Region *removed = searched->regions().last();
    MGRegion *node = graph->regionNode(removed);
    QVERIFY(node);

    graph->resetTransform();
    // The view is reset and flipped vertically, so scene points map the same way on every run.
    graph->scale(1, -1);
    graph->centerOn(node);
    // After centring, the node's scene position maps to a viewport point that the clicks can hit.
    const QPoint at = graph->mapFromScene(node->scenePos());
    QVERIFY(graph->viewport()->rect().contains(at));
    // The left click selects the node; the action in the right-click menu works on the selection.
    QTest::mouseClick(graph->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(node->isSelected());
    // With the window system handling mouse events, the right click opens the editor's real
    // context menu.
    QTest::mouseClick(graph->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QMenu *menu = graph->contextMenu();
    QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
    QAction *remove = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Delete selection"))
            remove = action;
    }
    QVERIFY(remove);
    // Clicks the middle of the action's own area in the menu.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(remove).center());
    // The removal may reach the morphology only after the menu has closed, so the count is polled.
    QTRY_COMPARE(searched->regions().size(), regions - 1);
    // The worm beside the graph shows the edited plan.
    QCOMPARE(form.view()->morphology(), searched);

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("searchButton")),
                      Qt::LeftButton);
    const QList<Morphology *> found = form.results()->morphologies();
    // Without Gamma, only the three seeds are found.
    QCOMPARE(found.size(), 3);
    QList<double> distances;
    for (const Morphology *morphology : found)
        distances << DistCalculator::calcMorphologyDist(searched, morphology);
    QList<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    // The results must already be in ascending order of distance.
    QCOMPARE(distances, sorted);
    // Each stored wild type has the region the drawn worm lost.
    QVERIFY(sorted.first() >= 1500.0);
    // Searching did not store the edited worm.
    QCOMPARE(library->count(QStringLiteral("Morphology")), 3);
}

void TestDistanceDialogs::toolActionsRunTheirDialogs_data()
{
    // Each row names an action by object name and the title of the dialog it opens.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("calculator") << "morDistCalcAct"
                                << "Morphology distance calculator";
    QTest::newRow("comparator") << "morDistCompAct"
                                << "Morphology distance comparator";
    QTest::newRow("search") << "morDistSearchAct"
                            << "Morphology graphical search";
}

void TestDistanceDialogs::toolActionsRunTheirDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    // The path is read before the fixture is released, so the window opens the same file on its
    // own.
    const QString path = library->path();
    library.reset();
    LibraryWindow window(path);
    window.show();
    auto *act = window.findChild<QAction *>(action);
    QVERIFY(act);
    // The action is polled until the window enables it.
    QTRY_VERIFY(act->isEnabled());
    ModalDriver driver;
    driver.expectDialog(title, [](QDialog *dialog) {
        // Uses the button box's Close button when the dialog has one, and otherwise the button
        // named closeButton.
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Close)
                                  ? dialogButton(dialog, QDialogButtonBox::Close)
                                  : dialog->findChild<QPushButton *>(QStringLiteral("closeButton")),
                          Qt::LeftButton);
    });
    act->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Closing leaves no dialog under the window.
    QVERIFY(window.findChildren<QDialog *>().isEmpty());
}

void TestDistanceDialogs::newMorphologyReachesCurrentTab()
{
    const QString path = library->path();
    library.reset();
    LibraryWindow window(path);
    window.show();
    auto *tabs = window.findChild<QTabWidget *>();
    QVERIFY(tabs);
    QTRY_VERIFY(tabs->isEnabled());
    // The test works on the second tab; its status label shows three entries first.
    tabs->setCurrentIndex(1);
    // The label's text must hold the count followed by a space, here "3 ".
    QTRY_VERIFY(window.statusBar()->findChild<QLabel *>()->text().contains(QLatin1String("3 ")));

    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Morphology distance calculator"), [](QDialog *calculator) {
        // Outside the driver's answer, so that it answers the nested dialog.
        QTimer::singleShot(0, calculator, [calculator] {
            QTest::mouseClick(calculator->findChild<QPushButton *>(QStringLiteral("newButton1")),
                              Qt::LeftButton);
            // Runs after the nested New morphology dialog has been answered and closed, since that
            // click blocks until then.
            QTest::mouseClick(calculator->findChild<QPushButton *>(QStringLiteral("closeButton")),
                              Qt::LeftButton);
        });
    });
    // Answered while the calculator is still open, as the dialog opened by newButton1.
    driver.expectDialog(QStringLiteral("New morphology"), [](QDialog *dialog) {
        ModalDriver::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit")),
                              QStringLiteral("Delta"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    window.findChild<QAction *>(QStringLiteral("morDistCalcAct"))->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The current tab's count rises to four once the calculator has closed.
    QTRY_VERIFY(window.statusBar()->findChild<QLabel *>()->text().contains(QLatin1String("4 ")));
    // Exactly one row carries the new name, read straight from the file.
    QCOMPARE(TestLibrary::column(path,
                                 QStringLiteral("SELECT Name FROM Morphology WHERE Name = 'Delta'"))
                     .size(),
             1);
}

TARVEL_TEST_MAIN(TestDistanceDialogs)
#include "tst_distancedialogs.moc"
