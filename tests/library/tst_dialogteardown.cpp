/*
 * Checks, for each of six record forms, that destroying a shown dialog whose name field holds an
 * edit in progress writes nothing more into the record. Each data row builds a record named
 * openingName, the matching form, and a lambda that reads the record's name. The test finds the
 * name field by that opening text, types into it, reads the name, destroys the dialog and reads
 * the name again. init gives every row cleared settings and a fresh fixture library, and cleanup
 * drops that library.
 */
#include "DB.h"
#include "Evidence.h"
#include "EvidenceForm.h"
#include "Experiment.h"
#include "ExperimentForm.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "RecordFixtures.h"
#include "Species.h"
#include "SpeciesForm.h"
#include "TestMain.h"

#include <functional>
#include <memory>

#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::FixtureLibrary;

namespace {

// Every record opens with this text, and nameField finds the name edit by matching it, so no other
// line edit of a form may start with this text.
const QString openingName = QStringLiteral("Opening name");

// The line edit that shows the record's name.
QLineEdit *nameField(QDialog *dialog)
{
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        // The first line edit with this text is returned; if none has it, null comes back and the
        // test's QVERIFY fails.
        if (edit->text() == openingName)
            return edit;
    }
    return nullptr;
}

} // namespace

// A dialog destroyed while shown, its focused field edited: hiding it ends
// that edit, and nothing of the dialog may hear it any more.
class TestDialogTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editEndedByTeardownReachesNoForm_data();
    void editEndedByTeardownReachesNoForm();

private:
    // Rebuilt in init and destroyed in cleanup, so each data row works on its own library file.
    std::unique_ptr<FixtureLibrary> library;
};

void TestDialogTeardown::initTestCase()
{
    // These names decide where QSettings stores values, so the clear() in init wipes this
    // application's settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestDialogTeardown::init()
{
    QSettings().clear();
    library.reset(new FixtureLibrary(QStringLiteral("teardown.trd")));
    // An empty error string means the library opened; otherwise the row stops with that message.
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

void TestDialogTeardown::cleanup()
{
    library.reset();
}

void TestDialogTeardown::editEndedByTeardownReachesNoForm_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind :
         {"assay type", "publication", "species", "morphology", "manipulation", "experiment"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestDialogTeardown::editEndedByTeardownReachesNoForm()
{
    QFETCH(QString, kind);
    DB *db = library->db();
    std::unique_ptr<DBElement> record;
    // The lambda holds the raw record pointer, which stays valid because record keeps the object
    // alive until the test returns.
    std::function<QString()> name;
    QDialog *dialog = nullptr;
    if (kind == QLatin1String("assay type")) {
        auto *evidence = new Evidence;
        evidence->setName(openingName);
        record.reset(evidence);
        name = [evidence] { return evidence->name(); };
        dialog = new EvidenceForm(evidence, db);
    } else if (kind == QLatin1String("publication")) {
        auto *publication = new Publication;
        publication->setTitle(openingName);
        record.reset(publication);
        name = [publication] { return publication->title(); };
        dialog = new PublicationForm(publication, db);
    } else if (kind == QLatin1String("species")) {
        auto *species = new Species;
        species->setName(openingName);
        record.reset(species);
        name = [species] { return species->name(); };
        dialog = new SpeciesForm(species, db);
    } else if (kind == QLatin1String("morphology")) {
        auto *morphology = new Morphology;
        morphology->setName(openingName);
        record.reset(morphology);
        name = [morphology] { return morphology->name(); };
        dialog = new MorphologyForm(morphology, db);
    } else if (kind == QLatin1String("manipulation")) {
        auto *manipulation = new Manipulation(db);
        manipulation->setName(openingName);
        record.reset(manipulation);
        name = [manipulation] { return manipulation->name(); };
        dialog = new ManipulationForm(manipulation, db, nullptr);
    } else if (kind == QLatin1String("experiment")) {
        auto *experiment = new Experiment;
        experiment->setName(openingName);
        record.reset(experiment);
        name = [experiment] { return experiment->name(); };
        dialog = new ExperimentForm(experiment, db);
    }
    // A kind with no branch above leaves dialog null, so the row fails here.
    QVERIFY(dialog);
    // Held by owned, so the dialog is deleted even when a later QVERIFY returns early.
    std::unique_ptr<QDialog> owned(dialog);
    dialog->show();
    // Typing needs the window exposed so that focus can reach the name field.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QLineEdit *edit = nameField(dialog);
    QVERIFY(edit);

    Testing::ModalDriver::typeInto(edit, QStringLiteral("Typed name"));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("Typed name"));
    // This is read after typing, so the test only requires that destruction itself writes nothing
    // more to the record.
    const QString before = name();

    // Destroyed while shown: ~QDialog hides it, which ends the field's edit.
    owned.reset();
    // If a handler reacting to the ended edit still reached the form and wrote into the record,
    // the name would differ here.
    QCOMPARE(name(), before);
}

TARVEL_TEST_MAIN(TestDialogTeardown)
#include "tst_dialogteardown.moc"
