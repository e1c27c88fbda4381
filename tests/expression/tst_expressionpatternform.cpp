// The expression pattern dialog driven through its own widgets: what it
// refuses and in which order, the drawing stored on acceptance only, images
// added from files, genes and publications chosen, created and saved from
// inside it, the links to outside databases, the organ tool bar, the
// dialog's settings, and the way Tab goes through it.

#define QTEST_QPA_MOUSE_HANDLING

#include "AnnotatedOntologyTerm.h"
#include "BuildSettings.h"
#include "DB.h"
#include "DialogFields.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternForm.h"
#include "ExpressionPatternImageWidget.h"
#include "ExpressionPatternOrgan.h"
#include "ExpressionPatternView.h"
#include "FocusChain.h"
#include "Gene.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OrganExpression.h"
#include "Publication.h"
#include "PublishedOntology.h"
#include "RecordFixtures.h"
#include "ShownToolTip.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"
#include "elidedText.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

const char *const GeneEmpty = "Gene is empty";
const char *const PublicationEmpty = "Publication is empty";

// The form shown on its own, not modal, so that only the boxes it opens are
// modal for the driver.
struct ShownForm
{
    // Builds the form with the given database and add-image flag, then shows and activates it.
    // `shown` records whether the window was exposed in time, and every test checks it before
    // sending mouse or key events. The form lives in a `unique_ptr`, so it is destroyed when this
    // object leaves scope. The settings test reads the stored size only after that point.
    ShownForm(ExpressionPattern *pattern, DB *db, bool addImage = false)
        : form(new ExpressionPatternForm(pattern, addImage, db))
    {
        form->show();
        form->activateWindow();
        shown = QTest::qWaitForWindowExposed(form.get());
    }

    // Looks a child up by object name anywhere under the form. It returns null when no child has
    // that name, so callers verify the pointer before using it.
    template<typename T>
    T *child(const char *name) const
    {
        return form->findChild<T *>(QLatin1String(name));
    }
    QComboBox *geneCombo() const { return child<QComboBox>("geneCombo"); }
    QComboBox *publicationCombo() const { return child<QComboBox>("publicationCombo"); }
    QScrollArea *imagesArea() const { return child<QScrollArea>("imagesArea"); }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    // `findChildren` searches recursively, so this finds every image card under the form,
    // including those inside the images scroll area, in no particular promised order.
    QList<ExpressionPatternImageWidget *> cards() const
    {
        return form->findChildren<ExpressionPatternImageWidget *>();
    }
    // `QVERIFY2` inside this void helper returns from the helper only. The failure is still
    // recorded and the test stops at its next check, with the button name as the message.
    void click(const char *name) const
    {
        auto *button = child<QPushButton>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Presses one standard button of the form's button box with a real mouse click, so the form's
    // own accept and reject handling runs.
    void clickBox(QDialogButtonBox::StandardButton which) const
    {
        QPushButton *button = dialogButton(form.get(), which);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<ExpressionPatternForm> form;
    bool shown = false;
};

// Moves a combo to a row with the arrow keys, as the curator does.
void choose(QComboBox *combo, int row)
{
    for (int guard = 0; combo->currentIndex() < row && guard < 100; ++guard)
        QTest::keyClick(combo, Qt::Key_Down);
    for (int guard = 0; combo->currentIndex() > row && guard < 100; ++guard)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Returns -1 when no item has exactly that text. `choose` then presses nothing if the combo is
// already at -1, and the caller's later comparisons fail instead.
int rowOf(QComboBox *combo, const QString &text)
{
    return combo->findText(text, Qt::MatchExactly);
}

// Fills in a reference dialog's field and accepts it.
std::function<void(QDialog *)> fillAndAccept(const QString &label, const QString &text)
{
    // Captures the label and text by value because the lambda runs later, when the modal dialog
    // opens. The label is matched with its mnemonic, as in "&Name:". If no such field exists, the
    // dialog is rejected so that no modal window is left open. The mismatch then shows in the
    // checks that follow.
    return [label, text](QDialog *dialog) {
        auto *edit = field<QLineEdit>(dialog, label);
        if (!edit) {
            dialog->reject();
            return;
        }
        ModalDriver::typeInto(edit, text);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    };
}

// The links stand on the scheme and host of the configured address.
QString base(const char *address)
{
    const QUrl url(QString::fromUtf8(address));
    return url.scheme() + QStringLiteral("://") + url.authority();
}

// Wraps text as an SQL string literal and doubles every single quote, so "a'b" becomes 'a''b'. An
// empty identifier therefore reaches the table as empty text, not NULL.
QString sqlText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
            + QLatin1Char('\'');
}

// The add-image test compares the stored image bytes with exactly these bytes. The 30×20 red PNG
// therefore only matches if the form keeps the file as read, without decoding it and encoding it
// again.
QByteArray pngWithText(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    // A chunk that decoding and encoding again would drop.
    image.setText(QStringLiteral("Source"), QStringLiteral("figure 3b"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Counts as success only when the file opened and every byte was written. A short write returns
// false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Probes readability by opening the file. The `QFile` closes it on return.
bool readable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// A regular file that exists but cannot be read: one without permissions,
// or, for root who reads those anyway, a write-only kernel setting.
QString unreadableFile(const QString &path)
{
    // The red PNG is written first so that the path names a real image, which can only fail at
    // opening. Leaving only owner write permission removes read access. If the file can still be
    // opened, the kernel file is tried, and an empty result makes the caller skip the row.
    if (!writeFile(path, pngBytes(Qt::red)))
        return QString();
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (!readable(path))
        return path;
    const QString writeOnly = QStringLiteral("/proc/sys/vm/drop_caches");
    if (QFileInfo(writeOnly).isFile() && !readable(writeOnly))
        return writeOnly;
    return QString();
}

QImage iconImage(const QIcon &icon)
{
    // Renders an icon at the tool bar's 30×80 size, which `organIcons` verifies. Both icons are
    // converted to one format so that comparing them compares pixels.
    return icon.pixmap(QSize(30, 80)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The organs of a new library, as the tool bar shows them.
const QStringList newLibraryOrgans = {"Brain",
                                      "Eye",
                                      "Definitive Pharynx",
                                      "Ventral Nerve Cord",
                                      "Neoblast",
                                      "Digestive System",
                                      "Anterior Primary Gut Branch",
                                      "Left Posterior Primary Gut Branch",
                                      "Right Posterior Primary Gut Branch",
                                      "Parenchymal Compartment",
                                      "Auricles",
                                      "Anterior Sensory Cells",
                                      "Ovary",
                                      "Testis",
                                      "Protonephridia"};

// The pattern dialog's fields from top to bottom, left to right, with one
// card per image.
QStringList screenOrder(int cards)
{
    // Thirteen fixed fields, then the organ bar, nine fields per card and twelve at the end. With
    // 15 organs that makes 40 names for no card, 49 for one card and 58 for two. Each name must
    // match what the chain helpers report for the widget at that step.
    QStringList order
            = {"publicationCombo", "editPublicationButton", "newPublicationButton", "geneCombo",
               "editGeneButton",   "newGeneButton",         "commentEdit",          "patternView",
               "sizeSlider",       "opacitySlider",         "eraseButton",          "clearButton",
               "undoButton"};
    order << newLibraryOrgans;
    for (int card = 0; card < cards; ++card)
        order << QStringList {"imageNameEdit", "captionEdit", "republishCheck",
                              "evidenceCombo", "New...",      "Edit...",
                              "imageView",     "Edit Image",  "Remove"};
    order << QStringList {
            "searchEdit",   "Search",          "ontologyTree", "selectedList",   "dorsoVentralList",
            "Scan Caption", "Scan Expression", "suggestList",  "addImageButton", "colorButton",
            "OK",           "Cancel"};
    return order;
}

// A pattern of the morphology with the given number of images, each with a
// caption.
void addImages(ExpressionPattern *pattern, int count)
{
    // Every image gets a blue PNG, a name and a caption numbered from 1 ("figure 1", "caption 1"),
    // so none is refused for an empty caption unless a test clears it.
    for (int i = 0; i < count; ++i) {
        auto *image = new ExpressionImage(pattern, pngBytes(Qt::blue));
        image->setName(QStringLiteral("figure %1").arg(i + 1));
        image->setCaption(QStringLiteral("caption %1").arg(i + 1));
        pattern->addExpressionImage(image);
    }
}

// Reads one SQL column from the library file and turns each value into a string. A NULL value
// becomes an empty string.
QStringList column(const FixtureLibrary &library, const QString &sql)
{
    QStringList texts;
    for (const QVariant &value : TestLibrary::column(library.path(), sql))
        texts << value.toString();
    return texts;
}

} // namespace

// QtTest runs each slot after `init`, once per row of its matching `_data` slot. The rows are
// named so that a failure report shows which case broke.
class TestExpressionPatternForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void validationOrder_data();
    void validationOrder();
    void escapeIsIgnored();
    void strokeStoredOnlyOnAcceptance_data();
    void strokeStoredOnlyOnAcceptance();
    void addImage_data();
    void addImage();
    void addImageFormOpensFileDialogAtOnce();
    void removingLastCardHidesImages();
    void newGeneStaysWhenDialogCancelled();
    void sameGeneKeepsObject();
    void geneLinks_data();
    void geneLinks();
    void publicationLink_data();
    void publicationLink();
    void organIcons_data();
    void organIcons();
    void organToolBarReachesViewAndOntology();
    void longOrganNameInToolBar();
    void colour_data();
    void colour();
    void settings_data();
    void settings();
    void failedReferenceSave_data();
    void failedReferenceSave();
    void focusChain_data();
    void focusChain();
    void spacePressesOrgan_data();
    void spacePressesOrgan();
    void tabLeavesText_data();
    void tabLeavesText();
};

void TestExpressionPatternForm::initTestCase()
{
    // The organisation and application names decide where a default `QSettings` reads and writes.
    // `init` and the settings test therefore reach the same store as the form's own size group.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestExpressionPatternForm::init()
{
    // Clears the store before every test. Otherwise a size saved when one test's form was
    // destroyed, such as 1400×900 from the settings test, would change the window size in the next
    // test.
    QSettings().clear();
}

void TestExpressionPatternForm::validationOrder_data()
{
    QTest::addColumn<bool>("withGene");
    QTest::addColumn<bool>("withPublication");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("refusal");

    // Each refusal row also holds what the later checks would refuse.
    QTest::newRow("nothing chosen") << false << false << QString() << GeneEmpty;
    QTest::newRow("gene only") << true << false << QString() << PublicationEmpty;
    // This row pins only the title and icon of the caption box, not its text.
    QTest::newRow("image without caption") << true << true << QString() << "Caption is empty";
    // The only row with no refusal, so the dialog must accept, close and fill in the drawing and
    // the region expressions.
    QTest::newRow("complete") << true << true << "whole mount in situ" << QString();
}

void TestExpressionPatternForm::validationOrder()
{
    QFETCH(bool, withGene);
    QFETCH(bool, withPublication);
    QFETCH(QString, caption);
    QFETCH(QString, refusal);

    // The seeded library provides the gene "piwi-1" and the publication "Stem cells" that the rows
    // choose below.
    FixtureLibrary library(QStringLiteral("validation.trd"), patternRowsSql(1, 0));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    auto *image = new ExpressionImage(&pattern, pngBytes(Qt::blue));
    image->setName(QStringLiteral("figure 1"));
    image->setCaption(caption);
    // The image has a name and an evidence, so in the third row the empty caption is the only
    // thing left to refuse.
    image->setEvidence(TypeRegistry::instance()->evidences().value(0));
    pattern.addExpressionImage(image);

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    QCOMPARE(shown.form->windowTitle(), QStringLiteral("New expression pattern"));
    // Rows are found by text, so the checks do not depend on the order of the combo's items.
    if (withGene)
        choose(shown.geneCombo(), rowOf(shown.geneCombo(), QStringLiteral("piwi-1")));
    if (withPublication)
        choose(shown.publicationCombo(),
               rowOf(shown.publicationCombo(), QStringLiteral("Stem cells")));
    // Choosing in a combo sets the pattern's gene or publication at once, before OK is pressed.
    QCOMPARE(pattern.gene() != nullptr, withGene);
    QCOMPARE(pattern.publication() != nullptr, withPublication);

    // The expectations are registered before the click because the message box is modal: the click
    // only returns after the driver has answered it. `waitUntilDone` then fails with the driver's
    // report if an expected box never appeared or differed.
    ModalDriver driver;
    if (refusal == QLatin1String(GeneEmpty)) {
        driver.expectMessageBox(refusal)
                .icon(QMessageBox::Warning)
                .buttons(QMessageBox::Ok, QMessageBox::Ok)
                .text(QStringLiteral("The gene of an expression pattern cannot be left blank. "
                                     "Please, specify a gene for the expression pattern."))
                .answer(QMessageBox::Ok);
    } else if (refusal == QLatin1String(PublicationEmpty)) {
        driver.expectMessageBox(refusal)
                .icon(QMessageBox::Warning)
                .buttons(QMessageBox::Ok, QMessageBox::Ok)
                .text(QStringLiteral("The publication of an expression pattern cannot be left "
                                     "blank. Please, specify a publication for the expression "
                                     "pattern."))
                .answer(QMessageBox::Ok);
    } else if (!refusal.isEmpty()) {
        driver.expectMessageBox(refusal).icon(QMessageBox::Warning);
    }
    shown.clickBox(QDialogButtonBox::Ok);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Acceptance stores the drawing as an 8-bit grey PNG and fills the region expressions, which a
    // refusal must never do.
    if (refusal.isEmpty()) {
        QCOMPARE(shown.form->result(), int(QDialog::Accepted));
        QVERIFY(!shown.form->isVisible());
        QVERIFY(pattern.hasDrawing());
        QImage stored;
        QVERIFY(stored.loadFromData(pattern.drawing(), "PNG"));
        QCOMPARE(stored.format(), QImage::Format_Grayscale8);
        QCOMPARE(pattern.regionExpressions().size(), 5);
        return;
    }
    // After a refusal the dialog stays open, and its result still reads Rejected, the value a
    // dialog has before it finishes.
    QVERIFY(shown.form->isVisible());
    QCOMPARE(shown.form->result(), int(QDialog::Rejected));
    // Nothing of the acceptance ran.
    QVERIFY(!pattern.hasDrawing());
    QVERIFY(pattern.drawing().isEmpty());
    QVERIFY(pattern.regionExpressions().isEmpty());
    // A refusal puts focus on the field that caused it, so the curator can fill it in straight
    // away.
    if (refusal == QLatin1String(GeneEmpty))
        QCOMPARE(shown.form->focusWidget(), shown.geneCombo());
    if (refusal == QLatin1String(PublicationEmpty))
        QCOMPARE(shown.form->focusWidget(), shown.publicationCombo());
}

void TestExpressionPatternForm::escapeIsIgnored()
{
    FixtureLibrary library(QStringLiteral("escape.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    // Counts `rejected` emissions, to show that Escape never closes the dialog while Cancel emits
    // the signal exactly once.
    QSignalSpy rejected(shown.form.get(), SIGNAL(rejected()));

    // Escape is sent both to the form and to the combo that has focus. Neither may close the
    // window.
    QTest::keyClick(shown.form.get(), Qt::Key_Escape);
    QTest::keyClick(shown.geneCombo(), Qt::Key_Escape);
    QVERIFY(shown.form->isVisible());
    QCOMPARE(rejected.count(), 0);

    shown.clickBox(QDialogButtonBox::Cancel);
    QVERIFY(!shown.form->isVisible());
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(shown.form->result(), int(QDialog::Rejected));
}

void TestExpressionPatternForm::strokeStoredOnlyOnAcceptance_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
}

void TestExpressionPatternForm::strokeStoredOnlyOnAcceptance()
{
    QFETCH(bool, accept);

    // The pattern is loaded as row 1 of the seeded library, and it already has a drawing that the
    // test replaces just below.
    FixtureLibrary library(QStringLiteral("stroke.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    // A stored mask of the canvas's size with a painted corner block.
    const MorphologyItem outline(pattern.morphology(), nullptr, false, false);
    // The canvas is four times the outline's bounding box. For example, an outline 100 by 50 gives
    // a 400×200 mask.
    const QSize canvas(int(outline.shape().boundingRect().width() * 4),
                       int(outline.shape().boundingRect().height() * 4));
    QImage mask(canvas, QImage::Format_Grayscale8);
    mask.fill(0);
    // `Format_Grayscale8` uses one byte per pixel, so 8 bytes on each of the first 8 rows paint a
    // white 8×8 block at the origin.
    for (int y = 0; y < 8; ++y)
        memset(mask.scanLine(y), 255, 8);
    pattern.setDrawing(QPixmap::fromImage(mask));
    // These bytes are compared after the stroke and after Cancel, to show the pattern is untouched
    // until OK.
    const QByteArray before = pattern.drawing();

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    QCOMPARE(shown.form->windowTitle(), QStringLiteral("Edit expression pattern"));
    auto *view = shown.form->findChild<ExpressionPatternView *>();
    QVERIFY(view && view->drawingItem());
    ExpressionPatternDrawingItem *item = view->drawingItem();

    // A stroke down the middle of the worm.
    const QRect worm
            = view->mapFromScene(view->morphologyItem()->shape().boundingRect()).boundingRect();
    // The stroke runs down the centre of the worm from 2/5 to 3/5 of its height in viewport
    // coordinates. For example, with a top of 100 and a height of 500 it runs from y 300 to y 400.
    // Both ends must fall inside the viewport, or the mouse events would miss the view.
    const QPoint start(worm.center().x(), worm.top() + worm.height() * 2 / 5);
    const QPoint end(worm.center().x(), worm.top() + worm.height() * 3 / 5);
    QVERIFY(view->viewport()->rect().contains(start));
    QVERIFY(view->viewport()->rect().contains(end));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Eight moves, each covering one eighth of the way, give a continuous stroke rather than two
    // separate dots.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(view->viewport(), start + (end - start) * step / 8);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    // The midpoint of the stroke is mapped from the viewport to the scene and then to the item's
    // pixels. That gives a pixel the stroke must have painted.
    const QPoint painted = item->mapFromScene(view->mapToScene((start + end) / 2)).toPoint();
    QCOMPARE(item->getPixmap().size(), canvas);
    QVERIFY(QRect(QPoint(), canvas).contains(painted));
    // Nothing reaches the pattern while the dialog runs.
    QCOMPARE(pattern.drawing(), before);

    shown.clickBox(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    QVERIFY(!shown.form->isVisible());
    if (!accept) {
        QCOMPARE(pattern.drawing(), before);
        return;
    }
    QImage stored;
    QVERIFY(stored.loadFromData(pattern.drawing(), "PNG"));
    QCOMPARE(stored.format(), QImage::Format_Grayscale8);
    QCOMPARE(stored.size(), canvas);
    // The stroked pixel is white, the old corner block at (3,3) is still white because the earlier
    // mask was kept, and the far corner stays black.
    QCOMPARE(qGray(stored.pixel(painted)), 255);
    QCOMPARE(qGray(stored.pixel(3, 3)), 255);
    QCOMPARE(qGray(stored.pixel(canvas.width() - 1, canvas.height() - 1)), 0);

    // What the caller then saves is that mask.
    QVERIFY(pattern.submit(library.db()) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT Drawing FROM ExpressionPattern WHERE Id = 1"))
                     .toByteArray(),
             pattern.drawing());
}

void TestExpressionPatternForm::addImage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // An empty title means no error box is expected. The other two rows name the critical box and
    // its exact text.
    QTest::newRow("picture") << "picture" << QString() << QString();
    QTest::newRow("cannot be opened") << "unreadable"
                                      << "Cannot open file"
                                      << "Unable to open the file.";
    QTest::newRow("not a picture") << "text"
                                   << "Cannot understand file"
                                   << "Unable to understand the format of the image file.";
}

void TestExpressionPatternForm::addImage()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    FixtureLibrary library(QStringLiteral("addimage.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);

    // All rows write to the same path in the current directory, each overwriting the last. The
    // unreadable row may switch to the kernel file.
    QString path = QDir::current().absoluteFilePath(QStringLiteral("figure.png"));
    const QByteArray picture = pngWithText(30, 20);
    if (kind == QLatin1String("picture")) {
        QVERIFY(writeFile(path, picture));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(path, "no picture in here\n"));
    } else {
        path = unreadableFile(path);
        if (path.isEmpty())
            QSKIP("no file here that cannot be read");
    }

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    QVERIFY(shown.imagesArea());
    // The images area is hidden while the pattern has no image card.
    QVERIFY(!shown.imagesArea()->isVisible());

    ModalDriver driver;
    // The driver types the path into the "Add image" file dialog. For the failing rows it then
    // expects a critical box with a single Cancel button.
    driver.expectFileDialog(QStringLiteral("Add image")).typePath(path);
    if (!title.isEmpty()) {
        driver.expectMessageBox(title)
                .icon(QMessageBox::Critical)
                .buttons(QMessageBox::Cancel)
                .text(text)
                .answer(QMessageBox::Cancel);
    }
    shown.click("addImageButton");
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The first thing the driver saw is the file dialog, whose only filter lists the accepted
    // image types.
    QCOMPARE(driver.seen().first().nameFilters,
             QStringList(QStringLiteral("Images (*.bmp *.jpg *.jpeg *.png)")));

    if (!title.isEmpty()) {
        QVERIFY(pattern.images().isEmpty());
        QVERIFY(shown.cards().isEmpty());
        QVERIFY(!shown.imagesArea()->isVisible());
        return;
    }
    QCOMPARE(pattern.images().size(), 1);
    const ExpressionImage *image = pattern.images().first();
    // Equal bytes show that the PNG, with its text chunk, was stored exactly as read from the
    // file.
    QCOMPARE(image->data(), picture);
    // A new image starts with no name, caption or evidence and is not republishable. The card and
    // the area that holds it both become visible.
    QVERIFY(image->name().isEmpty());
    QVERIFY(image->caption().isEmpty());
    QVERIFY(!image->evidence());
    QCOMPARE(image->republishable(), qint32(ExpressionImage::NotRepublishable));
    QCOMPARE(shown.cards().size(), 1);
    QVERIFY(shown.cards().first()->isVisible());
    QVERIFY(shown.imagesArea()->isVisible());
    QVERIFY(shown.imagesArea()->isAncestorOf(shown.cards().first()));
}

void TestExpressionPatternForm::addImageFormOpensFileDialogAtOnce()
{
    FixtureLibrary library(QStringLiteral("addform.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);

    ModalDriver driver;
    // The expectation must exist before the form is built. With the add-image flag the file dialog
    // opens as the form comes up, and the driver cancels it. Cancelling leaves the form open with
    // no card and no image.
    driver.expectFileDialog(QStringLiteral("Add image")).cancel();
    ShownForm shown(&pattern, library.db(), true);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(shown.form->isVisible());
    QVERIFY(shown.cards().isEmpty());
    QVERIFY(pattern.images().isEmpty());
    QVERIFY(!shown.imagesArea()->isVisible());
}

void TestExpressionPatternForm::removingLastCardHidesImages()
{
    FixtureLibrary library(QStringLiteral("remove.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    QCOMPARE(pattern.images().size(), 1);
    ExpressionImage *image = pattern.images().first();

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    QCOMPARE(shown.cards().size(), 1);
    QVERIFY(shown.imagesArea()->isVisible());

    // The `QPointer` turns null when the card is destroyed. `QTRY_VERIFY` keeps the event loop
    // running until then, which also covers a deletion deferred to that loop.
    QPointer<ExpressionPatternImageWidget> card = shown.cards().first();
    QPushButton *remove = nullptr;
    for (QPushButton *button : card->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Remove"))
            remove = button;
    }
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QTRY_VERIFY(card.isNull());
    QVERIFY(!shown.imagesArea()->isVisible());
    QVERIFY(pattern.images().isEmpty());
    // The image object is still reachable, but it no longer points to the pattern. The images area
    // hides once the last card is gone.
    QVERIFY(!image->pattern());

    // Saved, the image row goes.
    shown.clickBox(QDialogButtonBox::Ok);
    QVERIFY(!shown.form->isVisible());
    QVERIFY(pattern.submit(library.db()) > 0);
    // After OK and `submit`, the removed image's row has left the table.
    QCOMPARE(library.count(QStringLiteral("ExpressionImage")), 0);
}

void TestExpressionPatternForm::newGeneStaysWhenDialogCancelled()
{
    FixtureLibrary library(QStringLiteral("newgene.trd"), patternRowsSql(1, 0));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    // A new pattern without a gene leaves the combo at -1.
    QCOMPARE(shown.geneCombo()->currentIndex(), -1);

    ModalDriver driver;
    // The "New gene" dialog gets "wnt-1" typed into its name field and is accepted.
    driver.expectDialog(QStringLiteral("New gene"),
                        fillAndAccept(QStringLiteral("&Name:"), QStringLiteral("wnt-1")));
    shown.click("newGeneButton");
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QVERIFY(pattern.gene());
    QCOMPARE(pattern.gene()->name(), QStringLiteral("wnt-1"));
    // A positive id shows the gene was saved as soon as its own dialog was accepted. The new gene
    // joins "piwi-1" in the combo (2 items) and becomes the current item.
    QVERIFY(pattern.gene()->id() > 0);
    QCOMPARE(shown.geneCombo()->currentText(), QStringLiteral("wnt-1"));
    QCOMPARE(shown.geneCombo()->count(), 2);
    QCOMPARE(column(library, QStringLiteral("SELECT Name FROM Gene ORDER BY Name")),
             QStringList({"piwi-1", "wnt-1"}));

    // Cancelling the pattern dialog keeps the saved gene, and the form never writes a pattern row
    // itself.
    shown.clickBox(QDialogButtonBox::Cancel);
    QVERIFY(!shown.form->isVisible());
    QCOMPARE(column(library, QStringLiteral("SELECT Name FROM Gene ORDER BY Name")),
             QStringList({"piwi-1", "wnt-1"}));
    QCOMPARE(library.count(QStringLiteral("ExpressionPattern")), 0);
}

void TestExpressionPatternForm::sameGeneKeepsObject()
{
    // A second gene, id 2, gives the combo another row to switch to.
    FixtureLibrary library(
            QStringLiteral("samegene.trd"),
            patternRowsSql(1, 0)
                    + QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (2, 'smedwi-2');"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    auto *gene = new Gene(1, library.db());
    pattern.setGene(gene);

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    QComboBox *combo = shown.geneCombo();
    // Gene 1 of the fixture is "piwi-1", so the combo opens on it.
    QCOMPARE(combo->currentText(), QStringLiteral("piwi-1"));
    // Selecting the pattern's row while the dialog was built kept the object.
    QCOMPARE(pattern.gene(), gene);
    // Sending the current row to the slot again leaves the same object in place, so an unchanged
    // row creates no new Gene.
    shown.form->geneComboChanged(combo->currentIndex());
    QCOMPARE(pattern.gene(), gene);

    // Choosing another row replaces the pattern's gene with a new object loaded from id 2. Sending
    // that row again then also keeps the object.
    choose(combo, rowOf(combo, QStringLiteral("smedwi-2")));
    QVERIFY(pattern.gene() != gene);
    QCOMPARE(pattern.gene()->id(), 2);
    QCOMPARE(pattern.gene()->name(), QStringLiteral("smedwi-2"));
    Gene *second = pattern.gene();
    shown.form->geneComboChanged(combo->currentIndex());
    QCOMPARE(pattern.gene(), second);
}

void TestExpressionPatternForm::geneLinks_data()
{
    QTest::addColumn<QString>("uniprot");
    QTest::addColumn<QString>("smedgd");
    QTest::addColumn<QString>("genbank");
    QTest::addColumn<QString>("uniprotHref");
    QTest::addColumn<QString>("smedgdHref");
    QTest::addColumn<QString>("genbankHref");

    // Expected link prefixes are built from the configured addresses plus each database's path.
    // The identifier is appended in percent-encoded form.
    const QString u = base(TARVEL_UNIPROT_URL) + QStringLiteral("/uniprot/");
    const QString s = base(TARVEL_SMEDGD_URL) + QStringLiteral("/cgi-bin/gb2/gbrowse/SmedSxlv31/?");
    const QString g = base(TARVEL_GENBANK_URL) + QStringLiteral("/nuccore/");
    QTest::newRow("every identifier")
            << "Q9U9Y6"
            << "SMED_03512"
            << "AB193249" << u + "Q9U9Y6" << s + "SMED_03512" << g + "AB193249";
    QTest::newRow("no SmedGD") << "Q9U9Y6"
                               << ""
                               << "AB193249" << u + "Q9U9Y6" << QString() << g + "AB193249";
    QTest::newRow("no identifier") << ""
                                   << ""
                                   << "" << QString() << QString() << QString();
    // Outside text never leaves the address or the attribute.
    QTest::newRow("quote and markup")
            << "Q9\"><b>x"
            << "a&b c"
            << "AB/1?x=2" << u + "Q9%22%3E%3Cb%3Ex" << s + "a%26b%20c" << g + "AB%2F1%3Fx%3D2";
}

void TestExpressionPatternForm::geneLinks()
{
    QFETCH(QString, uniprot);
    QFETCH(QString, smedgd);
    QFETCH(QString, genbank);
    QFETCH(QString, uniprotHref);
    QFETCH(QString, smedgdHref);
    QFETCH(QString, genbankHref);

    // The identifiers reach the SQL through `sqlText`, so quotes and markup in them are stored as
    // literal text.
    FixtureLibrary library(
            QStringLiteral("links.trd"),
            QStringLiteral("INSERT INTO Gene (Id, Name, UniprotId, SmedGD, GenBankId) "
                           "VALUES (7, 'nou-darake', %1, %2, %3);")
                    .arg(sqlText(uniprot), sqlText(smedgd), sqlText(genbank)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    // Without a gene the labels keep their names.
    QCOMPARE(shown.label("uniprotLabel")->text(), QStringLiteral("Uniprot"));
    QCOMPARE(shown.label("smedgdLabel")->text(), QStringLiteral("SmedGD"));
    QCOMPARE(shown.label("genbankLabel")->text(), QStringLiteral("GenBank"));

    // Row 0 is the only inserted gene, "nou-darake", so the labels become links built from its
    // three identifiers. An empty identifier still gives a link, with an empty href.
    choose(shown.geneCombo(), 0);
    QVERIFY(pattern.gene());
    // For example, the identifier Q9"><b>x becomes Q9%22%3E%3Cb%3Ex, so neither the quote nor the
    // angle brackets can end the attribute.
    QCOMPARE(shown.label("uniprotLabel")->text(),
             QStringLiteral("<a href=\"%1\">Uniprot</a>").arg(uniprotHref));
    QCOMPARE(shown.label("smedgdLabel")->text(),
             QStringLiteral("<a href=\"%1\">SmedGD</a>").arg(smedgdHref));
    QCOMPARE(shown.label("genbankLabel")->text(),
             QStringLiteral("<a href=\"%1\">GenBank</a>").arg(genbankHref));
    // Each address gives the identifier back whole.
    if (!uniprotHref.isEmpty()) {
        // Percent-decoding the last path segment gives the stored identifier back; for example,
        // ".../uniprot/Q9U9Y6" gives Q9U9Y6.
        QCOMPARE(QUrl::fromPercentEncoding(
                         uniprotHref.mid(uniprotHref.lastIndexOf('/') + 1).toLatin1()),
                 uniprot);
    }
    // The label opens its links itself, with no handler in the form.
    QVERIFY(shown.label("uniprotLabel")->openExternalLinks());
}

void TestExpressionPatternForm::publicationLink_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("href");

    // Web addresses keep their text, except that quote and angle brackets are percent-encoded. For
    // example, a"b<c> becomes a%22b%3Cc%3E. Any other scheme turns the label into plain text with
    // no link.
    QTest::newRow("address") << "https://example.org/paper?id=12"
                             << "https://example.org/paper?id=12";
    QTest::newRow("no address") << ""
                                << "";
    QTest::newRow("quote") << "https://example.org/a\"b<c>"
                           << "https://example.org/a%22b%3Cc%3E";
    // Only web pages become links; the others are plain text.
    QTest::newRow("local file") << "file:///etc/passwd"
                                << "plain";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "plain";
    QTest::newRow("other scheme") << "smb://host/share"
                                  << "plain";
}

void TestExpressionPatternForm::publicationLink()
{
    QFETCH(QString, url);
    QFETCH(QString, href);

    FixtureLibrary library(QStringLiteral("publink.trd"),
                           QStringLiteral("INSERT INTO Publication (Id, Title, URL, Year) "
                                          "VALUES (4, 'Regeneration', %1, 2010);")
                                   .arg(sqlText(url)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    QLabel *label = shown.label("publicationLabel");
    QVERIFY(label);
    // Before a publication is chosen, the label is a link with an empty href followed by a colon.
    QCOMPARE(label->text(), QStringLiteral("<a href=\"\">Publication</a>:"));

    choose(shown.publicationCombo(), 0);
    QVERIFY(pattern.publication());
    if (href == QLatin1String("plain"))
        QCOMPARE(label->text(), QStringLiteral("Publication:"));
    else
        QCOMPARE(label->text(), QStringLiteral("<a href=\"%1\">Publication</a>:").arg(href));
}

void TestExpressionPatternForm::organIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");

    // Named organs map to pictures among the resources. Any other name, including a different
    // case, falls back to the database icon.
    const QString organs = QStringLiteral(":/Images/organ icons/");
    const QString other = QStringLiteral(":/Images/silkicons/page_white_database.png");
    QTest::newRow("Brain") << "Brain" << organs + "brain.png";
    QTest::newRow("Neoblast") << "Neoblast" << organs + "neoblasts.png";
    QTest::newRow("Protonephridia") << "Protonephridia" << organs + "flamecells.png";
    QTest::newRow("Parenchymal Compartment")
            << "Parenchymal Compartment" << organs + "parenchynalCompartment.png";
    QTest::newRow("lower-case brain") << "brain" << other;
    QTest::newRow("unknown organ") << "Gonopore" << other;
}

void TestExpressionPatternForm::organIcons()
{
    QFETCH(QString, name);
    QFETCH(QString, icon);

    // "brain" and "Gonopore" are inserted with a white PNG. The rows expect both to show the
    // fallback, so the table's picture is not used as the icon. The registry then holds these two
    // extra organs as well.
    FixtureLibrary library(QStringLiteral("icons.trd"),
                           QStringLiteral("INSERT INTO OrganExpression (Id, Name, Data) VALUES "
                                          "(16, 'brain', %1), (17, 'Gonopore', %1);")
                                   .arg(hex(pngBytes(Qt::white))));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    auto *bar = shown.child<QToolBar>("organToolBar");
    QVERIFY(bar);
    QCOMPARE(bar->iconSize(), QSize(30, 80));

    const QList<OrganExpression *> &registered = TypeRegistry::instance()->organExpressions();
    QList<QAction *> organActions;
    // Separators are skipped, leaving one checkable action per registered organ. Each action's
    // data is its index into the registry, so text and registry name must agree.
    for (QAction *action : bar->actions()) {
        if (!action->isSeparator())
            organActions << action;
    }
    QCOMPARE(organActions.size(), registered.size());
    QAction *found = nullptr;
    for (QAction *action : organActions) {
        QVERIFY(action->isCheckable());
        QCOMPARE(action->text(), registered.at(action->data().toInt())->name());
        if (action->text() == name)
            found = action;
    }
    QVERIFY(found);
    QVERIFY(QFile::exists(icon));
    // Icons are compared as 30×80 renderings, since two `QIcon` objects cannot be compared
    // directly.
    QCOMPARE(iconImage(found->icon()), iconImage(QIcon(icon)));
    // The table's pictures are not the fallback.
    const QImage fallback
            = iconImage(QIcon(QStringLiteral(":/Images/silkicons/page_white_database.png")));
    QCOMPARE(iconImage(found->icon()) == fallback,
             icon.endsWith(QLatin1String("page_white_database.png")));
}

void TestExpressionPatternForm::organToolBarReachesViewAndOntology()
{
    FixtureLibrary library(QStringLiteral("organs.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    // Pattern 1 of the fixture has exactly one organ, and only that organ's action starts checked.
    QCOMPARE(pattern.organs().size(), 1);
    const QString checkedName = pattern.organs().first()->organExpression()->name();
    const int terms = pattern.annotatedTerms().size();

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    auto *bar = shown.child<QToolBar>("organToolBar");
    QVERIFY(bar);
    QAction *brain = nullptr;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator())
            continue;
        QCOMPARE(action->isChecked(), action->text() == checkedName);
        if (action->text() == QLatin1String("Brain"))
            brain = action;
    }
    QVERIFY(brain);
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(brain));
    QVERIFY(button);
    // A click on Brain adds the organ and the ontology term "brain", both at the end of their
    // lists. A second click removes both and restores the earlier counts.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(brain->isChecked());
    QCOMPARE(pattern.organs().size(), 2);
    QCOMPARE(pattern.organs().last()->organExpression()->name(), QStringLiteral("Brain"));
    QCOMPARE(pattern.annotatedTerms().size(), terms + 1);
    QCOMPARE(pattern.annotatedTerms().last()->termName(), QStringLiteral("brain"));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(pattern.organs().size(), 1);
    QCOMPARE(pattern.annotatedTerms().size(), terms);
}

void TestExpressionPatternForm::longOrganNameInToolBar()
{
    // An organ of 2 Mi characters ("head", zeros, "tail") whose picture is no
    // picture, so the drawing's notice names it too.
    FixtureLibrary library(QStringLiteral("longorgan.trd"),
                           QStringLiteral("UPDATE OrganExpression SET Name = 'head' || "
                                          "hex(zeroblob(1048576)) || 'tail', Data = X'00' "
                                          "WHERE Id = 2;"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // `2 << 20` is 2097152 zeros, which equals `hex(zeroblob(1048576))`: two hex digits for each
    // of the 1048576 zero bytes. With "head" and "tail" the name has 2097160 characters.
    const QString name
            = QLatin1String("head") + QString(2 << 20, QLatin1Char('0')) + QLatin1String("tail");
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    auto *bar = shown.child<QToolBar>("organToolBar");
    QVERIFY(bar);

    QAction *organ = nullptr;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator())
            continue;
        // Every button text is capped at `shownTextLength` and every tooltip at 5000 characters.
        // The long organ is found by its elided form.
        QVERIFY(action->text().size() <= shownTextLength);
        QVERIFY(action->toolTip().size() <= 5000);
        if (action->text() == elidedText(name))
            organ = action;
    }
    QVERIFY(organ);
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(organ));
    QVERIFY(button);

    // Hovering shows a bounded part of the name, both ends kept.
    const QString tip = shownToolTip(button, button->rect().center());
    QVERIFY(tip.size() > shownTextLength && tip.size() <= 5000);
    QVERIFY(tip.startsWith(QLatin1String("head0")));
    QVERIFY(tip.endsWith(QLatin1String("0tail")));

    // Pressing it adds the organ of that whole name.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(organ->isChecked());
    QCOMPARE(pattern.organs().size(), 1);
    // The organ added is the one with the whole name, not the elided text shown on the button.
    QVERIFY(pattern.organs().first()->organExpression()->name() == name);
    auto *notice = shown.label("drawingNotice");
    QVERIFY(notice && notice->isVisible());
    // The drawing notice quotes the elided name, and the whole notice stays under twice the elided
    // length.
    QVERIFY(notice->text().contains(QStringLiteral("\"%1\" is not stamped").arg(elidedText(name))));
    QVERIFY(notice->text().size() < 2 * shownTextLength);
}

void TestExpressionPatternForm::colour_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("colour chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

void TestExpressionPatternForm::colour()
{
    QFETCH(bool, pick);

    FixtureLibrary library(QStringLiteral("colour.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    // The colour and the stored bytes are captured before the dialog, to compare after it closes.
    const QColor before = pattern.color();
    const QByteArray drawing = pattern.drawing();
    const QColor chosen(10, 20, 250);

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    auto *item = shown.form->findChild<ExpressionPatternView *>()->drawingItem();
    const QImage shownBefore = item->getPixmap().toImage();

    ModalDriver driver;
    QColor offered;
    // The handler rejects anything that is not a colour dialog. It records the colour the dialog
    // offered, which must be the pattern's own colour, and then picks the fixed blue or cancels.
    driver.expectDialog(QStringLiteral("Select Color"), [&](QDialog *dialog) {
        auto *colours = qobject_cast<QColorDialog *>(dialog);
        if (!colours) {
            dialog->reject();
            return;
        }
        offered = colours->currentColor();
        if (!pick) {
            colours->reject();
            return;
        }
        colours->setCurrentColor(chosen);
        QTest::mouseClick(dialogButton(colours, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    shown.click("colorButton");
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(offered, before);
    QCOMPARE(pattern.color(), pick ? chosen : before);
    // The shown drawing is repainted only when a colour was picked; cancelling leaves its pixels
    // unchanged.
    QCOMPARE(item->getPixmap().toImage() == shownBefore, !pick);
    // Only coverage is stored: the bytes do not follow the colour.
    QCOMPARE(pattern.drawing(), drawing);
}

void TestExpressionPatternForm::settings_data()
{
    QTest::addColumn<QVariant>("storedSize");
    QTest::addColumn<bool>("storedMaximized");
    QTest::addColumn<QSize>("shownSize");

    // With nothing stored the form opens at 800×700, grown to the layout's minimum. A stored size
    // is used as it is. A maximised window returns early without checking sizes.
    QTest::newRow("nothing stored") << QVariant() << false << QSize(800, 700);
    QTest::newRow("stored size") << QVariant(QSize(1300, 950)) << false << QSize(1300, 950);
    QTest::newRow("maximized") << QVariant(QSize(1300, 950)) << true << QSize();
}

void TestExpressionPatternForm::settings()
{
    QFETCH(QVariant, storedSize);
    QFETCH(bool, storedMaximized);
    QFETCH(QSize, shownSize);

    {
        // Written inside a block so that this `QSettings` object is destroyed, and its values
        // written, before the form reads them.
        QSettings settings;
        settings.beginGroup(QStringLiteral("ExpressionPatternForm"));
        if (storedSize.isValid())
            settings.setValue(QStringLiteral("size"), storedSize);
        if (storedMaximized)
            settings.setValue(QStringLiteral("maximized"), true);
    }
    FixtureLibrary library(QStringLiteral("settings.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    {
        // The form is destroyed at the end of this block, and the store is read only after that to
        // find what it saved.
        ShownForm shown(&pattern, library.db());
        QVERIFY(shown.shown);
        QCOMPARE(shown.form->isMaximized(), storedMaximized);
        if (storedMaximized)
            return;
        // The layout's minimum wins over a smaller stored size.
        QCOMPARE(shown.form->size(), shownSize.expandedTo(shown.form->minimumSize()));
        // `QTRY_COMPARE` waits because the window system may apply the resize later.
        shown.form->resize(1400, 900);
        QTRY_COMPARE(shown.form->size(), QSize(1400, 900));
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("ExpressionPatternForm"));
    // The saved size is the last one the window had, and the maximised flag reads false.
    QCOMPARE(settings.value(QStringLiteral("size")).toSize(), QSize(1400, 900));
    QCOMPARE(settings.value(QStringLiteral("maximized")).toBool(), false);
}

void TestExpressionPatternForm::failedReferenceSave_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("fieldLabel");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("textStart");

    // Each row names the button, the dialog it opens, the field to fill, and the table and
    // statement that the trigger blocks. It also gives the title and opening text of the error
    // box.
    QTest::newRow("new gene") << "newGeneButton"
                              << "New gene"
                              << "&Name:"
                              << "Gene"
                              << "INSERT"
                              << "Cannot save gene"
                              << "Unable to save the gene (";
    QTest::newRow("edited gene") << "editGeneButton"
                                 << "Edit gene"
                                 << "&Name:"
                                 << "Gene"
                                 << "UPDATE"
                                 << "Cannot save gene"
                                 << "Unable to save the gene (";
    QTest::newRow("new publication") << "newPublicationButton"
                                     << "New publication"
                                     << "&Title:"
                                     << "Publication"
                                     << "INSERT"
                                     << "Cannot save publication"
                                     << "Unable to save the publication (";
    QTest::newRow("edited publication") << "editPublicationButton"
                                        << "Edit publication"
                                        << "&Title:"
                                        << "Publication"
                                        << "UPDATE"
                                        << "Cannot save publication"
                                        << "Unable to save the publication (";
}

void TestExpressionPatternForm::failedReferenceSave()
{
    QFETCH(QString, button);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, fieldLabel);
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, boxTitle);
    QFETCH(QString, textStart);

    FixtureLibrary library(QStringLiteral("frozen.trd"), patternRowsSql(1, 0));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    QString error;
    // The trigger aborts only the statement of its row, for example BEFORE INSERT ON Gene for "new
    // gene", with a message the error box must show.
    QVERIFY2(TestLibrary::exec(library.path(),
                               QStringLiteral("CREATE TRIGGER frozen BEFORE %1 ON %2 BEGIN "
                                              "SELECT RAISE(ABORT, 'references are frozen'); END;")
                                       .arg(event, table),
                               &error),
             qPrintable(error));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    auto *gene = new Gene(1, library.db());
    auto *publication = new Publication(1, library.db());
    pattern.setGene(gene);
    pattern.setPublication(publication);
    // The names and titles in the tables before the attempt, compared after the failed save.
    const QStringList genes = column(library, QStringLiteral("SELECT Name FROM Gene"));
    const QStringList titles = column(library, QStringLiteral("SELECT Title FROM Publication"));

    ShownForm shown(&pattern, library.db());
    QVERIFY(shown.shown);
    // Label texts captured to show that a failed save does not rebuild the links.
    const QString uniprotText = shown.label("uniprotLabel")->text();
    const QString publicationText = shown.label("publicationLabel")->text();

    ModalDriver driver;
    // The dialog is filled and accepted, and the failed save must then raise a critical box with
    // one Cancel button. Its text ends in ")." so the database message sits inside the
    // parentheses.
    driver.expectDialog(dialogTitle, fillAndAccept(fieldLabel, QStringLiteral("never stored")));
    driver.expectMessageBox(boxTitle)
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(textStart)
            .textContains(QStringLiteral("references are frozen"))
            .answer(QMessageBox::Cancel);
    shown.click(qPrintable(button));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(driver.seen().last().text.endsWith(QLatin1String(").")));

    // The pattern keeps the objects it had, with their values.
    QCOMPARE(pattern.gene(), gene);
    QCOMPARE(pattern.publication(), publication);
    QCOMPARE(gene->name(), QStringLiteral("piwi-1"));
    QCOMPARE(publication->title(), QStringLiteral("Stem cells"));
    // The combos still show the old values, and the dialog stays open.
    QCOMPARE(shown.geneCombo()->currentText(), QStringLiteral("piwi-1"));
    QCOMPARE(shown.publicationCombo()->currentText(), QStringLiteral("Stem cells"));
    QCOMPARE(shown.label("uniprotLabel")->text(), uniprotText);
    QCOMPARE(shown.label("publicationLabel")->text(), publicationText);
    QVERIFY(shown.form->isVisible());
    QCOMPARE(column(library, QStringLiteral("SELECT Name FROM Gene")), genes);
    QCOMPARE(column(library, QStringLiteral("SELECT Title FROM Publication")), titles);

    // The dialog still saves once the library takes it again.
    QVERIFY(TestLibrary::exec(library.path(), QStringLiteral("DROP TRIGGER frozen;")));
    // With the trigger dropped, no error box is expected. Whether a new record is created or the
    // current one edited, the pattern's gene or publication then carries the typed value, and the
    // combo shows it.
    driver.expectDialog(dialogTitle, fillAndAccept(fieldLabel, QStringLiteral("now stored")));
    shown.click(qPrintable(button));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    const bool isGene = table == QLatin1String("Gene");
    QCOMPARE(isGene ? pattern.gene()->name() : pattern.publication()->title(),
             QStringLiteral("now stored"));
    QCOMPARE((isGene ? shown.geneCombo() : shown.publicationCombo())->currentText(),
             QStringLiteral("now stored"));
}

void TestExpressionPatternForm::focusChain_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("chain");

    // The walk starts on publicationCombo, so it is moved from the end of the reversed list to the
    // front. The expected Shift+Tab order is then publicationCombo, Cancel, OK, … and finally
    // editPublicationButton.
    QStringList back = screenOrder(1);
    std::reverse(back.begin(), back.end());
    // Back from the first field: Cancel comes next.
    back.prepend(back.takeLast());

    // Wide rows fit the whole organ bar at 1500×900. The narrow row keeps the first size, and
    // every organ must still be reached.
    QTest::newRow("Tab, no image") << 0 << false << true << QString() << screenOrder(0);
    QTest::newRow("Tab, two images") << 2 << false << true << QString() << screenOrder(2);
    QTest::newRow("Shift+Tab, one image") << 1 << true << true << QString() << back;
    // Too narrow for the whole organ bar: every organ is still reached.
    QTest::newRow("Tab, one image, first size")
            << 1 << false << false << QString() << screenOrder(1);
    // Cards and pictures made after the dialog take their places too.
    QTest::newRow("Tab, image added") << 1 << false << true << "Add Image" << screenOrder(2);
    // "Add Image" adds a second card, so the chain has two. "Edit Image" replaces the picture and
    // keeps one card. Both open the same "Add image" file dialog.
    QTest::newRow("Tab, picture replaced") << 1 << false << true << "Edit Image" << screenOrder(1);
}

void TestExpressionPatternForm::focusChain()
{
    QFETCH(int, images);
    QFETCH(bool, backwards);
    QFETCH(bool, wide);
    QFETCH(QString, picture);
    QFETCH(QStringList, chain);

    FixtureLibrary library(QStringLiteral("focus.trd"), patternRowsSql(1, 0));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    addImages(&pattern, images);
    // The chain lists the organs of `newLibraryOrgans`, so the registry must hold exactly those
    // 15.
    QCOMPARE(TypeRegistry::instance()->organExpressions().size(), newLibraryOrgans.size());

    ExpressionPatternForm form(&pattern, library.db());
    // Wide enough for the whole organ bar, or as the dialog first opens.
    if (wide)
        form.resize(1500, 900);
    // The later picture is a green PNG added through the button with that text. The checks confirm
    // it reached the pattern before the walk starts.
    if (!picture.isEmpty()) {
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("later.png"));
        QVERIFY(writeFile(path, pngBytes(Qt::green)));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QPushButton *button = nullptr;
        for (QPushButton *candidate : form.findChildren<QPushButton *>()) {
            if (candidate->text() == picture)
                button = candidate;
        }
        QVERIFY(button);
        ModalDriver driver;
        driver.expectFileDialog(QStringLiteral("Add image")).typePath(path);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QCOMPARE(pattern.images().last()->data(), pngBytes(Qt::green));
    }
    auto *first = form.findChild<QComboBox *>(QStringLiteral("publicationCombo"));
    QVERIFY(first);
    // 120 steps are more than the 58 names of the longest expected chain.
    const QStringList walked
            = backwards ? backtabChain(&form, first, 120) : tabChain(&form, first, 120);
    QCOMPARE(walked, chain);
}

void TestExpressionPatternForm::spacePressesOrgan_data()
{
    QTest::addColumn<QString>("organ");
    QTest::addColumn<QString>("term");
    // The small stand-in ontology has no term of that name.
    QTest::addColumn<bool>("publishedTerm");

    QTest::newRow("first organ, with a term") << "Brain"
                                              << "brain" << false;
    QTest::newRow("organ without a term") << "Neoblast" << QString() << false;
    // Only this row needs the published ontology, and the macro may stop the row when it is
    // absent.
    QTest::newRow("last organ") << "Protonephridia"
                                << "protonephridia" << true;
}

void TestExpressionPatternForm::spacePressesOrgan()
{
    QFETCH(QString, organ);
    QFETCH(QString, term);
    QFETCH(bool, publishedTerm);
    if (publishedTerm)
        TARVEL_REQUIRE_PUBLISHED_ONTOLOGY();

    FixtureLibrary library(QStringLiteral("space.trd"), patternRowsSql(1, 0));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    ExpressionPatternForm form(&pattern, library.db());
    form.show();
    // The window must be active so that key presses reach the widget that has focus.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // From the last pen tool, Tab by Tab to the organ.
    auto *undo = form.findChild<QPushButton *>(QStringLiteral("undoButton"));
    QVERIFY(undo);
    undo->setFocus(Qt::OtherFocusReason);
    // Counting from undoButton, Brain takes 1 Tab and Protonephridia takes 15, its place in the
    // list plus one.
    const int steps = newLibraryOrgans.indexOf(organ) + 1;
    QVERIFY(steps > 0);
    for (int step = 0; step < steps; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget());
    QVERIFY2(button, qPrintable(focusName(QApplication::focusWidget())));
    QCOMPARE(button->text(), organ);
    QVERIFY(!button->defaultAction()->isChecked());
    // The organ strip scrolled to show it.
    auto *strip = form.findChild<QScrollArea *>(QStringLiteral("organsArea"));
    QVERIFY(strip);
    // The button's rectangle in the strip's viewport coordinates must lie wholly inside the
    // viewport.
    const QRect onStrip(button->mapTo(strip->viewport(), QPoint()), button->size());
    QVERIFY2(strip->viewport()->rect().contains(onStrip), qPrintable(organ));

    // Space toggles the organ like a click: it adds the organ and its term ("brain" for Brain,
    // none for Neoblast), and focus stays on the button.
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(button->defaultAction()->isChecked());
    QCOMPARE(pattern.organs().size(), 1);
    QCOMPARE(pattern.organs().first()->organExpression()->name(), organ);
    QStringList terms;
    for (AnnotatedOntologyTerm *annotated : pattern.annotatedTerms())
        terms << annotated->termName();
    QCOMPARE(terms, term.isEmpty() ? QStringList() : QStringList {term});
    QCOMPARE(QApplication::focusWidget(), button);

    // Space again takes it back, as a second click does.
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(!button->defaultAction()->isChecked());
    QVERIFY(pattern.organs().isEmpty());
    QVERIFY(pattern.annotatedTerms().isEmpty());
}

void TestExpressionPatternForm::tabLeavesText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");

    // For each text field, the widget Tab reaches next and the one Shift+Tab reaches before it.
    QTest::newRow("comment") << "commentEdit"
                             << "patternView"
                             << "newGeneButton";
    QTest::newRow("caption") << "captionEdit"
                             << "republishCheck"
                             << "imageNameEdit";
}

void TestExpressionPatternForm::tabLeavesText()
{
    QFETCH(QString, field);
    QFETCH(QString, next);
    QFETCH(QString, previous);

    FixtureLibrary library(QStringLiteral("tabtext.trd"), patternRowsSql(1, 0));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);
    ExpressionPattern pattern(&worm);
    addImages(&pattern, 1);
    // The caption is cleared so that the typed text becomes the whole caption.
    pattern.images().first()->setCaption(QString());
    ExpressionPatternForm form(&pattern, library.db());
    form.resize(1500, 900);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto *edit = form.findChild<QWidget *>(field);
    QVERIFY(edit);
    edit->setFocus(Qt::OtherFocusReason);
    // Tab and Shift+Tab move focus out of the text instead of inserting a tab. Shift+Tab from the
    // next widget returns to the field, and again goes to the previous one.
    QTest::keyClicks(edit, QStringLiteral("dorsal stripe"));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(focusName(QApplication::focusWidget()), next);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Backtab);
    QCOMPARE(focusName(QApplication::focusWidget()), previous);

    // Neither Tab went into the text.
    if (auto *comment = qobject_cast<QTextEdit *>(edit)) {
        QCOMPARE(comment->toPlainText(), QStringLiteral("dorsal stripe"));
        QCOMPARE(pattern.comment(), QStringLiteral("dorsal stripe"));
    } else {
        auto *caption = qobject_cast<QPlainTextEdit *>(edit);
        QVERIFY(caption);
        QCOMPARE(caption->toPlainText(), QStringLiteral("dorsal stripe"));
        QCOMPARE(pattern.images().first()->caption(), QStringLiteral("dorsal stripe"));
    }
}

// Builds the program's main for this test class.
TARVEL_TEST_MAIN(TestExpressionPatternForm)
#include "tst_expressionpatternform.moc"
