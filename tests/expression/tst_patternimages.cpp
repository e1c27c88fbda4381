/*
 * Tests the card that edits one image of an expression pattern: its name, caption, republish
 * state, evidence type and picture. Each is shown from the record and written back to the
 * ExpressionImage as the user edits; the picture view's save menu and refusal notice are tested
 * too. ShownCard puts a card in its own active window and finds its four fields through their
 * labels' buddies, so each test works on the widgets a user would. Most tests load a fixture
 * library, read pattern 1 and take its first image, and a submit of the pattern then shows what
 * reaches the database. A ModalDriver answers dialogs and message boxes and is set up before the
 * click that opens them.
 */
#include "DB.h"
#include "Evidence.h"
#include "ExpressionImage.h"
#include "ExpressionImageWidget.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternImageWidget.h"
#include "ModalDriver.h"
#include "RecordFixtures.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"
#include "ViewNotice.h"

#include <memory>

#include <QAbstractItemView>
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Evidence names ordered as the combo lists them (by name).
const char *const unknownName = "Unknown";
// The data rows pair these names with evidence Ids: 1 for Unknown, 2 for protein and 3 for
// transcript.
const char *const proteinName = "spatial pattern of protein expression evidence";
const char *const transcriptName = "spatial pattern of transcript expression evidence";

// The field that a form row labels.
template<typename T>
T *field(QWidget *card, const QString &label)
{
    // Finds the label whose text matches exactly, colon included, and returns its buddy cast to T.
    // Returns null if no label matches or if the buddy is of another type.
    const QList<QLabel *> labels = card->findChildren<QLabel *>();
    for (QLabel *candidate : labels) {
        if (candidate->text() == label)
            return qobject_cast<T *>(candidate->buddy());
    }
    return nullptr;
}

QPushButton *button(QWidget *parent, const QString &text)
{
    // Returns the first button with exactly this text, visible or not, or null if there is none.
    const QList<QPushButton *> buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

void clickDialogButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    // A failed QVERIFY returns from this helper only: the click is skipped, and the caller carries
    // on with the failure recorded.
    QVERIFY(box && box->button(which));
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// A picture with a white border round a coloured middle, so trimming shows.
QByteArray framedPng(const QColor &middle, int width, int height, const char *format = "PNG")
{
    // Each side gets 4 more pixels, a 2-pixel white frame on every edge, so framedPng(blue, 7, 5)
    // yields an 11 by 9 picture whose middle 7 by 5 is blue.
    QImage image(width + 4, height + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(2, 2, width, height, middle);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format argument lets the same helper write BMP as well as PNG.
    image.save(&buffer, format);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A card on its own window, shown and active so that focus moves.
struct ShownCard
{
    explicit ShownCard(ExpressionImage *image, DB *db)
    {
        window.reset(new QWidget);
        auto *layout = new QVBoxLayout(window.get());
        card = new ExpressionPatternImageWidget(image, db, window.get());
        layout->addWidget(card);
        window->resize(400, 500);
        window->show();
        window->activateWindow();
        // Records whether the window really became active, since typing and the focus checks
        // depend on it; complete() requires it.
        active = QTest::qWaitForWindowActive(window.get());
        // Fields are found by their label text, so a renamed label leaves a null pointer and makes
        // complete() false.
        name = field<QLineEdit>(card, QStringLiteral("Name:"));
        caption = field<QPlainTextEdit>(card, QStringLiteral("Caption:"));
        republish = field<QCheckBox>(card, QStringLiteral("Repub:"));
        evidence = field<QComboBox>(card, QStringLiteral("Evidence:"));
    }

    // Each test checks this before using any of the field pointers.
    bool complete() const { return active && name && caption && republish && evidence; }
    // Looks the view up again on each call, because replacing the picture makes a new view widget.
    ExpressionImageWidget *view() const { return card->findChild<ExpressionImageWidget *>(); }

    std::unique_ptr<QWidget> window;
    ExpressionPatternImageWidget *card = nullptr;
    QLineEdit *name = nullptr;
    QPlainTextEdit *caption = nullptr;
    QCheckBox *republish = nullptr;
    QComboBox *evidence = nullptr;
    bool active = false;
};

// Clicks the box where a user does: on its indicator.
void clickCheckBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    // The click point is the centre of the style's click area for this check box, worked out from
    // the box's own style options.
    const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, area.center());
}

// Types a text with line breaks into the caption editor as a user does.
void typeCaption(QPlainTextEdit *edit, const QString &text)
{
    // Clicking the viewport gives the editor focus; select-all and backspace then clear the old
    // caption.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Lines are split on newlines and joined with Return presses, so "a\nb" types a, Return, b.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, lines.at(i));
    }
}

QString imageRowsSql()
{
    // Pattern 1 with image 1 (evidence 2, republishable 2) from the fixture,
    // and pattern 2 whose image also has evidence 2.
    return patternRowsSql(1, 2);
}

} // namespace

class TestPatternImages : public QObject
{
    Q_OBJECT

private slots:
    void cardShowsRecord_data();
    void cardShowsRecord();
    void nameAsTyped_data();
    void nameAsTyped();
    void captionSimplified_data();
    void captionSimplified();
    void republishCycles_data();
    void republishCycles();
    void evidenceChosen_data();
    void evidenceChosen();
    void evidenceThroughDialog_data();
    void evidenceThroughDialog();
    void replacePicture_data();
    void replacePicture();
    void acceptability_data();
    void acceptability();
    void removeCard();
    void savedPatternHoldsCard();
    void pictureMenuSavesOwnSize();
    void deleteImageLeavesPattern();
    void refusedPictureSaysWhy_data();
    void refusedPictureSaysWhy();
};

void TestPatternImages::cardShowsRecord_data()
{
    // republishable maps to the box state: 0 unchecked, 1 partly checked, 2 checked, and the odd
    // value 7 also shows as checked. An evidence of 0 is stored as NULL and leaves the combo
    // empty.
    QTest::addColumn<int>("republishable");
    QTest::addColumn<int>("evidence");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("evidenceText");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("stored, protein evidence") << 2 << 2 << int(Qt::Checked) << proteinName << true;
    QTest::newRow("undecided, unknown")
            << 1 << 1 << int(Qt::PartiallyChecked) << unknownName << true;
    QTest::newRow("not republishable, no evidence")
            << 0 << 0 << int(Qt::Unchecked) << QString() << true;
    QTest::newRow("odd value reads checked, bad bytes")
            << 7 << 3 << int(Qt::Checked) << transcriptName << false;
}

void TestPatternImages::cardShowsRecord()
{
    QFETCH(int, republishable);
    QFETCH(int, evidence);
    QFETCH(int, state);
    QFETCH(QString, evidenceText);
    QFETCH(bool, decodes);

    // One UPDATE sets Republishable and Evidence on every image row. For the bad-bytes row it also
    // overwrites Data with bytes that do not decode.
    const QString edit
            = QStringLiteral("UPDATE ExpressionImage SET Republishable=%1, Evidence=%2%3;")
                      .arg(republishable)
                      .arg(evidence ? QString::number(evidence) : QStringLiteral("NULL"))
                      .arg(decodes ? QString() : QStringLiteral(", Data=X'00112233'"));
    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql() + edit);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();

    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());
    QCOMPARE(shown.name->text(), QStringLiteral("figure 1"));
    QCOMPARE(shown.caption->toPlainText(), QStringLiteral("caption 1"));
    QCOMPARE(shown.card->captionText(), QStringLiteral("caption 1"));
    QCOMPARE(int(shown.republish->checkState()), state);
    QCOMPARE(shown.evidence->currentText(), evidenceText);
    // Index -1, no selection, occurs only when the evidence is NULL.
    QCOMPARE(shown.evidence->currentIndex() == -1, evidence == 0);
    // The drop-down list must be at least 400 pixels wide and the card at least 250.
    QVERIFY(shown.evidence->view()->minimumWidth() >= 400);
    QVERIFY(shown.card->minimumWidth() >= 250);
    // Building the card writes nothing into the record.
    QCOMPARE(int(image->republishable()), republishable);
    QCOMPARE(image->evidence() ? image->evidence()->id() : 0, evidence);

    ExpressionImageWidget *view = shown.view();
    QVERIFY(view);
    const QList<QGraphicsItem *> items = view->scene()->items();
    QCOMPARE(items.size(), 1);
    auto *item = qgraphicsitem_cast<QGraphicsPixmapItem *>(items.first());
    QVERIFY(item);
    QCOMPARE(item->pos(), QPointF(0, 0));
    // A decodable picture is shown at its own 4 by 3; undecodable data is shown as a 100 by 100
    // red square instead.
    if (decodes) {
        QCOMPARE(item->pixmap().size(), QSize(4, 3));
        QVERIFY(!allRed(item->pixmap()));
    } else {
        QCOMPARE(item->pixmap().size(), QSize(100, 100));
        QVERIFY(allRed(item->pixmap()));
    }
    // Upright: no mirrored axis.
    QVERIFY(view->transform().m22() > 0);
}

void TestPatternImages::nameAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("other name") << "figure 2b";
    QTest::newRow("spaces kept") << "  fig.  3 ";
    QTest::newRow("cleared") << "";
}

void TestPatternImages::nameAsTyped()
{
    QFETCH(QString, typed);
    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());

    ModalDriver::typeInto(shown.name, typed);
    // Taken when editing ends, not on every key.
    QCOMPARE(image->name(), QStringLiteral("figure 1"));
    QTest::keyClick(shown.name, Qt::Key_Return);
    // The name is stored exactly as typed, with spaces and empty text kept, unlike the caption.
    QCOMPARE(image->name(), typed);
}

void TestPatternImages::captionSimplified_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "Dorsal view"
                           << "Dorsal view";
    QTest::newRow("spaces at the ends") << "   Dorsal view  "
                                        << "Dorsal view";
    // Each run of spaces and line breaks becomes one space and the ends are trimmed, so a caption
    // of only blanks is stored empty.
    QTest::newRow("inner runs and line breaks") << "Whole   mount\n\n in  situ\nday 7 "
                                                << "Whole mount in situ day 7";
    QTest::newRow("only blanks") << "  \n  "
                                 << "";
}

void TestPatternImages::captionSimplified()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());

    typeCaption(shown.caption, typed);
    // The record takes the caption as the user types, without Return or a focus change.
    QCOMPARE(image->caption(), stored);
    // The scans read the text as shown.
    QCOMPARE(shown.card->captionText(), typed);
}

void TestPatternImages::republishCycles_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<int>>("afterClicks");
    // Each click moves 0 to 1, 1 to 2 and 2 back to 0. An odd stored value behaves like 2, so the
    // first click goes to 0.
    QTest::newRow("from not republishable") << 0 << QList<int> {1, 2, 0};
    QTest::newRow("from undecided") << 1 << QList<int> {2, 0, 1};
    QTest::newRow("from republishable") << 2 << QList<int> {0, 1, 2};
    QTest::newRow("from an odd value") << 9 << QList<int> {0, 1, 2};
}

void TestPatternImages::republishCycles()
{
    QFETCH(int, stored);
    QFETCH(QList<int>, afterClicks);
    FixtureLibrary library(
            QStringLiteral("a.trd"),
            imageRowsSql()
                    + QStringLiteral("UPDATE ExpressionImage SET Republishable=%1;").arg(stored));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());

    // The box and the record must agree after every click; the last state is the one the save
    // writes.
    for (int expected : afterClicks) {
        clickCheckBox(shown.republish);
        QCOMPARE(int(shown.republish->checkState()), expected);
        QCOMPARE(int(image->republishable()), expected);
    }
    QVERIFY(pattern.submit(library.db()) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT Republishable FROM ExpressionImage WHERE "
                                          "ExpressionPattern=1"))
                     .toInt(),
             afterClicks.last());
}

void TestPatternImages::evidenceChosen_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosen");
    // Keys act on the combo ordered Unknown, protein, transcript (Ids 1, 2, 3). Down from no
    // choice picks the first, End picks the last and Home picks the first.
    QTest::newRow("none, down picks the first") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("protein, down") << 2 << int(Qt::Key_Down) << 3;
    QTest::newRow("protein, up") << 2 << int(Qt::Key_Up) << 1;
    QTest::newRow("none, end") << 0 << int(Qt::Key_End) << 3;
    QTest::newRow("transcript, home") << 3 << int(Qt::Key_Home) << 1;
}

void TestPatternImages::evidenceChosen()
{
    QFETCH(int, stored);
    QFETCH(int, key);
    QFETCH(int, chosen);
    FixtureLibrary library(
            QStringLiteral("a.trd"),
            imageRowsSql()
                    + QStringLiteral("UPDATE ExpressionImage SET Evidence=%1;")
                              .arg(stored ? QString::number(stored) : QStringLiteral("NULL")));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());

    // The combo needs focus for the key press to change its choice.
    shown.evidence->setFocus();
    QTest::keyClick(shown.evidence, Qt::Key(key));
    // The registry's shared object, never a copy the card could free.
    QCOMPARE(image->evidence(), TypeRegistry::instance()->evidence(chosen));
    QVERIFY(image->evidence());

    QVERIFY(pattern.submit(library.db()) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT Evidence FROM ExpressionImage WHERE "
                                          "ExpressionPattern=1"))
                     .toInt(),
             chosen);
    // Choosing a type only links an existing one, so the Evidence table still holds three rows.
    QCOMPARE(library.count(QStringLiteral("Evidence")), 3);
}

void TestPatternImages::evidenceThroughDialog_data()
{
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("refused");

    // New... and Edit... are each tried accepted, cancelled, and accepted but refused by triggers
    // on the Evidence table.
    QTest::newRow("new, accepted") << "New..."
                                   << "New assay type"
                                   << "in situ hybridization" << true << false;
    QTest::newRow("new, cancelled") << "New..."
                                    << "New assay type"
                                    << "in situ hybridization" << false << false;
    QTest::newRow("new, refused by the file") << "New..."
                                              << "New assay type"
                                              << "in situ hybridization" << true << true;
    QTest::newRow("edit, accepted") << "Edit..."
                                    << "Edit assay type"
                                    << "immunostaining" << true << false;
    QTest::newRow("edit, cancelled") << "Edit..."
                                     << "Edit assay type"
                                     << "immunostaining" << false << false;
    QTest::newRow("edit, refused by the file") << "Edit..."
                                               << "Edit assay type"
                                               << "immunostaining" << true << true;
}

void TestPatternImages::evidenceThroughDialog()
{
    QFETCH(QString, buttonText);
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(bool, refused);
    const bool isNew = buttonText == QLatin1String("New...");

    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    if (refused) {
        // Both triggers abort with a message containing angle brackets, which the error box must
        // show escaped.
        QVERIFY(library.exec(QStringLiteral("CREATE TRIGGER refuseNew BEFORE INSERT ON Evidence "
                                            "BEGIN SELECT RAISE(ABORT, 'no new <types>'); END;"
                                            "CREATE TRIGGER refuseEdit BEFORE UPDATE ON Evidence "
                                            "BEGIN SELECT RAISE(ABORT, 'no new <types>'); END;")));
    }
    TypeRegistry *registry = TypeRegistry::instance();
    ExpressionPattern pattern(1, library.db());
    ExpressionPattern other(2, library.db());
    ExpressionImage *image = pattern.images().first();
    Evidence *before = image->evidence();
    // The images of both patterns start on the same shared evidence object, Id 2, so a rename
    // shows through the other pattern.
    QCOMPARE(before, registry->evidence(2));
    QCOMPARE(other.images().first()->evidence(), before);
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());
    QPushButton *open = button(shown.card, buttonText);
    QVERIFY(open);

    ModalDriver driver;
    driver.expectDialog(title, [typed, ok](QDialog *form) {
        auto *edit = form->findChild<QLineEdit *>();
        QVERIFY(edit);
        ModalDriver::typeInto(edit, typed);
        clickDialogButton(form, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    if (refused) {
        driver.expectMessageBox(QStringLiteral("Cannot save evidence"))
                .icon(QMessageBox::Critical)
                .buttons(QMessageBox::Cancel)
                .text(QStringLiteral("Unable to save the evidence (no new &lt;types&gt;)."))
                .answer(QMessageBox::Cancel);
    }
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    const QList<Row> rows
            = library.rows(QStringLiteral("SELECT Id, Name FROM Evidence ORDER BY Id"));
    // When cancelled or refused, the table, the shared object's name and the combo all stay as
    // they were.
    if (!ok || refused) {
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).at(1).toString(), QString::fromUtf8(proteinName));
        QCOMPARE(image->evidence(), before);
        QCOMPARE(before->name(), QString::fromUtf8(proteinName));
        QCOMPARE(shown.evidence->currentText(), QString::fromUtf8(proteinName));
        QCOMPARE(shown.evidence->count(), 3);
        return;
    }
    if (isNew) {
        // Stored at once, listed and chosen for the image.
        QCOMPARE(rows.size(), 4);
        // The new type's Id comes from the last row, and the registry must hand out the same
        // object that the image now holds.
        const int id = rows.last().at(0).toInt();
        QCOMPARE(rows.last().at(1).toString(), typed);
        QCOMPARE(shown.evidence->count(), 4);
        QCOMPARE(shown.evidence->currentText(), typed);
        QVERIFY(image->evidence());
        QCOMPARE(image->evidence(), registry->evidence(id));
        QCOMPARE(image->evidence()->name(), typed);
        // The other pattern keeps its type.
        QCOMPARE(before->name(), QString::fromUtf8(proteinName));
        QCOMPARE(other.images().first()->evidence(), before);
    } else {
        // The same row and the same object, renamed for every image using it.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).at(0).toInt(), 2);
        QCOMPARE(rows.at(1).at(1).toString(), typed);
        QCOMPARE(shown.evidence->count(), 3);
        QCOMPARE(shown.evidence->currentText(), typed);
        QCOMPARE(image->evidence(), before);
        QCOMPARE(before->name(), typed);
        QCOMPARE(other.images().first()->evidence()->name(), typed);
    }
    // The type stays even though the pattern is never saved.
    QCOMPARE(library.value(QStringLiteral("SELECT Evidence FROM ExpressionImage WHERE "
                                          "ExpressionPattern=1"))
                     .toInt(),
             2);
}

void TestPatternImages::replacePicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("boxText");

    // framedPng gives a 10 by 9 PNG and a 7 by 12 BMP. Text bytes bring up the error box, and an
    // empty file name means the file dialog is cancelled.
    QTest::newRow("png") << "new.png" << framedPng(Qt::green, 6, 5) << QString() << QString();
    QTest::newRow("bmp") << "new.bmp" << framedPng(Qt::yellow, 3, 8, "BMP") << QString()
                         << QString();
    QTest::newRow("not a picture")
            << "broken.png" << QByteArray("not an image at all") << "Cannot understand file"
            << "Unable to understand the format of the image file.";
    QTest::newRow("cancelled") << QString() << QByteArray() << QString() << QString();
}

void TestPatternImages::replacePicture()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);

    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    const QByteArray oldBytes = image->data();
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());
    QPointer<ExpressionImageWidget> oldView = shown.view();
    QVERIFY(oldView);

    // The file is written under the current directory, and its full path is typed into the file
    // dialog.
    const QString path = QDir::current().absoluteFilePath(file);
    ModalDriver driver;
    if (file.isEmpty()) {
        driver.expectFileDialog(QStringLiteral("Add image")).cancel();
    } else {
        QVERIFY(writeFile(path, bytes));
        driver.expectFileDialog(QStringLiteral("Add image")).typePath(path);
    }
    if (!boxTitle.isEmpty()) {
        driver.expectMessageBox(boxTitle)
                .icon(QMessageBox::Critical)
                .buttons(QMessageBox::Cancel)
                .text(boxText)
                .answer(QMessageBox::Cancel);
    }
    QTest::mouseClick(button(shown.card, QStringLiteral("Edit Image")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(!driver.seen().isEmpty());
    // The file dialog offers a single filter naming the four picture suffixes.
    QCOMPARE(driver.seen().first().nameFilters,
             QStringList {QStringLiteral("Images (*.bmp *.jpg *.jpeg *.png)")});

    // Name, caption, state and evidence stay whatever happens.
    QCOMPARE(image->name(), QStringLiteral("figure 1"));
    QCOMPARE(image->caption(), QStringLiteral("caption 1"));
    QCOMPARE(int(image->republishable()), 2);
    QCOMPARE(image->evidence(), TypeRegistry::instance()->evidence(2));

    // Only a chosen file that reads as a picture replaces the data. A cancel or the error box
    // keeps the old bytes and the old view.
    const bool replaced = !file.isEmpty() && boxTitle.isEmpty();
    if (!replaced) {
        QCOMPARE(image->data(), oldBytes);
        QCOMPARE(shown.view(), oldView.data());
        return;
    }
    // The file's bytes unchanged, and a new view of them.
    QCOMPARE(image->data(), bytes);
    // The old view was deleted, and exactly one view is left on the card.
    QVERIFY(oldView.isNull());
    QCOMPARE(shown.card->findChildren<ExpressionImageWidget *>().size(), 1);
    // The new view's pixmap keeps the file's full size, white frame included.
    QCOMPARE(shown.view()->pixmap().size(), QImage::fromData(bytes).size());
    QVERIFY(pattern.submit(library.db()) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT Data FROM ExpressionImage WHERE "
                                          "ExpressionPattern=1"))
                     .toByteArray(),
             bytes);
}

void TestPatternImages::acceptability_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("evidence");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");

    const QString captionTitle = QStringLiteral("Caption is empty");
    const QString captionText = QStringLiteral("The caption of an image cannot be left blank. "
                                               "Please, specify a caption for the image.");
    const QString nameTitle = QStringLiteral("Name is empty");
    const QString nameText = QStringLiteral("The name of an image cannot be left blank. Please, "
                                            "specify a name for this image.");
    const QString evidenceTitle = QStringLiteral("Evidence is empty");
    const QString evidenceText = QStringLiteral("The evidence of an image cannot be left blank. "
                                                "Please, specify an evidence for this image.");

    // The checks run caption, name, evidence, and only the first missing item is reported, with
    // focus moved to its field. A caption of spaces counts as empty.
    QTest::newRow("all missing: caption first")
            << ""
            << "" << false << captionTitle << captionText << "Caption:";
    QTest::newRow("blank caption counts as empty")
            << "   "
            << "fig" << true << captionTitle << captionText << "Caption:";
    QTest::newRow("caption given: name") << "cap"
                                         << "" << false << nameTitle << nameText << "Name:";
    QTest::newRow("name given: evidence")
            << "cap"
            << "fig" << false << evidenceTitle << evidenceText << "Evidence:";
    QTest::newRow("complete") << "cap"
                              << "fig" << true << QString() << QString() << QString();
}

void TestPatternImages::acceptability()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QFETCH(bool, evidence);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, focus);

    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    // A new image, as "Add image" of the pattern dialog makes it.
    auto *image = new ExpressionImage(&pattern, pngBytes(Qt::blue));
    pattern.addExpressionImage(image);
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());
    // A new image starts unchecked, with no evidence chosen.
    QCOMPARE(int(shown.republish->checkState()), int(Qt::Unchecked));
    QCOMPARE(shown.evidence->currentIndex(), -1);

    typeCaption(shown.caption, caption);
    ModalDriver::typeInto(shown.name, name);
    QTest::keyClick(shown.name, Qt::Key_Return);
    if (evidence) {
        shown.evidence->setFocus();
        // Down on a combo with no choice picks the first type, Unknown.
        QTest::keyClick(shown.evidence, Qt::Key_Down);
    }
    // Focus somewhere else, so that the box's focus move shows.
    button(shown.card, QStringLiteral("Remove"))->setFocus();

    ModalDriver driver;
    // The warning is raised inside isAcceptable, so its expectation must be set before that call.
    if (!title.isEmpty()) {
        driver.expectMessageBox(title)
                .icon(QMessageBox::Warning)
                .buttons(QMessageBox::Ok, QMessageBox::Ok)
                .text(text)
                .answer(QMessageBox::Ok);
    }
    const bool acceptable = shown.card->isAcceptable();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(acceptable, title.isEmpty());
    if (!title.isEmpty()) {
        // Maps the focus column to the field that should hold focus once the box has closed.
        QWidget *expected = focus == QLatin1String("Caption:")
                ? static_cast<QWidget *>(shown.caption)
                : focus == QLatin1String("Name:") ? static_cast<QWidget *>(shown.name)
                                                  : static_cast<QWidget *>(shown.evidence);
        QCOMPARE(shown.window->focusWidget(), expected);
    }
}

void TestPatternImages::removeCard()
{
    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    auto *second = new ExpressionImage(&pattern, pngBytes(Qt::green));
    pattern.addExpressionImage(second);
    ExpressionImage *first = pattern.images().first();

    QWidget strip;
    auto *layout = new QVBoxLayout(&strip);
    auto *firstCard = new ExpressionPatternImageWidget(first, library.db(), &strip);
    auto *secondCard = new ExpressionPatternImageWidget(second, library.db(), &strip);
    layout->addWidget(firstCard);
    layout->addWidget(secondCard);
    strip.show();
    // Both cards are watched, to show that only the clicked card emits removeMe, with itself as
    // the argument.
    QSignalSpy firstSpy(firstCard, SIGNAL(removeMe(ExpressionPatternImageWidget *)));
    QSignalSpy secondSpy(secondCard, SIGNAL(removeMe(ExpressionPatternImageWidget *)));
    // What the pattern dialog does with the signal.
    QObject::connect(firstCard, &ExpressionPatternImageWidget::removeMe,
                     [&pattern, first](ExpressionPatternImageWidget *card) {
                         pattern.removeExpressionImage(first);
                         // deleteLater defers the deletion, because the signal is emitted from
                         // inside the card's own click handling.
                         card->deleteLater();
                     });

    QPointer<ExpressionPatternImageWidget> watched(firstCard);
    QTest::mouseClick(button(firstCard, QStringLiteral("Remove")), Qt::LeftButton);
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(firstSpy.first().first().value<ExpressionPatternImageWidget *>(), firstCard);
    QCOMPARE(secondSpy.count(), 0);
    // QTRY waits for the deferred deletion to run in the event loop.
    QTRY_VERIFY(watched.isNull());
    QCOMPARE(pattern.images(), QList<ExpressionImage *> {second});
    // The removed image's record stays valid until the pattern is saved.
    QCOMPARE(first->name(), QStringLiteral("figure 1"));
}

void TestPatternImages::savedPatternHoldsCard()
{
    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    std::unique_ptr<ExpressionPattern> pattern(new ExpressionPattern(1, library.db()));
    ExpressionImage *kept = pattern->images().first();
    const int keptId = kept->id();
    // An image with no bytes, so its card starts on the red square until a picture is chosen.
    auto *added = new ExpressionImage(pattern.get(), QByteArray());
    pattern->addExpressionImage(added);

    const QString picture = QDir::current().absoluteFilePath(QStringLiteral("added.png"));
    const QByteArray pictureBytes = framedPng(Qt::magenta, 5, 5);
    QVERIFY(writeFile(picture, pictureBytes));
    {
        // Each card lives in its own block and is destroyed before the save, showing that the
        // edits sit in the records rather than in the widgets.
        ShownCard keptCard(kept, library.db());
        QVERIFY(keptCard.complete());
        ModalDriver::typeInto(keptCard.name, QStringLiteral("figure 1c"));
        QTest::keyClick(keptCard.name, Qt::Key_Return);
        typeCaption(keptCard.caption, QStringLiteral("Lateral   view\nof the head"));
        clickCheckBox(keptCard.republish); // 2 -> 0
        clickCheckBox(keptCard.republish); // 0 -> 1
        keptCard.evidence->setFocus();
        // Home picks the first type, Unknown, with Id 1.
        QTest::keyClick(keptCard.evidence, Qt::Key_Home);
        QVERIFY(keptCard.card->isAcceptable());
    }
    {
        ShownCard addedCard(added, library.db());
        QVERIFY(addedCard.complete());
        // Undecodable (empty) bytes show the red square until replaced.
        QVERIFY(allRed(addedCard.view()->pixmap()));
        ModalDriver driver;
        // The two expectations are queued in click order: the file dialog for Edit Image, then the
        // new-type dialog for New....
        driver.expectFileDialog(QStringLiteral("Add image")).typePath(picture);
        driver.expectDialog(QStringLiteral("New assay type"), [](QDialog *form) {
            ModalDriver::typeInto(form->findChild<QLineEdit *>(), QStringLiteral("northern blot"));
            clickDialogButton(form, QDialogButtonBox::Ok);
        });
        QTest::mouseClick(button(addedCard.card, QStringLiteral("Edit Image")), Qt::LeftButton);
        QTest::mouseClick(button(addedCard.card, QStringLiteral("New...")), Qt::LeftButton);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        typeCaption(addedCard.caption, QStringLiteral("Ventral"));
        ModalDriver::typeInto(addedCard.name, QStringLiteral("figure 4"));
        QTest::keyClick(addedCard.name, Qt::Key_Return);
        QVERIFY(addedCard.card->isAcceptable());
    }
    const int newEvidence
            = library.value(QStringLiteral("SELECT Id FROM Evidence WHERE Name='northern blot'"))
                      .toInt();
    // The new type gets an Id after the fixture's three.
    QVERIFY(newEvidence > 3);

    QVERIFY(pattern->submit(library.db()) > 0);
    const QList<Row> rows = library.rows(
            QStringLiteral("SELECT Id, Name, Caption, Republishable, Evidence, Data FROM "
                           "ExpressionImage WHERE ExpressionPattern=1 ORDER BY Id"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).at(0).toInt(), keptId);
    QCOMPARE(rows.at(0).at(1).toString(), QStringLiteral("figure 1c"));
    QCOMPARE(rows.at(0).at(2).toString(), QStringLiteral("Lateral view of the head"));
    // The two clicks took Republishable from 2 to 0 to 1, Home set evidence 1, and the picture
    // bytes are untouched.
    QCOMPARE(rows.at(0).at(3).toInt(), 1);
    QCOMPARE(rows.at(0).at(4).toInt(), 1);
    QCOMPARE(rows.at(0).at(5).toByteArray(), pngBytes(Qt::blue));
    QCOMPARE(rows.at(1).at(1).toString(), QStringLiteral("figure 4"));
    QCOMPARE(rows.at(1).at(2).toString(), QStringLiteral("Ventral"));
    // The added image keeps the unchecked state it started with, and its data is exactly the
    // file's bytes.
    QCOMPARE(rows.at(1).at(3).toInt(), 0);
    QCOMPARE(rows.at(1).at(4).toInt(), newEvidence);
    QCOMPARE(rows.at(1).at(5).toByteArray(), pictureBytes);
    // The other pattern's image is untouched.
    QCOMPARE(library.value(QStringLiteral("SELECT Name || '/' || Evidence FROM ExpressionImage "
                                          "WHERE ExpressionPattern=2"))
                     .toString(),
             QStringLiteral("figure 2/2"));

    // Read back, the pattern holds what the cards wrote.
    pattern.reset();
    ExpressionPattern reread(1, library.db());
    QCOMPARE(reread.images().size(), 2);
    QCOMPARE(reread.images().at(1)->evidence()->name(), QStringLiteral("northern blot"));
}

void TestPatternImages::pictureMenuSavesOwnSize()
{
    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    // A 7 by 5 blue picture inside a 2-pixel white frame, 11 by 9 in all.
    image->setData(framedPng(Qt::blue, 7, 5));
    ExpressionImageWidget view(image, nullptr);
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QCOMPARE(view.contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction *> actions = view.actions();
    QStringList texts;
    for (const QAction *action : actions)
        texts << action->text();
    // Both actions have the same text; only their order tells them apart.
    QCOMPARE(texts,
             (QStringList {QStringLiteral("Save image..."), QStringLiteral("Save image...")}));

    const QString scenePath = QDir::current().absoluteFilePath(QStringLiteral("scene.png"));
    const QString ownPath = QDir::current().absoluteFilePath(QStringLiteral("own.png"));
    ModalDriver driver;
    // The two file dialogs arrive in the order the actions are triggered.
    driver.expectFileDialog(QStringLiteral("Save image")).typePath(scenePath);
    driver.expectFileDialog(QStringLiteral("Save image")).typePath(ownPath);
    actions.at(0)->trigger();
    actions.at(1)->trigger();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // The second entry: the picture at its own size, its white border trimmed.
    const QImage own(ownPath);
    QCOMPARE(own.size(), QSize(7, 5));
    // Once the frame is trimmed, (3, 2) lies inside the blue middle.
    QCOMPARE(QColor(own.pixel(3, 2)), QColor(Qt::blue));
    // The first: the view's drawing of the scene, drawn larger.
    const QImage scene(scenePath);
    QVERIFY(!scene.isNull());
    QVERIFY(scene.width() > 7);
}

void TestPatternImages::deleteImageLeavesPattern()
{
    FixtureLibrary library(QStringLiteral("a.trd"), imageRowsSql());
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    ExpressionImageWidget view(image, nullptr);
    view.show();
    QSignalSpy deleted(&view, SIGNAL(deleted()));

    // deleteImage emits deleted once, hides the view and takes the image out of its pattern,
    // clearing the image's pattern pointer.
    view.deleteImage();
    QCOMPARE(deleted.count(), 1);
    QVERIFY(!view.isVisible());
    QVERIFY(pattern.images().isEmpty());
    QCOMPARE(image->pattern(), static_cast<ExpressionPattern *>(nullptr));
    QVERIFY(pattern.submit(library.db()) > 0);
    // After the save, one image row remains: the other pattern's.
    QCOMPARE(library.count(QStringLiteral("ExpressionImage")), 1);
}

void TestPatternImages::refusedPictureSaysWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // The cases are a header claiming 100000 by 100000 pixels, text that is no picture, and no
    // bytes at all. Each reason is a prefix of the notice text, and the unreadable one is followed
    // by the reader's message.
    QTest::newRow("declares 100000 x 100000")
            << TestLibrary::pngDeclaring(100000, 100000)
            << "Picture not shown: it declares 100000 x 100000 pixels, more than this program "
               "reads";
    QTest::newRow("not a picture")
            << QByteArray("no picture at all") << "Picture not shown: it cannot be read: ";
    QTest::newRow("no bytes") << QByteArray() << "Picture not shown: it holds no bytes";
}

void TestPatternImages::refusedPictureSaysWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    FixtureLibrary library(
            QStringLiteral("a.trd"),
            imageRowsSql()
                    + QStringLiteral(
                              "UPDATE ExpressionImage SET Data = %1 WHERE ExpressionPattern=1;")
                              .arg(bytes.isEmpty() ? QStringLiteral("X''") : hex(bytes)));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    ExpressionImage *image = pattern.images().first();
    QCOMPARE(image->data(), bytes);

    QElapsedTimer clock;
    clock.start();
    ShownCard shown(image, library.db());
    QVERIFY(shown.complete());
    // The card must come up within five seconds, so the declared size must not lead to a long
    // decode.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    ExpressionImageWidget *view = shown.view();
    QVERIFY(view);
    QVERIFY(allRed(view->pixmap()));
    // Over the red square, the reason.
    auto *notice = view->findChild<ViewNotice *>(QStringLiteral("pictureRefusal"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().startsWith(reason), qPrintable(notice->text()));
    QVERIFY(notice->text().size() >= reason.size());
    // The notice lies at least partly over the view.
    QVERIFY(notice->geometry().intersects(view->rect()));

    // Another field edited and the pattern saved: the picture's bytes stay.
    typeCaption(shown.caption, QStringLiteral("kept as stored"));
    // The save writes the new caption but leaves Data with the bytes it was loaded with,
    // unreadable or empty.
    QVERIFY(pattern.submit(library.db()) > 0);
    const QList<Row> rows = library.rows(
            QStringLiteral("SELECT Caption, Data FROM ExpressionImage WHERE ExpressionPattern=1"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(0).toString(), QStringLiteral("kept as stored"));
    QCOMPARE(rows.first().at(1).toByteArray(), bytes);
}

TARVEL_TEST_MAIN(TestPatternImages)
#include "tst_patternimages.moc"
