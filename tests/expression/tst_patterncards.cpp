/*
 * Drives the morphology dialog's row of expression-pattern cards on a fixture library built from
 * SQL: showing cards, editing, copying, removing and adding patterns, redrawing on a species
 * change, and building canvases only for cards in sight. Each test calls openForm, which replaces
 * the library, the morphology and the form in that order. cleanup destroys them in the reverse
 * order, so the form goes before the morphology it was given and the library goes last. Modal
 * dialogs and message boxes are answered by a ModalDriver whose expectations are set before the
 * click that opens them. Snapshots of the record tables show which actions write at once and which
 * wait for the morphology's save.
 */
#include "DB.h"
#include "DialogFields.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternView.h"
#include "ExpressionPatternWidget.h"
#include "ExpressionPatternsWidget.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyItem.h"
#include "RecordFixtures.h"
#include "TestMain.h"

#include <memory>

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Patterns 20 and 21 on the script's morphology 1 (piwi-1, "Stem cells"),
// each with an image; pattern 22 has no gene. A trigger can make the
// library refuse every change of a pattern row.
QString cardRows(int patterns)
{
    // The pattern count is passed through; the tests look up the first pattern as Id 20 and expect
    // its comment to read "pattern 20".
    return patternRowsSql(1, patterns, 20);
}

// Pattern 22 keeps a colour and a publication but no gene. copyCard uses it to reach the
// empty-pattern warning and removes it before the morphology's OK.
const QString patternWithoutGene = QStringLiteral(
        "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, Color)"
        " VALUES (22, 1, NULL, 1, 'no gene', '#00ff00');");
// Aborts every UPDATE on ExpressionPattern with the message that editCard looks for in the error
// box; editCard drops the trigger before its final save.
const QString refusePatternChanges
        = QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ExpressionPattern"
                         " BEGIN SELECT RAISE(ABORT, 'patterns are frozen'); END;");

// Only visible buttons count, so a button with the same text on a hidden part of the widget is
// skipped; returns null when none matches.
QPushButton *buttonIn(QWidget *widget, const QString &text)
{
    const QList<QPushButton *> buttons = widget->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

// A card's button, clicked as a curator would: the card brought into sight
// first, where it is built.
bool clickOnCard(ExpressionPatternsWidget *row, ExpressionPatternWidget *card, const QString &text)
{
    // Cards out of sight are not built and have no buttons, so the card is scrolled into view
    // first. qWaitFor gives up after its default timeout, and the false result then fails the
    // caller's QVERIFY.
    row->ensureWidgetVisible(card);
    if (!QTest::qWaitFor([card] { return card->isBuilt(); }))
        return false;
    QPushButton *button = buttonIn(card, text);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Does not scroll, unlike clickOnCard. A missing button only logs a warning, so the test carries
// on and fails at its later checks.
void click(QWidget *widget, const QString &text)
{
    QPushButton *button = buttonIn(widget, text);
    if (!button) {
        qWarning("no button %s", qPrintable(text));
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void typeComment(QDialog *form, const QString &text)
{
    auto *edit = form->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
    if (!edit)
        return;
    // Select-all and delete come before typing, so the new text replaces the shown comment instead
    // of adding to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void pick(QDialog *form, const char *comboName, const QString &text)
{
    auto *combo = form->findChild<QComboBox *>(QLatin1String(comboName));
    if (!combo)
        return;
    // Moves one arrow key at a time toward the target, as a user would. The guard starts at the
    // item count, so an absent text (target -1) stops after count + 1 presses instead of looping
    // forever.
    const int target = combo->findText(text);
    for (int guard = combo->count(); combo->currentIndex() != target && guard >= 0; --guard)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// A grey drawing as the canvas stores it; inverted, every level differs.
QByteArray grayDrawing(bool inverted)
{
    // level = (x*4 + y) mod 256, so pixel (10, 3) is 43 and 212 when inverted. Because 255 is odd,
    // 255 - level never equals level.
    QImage gray(60, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        for (int x = 0; x < gray.width(); ++x) {
            const int level = (x * 4 + y) % 256;
            gray.scanLine(y)[x] = uchar(inverted ? 255 - level : level);
        }
    }
    return pngOf(gray);
}

} // namespace

class TestPatternCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardsShowTheirPatterns();
    void editCard_data();
    void editCard();
    void copyCard_data();
    void copyCard();
    void removeCard();
    void newPattern_data();
    void newPattern();
    void speciesChangeRedrawsCards();
    void viewsFollowSight();
    void cardDrawsWhatIsStored_data();
    void cardDrawsWhatIsStored();

private:
    void openForm(const QString &edits, bool stored = true);
    QList<ExpressionPatternWidget *> cards() const
    {
        return form->patternsWidget()->patternWidgets();
    }
    // OK in the morphology dialog, then the save its caller runs.
    int acceptAndSave();

    // Each openForm replaces these three; cleanup resets them form first, so the form never
    // outlives the morphology and library it was built on.
    std::unique_ptr<FixtureLibrary> library;
    std::unique_ptr<Morphology> morphology;
    std::unique_ptr<MorphologyForm> form;
};

void TestPatternCards::initTestCase()
{
    // QSettings uses these names to choose its store. init empties that store before each test, so
    // nothing saved by an earlier test carries over.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestPatternCards::init()
{
    QSettings().clear();
}

void TestPatternCards::cleanup()
{
    form.reset();
    morphology.reset();
    library.reset();
}

void TestPatternCards::openForm(const QString &edits, bool stored)
{
    // The edits SQL runs on top of the fixture; a non-empty error() means it failed, and the test
    // stops here.
    library.reset(new FixtureLibrary(QStringLiteral("cards.trd"), edits));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    if (stored) {
        morphology.reset(new Morphology(1, library->db()));
    } else {
        // A new morphology whose patterns are not stored either.
        const Morphology source(1, library->db());
        // Copied from the stored morphology 1; editCard expects this copy's dialogs to be titled
        // "New expression pattern".
        morphology.reset(new Morphology(source, false));
        morphology->setName(QStringLiteral("Unsaved"));
    }
    form.reset(new MorphologyForm(morphology.get(), library->db()));
    // The form is shown and waited for, so that layout sizes and the in-sight checks that build
    // cards behave as they do on screen.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

int TestPatternCards::acceptAndSave()
{
    // Clicks OK as a user would. Returns 0 if the form refused to accept; otherwise returns the
    // morphology's submit result, which callers treat as the saved Id when it is above 0.
    QTest::mouseClick(dialogButton(form.get(), QDialogButtonBox::Ok), Qt::LeftButton);
    if (form->result() != QDialog::Accepted)
        return 0;
    return morphology->submit(library->db());
}

void TestPatternCards::cardsShowTheirPatterns()
{
    openForm(cardRows(2) + patternWithoutGene);
    // Three cards: patterns 20 and 21 from cardRows, and 22 without a gene.
    QCOMPARE(cards().size(), 3);
    ExpressionPatternWidget *card = cards().at(0);
    QCOMPARE(card->width(), 250);
    QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("geneEdit"))->text(),
             QStringLiteral("piwi-1"));
    QCOMPARE(card->findChild<QTextEdit *>(QStringLiteral("publicationEdit"))->toPlainText(),
             QStringLiteral("Stem cells"));
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("publicationLabel"))->text(),
             QStringLiteral("<a href=\"http://example.org\">Publication</a>:"));
    // The first card is in sight once the form is shown, so its canvas already holds a drawing
    // item.
    QVERIFY(card->view()->drawingItem());
    // A card beyond the pane's width is built once it comes into sight.
    ExpressionPatternWidget *last = cards().at(2);
    form->patternsWidget()->ensureWidgetVisible(last);
    QTRY_VERIFY(last->isBuilt());
    QCOMPARE(last->findChild<QLineEdit *>(QStringLiteral("geneEdit"))->text(), QString());

    // The first cards share the free width; the last keeps its size, and a
    // stretch closes the row.
    auto *row = qobject_cast<QBoxLayout *>(form->patternsWidget()->box()->layout());
    QVERIFY(row);
    // Six items: items 0 and 2 stretch by 1, item 1 is a 5-pixel spacer, item 4 is the last card
    // with stretch 0, and item 5 is the closing spacer.
    QCOMPARE(row->count(), 6);
    QCOMPARE(row->stretch(0), 1);
    QCOMPARE(row->itemAt(1)->spacerItem()->sizeHint().width(), 5);
    QCOMPARE(row->stretch(2), 1);
    QCOMPARE(row->stretch(4), 0);
    QVERIFY(row->itemAt(5)->spacerItem());
}

void TestPatternCards::editCard_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("refused");

    // The refused case is tried only on a stored morphology, because edits on the unsaved copy
    // reach no pattern row for the trigger to refuse.
    QTest::newRow("stored, Cancel") << true << false << false;
    QTest::newRow("stored, OK") << true << true << false;
    QTest::newRow("stored, OK refused") << true << true << true;
    QTest::newRow("new morphology, Cancel") << false << false << false;
    QTest::newRow("new morphology, OK") << false << true << false;
}

void TestPatternCards::editCard()
{
    QFETCH(bool, stored);
    QFETCH(bool, accept);
    QFETCH(bool, refused);

    // The trigger is added only for the refused row. The snapshot taken before the click is the
    // baseline for every check that nothing was written.
    openForm(cardRows(2) + (refused ? refusePatternChanges : QString()), stored);
    const QStringList before = snapshot(*library, recordTables());
    ExpressionPatternWidget *card = cards().at(0);
    ExpressionPattern *pattern = card->pattern();
    // Kept so the test can tell whether OK replaced the card's view.
    ExpressionPatternView *oldView = card->view();

    ModalDriver driver;
    // A pattern of the stored morphology opens for editing; a pattern of the unsaved copy opens
    // under the new-pattern title.
    const QString title = stored ? "Edit expression pattern" : "New expression pattern";
    // Changes the dialog makes to the pattern it edits: the comment and an
    // image removed.
    auto edit = [accept](QDialog *dialog) {
        typeComment(dialog, QStringLiteral("edited"));
        // Only the first visible Remove is clicked, which takes the pattern's single image, so
        // none is left after OK.
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Remove") && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
        }
        QTest::mouseClick(
                dialogButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
    };
    driver.expectDialog(title, edit);
    // On a refused save, the error box comes after OK and is answered Cancel, and then the same
    // dialog reopens. Both expectations are queued in that order before the click.
    if (refused) {
        driver.expectMessageBox(QStringLiteral("Cannot save expression pattern"))
                .icon(QMessageBox::Critical)
                .textContains(QStringLiteral("patterns are frozen"))
                .answer(QMessageBox::Cancel);
        // The dialog comes back on what was entered.
        driver.expectDialog(title, [](QDialog *dialog) {
            auto *comment = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
            QCOMPARE(comment->toPlainText(), QStringLiteral("edited"));
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        });
    }
    click(card, QStringLiteral("Edit"));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // Changes count only when OK was pressed and nothing refused them. Cancelled and refused edits
    // keep the comment "pattern 20" and one image.
    const bool taken = accept && !refused;
    QCOMPARE(pattern->comment(), taken ? QStringLiteral("edited") : QStringLiteral("pattern 20"));
    QCOMPARE(pattern->images().size(), taken ? 0 : 1);
    // The card keeps the same pattern object either way; only its view may be replaced.
    QCOMPARE(card->pattern(), pattern);
    // Redrawn only after OK.
    QCOMPARE(card->view() != oldView, taken);

    // Saved at once on a stored morphology; otherwise only with it.
    const QString comment = "SELECT Comment FROM ExpressionPattern WHERE Id = 20";
    if (stored && taken) {
        QCOMPARE(library->value(comment).toString(), QStringLiteral("edited"));
        QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionImage WHERE ExpressionPattern = 20")
                         .toInt(),
                 0);
    } else {
        QCOMPARE(snapshot(*library, recordTables()), before);
    }

    // The trigger must be dropped before the final save, because that save also updates pattern
    // rows.
    if (refused)
        QVERIFY(library->exec(QStringLiteral("DROP TRIGGER refuse;")));
    const int id = acceptAndSave();
    QVERIFY(id > 0);
    // For a stored morphology whose edit was cancelled or refused, the save leaves the tables as
    // they were, so the row checks below do not apply.
    if (stored && !taken) {
        // The morphology's save wrote nothing the curator cancelled.
        QCOMPARE(snapshot(*library, recordTables()), before);
        return;
    }
    // The rows are read under the Id the save returned, so one check serves both the stored
    // morphology and the unsaved copy. Ordering by Id puts the edited pattern first.
    const QList<Row> rows = library->rows(
            QStringLiteral("SELECT Comment, (SELECT COUNT(*) FROM ExpressionImage WHERE "
                           "ExpressionPattern = p.Id) FROM ExpressionPattern p WHERE Morphology = "
                           "%1 ORDER BY Id")
                    .arg(id));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value(0).toString(),
             taken ? QStringLiteral("edited") : QStringLiteral("pattern 20"));
    QCOMPARE(rows.at(0).value(1).toInt(), taken ? 0 : 1);
    QCOMPARE(rows.at(1).value(0).toString(), QStringLiteral("pattern 21"));
    // No pattern was ever written without its morphology.
    QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology IS NULL"
                            " OR Morphology = 0")
                     .toInt(),
             0);
}

void TestPatternCards::copyCard_data()
{
    // card indexes the three cards: 1 is pattern 21, and 2 is the pattern without a gene, which
    // gives the warning instead of the dialog. cardsAfter is 4 only when the copy is accepted.
    QTest::addColumn<int>("card");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("cardsAfter");

    QTest::newRow("copy, OK") << 1 << true << 4;
    QTest::newRow("copy, Cancel") << 1 << false << 3;
    QTest::newRow("no gene") << 2 << false << 3;
}

void TestPatternCards::copyCard()
{
    QFETCH(int, card);
    QFETCH(bool, accept);
    QFETCH(int, cardsAfter);

    openForm(cardRows(2) + patternWithoutGene);
    // A narrow form makes four cards overflow the row, which gives the scroll bar a range to
    // check.
    form->resize(500, 600);
    const QStringList before = snapshot(*library, recordTables());
    ModalDriver driver;
    QString commentShown;
    if (card == 2) {
        driver.expectMessageBox(QStringLiteral("ExpressionPattern is empty"))
                .icon(QMessageBox::Warning)
                .text(QStringLiteral("An empty ExpressionPattern cannot be copied. Please, edit  "
                                     "the ExpressionPattern first before copying."))
                .buttons(QMessageBox::Ok, QMessageBox::Ok)
                .answer(QMessageBox::Ok);
    } else {
        driver.expectDialog(QStringLiteral("New expression pattern"), [&](QDialog *dialog) {
            commentShown
                    = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"))->toPlainText();
            QTest::mouseClick(
                    dialogButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                    Qt::LeftButton);
        });
    }
    QVERIFY(clickOnCard(form->patternsWidget(), cards().at(card), QStringLiteral("Copy")));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(cards().size(), cardsAfter);
    QCOMPARE(morphology->expressionPatterns().size(), cardsAfter);
    // A copy, accepted or not, writes nothing until the morphology is saved.
    QCOMPARE(snapshot(*library, recordTables()), before);
    if (card == 2)
        return;
    QCOMPARE(commentShown, QStringLiteral("pattern 21"));
    // The row shows its right end once the layout settled.
    QScrollBar *bar = form->patternsWidget()->horizontalScrollBar();
    // QTRY polls because the layout and the scroll position settle only through later events.
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    if (!accept)
        return;
    // The copy has Id 0 because it is not stored yet.
    QCOMPARE(cards().last()->pattern()->id(), 0);
    // The card without gene would refuse the morphology's OK.
    QVERIFY(clickOnCard(form->patternsWidget(), cards().at(2), QStringLiteral("Remove")));
    QVERIFY(acceptAndSave() > 0);
    // After the save, two rows carry the comment "pattern 21": the original and its copy.
    QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = 1"
                            " AND Comment = 'pattern 21'")
                     .toInt(),
             2);
}

void TestPatternCards::removeCard()
{
    openForm(cardRows(2));
    ExpressionPattern *second = cards().at(1)->pattern();
    QVERIFY(clickOnCard(form->patternsWidget(), cards().at(0), QStringLiteral("Remove")));
    QCOMPARE(cards().size(), 1);
    // Removing the first card leaves the second card's pattern object both in the row and in the
    // morphology's list.
    QCOMPARE(cards().at(0)->pattern(), second);
    QCOMPARE(morphology->expressionPatterns(), QList<ExpressionPattern *> {second});
    // Only the morphology's save erases the row.
    QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionPattern WHERE Id = 20").toInt(), 1);
    QVERIFY(clickOnCard(form->patternsWidget(), cards().at(0), QStringLiteral("Remove")));
    QCOMPARE(cards().size(), 0);
    // With no cards left, the row's layout holds nothing, neither spacers nor the closing stretch.
    QCOMPARE(form->patternsWidget()->box()->layout()->count(), 0);
    QVERIFY(acceptAndSave() > 0);
    // After the save, no rows remain in any of the three tables.
    QCOMPARE(library->count(QStringLiteral("ExpressionPattern")), 0);
    QCOMPARE(library->count(QStringLiteral("ExpressionImage")), 0);
    QCOMPARE(library->count(QStringLiteral("RegionExpression")), 0);
}

void TestPatternCards::newPattern_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accept");

    QTest::newRow("button, OK") << "button" << true;
    QTest::newRow("button, Cancel") << "button" << false;
    QTest::newRow("menu, OK") << "menu" << true;
}

void TestPatternCards::newPattern()
{
    QFETCH(QString, how);
    QFETCH(bool, accept);

    // One stored pattern plus a second gene, wnt-1 with Id 2, for the dialog to pick.
    openForm(cardRows(1) + "INSERT INTO Gene (Id, Name) VALUES (2, 'wnt-1');");
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("New expression pattern"), [accept](QDialog *dialog) {
        pick(dialog, "geneCombo", QStringLiteral("wnt-1"));
        pick(dialog, "publicationCombo", QStringLiteral("Stem cells"));
        QTest::mouseClick(
                dialogButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
    });
    // The menu action and the button are two routes into the same dialog.
    if (how == QLatin1String("menu"))
        form->newPatternAction()->trigger();
    else
        click(form.get(), QStringLiteral("New Expression Pattern"));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(cards().size(), accept ? 2 : 1);
    if (!accept) {
        QCOMPARE(morphology->expressionPatterns().size(), 1);
        return;
    }
    ExpressionPattern *added = cards().last()->pattern();
    QCOMPARE(added->color(), QColor(0, 255, 0));
    QCOMPARE(cards().last()->findChild<QLineEdit *>(QStringLiteral("geneEdit"))->text(),
             QStringLiteral("wnt-1"));
    // Still one stored pattern: the added pattern waits for the morphology's save, which then
    // writes gene 2.
    QCOMPARE(library->count(QStringLiteral("ExpressionPattern")), 1);
    QVERIFY(acceptAndSave() > 0);
    QCOMPARE(library->value("SELECT Gene FROM ExpressionPattern WHERE Id <> 20").toInt(), 2);
}

void TestPatternCards::speciesChangeRedrawsCards()
{
    openForm(cardRows(2));
    // Species 1 has a head of its own; species 2 the plain end cap.
    QList<QPainterPath> before;
    for (ExpressionPatternWidget *card : cards())
        before << card->view()->morphologyItem()->path();
    const QStringList stored = snapshot(*library, recordTables());
    QComboBox *combo = form->speciesCombo();
    // One step down in the species combo reaches species 2. Every card's worm outline must then
    // change and match an item built fresh from the morphology, while the library stays unchanged.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("Schmidtea mediterranea"));
    for (int i = 0; i < cards().size(); ++i) {
        MorphologyItem *worm = cards().at(i)->view()->morphologyItem();
        QVERIFY(worm->path() != before.at(i));
        // A fresh item built on the changed morphology gives the expected path.
        QCOMPARE(worm->path(), MorphologyItem(morphology.get(), nullptr, false, false).path());
    }
    QCOMPARE(snapshot(*library, recordTables()), stored);
}

// Thousands of cards must not hold thousands of canvases: a card draws
// its pattern once it comes into sight.
void TestPatternCards::viewsFollowSight()
{
    // Forty patterns starting at Id 20, far more than a 900-pixel-wide form shows at once.
    openForm(patternRowsSql(1, 40, 20));
    form->resize(900, 600);
    QCOMPARE(cards().size(), 40);
    QTRY_VERIFY(cards().first()->hasView());
    // The last card is out of sight after show and has no canvas yet.
    QVERIFY(!cards().last()->hasView());
    QScrollBar *bar = form->patternsWidget()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY(cards().last()->hasView());
    int live = 0;
    for (ExpressionPatternWidget *card : cards())
        live += card->hasView() ? 1 : 0;
    // No more than 17 of the 40 cards may hold a canvas after scrolling to the end.
    QVERIFY2(live <= 17, qPrintable(QString::number(live)));
    bar->setValue(0);
    // Scrolling back to the start gives the first card a canvas again.
    QTRY_VERIFY(cards().first()->hasView());
}

void TestPatternCards::cardDrawsWhatIsStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readable");

    const QByteArray drawing = grayDrawing(false);
    // The rows are: the stored grey drawing as it is, bytes that are no picture, and the pattern's
    // drawing or colour changed between loading and first sight.
    QTest::newRow("as stored") << drawing << "none" << true;
    QTest::newRow("unreadable") << QByteArray("not a picture") << "none" << false;
    QTest::newRow("drawing changed before the card is seen") << drawing << "drawing" << true;
    QTest::newRow("colour changed before the card is seen") << drawing << "colour" << true;
}

// The card's canvas is read while the dialog shows: it must come out as a
// canvas made there and then from what the pattern holds when it is seen.
void TestPatternCards::cardDrawsWhatIsStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, change);
    QFETCH(bool, readable);

    // The stored bytes, readable or not, go into the Drawing column as the literal that hex()
    // builds.
    library.reset(new FixtureLibrary(
            QStringLiteral("drawings.trd"),
            cardRows(1)
                    + QStringLiteral("UPDATE ExpressionPattern SET Drawing = %1 WHERE Id = 20;")
                              .arg(hex(stored))));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    morphology.reset(new Morphology(1, library->db()));
    // The form is built but not shown, so the card exists without a canvas and any change made now
    // comes before its first drawing.
    form.reset(new MorphologyForm(morphology.get(), library->db()));
    ExpressionPatternWidget *card = cards().value(0);
    QVERIFY(card && card->isBuilt() && !card->hasView());
    QCOMPARE(card->pattern()->drawing(), stored);
    if (change == QLatin1String("drawing"))
        card->pattern()->setDrawingBytes(grayDrawing(true));
    if (change == QLatin1String("colour"))
        card->pattern()->setColor(Qt::green);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(card->hasView());

    ExpressionPatternView *view = card->view();
    ExpressionPatternDrawingItem *item = view->drawingItem();
    QVERIFY(item);
    // Unreadable bytes are flagged on the item, and the view's notice is then shown; readable
    // bytes leave the notice hidden.
    QCOMPARE(item->storedDrawingUnreadable(), !readable);
    QCOMPARE(view->drawingNotice()->isHidden(), readable);
    // A drawing item made now from the pattern as it stands is the reference. The card's item must
    // render the same pixels, so changes made before sight must appear in it.
    const ExpressionPatternDrawingItem made(card->pattern(), view->morphologyItem(), false);
    QCOMPARE(item->getPixmap().toImage(), made.getPixmap().toImage());
    if (readable)
        QCOMPARE(item->getPixmap().size(), QSize(60, 200));
}

TARVEL_TEST_MAIN(TestPatternCards)
#include "tst_patterncards.moc"
