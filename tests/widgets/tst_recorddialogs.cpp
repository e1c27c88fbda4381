/*
 * Qt Test suite that drives the gene, species, publication, assay-type and morphology-selection
 * dialogs against a fixture library seeded with libraryRows, checking the titles, warnings, links
 * and settings they produce and what they leave in the records they edit. Before each test
 * function, init clears QSettings and builds a fresh library; cleanup then frees whatever records
 * the test kept in members. Data-driven tests pair a _data function that builds named rows with a
 * body that fetches them. ModalDriver scripts the message boxes and input dialogs a click is
 * expected to raise, and StatementTrace captures the statements run on db so a test can check the
 * dialogs only read. openRecordDialog and openByClass build a dialog together with the record it
 * edits and keep both alive for the test.
 */
#include "BuildSettings.h"
#include "DB.h"
#include "DialogFields.h"
#include "Evidence.h"
#include "EvidenceForm.h"
#include "ExpressionPattern.h"
#include "Gene.h"
#include "GeneForm.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "RecordFixtures.h"
#include "SelectMorphologyForm.h"
#include "Species.h"
#include "SpeciesForm.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "WarningLog.h"
#include "askUniqueName.h"
#include "submitOrReport.h"

#include <functional>
#include <memory>

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Genes 1 and 2 and publications 1 and 2 beside the script's species 1 to 3
// (each with its "Wild type") and evidence types 1 to 3.
const char *const libraryRows
        = "INSERT INTO Gene (Id, Name, UniprotId, SmedGD, GenBankId) VALUES "
          "(1, 'wnt-1', 'Q9U5', 'SMED1', 'AB1'), (2, 'hox', NULL, NULL, NULL);"
          "INSERT INTO Publication (Id, Title, URL, Year) VALUES "
          "(1, 'Stem cells', 'https://papers.invalid/1', 2019), (2, 'Regeneration', NULL, 1999);";

// Joins a group and a key with a slash, the form QSettings uses for a key inside a group;
// ("GeneForm", "size") gives "GeneForm/size", one of the keys settings() expects each form to
// keep.
QString settingsKey(const QString &group, const QString &key)
{
    return group + QLatin1Char('/') + key;
}

// One link as it appears in rich text: its target, and its visible text joined across every
// fragment that carries it.
struct Anchor
{
    QString href;
    QString text;
};

// The anchors of a rich text as a reader sees them.
QList<Anchor> anchors(const QString &html)
{
    // The HTML is parsed by QTextDocument, so entities are decoded and the comparison is against
    // what a label renders, not against raw markup.
    QTextDocument document;
    document.setHtml(html);
    QList<Anchor> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor())
                continue;
            // A run of anchor fragments with the same href is merged into one entry, since a
            // single link can be split into several fragments where its formatting changes; a
            // different href starts a new entry.
            if (!found.isEmpty() && found.last().href == fragment.charFormat().anchorHref())
                found.last().text += fragment.text();
            else
                found << Anchor {fragment.charFormat().anchorHref(), fragment.text()};
        }
    }
    return found;
}

QString origin(const char *address)
{
    const QUrl url(QString::fromUtf8(address));
    return url.scheme() + QStringLiteral("://") + url.host();
}

// Takes the URLs that QDesktopServices would otherwise hand to the system, so geneLinkOpensPage
// can see which pages a click opens without starting a browser; open is found by name through the
// meta-object, so it has to stay a slot.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// One of the four record dialogs on a new record (id 0) or a stored one.
struct RecordDialog
{
    // Declared before dialog, so on destruction the dialog goes first and the form never outlives
    // the record it points at.
    std::unique_ptr<DBElement> record;
    std::unique_ptr<QDialog> dialog;
    // Text of the buddy label that field() uses to find the name editor; publications use
    // "&Title:".
    QString nameLabel;
    // Reads back the record's current name or title; it captures the raw pointer that record owns,
    // so it is only valid while record lives.
    std::function<QString()> name;
};

// Any kind other than gene, species or publication builds an assay-type (Evidence) dialog. Id 0
// builds an empty new record, any other id loads the stored row; a non-null preset is written into
// the record before the form is built, which the "taken name never touched" rows rely on to get a
// duplicate warning with nothing typed.
RecordDialog openRecordDialog(const QString &kind, DB *db, int id,
                              const QString &preset = QString())
{
    RecordDialog opened;
    opened.nameLabel = QStringLiteral("&Name:");
    if (kind == QLatin1String("gene")) {
        auto *gene = id ? new Gene(id, db) : new Gene;
        if (!preset.isNull())
            gene->setName(preset);
        opened.record.reset(gene);
        opened.dialog.reset(new GeneForm(gene, db, nullptr));
        opened.name = [gene]() { return gene->name(); };
    } else if (kind == QLatin1String("species")) {
        auto *species = id ? new Species(id, db) : new Species;
        if (!preset.isNull())
            species->setName(preset);
        opened.record.reset(species);
        opened.dialog.reset(new SpeciesForm(species, db));
        opened.name = [species]() { return species->name(); };
    } else if (kind == QLatin1String("publication")) {
        auto *publication = id ? new Publication(id, db) : new Publication;
        if (!preset.isNull())
            publication->setTitle(preset);
        opened.record.reset(publication);
        opened.dialog.reset(new PublicationForm(publication, db));
        opened.nameLabel = QStringLiteral("&Title:");
        opened.name = [publication]() { return publication->title(); };
    } else {
        auto *evidence = id ? new Evidence(id, db) : new Evidence;
        if (!preset.isNull())
            evidence->setName(preset);
        opened.record.reset(evidence);
        opened.dialog.reset(new EvidenceForm(evidence, db));
        opened.name = [evidence]() { return evidence->name(); };
    }
    return opened;
}

// What each record dialog says and which stored names it meets.
struct KindTexts
{
    const char *kind;
    const char *newTitle;
    const char *editTitle;
    const char *storedName;
    const char *otherName;
    const char *emptyTitle;
    const char *emptyText;
    const char *duplicateTitle;
    const char *duplicateText;
};

// Rows are looked up by kind, so their order does not matter.
const KindTexts kindTexts[] = {
        {"gene", "New gene", "Edit gene", "wnt-1", "hox", "Name is empty",
         "The name of a gene cannot be left blank. Please, specify a name for the gene.",
         "Gene with same name found",
         "The database already contains a gene with the same name. Please, specify a different "
         "name "
         "for this gene."},
        {"species", "New species", "Edit species", "Dugesia japonica", "Schmidtea mediterranea",
         "Name is empty",
         "The name of a species cannot be left blank. Please, specify a name for the species.",
         "Species with same name found",
         "The database already contains a species with the same name. Please, specify a different "
         "name for this species."},
        {"publication", "New publication", "Edit publication", "Stem cells", "Regeneration",
         "Title is empty",
         "The title of a publication cannot be left blank. Please, specify a title for the "
         "publication.",
         "Publication with same title found",
         "The database already contains a publication with the same title. Please, specify a "
         "different title for this publication."},
        {"evidence", "New assay type", "Edit assay type", "Unknown",
         "spatial pattern of protein expression evidence", "Name is empty",
         "The name of an assay type cannot be left blank. Please, specify a name for the assay "
         "type.",
         "Assay type with same name found",
         "The database already contains an assay type with the same name. Please, specify a "
         "different name for this assay type."},
};

} // namespace

// Each private slot is run by QTest as one test function, with init before and cleanup after it.
class TestRecordDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveWithoutLibraryIsLogged();

    void validation_data();
    void validation();
    void renameBackToOpeningName_data();
    void renameBackToOpeningName();
    void cancelKeepsLibrary();
    void geneLinks_data();
    void geneLinks();
    void geneIdSwitchesLink();
    void geneLinkOpensPage();
    void publicationYear_data();
    void publicationYear();
    void settings_data();
    void settings();
    void selectMorphology();
    void selectMorphologyKeepsCallersMorphology();
    void selectMorphologyWithoutChoice_data();
    void selectMorphologyWithoutChoice();
    void askUniqueName_data();
    void askUniqueName();

private:
    // Builds a dialog of the named class on an empty record that it keeps in a member, so the
    // record outlives the dialog returned.
    std::unique_ptr<QDialog> openByClass(const QString &className);

    std::unique_ptr<FixtureLibrary> library;
    // Borrowed from library and reset to null in cleanup, since it dangles once the library is
    // gone.
    DB *db = nullptr;
    // Records of the dialogs that openByClass makes.
    std::unique_ptr<DBElement> record;
    // The pattern edited by a SelectMorphologyForm from openByClass; cleanup deletes any
    // morphology left in it before releasing it, the same rule the selectMorphology tests follow
    // by deleting what was chosen.
    std::unique_ptr<ExpressionPattern> dialogPattern;
};

void TestRecordDialogs::initTestCase()
{
    // Organization and application names choose the QSettings store; they are set once before any
    // QSettings object is made, so init clears the same store that settings() later reads.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestRecordDialogs::init()
{
    // Cleared before each test so geometry a form stored in one test cannot reach another, such as
    // the "first run" row that expects the 300x128 default.
    QSettings().clear();
    library.reset(
            new FixtureLibrary(QStringLiteral("dialogs.trd"), QString::fromLatin1(libraryRows)));
    // QVERIFY2 fails the current test and returns, reporting the fixture's error text instead of a
    // later null db.
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    db = library->db();
}

void TestRecordDialogs::cleanup()
{
    // The morphology is freed before the pattern that points at it is reset, and the library goes
    // last because the records and db refer to it.
    if (dialogPattern && dialogPattern->morphology())
        delete dialogPattern->morphology();
    dialogPattern.reset();
    record.reset();
    library.reset();
    db = nullptr;
}

// Nine rows per kind, 36 in all. A null preset leaves the record's name as loaded; a null typed
// value types nothing, while QString("") clears the field. An empty boxTitle means no warning is
// expected, and accepted is the name read back after the dialog closes.
void TestRecordDialogs::validation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("accepted");

    const QString untouched;
    for (const KindTexts &k : kindTexts) {
        const QString kind = QLatin1String(k.kind);
        const QString stored = QString::fromUtf8(k.storedName);
        // Prefixes each case with its kind so the 36 row names stay distinct.
        auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(what)));
        };
        row("new, empty") << kind << 0 << QString() << QString("") << k.newTitle << k.emptyTitle
                          << k.emptyText << QString();
        row("new, name taken") << kind << 0 << QString() << stored << k.newTitle << k.duplicateTitle
                               << k.duplicateText << QString();
        row("new, taken name never touched") << kind << 0 << stored << untouched << k.newTitle
                                             << k.duplicateTitle << k.duplicateText << QString();
        row("new, free name") << kind << 0 << QString() << "Fresh name" << k.newTitle << QString()
                              << QString() << "Fresh name";
        // The duplicate check is case-sensitive: "WNT-1" against stored "wnt-1" is accepted as a
        // new name.
        row("new, taken name in other case")
                << kind << 0 << QString() << stored.toUpper() << k.newTitle << QString()
                << QString() << stored.toUpper();
        // Record 1 with nothing typed keeps its stored name and is accepted.
        row("stored, unchanged") << kind << 1 << QString() << untouched << k.editTitle << QString()
                                 << QString() << stored;
        row("stored, renamed to another's name")
                << kind << 1 << QString() << k.otherName << k.editTitle << k.duplicateTitle
                << k.duplicateText << QString();
        row("stored, cleared") << kind << 1 << QString() << QString("") << k.editTitle
                               << k.emptyTitle << k.emptyText << QString();
        // Only gene names are trimmed.
        row("new, blanks around") << kind << 0 << QString() << "  Fresh  " << k.newTitle
                                  << QString() << QString()
                                  << (kind == QLatin1String("gene") ? "Fresh" : "  Fresh  ");
    }
}

// Opens the dialog, types the name, presses Ok and checks either that it closed with the expected
// name or that the expected warning kept it open.
void TestRecordDialogs::validation()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QString, windowTitle);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);
    QFETCH(QString, accepted);

    RecordDialog opened = openRecordDialog(kind, db, id, preset);
    QDialog *dialog = opened.dialog.get();
    QCOMPARE(dialog->windowTitle(), windowTitle);
    dialog->show();
    // Waits for activation so the typed keys reach the name editor.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto *nameEdit = field<QLineEdit>(dialog, opened.nameLabel);
    QVERIFY(nameEdit);
    if (!typed.isNull())
        ModalDriver::typeInto(nameEdit, typed);

    // Started after typing, so only statements run while Ok is handled are captured.
    StatementTrace trace(db);
    ModalDriver driver;
    // The box must be registered before the click, because the warning runs its own modal loop
    // inside the click and the driver answers it from there.
    if (!boxTitle.isEmpty()) {
        driver.expectMessageBox(boxTitle)
                .icon(QMessageBox::Warning)
                .buttons(QMessageBox::Ok, QMessageBox::Ok)
                .text(boxText)
                .answer(QMessageBox::Ok);
    }
    QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    if (boxTitle.isEmpty()) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(opened.name(), accepted);
    } else {
        QVERIFY(dialog->isVisible());
        // A dialog still open has neither accepted nor rejected, so result stays 0, and focus is
        // back on the name field for the user to correct it.
        QCOMPARE(dialog->result(), 0);
        QCOMPARE(dialog->focusWidget(), nameEdit);
    }
    // Dialogs never write; an unchanged stored name is not even looked up.
    QCOMPARE(trace.writes(), QStringList());
    // Only the "stored, unchanged" rows have a stored id and nothing typed; for them not even a
    // lookup may run.
    if (id != 0 && typed.isNull())
        QCOMPARE(trace.statements(), QStringList());
}

void TestRecordDialogs::renameBackToOpeningName_data()
{
    QTest::addColumn<QString>("kind");
    for (const KindTexts &k : kindTexts)
        QTest::newRow(k.kind) << QString::fromLatin1(k.kind);
}

// Checks that after a rename to another record's name is refused, typing the opening name back is
// accepted: the form must compare against the name it opened with, not against the last rejected
// one.
void TestRecordDialogs::renameBackToOpeningName()
{
    QFETCH(QString, kind);
    // k is found for every row, because the data function builds its rows from kindTexts.
    const KindTexts *k = nullptr;
    for (const KindTexts &candidate : kindTexts) {
        if (kind == QLatin1String(candidate.kind))
            k = &candidate;
    }

    RecordDialog opened = openRecordDialog(kind, db, 1);
    QDialog *dialog = opened.dialog.get();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto *nameEdit = field<QLineEdit>(dialog, opened.nameLabel);
    QVERIFY(nameEdit);

    ModalDriver driver;
    // Only one box is scripted: the first Ok must warn and the second must close the dialog
    // without any box.
    driver.expectMessageBox(QString::fromLatin1(k->duplicateTitle)).answer(QMessageBox::Ok);
    ModalDriver::typeInto(nameEdit, QString::fromUtf8(k->otherName));
    QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(dialog->isVisible());

    ModalDriver::typeInto(nameEdit, QString::fromUtf8(k->storedName));
    QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(opened.name(), QString::fromUtf8(k->storedName));
}

// Cancels an edit of gene 1 and checks that the Gene table is byte-for-byte what it was before.
void TestRecordDialogs::cancelKeepsLibrary()
{
    const QStringList before = library->dump(QStringLiteral("Gene"));
    Gene gene(1, db);
    {
        GeneForm form(&gene, db, nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        ModalDriver::typeInto(field<QLineEdit>(&form, QStringLiteral("&Name:")),
                              QStringLiteral("renamed"));
        QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }
    // The object was edited in memory only; nothing reached the file.
    QCOMPARE(gene.name(), QStringLiteral("renamed"));
    QCOMPARE(library->dump(QStringLiteral("Gene")), before);
}

// Each row gives the expected href of the three link labels as a full URL built from the
// configured origins. Without ids the labels point to searches; with ids to record pages. A
// species adds an organism filter to the UniProt query and the species name, words joined by '+',
// to the GenBank term; the SmedGD search page is the same for any name.
void TestRecordDialogs::geneLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ids");
    // 0: plain form, 1: species-aware with a species, 2: species-aware without one.
    QTest::addColumn<int>("speciesMode");
    QTest::addColumn<QStringList>("links");

    const QString uniprot = origin(TARVEL_UNIPROT_URL);
    const QString smedgd = origin(TARVEL_SMEDGD_URL);
    const QString genbank = origin(TARVEL_GENBANK_URL);
    const QStringList noIds {QString(), QString(), QString()};
    // query goes into the UniProt link and term into the GenBank link.
    auto searches = [&](const QString &query, const QString &term) {
        return QStringList {uniprot + "/uniprot/?query=" + query + "&sort=score",
                            smedgd + "/cgi-bin/searchUnigenes.pl",
                            genbank + "/nuccore/?term=" + term};
    };
    const QStringList records {uniprot + "/uniprot/Q9U5", smedgd + "/cgi-bin/genePage.pl?ref=SMED1",
                               genbank + "/nuccore/AB1"};

    QTest::newRow("plain, no ids") << "wnt1" << noIds << 0 << searches("wnt1", "wnt1");
    QTest::newRow("plain, ids") << "wnt1" << QStringList {"Q9U5", "SMED1", "AB1"} << 0 << records;
    QTest::newRow("species, no ids")
            << "wnt1" << noIds << 1
            << searches("organism%3A79327+wnt1", "Schmidtea+mediterranea+wnt1");
    QTest::newRow("species, ids") << "wnt1" << QStringList {"Q9U5", "SMED1", "AB1"} << 1 << records;
    QTest::newRow("species-aware without species")
            << "wnt1" << noIds << 2 << searches("wnt1", "wnt1");
    // The name is trimmed before it is used in links: "  wnt1 " searches for "wnt1".
    QTest::newRow("name trimmed") << "  wnt1 " << noIds << 0 << searches("wnt1", "wnt1");
    // Blanks inside the name become %20 while the separators added around the species stay '+'.
    QTest::newRow("blanks in the name")
            << "wnt 1 a" << noIds << 1
            << searches("organism%3A79327+wnt%201%20a", "Schmidtea+mediterranea+wnt%201%20a");
    // Markup is percent-encoded, '<' as %3C, '>' as %3E, '&' as %26 and '"' as %22, so the name
    // cannot break out of the href it is placed in.
    QTest::newRow("markup in the name")
            << "<b>&\"" << noIds << 0 << searches("%3Cb%3E%26%22", "%3Cb%3E%26%22");
    // Ids are encoded the same way, including the blank in "x&y z" as %20.
    QTest::newRow("markup in the ids")
            << "wnt1" << QStringList {"a\"b", "<i>", "x&y z"} << 0
            << QStringList {uniprot + "/uniprot/a%22b", smedgd + "/cgi-bin/genePage.pl?ref=%3Ci%3E",
                            genbank + "/nuccore/x%26y%20z"};
}

// Fills a new gene through the form and checks that each link label carries exactly one anchor
// with the expected target, shown as its own text.
void TestRecordDialogs::geneLinks()
{
    QFETCH(QString, name);
    QFETCH(QStringList, ids);
    QFETCH(int, speciesMode);
    QFETCH(QStringList, links);

    // Checks the fixture first, so a changed species 2 fails here rather than as a wrong link.
    Species species(2, db);
    QCOMPARE(species.name(), QStringLiteral("Schmidtea mediterranea"));
    Gene gene;
    std::unique_ptr<GeneForm> form;
    // speciesMode 2 passes nullptr to the species-aware constructor and must give the same links
    // as the plain form.
    if (speciesMode == 0)
        form.reset(new GeneForm(&gene, db, nullptr));
    else
        form.reset(new GeneForm(&gene, db, speciesMode == 1 ? &species : nullptr, nullptr));
    form->show();

    ModalDriver::typeInto(field<QLineEdit>(form.get(), QStringLiteral("&Name:")), name);
    const char *const idLabels[] = {"&UniprotId:", "&SmedGD:", "&GenBankId:"};
    // Empty ids are not typed, so their fields stay empty and the matching label shows a search.
    for (int i = 0; i < 3; ++i) {
        if (!ids.at(i).isEmpty())
            ModalDriver::typeInto(field<QLineEdit>(form.get(), QLatin1String(idLabels[i])),
                                  ids.at(i));
    }

    const char *const linkLabels[] = {"&UniProtSearch:", "&SmedGDSearch:", "&GenBankSearch:"};
    for (int i = 0; i < 3; ++i) {
        auto *label = field<QLabel>(form.get(), QLatin1String(linkLabels[i]));
        QVERIFY(label);
        // Links are opened by the label itself and only by mouse, not selected or reached by
        // keyboard.
        QVERIFY(label->openExternalLinks());
        QCOMPARE(label->textInteractionFlags(), Qt::LinksAccessibleByMouse);
        const QList<Anchor> shown = anchors(label->text());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().href, links.at(i));
        QCOMPARE(shown.first().text, links.at(i));
    }
    // The record keeps the trimmed name, not what was typed.
    QCOMPARE(gene.name(), name.trimmed());
}

// Gene 2 has no UniProt id, so its label starts as a search for "hox"; typing "P1" must switch it
// to the record page and store the id, and deleting both characters must bring the search back,
// showing the link follows each edit.
void TestRecordDialogs::geneIdSwitchesLink()
{
    Gene gene(2, db);
    GeneForm form(&gene, db, nullptr);
    form.show();
    auto *label = field<QLabel>(&form, QStringLiteral("&UniProtSearch:"));
    auto *edit = field<QLineEdit>(&form, QStringLiteral("&UniprotId:"));
    const QString search = origin(TARVEL_UNIPROT_URL) + "/uniprot/?query=hox&sort=score";
    QCOMPARE(anchors(label->text()).first().href, search);

    QTest::keyClicks(edit, QStringLiteral("P1"));
    QCOMPARE(anchors(label->text()).first().href, origin(TARVEL_UNIPROT_URL) + "/uniprot/P1");
    QCOMPARE(gene.uniprotId(), QStringLiteral("P1"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(anchors(label->text()).first().href, search);
}

// Gene 1 has all three ids, so a click on each label should open its record page.
void TestRecordDialogs::geneLinkOpensPage()
{
    Gene gene(1, db);
    GeneForm form(&gene, db, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    UrlCatcher catcher;
    // While registered, https URLs passed to QDesktopServices go to catcher.open instead of the
    // system; the handler is removed before comparing, so a failed comparison does not leave it in
    // place.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    const char *const linkLabels[] = {"&UniProtSearch:", "&SmedGDSearch:", "&GenBankSearch:"};
    for (const char *name : linkLabels) {
        auto *label = field<QLabel>(&form, QLatin1String(name));
        // Clicks 4 pixels into the contents at mid-height, where the start of the link text lies.
        const QPoint onText(label->contentsRect().left() + 4, label->height() / 2);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, onText);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QStringList opened;
    // FullyEncoded keeps percent-encoding, matching how the expected addresses are written.
    for (const QUrl &url : catcher.urls)
        opened << url.toString(QUrl::FullyEncoded);
    QCOMPARE(opened,
             (QStringList {origin(TARVEL_UNIPROT_URL) + "/uniprot/Q9U5",
                           origin(TARVEL_SMEDGD_URL) + "/cgi-bin/genePage.pl?ref=SMED1",
                           origin(TARVEL_GENBANK_URL) + "/nuccore/AB1"}));
}

// The spin box range is 1 to 9999. A year above it is clamped and the clamped value written back
// to the record; zero or below is only shown as 1, while the record keeps what it had.
void TestRecordDialogs::publicationYear_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("kept");

    QTest::newRow("in range") << 2019 << 2019 << 2019;
    QTest::newRow("above the range is written back") << 12000 << 9999 << 9999;
    QTest::newRow("zero is only shown as 1") << 0 << 1 << 0;
    QTest::newRow("negative is only shown as 1") << -40 << 1 << -40;
    QTest::newRow("one") << 1 << 1 << 1;
}

void TestRecordDialogs::publicationYear()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, kept);

    Publication publication(2, db);
    // Set in memory before the form is built, so the form meets the out-of-range year.
    publication.setYear(stored);
    PublicationForm form(&publication, db);
    form.show();
    auto *year = field<QSpinBox>(&form, QStringLiteral("&Year:"));
    QVERIFY(year);
    QCOMPARE(year->minimum(), 1);
    QCOMPARE(year->maximum(), 9999);
    QCOMPARE(year->value(), shown);
    QCOMPARE(publication.year(), kept);

    // One step up is written to the record: stored 0 is shown as 1 and becomes 2, while shown 9999
    // cannot go higher, hence qMin.
    QTest::keyClick(year, Qt::Key_Up);
    QCOMPARE(publication.year(), qMin(9999, shown + 1));
}

// For each of the five classes, a normal and a maximized row with geometry stored in advance, plus
// one PublicationForm row with nothing stored.
void TestRecordDialogs::settings_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("preset");
    QTest::addColumn<bool>("maximized");

    const char *const classes[] = {"EvidenceForm", "GeneForm", "PublicationForm", "SpeciesForm",
                                   "SelectMorphologyForm"};
    for (const char *className : classes) {
        QTest::newRow(qPrintable(QStringLiteral("%1 normal").arg(className)))
                << QString::fromLatin1(className) << true << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 maximized").arg(className)))
                << QString::fromLatin1(className) << true << true;
    }
    QTest::newRow("PublicationForm first run") << "PublicationForm" << false << false;
}

// Each call replaces the record of the previous one. Any name other than the four record forms
// builds a SelectMorphologyForm on a fresh pattern.
std::unique_ptr<QDialog> TestRecordDialogs::openByClass(const QString &className)
{
    if (className == QLatin1String("EvidenceForm")) {
        auto *evidence = new Evidence;
        record.reset(evidence);
        return std::unique_ptr<QDialog>(new EvidenceForm(evidence, db));
    }
    if (className == QLatin1String("GeneForm")) {
        auto *gene = new Gene;
        record.reset(gene);
        return std::unique_ptr<QDialog>(new GeneForm(gene, db, nullptr));
    }
    if (className == QLatin1String("PublicationForm")) {
        auto *publication = new Publication;
        record.reset(publication);
        return std::unique_ptr<QDialog>(new PublicationForm(publication, db));
    }
    if (className == QLatin1String("SpeciesForm")) {
        auto *species = new Species;
        record.reset(species);
        return std::unique_ptr<QDialog>(new SpeciesForm(species, db));
    }
    dialogPattern.reset(new ExpressionPattern);
    return std::unique_ptr<QDialog>(new SelectMorphologyForm(dialogPattern.get(), db));
}

void TestRecordDialogs::settings()
{
    QFETCH(QString, className);
    QFETCH(bool, preset);
    QFETCH(bool, maximized);

    // The size stored in advance; with nothing stored, forms must open at 300x128.
    const QSize stored(820, 380);
    if (preset) {
        QSettings settings;
        settings.setValue(settingsKey(className, QStringLiteral("size")), stored);
        settings.setValue(settingsKey(className, QStringLiteral("maximized")), maximized);
    }

    std::unique_ptr<QDialog> dialog = openByClass(className);
    // Confirms openByClass built the requested class, since any unknown name falls back to
    // SelectMorphologyForm.
    QCOMPARE(dialog->metaObject()->className(),
             qPrintable(QStringLiteral("KestrinLab::") + className));
    QCOMPARE(dialog->size(), preset ? stored : QSize(300, 128));
    QCOMPARE(dialog->isMaximized(), maximized);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QSize resized(900, 420);
    // A maximized window is not resized, and the size kept afterwards must still be the one stored
    // in advance.
    if (!maximized) {
        dialog->resize(resized);
        // QTRY_COMPARE waits, since the window system may apply the resize later.
        QTRY_COMPARE(dialog->size(), resized);
    }
    // The dialog is destroyed before reading, so whatever it stores on closing or destruction is
    // in place.
    dialog.reset();

    QSettings settings;
    QCOMPARE(settings.value(settingsKey(className, QStringLiteral("maximized"))).toBool(),
             maximized);
    QCOMPARE(settings.value(settingsKey(className, QStringLiteral("size"))).toSize(),
             maximized ? stored : resized);
}

// Morphology 200 has no species and must not be offered; the combo lists only morphologies with a
// species, each as "species - name".
void TestRecordDialogs::selectMorphology()
{
    QVERIFY(library->exec(QStringLiteral(
            "INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Bare', NULL);")));
    ExpressionPattern pattern;
    SelectMorphologyForm form(&pattern, db);
    QCOMPARE(form.windowTitle(), QStringLiteral("Select morphology"));
    QVERIFY(form.windowFlags() & Qt::Window);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto *combo = field<QComboBox>(&form, QStringLiteral("Morphology: "));
    QVERIFY(combo);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    QCOMPARE(offered,
             (QStringList {"Dugesia japonica - Wild type", "Schmidtea mediterranea - Wild type",
                           "Dugesia dorotocephala - Wild type"}));
    // Nothing is selected and nothing is assigned to the pattern until the user picks an entry.
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(!pattern.morphology());

    // Each step in the combo assigns a morphology to the pattern at once: the first entry is id 1
    // and the second id 79.
    QTest::keyClick(combo, Qt::Key_Down);
    QVERIFY(pattern.morphology());
    QCOMPARE(pattern.morphology()->id(), 1);
    QTest::keyClick(combo, Qt::Key_Down);
    Morphology *chosen = pattern.morphology();
    QCOMPARE(chosen->id(), 79);
    QCOMPARE(chosen->name(), QStringLiteral("Wild type"));
    QCOMPARE(chosen->species()->name(), QStringLiteral("Schmidtea mediterranea"));
    // The chosen morphology comes without its images loaded.
    QVERIFY(!chosen->imagesLoaded());

    // Escape is swallowed; Return presses Ok.
    QTest::keyClick(combo, Qt::Key_Escape);
    // Escape leaves the form open and undecided.
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), 0);
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(pattern.morphology(), chosen);
    // The pattern keeps pointing at the chosen morphology, so the test deletes it.
    delete chosen;
}

// The caller's morphology 92 is preselected at index 2; moving up assigns 79, and Cancel does not
// restore 92, leaving the new object in the pattern. The given one must stay intact and is freed
// by its unique_ptr, not by the form.
void TestRecordDialogs::selectMorphologyKeepsCallersMorphology()
{
    ExpressionPattern pattern;
    std::unique_ptr<Morphology> given(new Morphology(92, db, false));
    pattern.setMorphology(given.get());
    {
        SelectMorphologyForm form(&pattern, db);
        form.show();
        auto *combo = field<QComboBox>(&form, QStringLiteral("Morphology: "));
        QCOMPARE(combo->currentIndex(), 2);
        QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(pattern.morphology()->id(), 79);
        QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }
    // The caller's morphology is still whole; the chosen one is the caller's to free.
    QCOMPARE(given->name(), QStringLiteral("Wild type"));
    QCOMPARE(given->id(), 92);
    // Frees the morphology the form assigned, which the pattern still points at.
    delete pattern.morphology();
}

// Both rows press Ok with no morphology chosen: one with three entries untouched, one with an
// empty combo.
void TestRecordDialogs::selectMorphologyWithoutChoice_data()
{
    QTest::addColumn<bool>("speciesLess");
    QTest::newRow("nothing chosen") << false;
    QTest::newRow("no morphology has a species") << true;
}

void TestRecordDialogs::selectMorphologyWithoutChoice()
{
    QFETCH(bool, speciesLess);
    // Clearing every species leaves no morphology to offer.
    if (speciesLess)
        QVERIFY(library->exec(QStringLiteral("UPDATE Morphology SET Species = NULL;")));

    ExpressionPattern pattern;
    SelectMorphologyForm form(&pattern, db);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *combo = field<QComboBox>(&form, QStringLiteral("Morphology: "));
    QCOMPARE(combo->count(), speciesLess ? 0 : 3);

    ModalDriver driver;
    driver.expectMessageBox(QStringLiteral("Morphology is empty"))
            .icon(QMessageBox::Warning)
            .buttons(QMessageBox::Ok, QMessageBox::Ok)
            .text(QStringLiteral("The morphology of an expression pattern cannot be left blank. "
                                 "Please, specify a morphology for the expression pattern."))
            .answer(QMessageBox::Ok);
    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(form.isVisible());
    // After the warning, focus returns to the combo.
    QCOMPARE(form.focusWidget(), combo);

    QTest::mouseClick(dialogButton(&form, QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    // Cancel after the warning leaves the pattern without a morphology.
    QVERIFY(!pattern.morphology());
}

// answers holds pairs: what the question must show and what is then typed, a null entry meaning
// Cancel. result is the name after the call, empty when cancelled or when Ok is pressed on an
// empty line.
void TestRecordDialogs::askUniqueName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("start");
    // Pairs of what the question shows and what is typed (null: Cancel).
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("result");

    const QString cancel;
    QTest::newRow("free name") << "Species"
                               << "start" << QStringList {"start", "Planaria"} << "Planaria";
    // Blanks are kept: unlike the gene form, the answer is not trimmed.
    QTest::newRow("kept as typed") << "Species"
                                   << "" << QStringList {"", " Planaria "} << " Planaria ";
    QTest::newRow("cancel") << "Species"
                            << "start" << QStringList {"start", cancel} << "";
    QTest::newRow("Ok on an empty line") << "Species"
                                         << "start" << QStringList {"start", ""} << "";
    QTest::newRow("taken, then free")
            << "Species"
            << "" << QStringList {"", "Dugesia japonica", "Dugesia japonica", "Dugesia"}
            << "Dugesia";
    QTest::newRow("taken, then cancel")
            << "Species"
            << "" << QStringList {"", "Dugesia japonica", "Dugesia japonica", cancel} << "";
    // Even the name the call starts with is refused when it is already stored.
    QTest::newRow("own unchanged name counts as taken")
            << "Species"
            << "Dugesia japonica"
            << QStringList {"Dugesia japonica", "Dugesia japonica", "Dugesia japonica", cancel}
            << "";
    // The check is case-sensitive, so "WNT-1" is free although "wnt-1" is stored.
    QTest::newRow("other case is free") << "Gene"
                                        << "" << QStringList {"", "WNT-1"} << "WNT-1";
    QTest::newRow("gene taken") << "Gene"
                                << "wnt-1 - copy"
                                << QStringList {"wnt-1 - copy", "hox", "hox", "hox2"} << "hox2";
}

// Scripts every question and warning in order, then runs askUniqueName and checks the name it
// leaves in its in-out argument.
void TestRecordDialogs::askUniqueName()
{
    QFETCH(QString, type);
    QFETCH(QString, start);
    QFETCH(QStringList, answers);
    QFETCH(QString, result);

    const QString lower = type.toLower();
    ModalDriver driver;
    // Each question after the first comes only after a taken name, so a duplicate warning is
    // scripted before it; e.g. four answers give question, warning, question. The type is used as
    // given in the label and title and lower-cased in the text.
    for (int i = 0; i + 1 < answers.size(); i += 2) {
        if (i > 0) {
            driver.expectMessageBox(type + QStringLiteral(" with same name found"))
                    .icon(QMessageBox::Warning)
                    .buttons(QMessageBox::Ok, QMessageBox::Ok)
                    .text(QStringLiteral("The database already contains a %1 with the same name. "
                                         "Please, specify a different name for this %1.")
                                  .arg(lower))
                    .answer(QMessageBox::Ok);
        }
        driver.expectInputDialog(QStringLiteral("Title"))
                .label(type + QStringLiteral(" name:"))
                .shows(answers.at(i))
                .typeText(answers.at(i + 1));
    }
    QString name = start;
    // name is passed by reference, starts as the row's start value and is shown in the first
    // question.
    KestrinLab::askUniqueName(db, nullptr, QStringLiteral("Title"), type, QStringLiteral("Name"),
                              name);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(name, result);
}

// Checks that submitOrReport without a library returns 0 and only logs a warning under the
// tarvel.widgets category.
void TestRecordDialogs::saveWithoutLibraryIsLogged()
{
    // No box: nobody could be told which library refused the save.
    Gene gene;
    gene.setName(QStringLiteral("nowhere"));
    WarningLog log;
    QCOMPARE(submitOrReport(&gene, nullptr, QStringLiteral("gene"), nullptr), 0);
    QCOMPARE(
            log.lines(),
            QStringList {QStringLiteral(
                    "tarvel.widgets: submitOrReport of a \"gene\" without a record or a library")});
    // No modal widget may be left open after the call.
    QVERIFY(!QApplication::activeModalWidget());
}

TARVEL_TEST_MAIN(TestRecordDialogs)
#include "tst_recorddialogs.moc"
