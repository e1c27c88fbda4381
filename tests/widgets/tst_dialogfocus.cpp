/*
 * Checks keyboard focus order and label sizing in the record dialogs. Each focus case builds a
 * form, finds a widget by its label text, and compares the Tab and Shift+Tab chains from it with
 * expected label lists. A fixture library holding one gene and one publication is rebuilt before
 * every test and dropped after it. Settings are cleared first, so stored dialog state cannot
 * change a layout. Other cases drive the unique-name prompt through a modal driver, place a record
 * chooser row between two line edits, and insert long species and morphology names to see how the
 * morphology combo cuts and shows them.
 */
#include "DialogFields.h"
#include "ElidedDisplayProxyModel.h"
#include "Evidence.h"
#include "EvidenceForm.h"
#include "ExpressionPattern.h"
#include "FocusChain.h"
#include "Gene.h"
#include "GeneForm.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "RecordChooser.h"
#include "RecordFixtures.h"
#include "SelectMorphologyForm.h"
#include "Species.h"
#include "SpeciesForm.h"
#include "TestMain.h"
#include "askUniqueName.h"

#include <memory>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// The part of the combo where its current text is drawn.
int textFieldWidth(QComboBox *combo)
{
    // Builds a style option from the combo's own state, but forced to non-editable and framed, so
    // the style reports the rect that a read-only combo draws its text into. The tests compare
    // this width with the pixel advance of the shown text.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = true;
    return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data supplies rows, and QFETCH reads
// them in the slot of the same name without the suffix.
class TestDialogFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordDialogs_data();
    void recordDialogs();
    void askUniqueNameLine();
    void chooserRow_data();
    void chooserRow();
    void morphologyLabels_data();
    void morphologyLabels();

private:
    // Rebuilt for every test: init() makes it and cleanup() frees it, so each test starts from the
    // same two rows.
    std::unique_ptr<FixtureLibrary> library;
};

void TestDialogFocus::initTestCase()
{
    // QSettings() without arguments picks its store from these two names, so they must be set
    // before init() clears that store.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestDialogFocus::init()
{
    // Clears any size or state stored by an earlier run, which could otherwise change the layouts
    // checked here.
    QSettings().clear();
    // Gene 1 and Publication 1 are the records that the "stored" rows load by id.
    library.reset(new FixtureLibrary(QStringLiteral("focus.trd"),
                                     QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (1, "
                                                    "'wnt-1'); INSERT INTO Publication (Id, Title, "
                                                    "Year) VALUES (1, 'Stem cells', 2019);")));
    // On a fixture error the test stops here and prints the message, instead of failing later on a
    // missing table or row.
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

void TestDialogFocus::cleanup()
{
    library.reset();
}

void TestDialogFocus::recordDialogs_data()
{
    // Each row gives the dialog, the label of the widget to start from, and the labels met while
    // pressing Tab and then Shift+Tab. Each list starts with the start widget itself and goes once
    // round the whole chain.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("tab");
    QTest::addColumn<QStringList>("backtab");

    // The link rows of the gene form are read, not visited.
    QTest::newRow("gene, from the name")
            << "gene"
            << "Name:"
            << QStringList {"Name:", "UniprotId:", "SmedGD:", "GenBankId:", "OK", "Cancel"}
            << QStringList {"Name:", "Cancel", "OK", "GenBankId:", "SmedGD:", "UniprotId:"};
    // Starting mid-form shows that the chain is a loop: after Cancel it wraps round to Name.
    QTest::newRow("gene with species, from SmedGD")
            << "species gene"
            << "SmedGD:"
            << QStringList {"SmedGD:", "GenBankId:", "OK", "Cancel", "Name:", "UniprotId:"}
            << QStringList {"SmedGD:", "UniprotId:", "Name:", "Cancel", "OK", "GenBankId:"};
    // The same chain as a new gene, with Gene 1 loaded from the fixture and the walk starting on
    // Cancel.
    QTest::newRow("stored gene, from Cancel")
            << "stored gene"
            << "Cancel"
            << QStringList {"Cancel", "Name:", "UniprotId:", "SmedGD:", "GenBankId:", "OK"}
            << QStringList {"Cancel", "OK", "GenBankId:", "SmedGD:", "UniprotId:", "Name:"};
    // The species form has PlanMine where the gene form has SmedGD and GenBankId.
    QTest::newRow("species") << "species"
                             << "Name:"
                             << QStringList {"Name:", "UniprotId:", "PlanMine:", "OK", "Cancel"}
                             << QStringList {"Name:", "Cancel", "OK", "PlanMine:", "UniprotId:"};
    QTest::newRow("publication") << "publication"
                                 << "Title:"
                                 << QStringList {"Title:", "URL:", "Year:", "OK", "Cancel"}
                                 << QStringList {"Title:", "Cancel", "OK", "Year:", "URL:"};
    // Starting from Year, Tab goes through the buttons and wraps round to Title.
    QTest::newRow("stored publication, from the year")
            << "stored publication"
            << "Year:" << QStringList {"Year:", "OK", "Cancel", "Title:", "URL:"}
            << QStringList {"Year:", "URL:", "Title:", "Cancel", "OK"};
    // The "evidence" dialog has a single Name field before the buttons.
    QTest::newRow("assay type") << "evidence"
                                << "Name:" << QStringList {"Name:", "OK", "Cancel"}
                                << QStringList {"Name:", "Cancel", "OK"};
    // The label keeps its trailing space, and it must match the form's label text character for
    // character.
    QTest::newRow("morphology selection")
            << "select"
            << "Morphology: " << QStringList {"Morphology: ", "OK", "Cancel"}
            << QStringList {"Morphology: ", "Cancel", "OK"};
}

void TestDialogFocus::recordDialogs()
{
    QFETCH(QString, dialog);
    QFETCH(QString, start);
    QFETCH(QStringList, tab);
    QFETCH(QStringList, backtab);

    // The db is owned by the fixture library, which outlives this test function.
    DB *db = library->db();
    // These are declared before form, so they are destroyed after it, since locals go in reverse
    // order. The form is handed raw pointers to the record, species or pattern.
    std::unique_ptr<DBElement> record;
    std::unique_ptr<Species> species;
    std::unique_ptr<ExpressionPattern> pattern;
    std::unique_ptr<QDialog> form;
    if (dialog == QLatin1String("gene") || dialog == QLatin1String("stored gene")) {
        // "gene" gets an empty Gene, and "stored gene" loads Gene 1 from the fixture.
        auto *gene = dialog == QLatin1String("gene") ? new Gene : new Gene(1, db);
        record.reset(gene);
        form.reset(new GeneForm(gene, db, nullptr));
    } else if (dialog == QLatin1String("species gene")) {
        auto *gene = new Gene;
        record.reset(gene);
        species.reset(new Species(2, db));
        // This overload takes a species, which moves the start of the chain to SmedGD in the data
        // row.
        form.reset(new GeneForm(gene, db, species.get(), nullptr));
    } else if (dialog == QLatin1String("species")) {
        auto *edited = new Species;
        record.reset(edited);
        form.reset(new SpeciesForm(edited, db));
    } else if (dialog.endsWith(QLatin1String("publication"))) {
        auto *publication
                = dialog == QLatin1String("publication") ? new Publication : new Publication(1, db);
        record.reset(publication);
        form.reset(new PublicationForm(publication, db));
    } else if (dialog == QLatin1String("evidence")) {
        auto *evidence = new Evidence;
        record.reset(evidence);
        form.reset(new EvidenceForm(evidence, db));
    } else {
        pattern.reset(new ExpressionPattern);
        form.reset(new SelectMorphologyForm(pattern.get(), db));
    }

    // The start widget is found by the text of its label. If none is found, the label is printed.
    QWidget *first = focusableNamed(form.get(), start);
    QVERIFY2(first, qPrintable(start));
    QCOMPARE(tabChain(form.get(), first), tab);
    QCOMPARE(backtabChain(form.get(), first), backtab);
}

void TestDialogFocus::askUniqueNameLine()
{
    QStringList tab;
    QStringList backtab;
    ModalDriver driver;
    // askUniqueName blocks in a modal dialog, so the chains are read in this callback while the
    // dialog is open, then compared once the call returns.
    driver.expectDialog(QStringLiteral("New species"), [&](QDialog *dialog) {
        auto *line = dialog->findChild<QLineEdit *>();
        // With no line edit the lists stay empty, so the comparisons below fail instead of using a
        // null pointer.
        if (!line)
            return;
        tab = tabChain(dialog, line);
        backtab = backtabChain(dialog, line);
        // Cancel closes the prompt, which should leave name empty.
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QString name;
    askUniqueName(library->db(), nullptr, QStringLiteral("New species"), QStringLiteral("Species"),
                  QStringLiteral("Name"), name);
    // The check fails, and the driver's report is printed, if the expected dialog was never
    // handled.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(tab, (QStringList {"Species name:", "OK", "Cancel"}));
    QCOMPARE(backtab, (QStringList {"Species name:", "Cancel", "OK"}));
    QVERIFY(name.isEmpty());
}

void TestDialogFocus::chooserRow_data()
{
    // The buttons are stored as int and turned back into RecordChooser::Buttons in the test.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("rearranged");
    QTest::addColumn<QStringList>("tab");

    // Expected order: the edit above, the combo named "records", the row's buttons in layout
    // order, then the edit below.
    QTest::newRow("edit, copy, new")
            << int(RecordChooser::EditButton | RecordChooser::CopyButton | RecordChooser::NewButton)
            << false << QStringList {"before", "records", "Edit", "Copy", "New", "after"};
    QTest::newRow("edit and new") << int(RecordChooser::EditButton | RecordChooser::NewButton)
                                  << false
                                  << QStringList {"before", "records", "Edit", "New", "after"};
    // With no buttons, the combo links straight to the edit below.
    QTest::newRow("no buttons") << int(RecordChooser::NoButton) << false
                                << QStringList {"before", "records", "after"};
    // An owner that puts New first and a button of its own at the end.
    QTest::newRow("rearranged by the owner")
            << int(RecordChooser::EditButton | RecordChooser::NewButton) << true
            << QStringList {"before", "records", "New", "Edit", "Own", "after"};
}

void TestDialogFocus::chooserRow()
{
    QFETCH(int, buttons);
    QFETCH(bool, rearranged);
    QFETCH(QStringList, tab);

    QDialog dialog;
    auto *before = new QLineEdit(&dialog);
    before->setObjectName(QStringLiteral("before"));
    auto *after = new QLineEdit(&dialog);
    after->setObjectName(QStringLiteral("after"));
    // Made after the field below it: the order is the row's own.
    auto *chooser = new RecordChooser(RecordChooser::Buttons(buttons), &dialog);
    chooser->setSource(library->db(), QStringLiteral("Gene"), QStringLiteral("Name"));
    chooser->comboBox()->setObjectName(QStringLiteral("records"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(before);
    layout->addWidget(chooser);
    layout->addWidget(after);
    // Only the link into the combo is set by the test. The links from the combo through the
    // buttons are the chooser's own.
    QWidget::setTabOrder(before, chooser->comboBox());
    // New is moved to index 1, right after the combo at index 0, and an extra "Own" button is
    // appended. The expected chain follows this new layout order.
    if (rearranged) {
        QPushButton *newButton = chooser->button(RecordChooser::NewButton);
        chooser->rowLayout()->removeWidget(newButton);
        chooser->rowLayout()->insertWidget(1, newButton);
        // The parentless button is reparented into the chooser when the layout takes it.
        chooser->rowLayout()->addWidget(new QPushButton(QStringLiteral("Own")));
    }
    // The last of the row leads on to the field below.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Delivers posted events, so any queued handling of the shown and rearranged row has run
    // before the last item is read and the chain is walked.
    QCoreApplication::sendPostedEvents();
    // The last item in the row: "Own" when rearranged, the last asked button otherwise, or the
    // combo itself in the "no buttons" row, where the count is 1.
    QWidget *last = chooser->rowLayout()->itemAt(chooser->rowLayout()->count() - 1)->widget();
    QWidget::setTabOrder(last, after);

    QCOMPARE(tabChain(&dialog, before), tab);
}

void TestDialogFocus::morphologyLabels_data()
{
    // Each row gives the species name, the morphology name, and whether the combined label must be
    // cut.
    QTest::addColumn<QString>("speciesName");
    QTest::addColumn<QString>("morphologyName");
    QTest::addColumn<bool>("elided");

    // 35 + 3 + 42: the longest label shown whole.
    QTest::newRow("whole at the limit") << "Schmidtea mediterranea asexual CIW4"
                                        << "Trunk fragment, after 12 days of regrowing" << false;
    // A short label is shown unchanged.
    QTest::newRow("typical") << "Girardia tigrina"
                             << "Head fragment, day 3" << false;
    // Far over the limit, so the label must be cut.
    QTest::newRow("longer than the limit")
            << "Schmidtea mediterranea sexual strain S2F8b from the Sardinian lakes"
            << "Posterior trunk fragment after irradiation, 14 days of regeneration, "
               "second series"
            << true;
}

void TestDialogFocus::morphologyLabels()
{
    QFETCH(QString, speciesName);
    QFETCH(QString, morphologyName);
    QFETCH(bool, elided);

    // Adds species 40 and morphology 300 to the fixture before the form is built, so the form
    // lists the new morphology.
    QVERIFY(library->exec(
            QStringLiteral("INSERT INTO Species (Id, Name) VALUES (40, '%1');"
                           "INSERT INTO Morphology (Id, Name, Species) VALUES (300, '%2', 40);")
                    .arg(speciesName, morphologyName)));
    // Builds the label from species, " - " and morphology. Its length against the form's limit
    // must agree with the row's elided flag, so each row really tests the case it names. For
    // example, the first row is 35 + 3 + 42 = 80 characters.
    const QString whole = speciesName + QStringLiteral(" - ") + morphologyName;
    QCOMPARE(whole.size() > SelectMorphologyForm::shownLabelLength, elided);

    ExpressionPattern pattern;
    SelectMorphologyForm form(&pattern, library->db());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The combo is found through its label, with the trailing space.
    auto *combo = field<QComboBox>(&form, QStringLiteral("Morphology: "));
    QVERIFY(combo);
    // The inserted morphology is read from the combo's last row.
    const int row = combo->count() - 1;
    const QString shown = combo->itemText(row);
    // A cut label is exactly the limit long and holds the 0x2026 mark. The text before the mark
    // must start the whole label, and the text after it must end the whole label. The full label
    // is kept in the row's tool-tip data.
    if (elided) {
        QCOMPARE(shown.size(), SelectMorphologyForm::shownLabelLength);
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(whole.startsWith(shown.left(shown.indexOf(QChar(0x2026)))));
        QVERIFY(whole.endsWith(shown.mid(shown.indexOf(QChar(0x2026)) + 1)));
        QCOMPARE(combo->itemData(row, Qt::ToolTipRole).toString(), whole);
    } else {
        // Below the limit the label is shown unchanged.
        QCOMPARE(shown, whole);
    }

    // Chosen by the keyboard, it reads whole at the dialog's own size and
    // the combo's tool tip holds all of it.
    combo->setFocus();
    // End moves the keyboard selection to the last row, the inserted morphology, and that sets the
    // pattern's morphology.
    QTest::keyClick(combo, Qt::Key_End);
    // The chosen morphology is the caller's to free.
    const std::unique_ptr<Morphology> chosen(pattern.morphology());
    // A null morphology here means the keyboard choice did not reach the pattern.
    QVERIFY(chosen);
    QCOMPARE(combo->currentIndex(), row);
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(combo->toolTip(), whole);
    // The pixel width of the shown label in the combo's own font.
    const int textWidth = combo->fontMetrics().horizontalAdvance(shown);
    // The text field must be at least as wide as the label, so the label is not clipped.
    QVERIFY2(textFieldWidth(combo) >= textWidth,
             qPrintable(QStringLiteral("field %1 < text %2")
                                .arg(textFieldWidth(combo))
                                .arg(textWidth)));
    // The combo's minimum width must be set and must not be below its own minimum size hint, so a
    // layout cannot squeeze it narrower.
    QVERIFY(combo->minimumWidth() > 0);
    QVERIFY(combo->minimumSizeHint().width() <= combo->minimumWidth());
    // The dialog is not made narrower than its names.
    form.resize(50, form.height());
    // Polled, because the window can settle to its minimum size some time after the resize
    // request. A width above 50 shows the request was refused.
    QTRY_VERIFY(form.width() > 50);
    QVERIFY(textFieldWidth(combo) >= textWidth);

    // The list is as wide as its names.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    // The popup can become visible some time after showPopup(), so visibility is polled.
    QTRY_VERIFY(list->isVisible());
    // The list's viewport must fit the widest label measured above.
    QVERIFY2(list->viewport()->width() >= textWidth,
             qPrintable(QStringLiteral("list %1 < text %2")
                                .arg(list->viewport()->width())
                                .arg(textWidth)));
    // Closes the popup before the form goes out of scope.
    combo->hidePopup();
}

TARVEL_TEST_MAIN(TestDialogFocus)
#include "tst_dialogfocus.moc"
