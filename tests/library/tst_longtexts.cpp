// Names and titles of megabytes, written into a library by SQL: the record
// lists and the record chooser show them short and stay responsive, sort by
// the whole value, and the records keep every character.

#include "BuildSettings.h"
#include "DB.h"
#include "DataTableView.h"
#include "DialogFields.h"
#include "Evidence.h"
#include "EvidenceForm.h"
#include "Experiment.h"
#include "ExperimentForm.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "ExpressionPatternWidget.h"
#include "Gene.h"
#include "GeneForm.h"
#include "GenesWidget.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "PublicationsWidget.h"
#include "RecordChooser.h"
#include "RecordFixtures.h"
#include "SelectMorphologyForm.h"
#include "Species.h"
#include "SpeciesForm.h"
#include "TestMain.h"
#include "askUniqueName.h"
#include "elidedText.h"
#include "longTexts.h"
#include "serviceAddress.h"

#include <functional>
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// 2 MB of 'g' in SQL; a row holds two and a little more.
const char *const big = "replace(hex(zeroblob(1048576)), '0', 'g')";

// Rows 1 and 2 of the table differ only in their middles, which the lists
// leave out; row 1 sorts last by the whole value. Row 3 is short.
QString rowsSql(const char *table, const char *column)
{
    // %3 appears four times and each is replaced by the same SQL expression, so every long row is
    // built inside SQLite rather than sent as a literal: 'head', 2097152 g's, one digit, 2097152
    // g's, 'tail', that is 4194313 characters. Row 1 gets the digit '2', row 2 the digit '1'.
    return QStringLiteral("INSERT INTO %1 (Id, %2) VALUES "
                          "(1, 'head' || %3 || '2' || %3 || 'tail'),"
                          "(2, 'head' || %3 || '1' || %3 || 'tail'),"
                          "(3, 'a short one');")
            .arg(QLatin1String(table), QLatin1String(column), QLatin1String(big));
}

// Builds in memory the exact text that a rowsSql row stores, so it can be compared with what
// records read back: whole("2") matches row 1 and whole("1") matches row 2.
QString whole(const QString &middle)
{
    // 2097152 is the length of hex(zeroblob(1048576)) in big, since hex writes two digits per
    // byte, so each half matches its SQL half exactly.
    const QString half(2097152, QLatin1Char('g'));
    return QLatin1String("head") + half + middle + half + QLatin1String("tail");
}

// Bounds the lists must keep far below: seconds mean the texts are laid out
// whole again.
constexpr qint64 boundMs = 5000;

// What a window shows of its labels: the visible part of a link, the text of
// any other label.
QString shownPart(const QLabel *label)
{
    const QString text = label->text();
    // open is where a closing quote meets a tag's end. A label that is not a link, or that has no
    // such pair, is returned whole.
    const int open = text.indexOf(QLatin1String("\">"));
    if (!text.startsWith(QLatin1String("<a ")) || open < 0)
        return text;
    // For <a href="u">ab</a>, size is 18 and open is 10, so mid(12, 18 - 10 - 2 - 4) yields "ab".
    // This drops everything up to the '">' and the four characters of the closing tag.
    return text.mid(open + 2, text.size() - open - 2 - int(qstrlen("</a>")));
}

// A gene, a publication, a species, an assay type, a morphology, a
// manipulation and an experiment with a result set, each with a dialog.
QString recordRowsSql()
{
    // The ids must match the ones makeDialog loads: gene, publication, manipulation and experiment
    // use 1, while species, assay type and morphology use 100. The inserts tie Morphology 100 to
    // Species 100, Manipulation 1 through ManipulationAction 1 to MorphologyAction 1, and
    // Experiment 1 to Manipulation 1 and Publication 1, with one result set under the experiment.
    return QStringLiteral(
            "INSERT INTO Gene (Id, Name) VALUES (1, 'piwi-1');"
            "INSERT INTO Publication (Id, Title) VALUES (1, 'Stem cells');"
            "INSERT INTO Species (Id, Name) VALUES (100, 'Dugesia');"
            "INSERT INTO Evidence (Id, Name) VALUES (100, 'ISH');"
            "INSERT INTO Morphology (Id, Name, Species) VALUES (100, 'Disc', 100);"
            "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);"
            "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1);"
            "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Cut', 1);"
            "INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, 'Trial', 1, "
            "1);"
            "INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES (1, 1, 5, 3);"
            "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency) "
            "VALUES (1, 1, 1, 1);");
}

// A dialog of a record whose name (title) is the 4 MB value, and the save its
// caller does on OK.
struct OpenedDialog
{
    // Declared before dialog, so it is destroyed after it, because members go in reverse order of
    // declaration. The form is handed this record's pointer.
    std::unique_ptr<DBElement> record;
    std::unique_ptr<QDialog> dialog;
};

// Builds the record and its form for one kind name from the _data tables, loading the record by id
// from db. An unknown kind leaves both pointers null, which callers catch with
// QVERIFY(opened.dialog). The "pattern" kind relies on rows from patternRowsSql, not
// recordRowsSql.
OpenedDialog makeDialog(const QString &kind, DB *db)
{
    OpenedDialog opened;
    if (kind == QLatin1String("gene")) {
        auto *gene = new Gene(1, db);
        opened.record.reset(gene);
        opened.dialog.reset(new GeneForm(gene, db));
    } else if (kind == QLatin1String("species-aware gene")) {
        auto *gene = new Gene(1, db);
        opened.record.reset(gene);
        // A function-level static: one species object, renamed on every call, outlives each form
        // that is given its address.
        static Species species;
        species.setName(QStringLiteral("Schmidtea mediterranea"));
        opened.dialog.reset(new GeneForm(gene, db, &species, nullptr));
    } else if (kind == QLatin1String("publication")) {
        auto *publication = new Publication(1, db);
        opened.record.reset(publication);
        opened.dialog.reset(new PublicationForm(publication, db));
    } else if (kind == QLatin1String("species")) {
        auto *species = new Species(100, db);
        opened.record.reset(species);
        opened.dialog.reset(new SpeciesForm(species, db));
    } else if (kind == QLatin1String("assay type")) {
        auto *evidence = new Evidence(100, db);
        opened.record.reset(evidence);
        opened.dialog.reset(new EvidenceForm(evidence, db));
    } else if (kind == QLatin1String("morphology")) {
        auto *morphology = new Morphology(100, db);
        opened.record.reset(morphology);
        opened.dialog.reset(new MorphologyForm(morphology, db));
    } else if (kind == QLatin1String("manipulation")) {
        auto *manipulation = new Manipulation(1, db);
        opened.record.reset(manipulation);
        opened.dialog.reset(new ManipulationForm(manipulation, db, nullptr));
    } else if (kind == QLatin1String("experiment")) {
        auto *experiment = new Experiment(1, db);
        opened.record.reset(experiment);
        opened.dialog.reset(new ExperimentForm(experiment, db));
    } else if (kind == QLatin1String("pattern")) {
        auto *pattern = new ExpressionPattern(1, db);
        opened.record.reset(pattern);
        opened.dialog.reset(new ExpressionPatternForm(pattern, db));
    }
    return opened;
}

} // namespace

namespace {

// 64 MB of '0' between "head" and "tail", in SQL.
const char *const huge = "('head' || hex(zeroblob(33554432)) || 'tail')";

// The highest resident size since the last reset, in MB; -1 when unknown.
qint64 peakMemoryMb()
{
    // Reads the per-process status file that Linux provides. Where it cannot be opened, the caller
    // gets -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    }
    return -1;
}

bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 to clear_refs resets the peak that VmHWM reports. The result is true
    // only when the file opened and its one byte was written, so callers skip the memory bound
    // wherever this fails.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The fields of a dialog that hold text, with what they hold.
QList<QPair<QWidget *, QString>> textFields(QWidget *dialog)
{
    // Collects line edits, then plain text boxes, then rich text boxes, each with its current
    // text. A QTextEdit is read as plain text, so its markup does not count toward its length.
    QList<QPair<QWidget *, QString>> fields;
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        fields << qMakePair<QWidget *, QString>(edit, edit->text());
    for (QPlainTextEdit *edit : dialog->findChildren<QPlainTextEdit *>())
        fields << qMakePair<QWidget *, QString>(edit, edit->toPlainText());
    for (QTextEdit *edit : dialog->findChildren<QTextEdit *>())
        fields << qMakePair<QWidget *, QString>(edit, edit->toPlainText());
    return fields;
}

} // namespace

// Each private slot is a QtTest test. A slot named X_data fills the rows that X reads with QFETCH,
// so X runs once per row.
class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void elision_data();
    void elision();
    void toolTip_data();
    void toolTip();
    void listShowsShortTexts_data();
    void listShowsShortTexts();
    void chooserShowsShortTexts();
    void dialogKeepsLongValues_data();
    void dialogKeepsLongValues();
    void dialogOpensOnLongValue_data();
    void dialogOpensOnLongValue();
    void askedNameKeepsLongValue();
    void patternDialogShowsShortNames();
    void cardShowsShortTitle();
    void morphologyChoiceTipIsShort();
    void boxNamesRecordShort();
    void longFieldKeepsItsValue_data();
    void longFieldKeepsItsValue();
    void fieldOfMegabytes_data();
    void fieldOfMegabytes();
    void geneSearchOfMegabytes_data();
    void geneSearchOfMegabytes();
};

void TestLongTexts::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
    // Setting the names first makes the default-constructed QSettings point at this application's
    // store. Clearing it keeps settings left by an earlier run out of the lists and dialogs under
    // test.
    QSettings().clear();
}

void TestLongTexts::elision_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("shown");
    // U+2026 is the one-character ellipsis placed in the middle. In the pair row the text is 8
    // UTF-16 units long (1 + 2 + 5). At a limit of 5 the front half would end inside the pair, so
    // only 'a' stays before the ellipsis and the result is 4 units long.
    const QString e(QChar(0x2026));
    QTest::newRow("short") << QStringLiteral("abc") << 5 << QStringLiteral("abc");
    QTest::newRow("exact") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
    // A limit of five leaves four characters besides the ellipsis, two at each end.
    QTest::newRow("middle") << QStringLiteral("abcdefgh") << 5 << (QStringLiteral("ab") + e + "gh");
    // With six, the odd character left over goes to the front: three before the ellipsis and two
    // after it.
    QTest::newRow("odd") << QStringLiteral("abcdefgh") << 6 << (QStringLiteral("abc") + e + "gh");
    // A surrogate pair (U+1F600) is left out whole, never split.
    QTest::newRow("pair") << (QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + "bcdef")
                          << 5 << (QStringLiteral("a") + e + "ef");
}

void TestLongTexts::elision()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, shown);
    // The whole result is compared, so the exact split at each end is checked, not only its
    // length.
    QCOMPARE(elidedText(text, maxLength), shown);
}

void TestLongTexts::toolTip_data()
{
    // 4000 still comes back whole and 4001 does not, so the limit lies exactly between them.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short") << 40 << true;
    QTest::newRow("a few thousand") << 4000 << true;
    QTest::newRow("past them") << 4001 << false;
    QTest::newRow("4 MB") << 4 * 1024 * 1024 << false;
}

// A tool tip is laid out whole when it shows: past a few thousand
// characters it holds both ends of the value, in lines.
void TestLongTexts::toolTip()
{
    QFETCH(int, length);
    QFETCH(bool, whole);
    // length - 8 g's between 'head' and 'tail' make the text exactly length characters long.
    const QString text
            = QLatin1String("head") + QString(length - 8, QLatin1Char('g')) + QLatin1String("tail");
    const QString tip = elidedToolTip(text);
    if (whole) {
        QCOMPARE(tip, text);
        return;
    }
    // The elided tip stays under 4100 characters for every long row, the 4 MB one included, while
    // keeping characters from both ends.
    QVERIFY(tip.size() < 4100);
    QVERIFY(tip.startsWith(QLatin1String("headggg")));
    QVERIFY(tip.endsWith(QLatin1String("gggtail")));
    QVERIFY(tip.contains(QChar(0x2026)));
    // Split on newlines, every line of the tip must be at most 100 characters long.
    for (const QString &line : tip.split(QLatin1Char('\n')))
        QVERIFY(line.size() <= 100);
}

void TestLongTexts::listShowsShortTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("genes") << QStringLiteral("genes");
    QTest::newRow("publications") << QStringLiteral("publications");
}

void TestLongTexts::listShowsShortTexts()
{
    QFETCH(QString, kind);
    const bool genes = kind == QLatin1String("genes");
    // Both rows use the same three-row data, written to Gene.Name or to Publication.Title.
    FixtureLibrary library(QStringLiteral("long.trd"),
                           genes ? rowsSql("Gene", "Name") : rowsSql("Publication", "Title"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));

    // The timed span covers building the list, showing it, loading its rows, painting and sizing
    // columns. Each of these would lay out a 4 MB text if it were shown whole.
    QElapsedTimer timer;
    timer.start();
    // Held through the base type so that both list widgets go through the same calls below.
    std::unique_ptr<RecordListWidget> list;
    if (genes)
        list.reset(new GenesWidget(library.db()));
    else
        list.reset(new PublicationsWidget(library.db()));
    list->resize(700, 500);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    list->updateModel(0);
    auto *view = list->findChild<DataTableView *>();
    QVERIFY(view);
    // repaint() paints at once instead of scheduling a paint, so that cost falls inside the timed
    // span.
    view->viewport()->repaint();
    QApplication::processEvents();
    // Sizing columns to their contents measures the shown text of every cell, another place where
    // a whole value would cost seconds.
    view->resizeColumnsToContents();
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));

    // Sorted by the name, ascending: the short one first, then the whole
    // values put row 2 before row 1, though both show alike.
    QAbstractItemModel *model = view->model();
    QCOMPARE(model->rowCount(), 3);
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 1).data().toString();
    // 'a short one' sorts first because 'a' comes before 'h'.
    QCOMPARE(shown.at(0), QStringLiteral("a short one"));
    // Rows 1 and 2 differ only in the digit after 2097152 g's. The shown text leaves that part
    // out, so they read the same.
    QCOMPARE(shown.at(1), shown.at(2));
    QVERIFY(shown.at(1).size() <= shownTextLength);
    QVERIFY(shown.at(1).startsWith(QLatin1String("headggg")));
    QVERIFY(shown.at(1).endsWith(QLatin1String("gggtail")));
    // Column 0 holds the id. Row 2 (middle '1') comes before row 1 (middle '2'), which only a sort
    // on the stored whole value can produce.
    QCOMPARE(model->index(1, 0).data(Qt::EditRole).toInt(), 2);
    QCOMPARE(model->index(2, 0).data(Qt::EditRole).toInt(), 1);

    // The records hold every character.
    if (genes) {
        // Read back through the record classes, every one of the 4194313 characters must be
        // present.
        QCOMPARE(Gene(1, library.db()).name(), whole(QStringLiteral("2")));
        QCOMPARE(Gene(2, library.db()).name(), whole(QStringLiteral("1")));
    } else {
        QCOMPARE(Publication(1, library.db()).title(), whole(QStringLiteral("2")));
        QCOMPARE(Publication(2, library.db()).title(), whole(QStringLiteral("1")));
    }

    list->clearModel();
}

void TestLongTexts::chooserShowsShortTexts()
{
    FixtureLibrary library(QStringLiteral("long.trd"), rowsSql("Gene", "Name"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));

    QElapsedTimer timer;
    timer.start();
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    // A chooser with an edit button, placed in a plain window, its combo filled from Gene.Name.
    auto *chooser = new RecordChooser(RecordChooser::EditButton, &window);
    layout->addWidget(chooser);
    chooser->setSource(library.db(), QStringLiteral("Gene"), QStringLiteral("Name"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Picks a 4 MB row, so that the combo's current text is one of the long values.
    chooser->setCurrentId(1);
    QComboBox *combo = chooser->comboBox();
    combo->repaint();
    // The list of the combo opened and shut.
    combo->showPopup();
    // Events are processed while the popup is open, so its item list is laid out within the timed
    // span.
    QApplication::processEvents();
    combo->hidePopup();
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));

    // One item per Gene row.
    QCOMPARE(combo->count(), 3);
    const QString current = combo->currentText();
    QVERIFY(current.size() <= shownTextLength);
    QVERIFY(current.startsWith(QLatin1String("headggg")));
    QVERIFY(current.endsWith(QLatin1String("gggtail")));
    // Ordered by the whole name: 'a short one', then row 2, then row 1.
    QCOMPARE(chooser->idAt(0), 3);
    QCOMPARE(chooser->idAt(1), 2);
    QCOMPARE(chooser->idAt(2), 1);
    // Id 1 holds middle '2', so its stored name is whole("2"), even though the combo only ever
    // showed its ends.
    QCOMPARE(chooser->currentId(), 1);
    QCOMPARE(Gene(chooser->currentId(), library.db()).name(), whole(QStringLiteral("2")));
    // Its tool tip too keeps far from the whole value.
    const QString tip = combo->itemData(combo->currentIndex(), Qt::ToolTipRole).toString();
    // Kept within the same bound as elidedToolTip's output, under 4100 characters, while starting
    // with the value's head.
    QVERIFY(tip.size() < 4100);
    QVERIFY(tip.startsWith(QLatin1String("headggg")));
}

void TestLongTexts::dialogKeepsLongValues_data()
{
    // Reuses the same two rows, genes and publications.
    listShowsShortTexts_data();
}

// Past a line edit's default limit of 32767 characters, the dialog shows
// and saves the whole value (a megabyte still takes it seconds to lay out).
void TestLongTexts::dialogKeepsLongValues()
{
    QFETCH(QString, kind);
    const bool genes = kind == QLatin1String("genes");
    const QString table = genes ? QStringLiteral("Gene") : QStringLiteral("Publication");
    const QString column = genes ? QStringLiteral("Name") : QStringLiteral("Title");
    const QString label = genes ? QStringLiteral("&Name:") : QStringLiteral("&Title:");
    // 40003 characters is past the 32767 a QLineEdit accepts by default, yet small enough to go
    // into the SQL literal. It holds no quote, so no escaping is needed.
    const QString value = QString(40000, QLatin1Char('n')) + QLatin1String("end");
    FixtureLibrary library(
            QStringLiteral("long.trd"),
            QStringLiteral("INSERT INTO %1 (Id, %2) VALUES (1, '%3');").arg(table, column, value));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    std::unique_ptr<RecordListWidget> list;
    if (genes)
        list.reset(new GenesWidget(library.db()));
    else
        list.reset(new PublicationsWidget(library.db()));
    list->resize(700, 500);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    list->updateModel(0);
    auto *view = list->findChild<DataTableView *>();
    QVERIFY(view);

    int fieldLength = -1;
    ModalDriver driver;
    // Registered before the Edit click, so the handler is waiting when a dialog with this title
    // appears. It records the field's length and then clicks OK.
    driver.expectDialog(genes ? QStringLiteral("Edit gene") : QStringLiteral("Edit publication"),
                        [&](QDialog *form) {
                            fieldLength = field<QLineEdit>(form, label)->text().size();
                            QTest::mouseClick(dialogButton(form, QDialogButtonBox::Ok),
                                              Qt::LeftButton);
                        });
    // Clicking the name cell of row 0 selects the only record, so Edit acts on it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 1)).center());
    // Finds the button by its text, including the '&' of its mnemonic. If several buttons match,
    // the last one wins.
    QPushButton *edit = nullptr;
    for (QPushButton *button : list->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("&Edit"))
            edit = button;
    }
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    // Fails if the expected dialog never came; the report describes what the driver saw.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // A field cut off at 32767 characters would fail this compare.
    QCOMPARE(fieldLength, value.size());
    // After OK, the stored column must still equal all 40003 characters.
    QCOMPARE(library.value(QStringLiteral("SELECT %1 FROM %2 WHERE Id = 1").arg(column, table))
                     .toString(),
             value);
    list->clearModel();
}

void TestLongTexts::dialogOpensOnLongValue_data()
{
    // table, column and id name the row whose text is made 4 MB. The ids follow recordRowsSql,
    // with 100 for species, assay type and morphology.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("id");
    QTest::newRow("gene") << QStringLiteral("gene") << QStringLiteral("Gene")
                          << QStringLiteral("Name") << 1;
    QTest::newRow("species-aware gene") << QStringLiteral("species-aware gene")
                                        << QStringLiteral("Gene") << QStringLiteral("Name") << 1;
    QTest::newRow("publication") << QStringLiteral("publication") << QStringLiteral("Publication")
                                 << QStringLiteral("Title") << 1;
    QTest::newRow("species") << QStringLiteral("species") << QStringLiteral("Species")
                             << QStringLiteral("Name") << 100;
    QTest::newRow("assay type") << QStringLiteral("assay type") << QStringLiteral("Evidence")
                                << QStringLiteral("Name") << 100;
    QTest::newRow("morphology") << QStringLiteral("morphology") << QStringLiteral("Morphology")
                                << QStringLiteral("Name") << 100;
    QTest::newRow("manipulation") << QStringLiteral("manipulation")
                                  << QStringLiteral("Manipulation") << QStringLiteral("Name") << 1;
    QTest::newRow("experiment") << QStringLiteral("experiment") << QStringLiteral("Experiment")
                                << QStringLiteral("Name") << 1;
}

// A record named with 4 MB: its dialog opens in a bounded time, nothing that
// only shows lays out the value, and one letter typed at its end is saved
// with every other character.
void TestLongTexts::dialogOpensOnLongValue()
{
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, id);
    const QString value = whole(QStringLiteral("1"));
    // arg(table, column, big) fills %1 to %3 and leaves %4, now the lowest marker left, for the
    // second call. The multi-argument arg takes only strings, so the int id goes in separately.
    FixtureLibrary library(
            QStringLiteral("long.trd"),
            recordRowsSql()
                    + QStringLiteral("UPDATE %1 SET %2 = 'head' || %3 || '1' || %3 || 'tail' "
                                     "WHERE Id = %4;")
                              .arg(table, column, QLatin1String(big))
                              .arg(id));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));

    QElapsedTimer timer;
    timer.start();
    OpenedDialog opened = makeDialog(kind, library.db());
    // A null dialog means makeDialog did not recognize the kind.
    QVERIFY(opened.dialog);
    QDialog *form = opened.dialog.get();
    form->open();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QApplication::processEvents();
    // The bound covers building, opening and painting the dialog, up to the first processed
    // events.
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));

    // Nothing that only displays may hold the value. The title must stay shorter than
    // shownTextLength, and labels and rich text boxes must stay within their caps.
    QVERIFY(form->windowTitle().size() < shownTextLength);
    for (const QLabel *label : form->findChildren<QLabel *>())
        QVERIFY2(shownPart(label).size() <= 2 * shownTextLength, qPrintable(shownPart(label)));
    for (const QTextEdit *edit : form->findChildren<QTextEdit *>())
        QVERIFY(edit->toPlainText().size() <= shownTextLength);
    // The one field of the value holds all of it.
    QLineEdit *edit = nullptr;
    // Exactly one line edit may hold more than shownTextLength characters. A second one would mean
    // the value is laid out twice.
    for (QLineEdit *candidate : form->findChildren<QLineEdit *>()) {
        if (candidate->text().size() > shownTextLength) {
            QVERIFY2(!edit, "two fields hold the value");
            edit = candidate;
        }
    }
    QVERIFY(edit);
    QCOMPARE(edit->text(), value);
    // Matches both the plain and the species-aware gene rows.
    if (kind.endsWith(QLatin1String("gene"))) {
        // The search link shows the name short but opens the whole of it.
        auto *link = field<QLabel>(form, QStringLiteral("&UniProtSearch:"));
        QVERIFY(link);
        QVERIFY(shownPart(link).contains(QChar(0x2026)));
        // The full value appears in the link's markup, so following the link searches for every
        // character.
        QVERIFY(link->text().contains(value));
    }

    // End followed by X appends 'x' after the final 'tail' in the single field found above.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_X);
    QPushButton *ok = dialogButton(form, QDialogButtonBox::Ok);
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));
    // The form does not write to the library itself. The test submits the record, as a caller
    // would after OK, and expects a positive result.
    QVERIFY(opened.record->submit(library.db()) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT %1 FROM %2 WHERE Id = %3")
                                   .arg(column, table)
                                   .arg(id))
                     .toString(),
             value + QLatin1Char('x'));
}

// The name asked for a copy starts as the whole stored name and is taken
// back whole.
void TestLongTexts::askedNameKeepsLongValue()
{
    // No rows are needed, because askUniqueName receives the starting name from its caller.
    FixtureLibrary library(QStringLiteral("long.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QString value = QString(40000, QLatin1Char('n')) + QLatin1String("end");
    int shown = -1;
    ModalDriver driver;
    // Reports -1 if the dialog has no line edit, which then fails the length compare.
    driver.expectDialog(QStringLiteral("Copy gene"), [&](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        shown = edit ? edit->text().size() : -1;
        if (edit) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClick(edit, Qt::Key_2);
        }
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // name is passed by reference: it goes in as the suggested name and comes back as the accepted
    // one.
    QString name = value;
    askUniqueName(library.db(), nullptr, QStringLiteral("Copy gene"), QStringLiteral("Gene"),
                  QStringLiteral("Name"), name);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(shown, value.size());
    // All 40003 characters come back, plus the typed '2'.
    QCOMPARE(name, value + QLatin1Char('2'));
}

// The pattern dialog on a gene, a morphology and an image named with 4 MB:
// the morphology it only shows and the gene it offers are short, the image's
// name and caption and the pattern's comment, which it edits, are whole.
void TestLongTexts::patternDialogShowsShortNames()
{
    // patternRowsSql(1, 1) supplies the pattern. Each UPDATE writes a 4 MB value, with middle '1'
    // for the gene, morphology and image names, '2' for the caption and '3' for the comment, so
    // each can be told apart. The Gene update has no WHERE and touches every gene.
    FixtureLibrary library(
            QStringLiteral("long.trd"),
            patternRowsSql(1, 1)
                    + QStringLiteral("UPDATE Gene SET Name = 'head' || %1 || '1' || %1 || 'tail';"
                                     "UPDATE Morphology SET Name = 'head' || %1 || '1' || %1 || "
                                     "'tail' WHERE Id = 1;"
                                     "UPDATE ExpressionImage SET Name = 'head' || %1 || '1' || "
                                     "%1 || 'tail', Caption = 'head' || %1 || '2' || %1 || "
                                     "'tail';"
                                     "UPDATE ExpressionPattern SET Comment = 'head' || %1 || "
                                     "'3' || %1 || 'tail';")
                              .arg(QLatin1String(big)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QString value = whole(QStringLiteral("1"));
    // The pattern reads its morphology back whole before any form exists, so a short name seen
    // later comes from the form.
    ExpressionPattern pattern(1, library.db());
    QVERIFY(pattern.morphology());
    QCOMPARE(pattern.morphology()->name(), value);

    QElapsedTimer timer;
    timer.start();
    ExpressionPatternForm form(&pattern, library.db());
    form.open();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    // Three values of 4 MB edited whole, each laid out once.
    QVERIFY2(timer.elapsed() < 3 * boundMs, qPrintable(QString::number(timer.elapsed())));

    // Found by object name. The morphology is shown shortened and keeps a non-empty tool tip.
    auto *morphology = form.findChild<QLineEdit *>(QStringLiteral("morphologyEdit"));
    QVERIFY(morphology);
    QVERIFY(morphology->text().size() <= shownTextLength);
    QVERIFY(morphology->text().startsWith(QLatin1String("headggg")));
    QVERIFY(!morphology->toolTip().isEmpty());
    auto *gene = form.findChild<QComboBox *>(QStringLiteral("geneCombo"));
    QVERIFY(gene);
    QVERIFY(gene->currentText().size() <= shownTextLength);
    QVERIFY(gene->currentText().endsWith(QLatin1String("gggtail")));
    for (const QLabel *label : form.findChildren<QLabel *>())
        QVERIFY(shownPart(label).size() <= 2 * shownTextLength);
    // Only one line edit may hold the whole value with middle '1', since the morphology field
    // shows its copy short.
    int wholeNames = 0;
    for (const QLineEdit *edit : form.findChildren<QLineEdit *>()) {
        if (edit->text() == value)
            ++wholeNames;
    }
    QCOMPARE(wholeNames, 1);
    // The caption, edited too, is whole.
    const QList<QPlainTextEdit *> captions = form.findChildren<QPlainTextEdit *>();
    // Exactly one plain text box exists, and it holds the caption.
    QCOMPARE(captions.size(), 1);
    QCOMPARE(captions.first()->toPlainText(), whole(QStringLiteral("2")));
    auto *comment = form.findChild<QTextEdit *>(QStringLiteral("commentEdit"));
    QVERIFY(comment);
    QCOMPARE(comment->toPlainText(), whole(QStringLiteral("3")));
    // reject() closes the form without accepting it, so nothing is written back.
    form.reject();
}

// A pattern card shows its publication's title short, as its gene.
void TestLongTexts::cardShowsShortTitle()
{
    // Only the publication's title is made 4 MB here.
    FixtureLibrary library(QStringLiteral("long.trd"),
                           patternRowsSql(1, 1)
                                   + QStringLiteral("UPDATE Publication SET Title = 'head' || %1 "
                                                    "|| '1' || %1 || 'tail' WHERE Id = 1;")
                                             .arg(QLatin1String(big)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    QVERIFY(pattern.publication());
    QCOMPARE(pattern.publication()->title(), whole(QStringLiteral("1")));

    QElapsedTimer timer;
    timer.start();
    ExpressionPatternWidget card(&pattern, library.db());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QApplication::processEvents();
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));
    // The card shows the title in a text box named publicationEdit, whose text must keep both ends
    // within shownTextLength.
    auto *title = card.findChild<QTextEdit *>(QStringLiteral("publicationEdit"));
    QVERIFY(title);
    QVERIFY(title->toPlainText().size() <= shownTextLength);
    QVERIFY(title->toPlainText().startsWith(QLatin1String("headggg")));
    QVERIFY(title->toPlainText().endsWith(QLatin1String("gggtail")));
    // The tip may show more than the box does but stays under 10000 characters.
    QVERIFY(title->toolTip().size() < 10000);
}

// The morphology chosen for a new pattern shows its whole label in its tool
// tip, as far as a tool tip can show it.
void TestLongTexts::morphologyChoiceTipIsShort()
{
    FixtureLibrary library(QStringLiteral("long.trd"),
                           patternRowsSql(1, 1)
                                   + QStringLiteral("UPDATE Morphology SET Name = 'head' || %1 "
                                                    "|| '1' || %1 || 'tail' WHERE Id = 1;")
                                             .arg(QLatin1String(big)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    QVERIFY(pattern.morphology());

    SelectMorphologyForm form(&pattern, library.db());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *combo = form.findChild<QComboBox *>();
    QVERIFY(combo);
    QVERIFY(combo->currentIndex() >= 0);
    QElapsedTimer timer;
    timer.start();
    // The tool tip is requested by sending a QHelpEvent straight to the combo at its center, with
    // no real pointer hover or tip delay. The timer therefore covers only producing the tip.
    const QPoint inside = combo->rect().center();
    QHelpEvent hover(QEvent::ToolTip, inside, combo->mapToGlobal(inside));
    QApplication::sendEvent(combo, &hover);
    QApplication::processEvents();
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));
    const QString tip = combo->toolTip();
    // Under 10000 characters, yet containing the head and ending with the tail, so the label is
    // shortened in its middle rather than cut at one end.
    QVERIFY(tip.size() < 10000);
    QVERIFY(tip.contains(QLatin1String("headggg")));
    QVERIFY(tip.endsWith(QLatin1String("gggtail")));
    form.reject();
}

// Deleting a gene of 4 MB that a pattern uses: the box names it short.
void TestLongTexts::boxNamesRecordShort()
{
    // The pattern uses gene 1, so deleting that gene leads to an in-use message.
    FixtureLibrary library(QStringLiteral("long.trd"),
                           patternRowsSql(1, 1)
                                   + QStringLiteral("UPDATE Gene SET Name = 'head' || %1 || '1' || "
                                                    "%1 || 'tail' WHERE Id = 1;")
                                             .arg(QLatin1String(big)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    GenesWidget list(library.db());
    list.resize(700, 500);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.updateModel(0);
    auto *view = list.findChild<DataTableView *>();
    QVERIFY(view);
    // Selects row 0, so that Delete targets gene 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 1)).center());
    QPushButton *remove = nullptr;
    for (QPushButton *button : list.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("&Delete"))
            remove = button;
    }
    QVERIFY(remove);

    ModalDriver driver;
    // Expected in this order: the box titled Warning is answered Yes, then "Gene in use" is
    // answered Cancel, so the gene is kept.
    driver.expectMessageBox(QStringLiteral("Warning")).answer(QMessageBox::Yes);
    driver.expectMessageBox(QStringLiteral("Gene in use")).answer(QMessageBox::Cancel);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));
    // Both boxes were seen, and the second one's text names the gene.
    QCOMPARE(driver.seen().size(), 2);
    const QString text = driver.seen().at(1).text;
    // Only the first 400 characters go into a failure message, so a failing run does not print
    // megabytes.
    QVERIFY2(text.size() < 2 * shownTextLength, qPrintable(text.left(400)));
    QVERIFY(text.contains(QLatin1String("headggg")));
    QVERIFY(text.contains(QChar(0x2026)));
    // Cancel left the row as stored, all 4194313 characters of it.
    QCOMPARE(library.value(QStringLiteral("SELECT Name FROM Gene WHERE Id = 1")).toString(),
             whole(QStringLiteral("1")));
    list.clearModel();
}

void TestLongTexts::longFieldKeepsItsValue_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("action");
    // Three widgets times three actions give nine rows, with names such as "line typed at the
    // end".
    for (const char *widget : {"line", "plain box", "rich box"}) {
        for (const char *action : {"typed at the end", "typed over all", "emptied, typed"})
            QTest::addRow("%s %s", widget, action)
                    << QString::fromLatin1(widget) << QString::fromLatin1(action);
    }
}

// A value past the long length shows its end only, in a read-only field:
// typing at its end, over all of it or into it emptied leaves the value whole.
void TestLongTexts::longFieldKeepsItsValue()
{
    QFETCH(QString, widget);
    QFETCH(QString, action);
    // longFieldLength m's between 'head' and 'tail', eight characters past that length.
    const QString value = QLatin1String("head") + QString(longFieldLength, QLatin1Char('m'))
            + QLatin1String("tail");
    std::unique_ptr<QWidget> field;
    std::function<QString()> shown;
    std::function<QString()> held;
    if (widget == QLatin1String("line")) {
        auto *edit = new QLineEdit;
        field.reset(edit);
        // setWholeText and wholeText keep the full value beside what the widget displays. shown
        // reads the widget, and held reads the kept value.
        setWholeText(edit, value);
        shown = [edit] { return edit->text(); };
        held = [edit] { return wholeText(edit); };
    } else if (widget == QLatin1String("plain box")) {
        auto *edit = new QPlainTextEdit;
        field.reset(edit);
        setWholeText(edit, value);
        shown = [edit] { return edit->toPlainText(); };
        held = [edit] { return wholeText(edit); };
    } else {
        auto *edit = new QTextEdit;
        field.reset(edit);
        setWholeText(edit, value);
        shown = [edit] { return edit->toPlainText(); };
        held = [edit] { return wholeText(edit); };
    }
    field->show();
    QVERIFY(QTest::qWaitForWindowExposed(field.get()));
    // Only the last shownEndLength characters are displayed, ending with the tail.
    QCOMPARE(shown().size(), shownEndLength);
    QVERIFY(shown().endsWith(QLatin1String("mmmtail")));
    // The tip gives the length as QLocale formats it, for example with group separators, so the
    // test formats value.size() the same way.
    QVERIFY(field->toolTip().contains(QLocale().toString(value.size())));
    QCOMPARE(held(), value);

    field->setFocus();
    const bool line = widget == QLatin1String("line");
    const QString before = shown();
    if (action == QLatin1String("typed at the end")) {
        // In the text boxes plain End moves to the end of a line and Ctrl+End to the end of the
        // document. A line edit needs no modifier.
        QTest::keyClick(field.get(), Qt::Key_End, line ? Qt::NoModifier : Qt::ControlModifier);
        QTest::keyClicks(field.get(), QStringLiteral("x"));
    } else {
        // Ctrl+A selects everything. In the third action, Backspace then empties the selection
        // before typing.
        QTest::keyClick(field.get(), Qt::Key_A, Qt::ControlModifier);
        if (action == QLatin1String("emptied, typed"))
            QTest::keyClick(field.get(), Qt::Key_Backspace);
        QTest::keyClicks(field.get(), QStringLiteral("new"));
    }
    // The read-only field takes none of the keys, so both its display and its kept value are
    // unchanged.
    QCOMPARE(shown(), before);
    QCOMPARE(held(), value);
}

void TestLongTexts::fieldOfMegabytes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("id");
    // Adds one row whose columns follow fieldOfMegabytes' QFETCH order: kind, table, column, id.
    const auto row = [](const char *name, const char *kind, const char *table, const char *column,
                        int id) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(table)
                            << QString::fromLatin1(column) << id;
    };
    // One field of each kind (line edits of the small forms and the large
    // dialogs, the pattern's text boxes): a row takes seconds.
    row("gene name", "gene", "Gene", "Name", 1);
    row("species PlanMine", "species", "Species", "PlanMineId", 100);
    row("morphology name", "morphology", "Morphology", "Name", 100);
    row("experiment name", "experiment", "Experiment", "Name", 1);
    row("pattern comment", "pattern", "ExpressionPattern", "Comment", 1);
    row("image caption", "pattern", "ExpressionImage", "Caption", 1);
}

// A stored text of 64 MB: its dialog opens in bounded memory, with no field
// laying out the whole value; saved, with or without a letter typed at its
// end (the field refuses it), the value is the same.
void TestLongTexts::fieldOfMegabytes()
{
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, id);
    // Pattern rows come from patternRowsSql, and every other kind uses recordRowsSql.
    const QString rows = kind == QLatin1String("pattern") ? patternRowsSql(1, 1) : recordRowsSql();
    // huge builds the value inside SQLite, so the test never builds the 64 MB text itself.
    FixtureLibrary library(QStringLiteral("huge.trd"),
                           rows
                                   + QStringLiteral("UPDATE %1 SET %2 = %3 WHERE Id = %4;")
                                             .arg(table, column, QLatin1String(huge))
                                             .arg(id));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // hex turns the 33554432 zero bytes into 67108864 '0' characters. Adding 'head' and 'tail'
    // gives 64 MB plus 8.
    QCOMPARE(library.value(QStringLiteral("SELECT length(%1) FROM %2 WHERE Id = %3")
                                   .arg(column, table)
                                   .arg(id))
                     .toInt(),
             64 * 1024 * 1024 + 8);

    // Two passes over the same row: the first saves without typing, the second after typing 'x'.
    // After each, the stored value must still equal huge.
    for (const QString &typed : {QString(), QStringLiteral("x")}) {
        // Reset before the dialog is built, so the peak read afterwards belongs to this pass.
        // Where the reset fails, the memory bound is skipped.
        const bool measured = resetPeakMemory();
        {
            // Scoped so that the record and the dialog are destroyed before the stored value is
            // checked.
            OpenedDialog opened = makeDialog(kind, library.db());
            QVERIFY(opened.dialog);
            QDialog *form = opened.dialog.get();
            form->open();
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QApplication::processEvents();

            QWidget *end = nullptr;
            for (const auto &field : textFields(form)) {
                // No text field may hold more than shownEndLength characters. A failure names the
                // field by its object name.
                QVERIFY2(field.second.size() <= shownEndLength,
                         qPrintable(field.first->objectName()));
                // The field that shows the value is recognized by the end of huge, '000tail'.
                // Finding it in two fields is a failure.
                if (field.second.endsWith(QLatin1String("000tail"))) {
                    QVERIFY2(!end, "two fields show the value");
                    end = field.first;
                }
            }
            QVERIFY(end);
            QCOMPARE(end->toolTip().isEmpty(), false);
            // Read through the readOnly property, which QLineEdit, QPlainTextEdit and QTextEdit
            // all have.
            QCOMPARE(end->property("readOnly").toBool(), true);
            if (!typed.isEmpty()) {
                end->setFocus();
                // A line edit reaches its end with End, while the text boxes need Ctrl+End.
                const bool line = qobject_cast<QLineEdit *>(end);
                QTest::keyClick(end, Qt::Key_End, line ? Qt::NoModifier : Qt::ControlModifier);
                QTest::keyClicks(end, typed);
            }
            QPushButton *ok = dialogButton(form, QDialogButtonBox::Ok);
            QVERIFY(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            QTRY_VERIFY(!form->isVisible());
            QCOMPARE(form->result(), int(QDialog::Accepted));
            // As above, the test submits the record after OK and expects a positive result.
            QVERIFY(opened.record->submit(library.db()) > 0);
        }
        if (measured) {
            const qint64 peak = peakMemoryMb();
            // A peak of 1024 MB or more fails. So does 0 or -1, which means the status could not
            // be read.
            QVERIFY2(peak > 0 && peak < 1024, qPrintable(QString::number(peak)));
        }
        // The equality is evaluated in SQL and returns 1 when it holds, so checking it never loads
        // the 64 MB value into the test.
        QCOMPARE(library.value(QStringLiteral("SELECT %1 = %2 FROM %3 WHERE Id = %4")
                                       .arg(column, QLatin1String(huge), table)
                                       .arg(id))
                         .toInt(),
                 1);
    }
}

void TestLongTexts::geneSearchOfMegabytes_data()
{
    QTest::addColumn<bool>("withSpecies");
    QTest::newRow("plain") << false;
    QTest::newRow("species-aware") << true;
}

// A gene name past the long length: the search links show the ends of the
// whole address, unlinked, and stay so when a letter is typed at the name's
// end, which its field refuses.
void TestLongTexts::geneSearchOfMegabytes()
{
    QFETCH(bool, withSpecies);
    // longFieldLength m's plus 'head' and 'tail': enough to pass the long length without reaching
    // megabytes.
    QString name = QLatin1String("head") + QString(longFieldLength, QLatin1Char('m'))
            + QLatin1String("tail");
    // The gene and species have no library behind them, and the form is given a null db.
    Gene gene;
    gene.setName(name);
    Species species;
    species.setName(QStringLiteral("Schmidtea mediterranea"));
    species.setUniprotId(QStringLiteral("79327"));
    GeneForm form(&gene, nullptr, withSpecies ? &species : nullptr, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *uniprot = field<QLabel>(&form, QStringLiteral("&UniProtSearch:"));
    auto *genBank = field<QLabel>(&form, QStringLiteral("&GenBankSearch:"));
    QVERIFY(uniprot && genBank);

    // Rebuilds both expected addresses from name. The species-aware variant adds an organism term
    // to the first address and the species name to the second.
    auto check = [&] {
        const QString uniprotAddress = serviceBase(TARVEL_UNIPROT_URL) + "/uniprot/?query="
                + (withSpecies ? "organism%3A79327+" : "") + name + "&sort=score";
        const QString genBankAddress = serviceBase(TARVEL_GENBANK_URL)
                + "/nuccore/?term=" + (withSpecies ? "Schmidtea+mediterranea+" : "") + name;
        // The label text is the elided address, HTML-escaped and without an anchor tag, so it is
        // shown but not linked.
        QCOMPARE(uniprot->text(), elidedText(uniprotAddress).toHtmlEscaped());
        QCOMPARE(genBank->text(), elidedText(genBankAddress).toHtmlEscaped());
    };
    check();
    // A failed QCOMPARE inside the lambda returns only from the lambda, so failure is checked here
    // to stop before typing.
    if (QTest::currentTestFailed())
        return;

    auto *edit = field<QLineEdit>(&form, QStringLiteral("&Name:"));
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    // Typing 'xy' at the end of the name must change neither the gene's name nor either link.
    QTest::keyClicks(edit, QStringLiteral("xy"));
    QCOMPARE(gene.name(), name);
    check();
}

// The generated moc file is included after the class, as a Q_OBJECT class declared in a .cpp file
// needs.
TARVEL_TEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
