// Every dialog at its default size, on records of ordinary names: the texts
// of its labels, buttons, group and tab titles, column headers and combos
// are shown whole (or elided on purpose), never cut.

#include "DB.h"
#include "ElidingComboBox.h"
#include "Evidence.h"
#include "EvidenceForm.h"
#include "Experiment.h"
#include "ExperimentForm.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "Gene.h"
#include "GeneForm.h"
#include "LibraryImporterForm.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyDistCompForm.h"
#include "MorphologyDistForm.h"
#include "MorphologyDistSearchForm.h"
#include "MorphologyForm.h"
#include "MorphologyListViewerForm.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "RecordFixtures.h"
#include "SelectMorphologyForm.h"
#include "Species.h"
#include "SpeciesForm.h"
#include "TestMain.h"
#include "askUniqueName.h"

#include <memory>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Names as curators give them.
QString ordinaryRowsSql()
{
    // Adds to the rows of patternRowsSql(1, 1): realistic gene, publication and image texts,
    // morphology 100 on species 2, a manipulation, and an experiment whose single result set
    // yields morphology 100. Each form then has a record with ordinary names to show.
    return patternRowsSql(1, 1)
            + QStringLiteral(
                    "UPDATE Gene SET Name = 'Smed-piwi-1', SmedGD = 'mk4.000065.03', "
                    "GenBankId = 'DQ186985' WHERE Id = 1;"
                    "UPDATE Publication SET Title = 'Smedwi-2 is required for the regeneration "
                    "of the planarian' WHERE Id = 1;"
                    "UPDATE ExpressionImage SET Name = 'Figure 3B', Caption = 'Expression of "
                    "piwi-1 in an intact worm';"
                    "INSERT INTO Morphology (Id, Name, Species) VALUES (100, 'Two-headed "
                    "regenerant', 2);"
                    "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);"
                    "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1);"
                    "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Pre-pharyngeal "
                    "amputation', 1);"
                    "INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, "
                    "'Beta-catenin RNAi after amputation', 1, 1);"
                    "INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) VALUES (1, 1, 5, 3);"
                    "INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency) "
                    "VALUES (1, 1, 100, 1);");
}

// Formats one failure line, for example QLabel title "Name": 40 px of 52, meaning 40 px shown
// where 52 are needed.
QString describe(const QWidget *widget, const QString &text, int shown, int needed)
{
    return QStringLiteral("%1 %2 \"%3\": %4 px of %5")
            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text)
            .arg(shown)
            .arg(needed);
}

// Whether the widget shows on screen: visible in the dialog and not scrolled
// away inside a scroll area.
bool shown(const QWidget *widget, const QWidget *dialog)
{
    // A widget hidden within the dialog, or one with zero width, shows no text and is skipped.
    if (!widget->isVisibleTo(dialog) || widget->width() <= 0)
        return false;
    // Every ancestor up to the dialog is visited, so each scroll area the widget is nested in can
    // hide it.
    for (const QWidget *parent = widget->parentWidget(); parent && parent != dialog;
         parent = parent->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(parent);
        // The scroll area's frame and scroll bars lie outside its viewport, so only widgets under
        // the viewport are tested against the visible rect.
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        // The widget's rectangle in viewport coordinates; if it does not overlap the viewport rect
        // at all, the widget is scrolled out of view.
        const QRect place(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().intersects(place))
            return false;
    }
    return true;
}

// Whether the widget lies inside the dialog, or inside the scroll area that
// holds it, where it scrolls into view.
bool whollyInside(const QWidget *widget, const QWidget *dialog)
{
    // Only the innermost scroll area whose viewport holds the widget decides the result, because
    // the function returns there.
    for (const QWidget *parent = widget->parentWidget(); parent && parent != dialog;
         parent = parent->parentWidget()) {
        // Inside a scroll area: wholly in view, or scrolled wholly away.
        const auto *area = qobject_cast<const QAbstractScrollArea *>(parent);
        if (area && area->viewport()->isAncestorOf(widget)) {
            const QRect place(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            const QRect view = area->viewport()->rect();
            // A widget cut by the viewport edge fails. One scrolled fully out of view passes,
            // because it is taken to scroll into view.
            return !view.intersects(place) || view.contains(place);
        }
    }
    // With no scroll area around it, the widget's whole rectangle must fit inside the dialog's own
    // rect.
    return dialog->rect().contains(QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size()));
}

// The width a push button's text and icon take inside its frame.
int buttonContentWidth(const QPushButton *button)
{
    QString text = button->text();
    // Removes each & not followed by another &, so "&Copy" becomes "Copy" and "&&" becomes a
    // single "&".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int width = button->fontMetrics().horizontalAdvance(text);
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    QStyle *style = button->style();
    // Adds one button margin and two frame widths. For example, 60 px of text with margin 6 and
    // frame 2 needs 60 + 6 + 4 = 70.
    return width + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2
            + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

// The part of the combo where its current text is drawn.
int comboTextWidth(const QComboBox *combo)
{
    // The style reports the edit-field sub-rect, so the arrow and frame are left out of the width
    // the text is compared with.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
}

// Every text of the dialog that does not fit where it is shown.
QStringList cutTexts(QWidget *dialog)
{
    QStringList cut;
    // findChildren searches recursively, so widgets nested at any depth inside the dialog are
    // checked.
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        if (!shown(widget, dialog))
            continue;
        // Only the button and label branches use this result; groups, tabs, headers and combos
        // test their own extents instead.
        const bool inside = whollyInside(widget, dialog);
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            auto *tool = qobject_cast<QToolButton *>(button);
            // Empty buttons and icon-only tool buttons have no visible text to cut.
            if (button->text().isEmpty()
                || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                continue;
            // A push button's hint asks for a width of its own beyond the text.
            auto *push = qobject_cast<QPushButton *>(button);
            // Check boxes, radio buttons and tool buttons with text are measured by their size
            // hint instead.
            const int needed = push ? buttonContentWidth(push) : button->sizeHint().width();
            if (button->width() < needed || !inside)
                cut << describe(button, button->text(), button->width(), needed);
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            // A word-wrapped label is judged by height, comparing the height its text needs at its
            // current width with the height it has; any other label is judged by width.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                 : label->sizeHint().width();
            const int has = label->wordWrap() ? label->height() : label->width();
            if (has < needed || !inside)
                cut << describe(label, label->text(), has, needed);
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            if (group->title().isEmpty())
                continue;
            // The title's width plus a fixed 16 px allowance.
            const int needed = group->fontMetrics().horizontalAdvance(group->title()) + 16;
            if (group->width() < needed)
                cut << describe(group, group->title(), group->width(), needed);
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect tab = tabs->tabRect(i);
                // Only the tab text's width is counted, without any tab padding.
                const int needed = tabs->fontMetrics().horizontalAdvance(tabs->tabText(i));
                // Tabs past the bar's end scroll into view by its arrows.
                const bool scrolled = tabs->usesScrollButtons()
                        && tabs->tabRect(tabs->count() - 1).right() > tabs->width();
                // When scroll buttons are on and the last tab ends past the bar, tabs lying
                // outside the bar are accepted; a tab narrower than its text is still reported.
                if (tab.width() < needed || (!scrolled && !tabs->rect().contains(tab)))
                    cut << describe(tabs, tabs->tabText(i), tab.width(), needed);
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            // Only horizontal headers with a model are checked, that is, column titles.
            if (!header->model() || header->orientation() != Qt::Horizontal)
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                // A column of a width given to it shows a longer title elided.
                const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin);
                const int needed = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
                const int left = header->sectionViewportPosition(i);
                const int right = left + header->sectionSize(i);
                // The part of the section inside the viewport. A 100 px section starting at x =
                // -30 in a 400 px viewport shows min(70, 400) - max(-30, 0) = 70 px.
                const int visible = qMin(right, header->viewport()->width()) - qMax(left, 0);
                if (visible <= 0)
                    continue;
                // A title fails if its section is too narrow and the header does not elide, or if
                // the section is partly scrolled off and the shown part is narrower than the text.
                if ((header->sectionSize(i) < needed && header->textElideMode() == Qt::ElideNone)
                    || (visible < header->sectionSize(i) && visible < needed))
                    cut << describe(header, text, visible, needed);
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            const QString text = combo->currentText();
            int needed = combo->fontMetrics().horizontalAdvance(text);
            // A combo that elides shows at least the first words.
            if (qobject_cast<ElidingComboBox *>(combo))
                needed = qMin(needed, combo->fontMetrics().averageCharWidth() * 12);
            // An empty current text is never reported.
            if (!text.isEmpty() && comboTextWidth(combo) < needed)
                cut << describe(combo, text, comboTextWidth(combo), needed);
        }
    }
    return cut;
}

void keepScreenshot(QWidget *dialog, const QString &name)
{
    // Screenshots are kept only when TARVEL_SCREENSHOTS names a folder; the folder is created if
    // missing, and the file is named after the row with .png added.
    const QByteArray folder = qgetenv("TARVEL_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    dialog->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name
                        + QStringLiteral(".png"));
}

} // namespace

class TestDialogTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogShowsItsTexts_data();
    void dialogShowsItsTexts();
    void askedNameShowsItsTexts();

private:
    // The seeded library under test, rebuilt for every row.
    std::unique_ptr<FixtureLibrary> library;
    // A second library, which only the import row creates; cleanup frees it before library.
    std::unique_ptr<FixtureLibrary> source;
};

void TestDialogTexts::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestDialogTexts::init()
{
    // Default sizes: nothing remembered.
    QSettings().clear();
    // The rows of ordinaryRowsSql give every form realistic names to lay out.
    library.reset(new FixtureLibrary(QStringLiteral("ordinary.trd"), ordinaryRowsSql()));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

void TestDialogTexts::cleanup()
{
    source.reset();
    library.reset();
}

void TestDialogTexts::dialogShowsItsTexts_data()
{
    QTest::addColumn<QString>("kind");
    // Marks rows whose dialog has a size set for it; only publication, import and pattern are
    // true.
    QTest::addColumn<bool>("givenSize");
    for (const char *kind :
         {"assay type", "gene", "species-aware gene", "publication", "species", "morphology choice",
          "pattern", "morphology", "manipulation", "experiment", "import", "distance",
          "distance comparison", "distance search", "morphology list"}) {
        const QString name = QString::fromLatin1(kind);
        QTest::newRow(kind) << name
                            << (name == QLatin1String("publication")
                                || name == QLatin1String("import")
                                || name == QLatin1String("pattern"));
    }
}

void TestDialogTexts::dialogShowsItsTexts()
{
    QFETCH(QString, kind);
    QFETCH(bool, givenSize);
    DB *db = library->db();
    std::unique_ptr<DBElement> record;
    std::unique_ptr<QDialog> dialog;
    if (kind == QLatin1String("assay type")) {
        // Each record opens an existing seeded row by id. record is declared before dialog, so it
        // is destroyed after the form that shows it.
        auto *evidence = new Evidence(2, db);
        record.reset(evidence);
        dialog.reset(new EvidenceForm(evidence, db));
    } else if (kind == QLatin1String("gene")) {
        auto *gene = new Gene(1, db);
        record.reset(gene);
        dialog.reset(new GeneForm(gene, db));
    } else if (kind == QLatin1String("species-aware gene")) {
        auto *gene = new Gene(1, db);
        record.reset(gene);
        static Species species(2, db);
        dialog.reset(new GeneForm(gene, db, &species, nullptr));
    } else if (kind == QLatin1String("publication")) {
        auto *publication = new Publication(1, db);
        record.reset(publication);
        dialog.reset(new PublicationForm(publication, db));
    } else if (kind == QLatin1String("species")) {
        auto *species = new Species(2, db);
        record.reset(species);
        dialog.reset(new SpeciesForm(species, db));
    } else if (kind == QLatin1String("morphology choice")) {
        auto *pattern = new ExpressionPattern(1, db);
        record.reset(pattern);
        dialog.reset(new SelectMorphologyForm(pattern, db));
    } else if (kind == QLatin1String("pattern")) {
        auto *pattern = new ExpressionPattern(1, db);
        record.reset(pattern);
        dialog.reset(new ExpressionPatternForm(pattern, db));
    } else if (kind == QLatin1String("morphology")) {
        auto *morphology = new Morphology(1, db);
        record.reset(morphology);
        dialog.reset(new MorphologyForm(morphology, db));
    } else if (kind == QLatin1String("manipulation")) {
        auto *manipulation = new Manipulation(1, db);
        record.reset(manipulation);
        dialog.reset(new ManipulationForm(manipulation, db, nullptr));
    } else if (kind == QLatin1String("experiment")) {
        auto *experiment = new Experiment(1, db);
        record.reset(experiment);
        dialog.reset(new ExperimentForm(experiment, db));
    } else if (kind == QLatin1String("import")) {
        // The importer reads from a second library seeded with the same rows.
        source.reset(new FixtureLibrary(QStringLiteral("source.trd"), ordinaryRowsSql(),
                                        FixtureLibrary::KeepRegistry));
        QVERIFY2(source->error().isEmpty(), qPrintable(source->error()));
        dialog.reset(new LibraryImporterForm(source->db(), db));
    } else if (kind == QLatin1String("distance")) {
        dialog.reset(new MorphologyDistForm(db));
    } else if (kind == QLatin1String("distance comparison")) {
        dialog.reset(new MorphologyDistCompForm(db));
    } else if (kind == QLatin1String("distance search")) {
        dialog.reset(new MorphologyDistSearchForm(db));
    } else if (kind == QLatin1String("morphology list")) {
        dialog.reset(new MorphologyListViewerForm(db));
    }
    QVERIFY(dialog);
    // Taken before open, so the comparisons below can tell whether showing the dialog changed its
    // size.
    const QSize defaultSize = dialog->size();
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Lets pending layout and resize events run before anything is measured.
    QApplication::processEvents();
    keepScreenshot(dialog.get(), kind);
    // Every cut text goes into the failure message, one per line.
    const QStringList cut = cutTexts(dialog.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("\n"))));
    // A size the dialog chose fits what it holds; a size given to it (300 by
    // 128) grows to what its rows need.
    if (givenSize)
        QCOMPARE(dialog->size(), defaultSize.expandedTo(dialog->minimumSizeHint()));
    else
        QCOMPARE(dialog->size(), defaultSize);
    dialog->reject();
}

// The one-line question of a new name.
void TestDialogTexts::askedNameShowsItsTexts()
{
    QStringList cut;
    ModalDriver driver;
    // The handler runs when a dialog titled "Copy gene" appears. It measures while that dialog is
    // shown, then rejects it so the askUniqueName call can end.
    driver.expectDialog(QStringLiteral("Copy gene"), [&](QDialog *dialog) {
        keepScreenshot(dialog, QStringLiteral("asked name"));
        cut = cutTexts(dialog);
        dialog->reject();
    });
    // The name of the seeded gene, passed by reference to askUniqueName.
    QString name = QStringLiteral("Smed-piwi-1");
    askUniqueName(library->db(), nullptr, QStringLiteral("Copy gene"), QStringLiteral("Gene"),
                  QStringLiteral("Name"), name);
    // Fails with the driver's report if the expected dialog never appeared or its handler did not
    // finish.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("\n"))));
}

TARVEL_TEST_MAIN(TestDialogTexts)
#include "tst_dialogtexts.moc"
