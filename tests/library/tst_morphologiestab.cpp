/*
 * Drives the morphologies list widget with real mouse clicks against a fixture library, and checks
 * both what the table shows and what the database holds afterwards. showTab builds a fresh
 * FixtureLibrary from a fixture file plus optional SQL edits, then creates the widget on its
 * database. It also attaches a spy to the widget's count signal, and shows and fills the tab. Each
 * action test arms a ModalDriver with the expected message boxes and dialogs, in the order they
 * will appear, before clicking a button, because the click blocks inside those modal windows.
 * Paths that cancel or refuse are verified by comparing a snapshot of the record tables taken
 * before the click with one taken after.
 */
#include "DB.h"
#include "DataTableView.h"
#include "DialogFields.h"
#include "ModalDriver.h"
#include "MorphologiesWidget.h"
#include "MorphologyForm.h"
#include "RecordFixtures.h"
#include "TestMain.h"

#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Besides the script's three "Wild type" morphologies (1 of Dugesia
// japonica, 79 of Schmidtea mediterranea, 92 of Dugesia dorotocephala):
// names whose natural order differs from their text order, and one
// morphology without species, which the list leaves out.
const QString listRows = QStringLiteral(
        "INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Regenerating 10', 1),"
        " (201, 'Regenerating 2', 2), (202, 'Alone', NULL);");

// Shared prefix of every "in use" refusal; deleteMorphology_data appends the specific reason, and
// the test matches it with textContains, so the prefix and the reason must join exactly as the
// widget words them.
const QString inUseBefore = QStringLiteral("The morphology \"Wild type\" cannot be deleted");

} // namespace

class TestMorphologiesTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsByNameThenSpecies();
    void rightClickShowsNothing();
    void copyMorphology_data();
    void copyMorphology();
    void deleteMorphology_data();
    void deleteMorphology();
    void newAndEdit_data();
    void newAndEdit();
    void refusedSaveBringsTheDialogBack();

private:
    void showTab(const QString &edits = QString());
    DataTableView *view() const { return tab->findChild<DataTableView *>(); }
    QPushButton *button(const QString &text) const;
    void clickRow(int id);
    QStringList shownRows() const;
    QList<int> selectedIds() const;

    // Owns the database the widget reads, so it must outlive tab; cleanup resets it last.
    std::unique_ptr<FixtureLibrary> library;
    std::unique_ptr<MorphologiesWidget> tab;
    // Records every count-signal emission; the tests read only the last one, which reflects the
    // most recent refresh of the list.
    std::unique_ptr<QSignalSpy> counts;
};

void TestMorphologiesTab::initTestCase()
{
    // Fixed organization and application names give QSettings() in init a fixed store to clear.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestMorphologiesTab::init()
{
    // Clears any view state a previous test saved, so each test starts from the widget's defaults.
    QSettings().clear();
}

void TestMorphologiesTab::cleanup()
{
    // Reset in dependency order: the spy watches the widget and the widget uses the library's
    // database, so each is destroyed before what it depends on.
    counts.reset();
    tab.reset();
    library.reset();
}

void TestMorphologiesTab::showTab(const QString &edits)
{
    // The edits SQL is applied on top of the fixture file; a non-empty error means the fixture
    // could not be built.
    library.reset(new FixtureLibrary(QStringLiteral("morphologies.trd"), edits));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    tab.reset(new MorphologiesWidget(library->db()));
    // The spy is attached before the first updateModel, so the count emitted by the initial fill
    // is captured too.
    counts.reset(new QSignalSpy(tab.get(), SIGNAL(nEleChanged(int, QString, QString))));
    tab->resize(700, 500);
    tab->show();
    // Waiting until the window is exposed gives visualRect real geometry, which clickRow and the
    // context-menu test rely on.
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    tab->updateModel(0);
}

// Matches the full button text, including the & mnemonic marker, and returns nullptr when no
// button matches.
QPushButton *TestMorphologiesTab::button(const QString &text) const
{
    for (QPushButton *candidate : tab->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Finds the row whose column 0 holds the id, then clicks the centre of that row's column 1 cell,
// so selection goes through the view's own mouse handling; fails the test if no row matches.
void TestMorphologiesTab::clickRow(int id)
{
    QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id) {
            const QModelIndex index = model->index(row, 1);
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view()->visualRect(index).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row %1").arg(id)));
}

// Joins only the visible cells of each row with " | ", so expectations read like the table as a
// curator sees it.
QStringList TestMorphologiesTab::shownRows() const
{
    QStringList rows;
    QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList shown;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!view()->isColumnHidden(column))
                shown << model->index(row, column).data().toString();
        }
        rows << shown.join(QStringLiteral(" | "));
    }
    return rows;
}

// Sorted so the comparison does not depend on the order in which the selection model reports rows.
QList<int> TestMorphologiesTab::selectedIds() const
{
    QList<int> ids;
    for (const QModelIndex &index : view()->selectionModel()->selectedRows(0))
        ids << index.data().toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Row 202 has no species and is left out, so the fixture's three rows plus 200 and 201 give five;
// natural order puts "Regenerating 2" before "Regenerating 10".
void TestMorphologiesTab::listsByNameThenSpecies()
{
    showTab(listRows);
    const QStringList expected
            = {"Regenerating 2 | Schmidtea mediterranea", "Regenerating 10 | Dugesia japonica",
               "Wild type | Dugesia dorotocephala", "Wild type | Dugesia japonica",
               "Wild type | Schmidtea mediterranea"};
    QCOMPARE(shownRows(), expected);
    // The count signal carries the row total followed by the singular and plural noun.
    QCOMPARE(counts->last().value(0).toInt(), 5);
    QCOMPARE(counts->last().value(1).toString(), QStringLiteral("morphology"));
    QCOMPARE(counts->last().value(2).toString(), QStringLiteral("morphologies"));

    // Whatever the curator sorted by, a refresh gives the same order.
    view()->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
    tab->updateModel(0);
    QCOMPARE(shownRows(), expected);
}

// Sends a mouse-reason context menu event at the first row's name cell; no popup may become active
// afterwards.
void TestMorphologiesTab::rightClickShowsNothing()
{
    showTab();
    clickRow(1);
    const QPoint at = view()->visualRect(view()->model()->index(0, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
    QApplication::processEvents();
    QVERIFY(!QApplication::activePopupWidget());
}

// An empty answer marks the case where the copy's name is already taken: the widget warns and
// makes no confirmation request.
void TestMorphologiesTab::copyMorphology_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<QString>("answer");

    QTest::newRow("Yes") << QString() << "Yes";
    QTest::newRow("Cancel") << QString() << "Cancel";
    QTest::newRow("copy name taken")
            << QStringLiteral("INSERT INTO Morphology (Id, Name, Species) VALUES"
                              " (300, 'Wild type - copy', 1);")
            << QString();
}

void TestMorphologiesTab::copyMorphology()
{
    QFETCH(QString, edits);
    QFETCH(QString, answer);

    showTab(edits);
    const QStringList before = snapshot(*library, recordTables());
    clickRow(1);
    // Expectations must be set before the click, because the click runs the modal boxes from
    // inside mouseClick.
    ModalDriver driver;
    if (answer.isEmpty()) {
        driver.expectMessageBox(QStringLiteral("Morphology with same name found"))
                .icon(QMessageBox::Warning)
                .answer(QMessageBox::Ok);
    } else {
        // The confirmation box has an empty title, offers Yes and Cancel, and has Yes as its
        // default.
        driver.expectMessageBox(QString())
                .text(QStringLiteral("Copying Morphology..."))
                .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes)
                .answer(answer == "Yes" ? QMessageBox::Yes : QMessageBox::Cancel);
    }
    QTest::mouseClick(button(QStringLiteral("&Copy")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Both Cancel and a taken name leave every record table unchanged and keep the original row 1
    // selected.
    if (answer != QLatin1String("Yes")) {
        QCOMPARE(snapshot(*library, recordTables()), before);
        QCOMPARE(selectedIds(), QList<int> {1});
        return;
    }
    // The copy is taken to be the row with the highest id.
    const int copyId = library->value("SELECT MAX(Id) FROM Morphology").toInt();
    QCOMPARE(library->value(QStringLiteral("SELECT Name || '/' || Species FROM Morphology WHERE "
                                           "Id = %1")
                                    .arg(copyId))
                     .toString(),
             QStringLiteral("Wild type - copy/1"));
    // The whole body plan was copied.
    for (const char *table : {"Region", "Organ"}) {
        // For Region the join matches the region with itself, so the query counts the morphology's
        // regions; for Organ it counts the organs whose Region belongs to it. The copy's counts
        // must equal those of morphology 1.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 t JOIN Region r ON %2 WHERE "
                                           "r.Morphology = %3");
        const QString join = QLatin1String(table) == QLatin1String("Region")
                ? QStringLiteral("t.Id = r.Id")
                : QStringLiteral("t.Region = r.Id");
        QCOMPARE(library->value(sql.arg(table, join).arg(copyId)).toInt(),
                 library->value(sql.arg(table, join).arg(1)).toInt());
    }
    QCOMPARE(selectedIds(), QList<int> {copyId});
    // Three fixture rows plus the copy.
    QCOMPARE(counts->last().value(0).toInt(), 4);
    QCOMPARE(tab->focusWidget(), view());
}

void TestMorphologiesTab::deleteMorphology_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<QString>("refusal");

    // Each case adds one reference to morphology 1, so the delete must be refused with the
    // matching reason.
    const QString action
            = QStringLiteral("INSERT INTO MorphologyAction (Id, Morphology) VALUES (5, 1);");
    const QString result = QStringLiteral(
            "INSERT INTO ResultSet (Id, Experiment) VALUES (7, 1);"
            "INSERT INTO ResultantMorphology (ResultSet, Morphology, Frequency) VALUES (7, 1, 1);");
    const QString manipulationText
            = inUseBefore + QStringLiteral(" because it is part of an experiment manipulation.");
    const QString experimentText
            = inUseBefore + QStringLiteral(" because it is part of an experiment.");

    QTest::newRow("free") << QString() << QString();
    QTest::newRow("in a manipulation") << action << manipulationText;
    QTest::newRow("in a result set") << result << experimentText;
    // With both references present, the manipulation reason is the one reported.
    QTest::newRow("both, the manipulation first") << action + result << manipulationText;
    // A trigger that aborts every DELETE makes the database itself refuse; the message is then the
    // prefix, " (" and the trigger's raised text.
    QTest::newRow("refused by the library")
            << QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Morphology BEGIN"
                              " SELECT RAISE(ABORT, 'kept by the curator'); END;")
            << inUseBefore + QStringLiteral(" (kept by the curator");
}

void TestMorphologiesTab::deleteMorphology()
{
    QFETCH(QString, edits);
    QFETCH(QString, refusal);

    // The added expression-pattern rows must be gone after a successful delete, while the species
    // rows stay.
    showTab(patternRowsSql(1, 1, 20) + edits);
    const QStringList before = snapshot(*library, recordTables());
    clickRow(1);
    ModalDriver driver;
    // The confirmation defaults to Cancel and is answered Yes; a refusal box is expected only
    // after it.
    driver.expectMessageBox(QStringLiteral("Warning"))
            .text(QStringLiteral("This action will completely delete the selected morphologies "
                                 "from the database! Are you sure?"))
            .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            .answer(QMessageBox::Yes);
    if (!refusal.isEmpty()) {
        driver.expectMessageBox(QStringLiteral("Morphology in use"))
                .icon(QMessageBox::Critical)
                .textContains(refusal)
                .answer(QMessageBox::Cancel);
    }
    QTest::mouseClick(button(QStringLiteral("&Delete")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(*library, recordTables()), before);
        // A refused delete still refreshes the list, which shows the fixture's three rows.
        QCOMPARE(counts->last().value(0).toInt(), 3);
        return;
    }
    QCOMPARE(counts->last().value(0).toInt(), 2);
    QCOMPARE(library->value("SELECT COUNT(*) FROM Morphology WHERE Id = 1").toInt(), 0);
    QCOMPARE(library->value("SELECT COUNT(*) FROM Region WHERE Morphology = 1").toInt(), 0);
    QCOMPARE(library->count(QStringLiteral("ExpressionPattern")), 0);
    // The species stays.
    QCOMPARE(library->count(QStringLiteral("Species")), 3);
}

void TestMorphologiesTab::newAndEdit_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("accept");

    QTest::newRow("new, OK") << true << true;
    QTest::newRow("new, Cancel") << true << false;
    QTest::newRow("edit, OK") << false << true;
    QTest::newRow("edit, Cancel") << false << false;
}

// Types "Two heads" over whatever the name field held, then presses Ok or Cancel; shownName keeps
// the text the dialog opened with, which is empty for New and the current name for Edit.
void TestMorphologiesTab::newAndEdit()
{
    QFETCH(bool, isNew);
    QFETCH(bool, accept);

    showTab();
    const QStringList before = snapshot(*library, recordTables());
    if (!isNew)
        clickRow(79);
    ModalDriver driver;
    QString shownName;
    driver.expectDialog(isNew ? "New morphology" : "Edit morphology", [&](QDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        shownName = name->text();
        ModalDriver::typeInto(name, QStringLiteral("Two heads"));
        QTest::mouseClick(
                dialogButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
    });
    QTest::mouseClick(button(isNew ? QStringLiteral("&New") : QStringLiteral("&Edit")),
                      Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(shownName, isNew ? QString() : QStringLiteral("Wild type"));
    if (!accept) {
        QCOMPARE(snapshot(*library, recordTables()), before);
        return;
    }
    const int id = library->value("SELECT Id FROM Morphology WHERE Name = 'Two heads'").toInt();
    QVERIFY(id > 0);
    if (isNew) {
        // The first species by name.
        QCOMPARE(library->value(QStringLiteral("SELECT Species FROM Morphology WHERE Id = %1")
                                        .arg(id))
                         .toInt(),
                 3);
        QCOMPARE(counts->last().value(0).toInt(), 4);
    } else {
        // Editing updates row 79 in place rather than adding a row.
        QCOMPARE(id, 79);
    }
    QCOMPARE(selectedIds(), QList<int> {id});
    QCOMPARE(tab->focusWidget(), view());
}

// A trigger rejects every insert, so saving a new morphology fails. The driver expects, in order,
// the dialog, the error box, and then the same dialog again, which must still hold the typed name;
// cancelling it leaves the tables unchanged.
void TestMorphologiesTab::refusedSaveBringsTheDialogBack()
{
    showTab(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Morphology BEGIN"
                           " SELECT RAISE(ABORT, 'library is frozen'); END;"));
    const QStringList before = snapshot(*library, recordTables());
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("New morphology"), [](QDialog *dialog) {
        ModalDriver::typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit")),
                              QStringLiteral("Two heads"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    driver.expectMessageBox(QStringLiteral("Cannot save morphology"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Ok)
            .textContains(QStringLiteral("library is frozen"))
            .answer(QMessageBox::Ok);
    QString nameShown;
    driver.expectDialog(QStringLiteral("New morphology"), [&nameShown](QDialog *dialog) {
        nameShown = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text();
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(button(QStringLiteral("&New")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(nameShown, QStringLiteral("Two heads"));
    QCOMPARE(snapshot(*library, recordTables()), before);
}

TARVEL_TEST_MAIN(TestMorphologiesTab)
#include "tst_morphologiestab.moc"
