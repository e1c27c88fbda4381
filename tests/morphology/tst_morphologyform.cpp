/*
 * Drives a MorphologyForm through keys and clicks against a FixtureLibrary built from form.trd
 * plus per-test SQL, and checks what the form refuses, which species it preselects, what its
 * species buttons write, how it sizes pictures, and that it ignores Escape and keeps its settings.
 * Every test calls openForm first, which builds the library, then the Morphology, then the form;
 * cleanup drops them in the reverse order. A ModalDriver is armed before the click that opens a
 * box, and waitUntilDone returns false with a report when an expected box is not met. init clears
 * QSettings so no size or toggle carries over from an earlier test.
 */
#include "DB.h"
#include "DialogFields.h"
#include "ExpressionPatternsWidget.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyImage.h"
#include "MorphologyImageWidget.h"
#include "MorphologyView.h"
#include "RecordFixtures.h"
#include "Species.h"
#include "TestMain.h"

#include <memory>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Script morphologies "Wild type": 1 of Dugesia japonica (species 1), 79 of
// Schmidtea mediterranea (2), 92 of Dugesia dorotocephala (3). By name the
// species come 3, 1, 2.
const QString noSpeciesAtAll
        = QStringLiteral("UPDATE Morphology SET Species = NULL; DELETE FROM Species;");
// Only morphology 79 loses its species; the Species table stays full, so the form has a species to
// fall back on.
const QString nullSpecies = QStringLiteral("UPDATE Morphology SET Species = NULL WHERE Id = 79;");

// Steps the combo to the item with the given text one arrow key at a time instead of setting the
// index directly; an absent text fails the check and returns before any key is pressed.
void pick(QComboBox *combo, const QString &text)
{
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    // The guard allows at most count() + 1 presses, so a combo that ignores the keys ends the loop
    // instead of hanging; e.g. going from index 0 to target 2 takes two Key_Down presses.
    for (int guard = combo->count(); combo->currentIndex() != target && guard >= 0; --guard)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Select-all then Delete clears what the edit held before typing, so passing "" leaves the field
// empty, which is how data rows ask for a blank name.
void typeName(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

// Each test slot works on the library, Morphology and form built by openForm, held in the
// unique_ptr members below.
class TestMorphologyForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checksInOrder_data();
    void checksInOrder();
    void newMorphologyTakesFirstSpecies_data();
    void newMorphologyTakesFirstSpecies();
    void speciesButtonsSaveAtOnce_data();
    void speciesButtonsSaveAtOnce();
    void pictureKeepsItsAspect();
    void refusedPictures_data();
    void refusedPictures();
    void escapeIsIgnored();
    void settingsAreKept();

private:
    void openForm(int morphologyId, const QString &edits = QString());

    // Declared in build order, so plain member destruction also drops the form before the
    // Morphology it edits, and both before the library whose db they use.
    std::unique_ptr<FixtureLibrary> library;
    std::unique_ptr<Morphology> morphology;
    std::unique_ptr<MorphologyForm> form;
};

// Fixed organization and application names let a default-constructed QSettings reach the same
// store here, in init and in settingsAreKept.
void TestMorphologyForm::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestMorphologyForm::init()
{
    QSettings().clear();
}

void TestMorphologyForm::cleanup()
{
    form.reset();
    morphology.reset();
    library.reset();
}

// An id of 0 gives a new, unsaved Morphology; any other id loads that row from the fixture, after
// the edits SQL has been handed to the library.
void TestMorphologyForm::openForm(int morphologyId, const QString &edits)
{
    library.reset(new FixtureLibrary(QStringLiteral("form.trd"), edits));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    morphology.reset(morphologyId ? new Morphology(morphologyId, library->db()) : new Morphology());
    form.reset(new MorphologyForm(morphology.get(), library->db()));
    // Shown without a modal loop of its own: the boxes it opens are the only
    // modal windows the driver meets.
    form->show();
    // Waiting for exposure makes sure later key clicks and focus checks reach a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

// name is null when the edit is left alone and "" when it is cleared; species is empty when the
// combo is not touched; an empty refusal means OK must close the dialog; focus names the widget
// that should hold focus after a refusal, and an empty focus skips that check.
void TestMorphologyForm::checksInOrder_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("morphologyId");
    QTest::addColumn<QString>("name"); // null: left as it is
    QTest::addColumn<QString>("species"); // empty: left as it is
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("focus");

    // Card 2 takes its gene and publication from the two arguments, so arg("NULL", "1") gives it
    // no gene and arg("1", "NULL") no publication; card 3 lacks both, so each row's expected
    // message also settles which card is reported.
    const QString patternWithout = QStringLiteral(
            "INSERT INTO Gene (Id, Name) VALUES (1, 'piwi-1');"
            "INSERT INTO Publication (Id, Title) VALUES (1, 'Stem cells');"
            "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Color) VALUES"
            " (1, 1, 1, 1, '#00ff00'), (2, 1, %1, %2, '#00ff00'), (3, 1, NULL, NULL, '#00ff00');");

    // A new morphology takes species 3 first (see newMorphologyTakesFirstSpecies), whose
    // morphology 92 is already called "Wild type"; deleting 92 is what lets the "other species"
    // row through.
    QTest::newRow("new, no name") << QString() << 0 << QString() << QString() << "Name is empty"
                                  << "nameEdit";
    // With no species and a blank name, the name message wins, so the name is checked before the
    // species.
    QTest::newRow("name before species")
            << noSpeciesAtAll << 1 << "" << QString() << "Name is empty"
            << "nameEdit";
    QTest::newRow("no species in the library")
            << noSpeciesAtAll << 1 << QString() << QString() << "Species is empty"
            << "speciesCombo";
    QTest::newRow("new, same name and species")
            << QString() << 0 << "Wild type" << QString() << "Morphology with same name found"
            << "nameEdit";
    QTest::newRow("new, same name, other species")
            << QStringLiteral("DELETE FROM Morphology WHERE Id = 92;") << 0 << "Wild type"
            << QString() << QString() << QString();
    QTest::newRow("stored, unchanged")
            << QString() << 1 << QString() << QString() << QString() << QString();
    // Moving morphology 1 to species 2 collides with morphology 79's "Wild type" even though the
    // name was not edited.
    QTest::newRow("stored, only the species changed")
            << QString() << 1 << QString() << "Schmidtea mediterranea"
            << "Morphology with same name found"
            << "nameEdit";
    QTest::newRow("stored, renamed")
            << QString() << 1 << "Wild type 2" << QString() << QString() << QString();
    QTest::newRow("name checked before the cards")
            << patternWithout.arg("NULL", "1") << 1 << "" << QString() << "Name is empty"
            << "nameEdit";
    QTest::newRow("card without gene") << patternWithout.arg("NULL", "1") << 1 << QString()
                                       << QString() << "Gene is empty" << QString();
    QTest::newRow("card without publication") << patternWithout.arg("1", "NULL") << 1 << QString()
                                              << QString() << "Publication is empty" << QString();
}

// Fills the fields the row asks for, clicks OK, and answers the single-Ok warning box when a
// refusal is expected.
void TestMorphologyForm::checksInOrder()
{
    QFETCH(QString, edits);
    QFETCH(int, morphologyId);
    QFETCH(QString, name);
    QFETCH(QString, species);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);

    openForm(morphologyId, edits);
    if (!name.isNull())
        typeName(form->nameEdit(), name);
    if (!species.isEmpty())
        pick(form->speciesCombo(), species);

    // The box opens during the OK click, so its expectation has to be registered before that
    // click.
    ModalDriver driver;
    if (!refusal.isEmpty()) {
        driver.expectMessageBox(refusal)
                .icon(QMessageBox::Warning)
                .buttons(QMessageBox::Ok, QMessageBox::Ok)
                .answer(QMessageBox::Ok);
    }
    QTest::mouseClick(dialogButton(form.get(), QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // A refused dialog stays open with result 0, the value of QDialog::Rejected; an accepted one
    // is hidden with Accepted.
    QCOMPARE(form->result(), refusal.isEmpty() ? int(QDialog::Accepted) : 0);
    QCOMPARE(form->isVisible(), !refusal.isEmpty());
    if (!focus.isEmpty()) {
        QVERIFY(form->focusWidget());
        QCOMPARE(form->focusWidget()->objectName(), focus);
    }
    // Nothing is written by the dialog itself.
    if (morphologyId)
        QCOMPARE(library->value("SELECT Name FROM Morphology WHERE Id = 1").toString(),
                 QStringLiteral("Wild type"));
}

// By name the species sort Dugesia dorotocephala (3), Dugesia japonica (1), Schmidtea mediterranea
// (2), so the first one, id 3, is what a new morphology or a NULL species falls back to; with no
// species at all, the combo is empty and the morphology has none.
void TestMorphologyForm::newMorphologyTakesFirstSpecies_data()
{
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("morphologyId");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("speciesId");

    QTest::newRow("new") << QString() << 0 << "Dugesia dorotocephala" << 3;
    QTest::newRow("stored with a NULL species")
            << nullSpecies << 79 << "Dugesia dorotocephala" << 3;
    QTest::newRow("stored with its species") << QString() << 79 << "Schmidtea mediterranea" << 2;
    QTest::newRow("no species in the library") << noSpeciesAtAll << 0 << QString() << 0;
}

void TestMorphologyForm::newMorphologyTakesFirstSpecies()
{
    QFETCH(QString, edits);
    QFETCH(int, morphologyId);
    QFETCH(QString, shown);
    QFETCH(int, speciesId);

    openForm(morphologyId, edits);
    QCOMPARE(form->speciesCombo()->currentText(), shown);
    // A morphology without a species reads as id 0, matching the last data row.
    const int id = morphology->species() ? morphology->species()->id() : 0;
    QCOMPARE(id, speciesId);
    QCOMPARE(form->windowTitle(),
             morphologyId ? QStringLiteral("Edit morphology") : QStringLiteral("New morphology"));
}

// species lists every Species name in name order after the dialog. "New, OK" adds Girardia
// tigrina; "edit, OK" renames morphology 1's species, Dugesia japonica, so that name disappears;
// Cancel leaves the three seeds and keeps Dugesia japonica shown.
void TestMorphologyForm::speciesButtonsSaveAtOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("species");
    QTest::addColumn<QString>("shown");

    const QStringList seeds
            = {"Dugesia dorotocephala", "Dugesia japonica", "Schmidtea mediterranea"};
    QTest::newRow("new, OK") << "newSpeciesButton" << true
                             << QStringList {"Dugesia dorotocephala", "Dugesia japonica",
                                             "Girardia tigrina", "Schmidtea mediterranea"}
                             << "Girardia tigrina";
    QTest::newRow("new, Cancel") << "newSpeciesButton" << false << seeds << "Dugesia japonica";
    QTest::newRow("edit, OK") << "editSpeciesButton" << true
                              << QStringList {"Dugesia dorotocephala", "Girardia tigrina",
                                              "Schmidtea mediterranea"}
                              << "Girardia tigrina";
    QTest::newRow("edit, Cancel") << "editSpeciesButton" << false << seeds << "Dugesia japonica";
}

void TestMorphologyForm::speciesButtonsSaveAtOnce()
{
    QFETCH(QString, button);
    QFETCH(bool, accept);
    QFETCH(QStringList, species);
    QFETCH(QString, shown);

    openForm(1);
    ModalDriver driver;
    const QString title = button.startsWith("new") ? "New species" : "Edit species";
    // The species dialog is found by its title, its name field by the label "&Name:", and it is
    // closed through OK or Cancel as the row says.
    driver.expectDialog(title, [accept](QDialog *dialog) {
        ModalDriver::typeInto(field<QLineEdit>(dialog, QStringLiteral("&Name:")),
                              QStringLiteral("Girardia tigrina"));
        QTest::mouseClick(
                dialogButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
    });
    QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QStringList names;
    for (const Row &row : library->rows("SELECT Name FROM Species ORDER BY Name"))
        names << row.value(0).toString();
    QCOMPARE(names, species);
    QCOMPARE(form->speciesCombo()->currentText(), shown);
    // The in-memory morphology follows whatever the combo shows.
    QCOMPARE(morphology->species()->name(), shown);
    // The morphology itself is not saved by the species buttons.
    QCOMPARE(library->value("SELECT Species FROM Morphology WHERE Id = 1").toInt(), 1);
}

void TestMorphologyForm::pictureKeepsItsAspect()
{
    // A 400 x 200 picture gives a 2:1 aspect to check against the column width.
    openForm(1,
             QStringLiteral("INSERT INTO MorphologyImage (Morphology, Data) VALUES (1, %1);")
                     .arg(hex(pngBytes(Qt::blue, 400, 200))));
    QWidget *column = form->imagesColumn();
    QVERIFY(column->isVisible());
    // At a column width of 100, the 2:1 picture scales to 100 x 50 (200 * 100 / 400), while
    // fullPixmap keeps the stored 400 x 200.
    QCOMPARE(column->width(), 100);
    auto *picture = column->findChild<MorphologyImageWidget *>();
    QVERIFY(picture);
    // QTRY_COMPARE lets pending layout events run before the width settles.
    QTRY_COMPARE(picture->width(), 100);
    QCOMPARE(picture->height(), 50);
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(100, 50));
    QCOMPARE(picture->fullPixmap().size(), QSize(400, 200));

    // The last picture gone, the column goes; a new one brings it back.
    QAction *deleteAction = nullptr;
    // The delete command is found among the picture widget's own actions by its text.
    for (QAction *action : picture->actions()) {
        if (action->text() == QLatin1String("Delete image"))
            deleteAction = action;
    }
    QVERIFY(deleteAction);
    deleteAction->trigger();
    QVERIFY(!column->isVisible());
    QCOMPARE(morphology->nImages(), 0);

    // A real 30 x 60 PNG file in the working directory is what the file dialog is given.
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("worm.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(pngBytes(Qt::red, 30, 60));
    out.close();
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Add image")).typePath(file);
    // Queued, so addImage runs from the event loop that waitUntilDone spins, where the driver can
    // answer the file dialog it opens.
    QMetaObject::invokeMethod(form.get(), "addImage", Qt::QueuedConnection);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QTRY_VERIFY(column->isVisible());
    QCOMPARE(morphology->nImages(), 1);
    // The stored bytes are compared with a fresh pngBytes call, which relies on it returning the
    // same bytes for the same arguments.
    QCOMPARE(morphology->image(0)->data(), pngBytes(Qt::red, 30, 60));
}

// Two ways addImage refuses a file: bytes that are not an image, and a file that cannot be opened
// for reading.
void TestMorphologyForm::refusedPictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("not a picture")
            << QByteArray("no picture at all") << true << "Cannot understand file"
            << "Unable to understand the format of the image file.";
    QTest::newRow("unreadable") << pngBytes(Qt::red) << false << "Cannot open file"
                                << "Unable to open the file.";
}

void TestMorphologyForm::refusedPictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, title);
    QFETCH(QString, text);

    const QString file = QDir::current().absoluteFilePath(QStringLiteral("picture.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    if (!readable) {
        // Leaving only owner-write permission makes the file unreadable, unless the user ignores
        // permissions; the probe detects that and skips the row.
        QVERIFY(out.setPermissions(QFileDevice::WriteOwner));
        QFile probe(file);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
    }

    openForm(1);
    ModalDriver driver;
    driver.expectFileDialog(QStringLiteral("Add image")).typePath(file);
    driver.expectMessageBox(title)
            .icon(QMessageBox::Critical)
            .text(text)
            .buttons(QMessageBox::Cancel)
            .answer(QMessageBox::Cancel);
    QMetaObject::invokeMethod(form.get(), "addImage", Qt::QueuedConnection);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Morphology 1 starts with no pictures in this fixture, so after a refusal the column must
    // still be hidden.
    QCOMPARE(morphology->nImages(), 0);
    QVERIFY(!form->imagesColumn()->isVisible());
}

// Escape sent both to the focused name edit and to the form leaves it open with result 0; the
// Cancel button still closes it as Rejected.
void TestMorphologyForm::escapeIsIgnored()
{
    openForm(1);
    QTest::keyClick(form->nameEdit(), Qt::Key_Escape);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QVERIFY(form->isVisible());
    QCOMPARE(form->result(), 0);
    // The buttons still close it.
    QTest::mouseClick(dialogButton(form.get(), QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Rejected));
}

void TestMorphologyForm::settingsAreKept()
{
    {
        // The settings object goes out of scope before the form is built, so the form reads values
        // that have already been written.
        QSettings settings;
        settings.setValue("MorphologyForm/size", QSize(640, 520));
        settings.setValue("MorphologyForm/showAllParameters", true);
    }
    openForm(1);
    QCOMPARE(form->size(), QSize(640, 520));
    QVERIFY(form->allParametersAction()->isChecked());
    // showAllParameters set to true gives a flat view with organ symbols, and the action starts
    // checked.
    QVERIFY(form->morphologyView()->isFlat());
    QVERIFY(form->morphologyView()->showsOrganSymbols());

    // Ctrl+A switches back to the shaded worm without symbols.
    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!form->allParametersAction()->isChecked());
    QVERIFY(!form->morphologyView()->isFlat());
    QVERIFY(!form->morphologyView()->showsOrganSymbols());
    form->resize(700, 600);
    // Destroying the form is what stores its size, showAllParameters and maximized; the scope
    // below checks all three.
    form.reset();
    {
        QSettings settings;
        QCOMPARE(settings.value("MorphologyForm/size").toSize(), QSize(700, 600));
        QCOMPARE(settings.value("MorphologyForm/showAllParameters").toBool(), false);
        QCOMPARE(settings.value("MorphologyForm/maximized").toBool(), false);
        settings.setValue("MorphologyForm/maximized", true);
    }
    // Built directly rather than through openForm, reusing the same Morphology and library, so
    // only the edited settings differ.
    form.reset(new MorphologyForm(morphology.get(), library->db()));
    QVERIFY(form->windowState() & Qt::WindowMaximized);
    QVERIFY(!form->allParametersAction()->isChecked());
}

TARVEL_TEST_MAIN(TestMorphologyForm)
#include "tst_morphologyform.moc"
