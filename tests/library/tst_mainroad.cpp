// The curator's main road through the real main window: a new library, a
// pattern drawn, annotated and illustrated in the pattern dialog, then edited,
// copied and the copy deleted from the Expression Patterns tab, each step
// checked in the file. With TARVEL_SCREENSHOTS set to a directory, the
// pattern dialog and the main window are also grabbed from the screen there.

#define QTEST_QPA_MOUSE_HANDLING

#include "DataTableView.h"
#include "DialogFields.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternImageWidget.h"
#include "ExpressionPatternView.h"
#include "ExpressionPatternsTabWidget.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "MorphologyItem.h"
#include "Problems.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include <functional>
#include <memory>

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Searches every descendant of parent, not just direct children, and returns the first button
// whose text matches exactly, mnemonic ampersand included, as in "&Edit"; null when none matches.
QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Moves a combo to the entry with the arrow keys, as a user does.
bool pick(QComboBox *combo, const QString &text)
{
    // A text not in the list gives false at once, without any key press.
    const int target = combo->findText(text, Qt::MatchExactly);
    if (target < 0)
        return false;
    // Each pass presses Down when the entry lies below and Up when above; from index 0 to index 2
    // that is two Down presses. The guard of count() + 1 presses ends the loop if the combo stops
    // moving, so the final comparison then reports false instead of hanging.
    for (int guard = combo->count() + 1; combo->currentIndex() != target && guard > 0; --guard)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return combo->currentIndex() == target;
}

void replaceText(QTextEdit *edit, const QString &text)
{
    // Select all and delete first, so the typed text replaces the old contents rather than being
    // added to them; the caller gives the edit focus beforehand.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Without an Ok button the dialog is rejected, so the modal still closes and the walk goes on; the
// missing result then shows up in the later checks.
void clickOk(QDialog *dialog)
{
    QPushButton *ok = dialogButton(dialog, QDialogButtonBox::Ok);
    if (ok)
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        dialog->reject();
}

// Returns the file's bytes as written, or an empty array when saving fails, which the caller
// treats as a failure.
QByteArray pngFile(const QString &path)
{
    // A picture with a text chunk: decoding and encoding again would lose it,
    // so only the file's own bytes compare equal.
    QImage image(48, 32, QImage::Format_RGB32);
    // A 48 by 32 green field with a yellow 24 by 16 block at x 12 to 35, y 8 to 23, so the picture
    // is not one colour.
    image.fill(QColor(30, 140, 60));
    for (int y = 8; y < 24; ++y)
        for (int x = 12; x < 36; ++x)
            image.setPixel(x, y, qRgb(240, 240, 40));
    image.setText(QStringLiteral("Source"), QStringLiteral("figure 2a"));
    if (!image.save(path, "PNG"))
        return QByteArray();
    return TestLibrary::bytes(path);
}

// Reads the first value of the query's first column as an int; a query with no rows gives -1, so a
// missing row cannot pass for a count of 0.
int count(const QString &path, const QString &sql)
{
    const QVariantList values = TestLibrary::column(path, sql);
    return values.isEmpty() ? -1 : values.first().toInt();
}

// Every row's first column as text, in the order the query returns them.
QStringList texts(const QString &path, const QString &sql)
{
    QStringList result;
    for (const QVariant &value : TestLibrary::column(path, sql))
        result << value.toString();
    return result;
}

// A screenshot of the window as the X server shows it: not the widgets
// painting themselves again, so what the user would see.
QString grabWindow(QWidget *window, const QString &directory, const QString &name)
{
    // The grab copies the screen area, so the window is raised and activated first to keep other
    // windows from covering it.
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window))
        return QStringLiteral("%1 was never exposed").arg(name);
    // Gives the window time to be painted on the screen before it is grabbed.
    QTest::qWait(400);
    QApplication::processEvents();
    // Uses the screen the window is on, falling back to the primary screen when the widget has no
    // native window yet.
    QScreen *screen = window->windowHandle() ? window->windowHandle()->screen()
                                             : QGuiApplication::primaryScreen();
    if (!screen)
        return QStringLiteral("no screen for %1").arg(name);
    // Returns an empty string on success and a message otherwise; a null grab or one under 100 by
    // 100 pixels is taken as a failed grab.
    const QImage shot = screen->grabWindow(window->winId()).toImage();
    if (shot.isNull() || shot.width() < 100 || shot.height() < 100)
        return QStringLiteral("%1: grab of %2x%3").arg(name).arg(shot.width()).arg(shot.height());
    const QRgb first = shot.pixel(0, 0);
    bool varied = false;
    // Samples every third pixel in both directions and stops at the first one that differs from
    // the top left corner; a grab of one colour throughout counts as a blank screen.
    for (int y = 0; y < shot.height() && !varied; y += 3) {
        for (int x = 0; x < shot.width(); x += 3) {
            if (shot.pixel(x, y) != first) {
                varied = true;
                break;
            }
        }
    }
    if (!varied)
        return QStringLiteral("%1 is one colour only").arg(name);
    // The directory is created if needed, and the saved file is loaded again and its size
    // compared, so a truncated or unreadable file is reported.
    QDir().mkpath(directory);
    const QString file = QDir(directory).filePath(name + QStringLiteral(".png"));
    if (!shot.save(file, "PNG"))
        return QStringLiteral("cannot write %1").arg(file);
    QImage back;
    if (!back.load(file) || back.size() != shot.size())
        return QStringLiteral("%1 does not read back").arg(file);
    return QString();
}

} // namespace

// The whole road is one test slot whose steps depend on each other, each starting from the state
// the previous one left in the file and the window.
class TestMainRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Creates, edits, copies and deletes a pattern, checking the window and the file after each
    // step.
    void newPatternEditCopyDelete();

private:
    DataTableView *table() const;
    QList<int> selectedIds() const;
    QModelIndex rowOf(int id) const;
    // The list shows morphology, gene and publication only, however often
    // it was refreshed.
    QString shownColumns() const;
    // Fills in the new pattern dialog; the painted pixel of the drawing
    // comes back in painted.
    void fillNewPattern(QDialog *dialog, QPoint *painted, Problems *problems);

    // Set up once in initTestCase and cleaned up in cleanupTestCase, so one directory serves the
    // whole walk.
    WindowFixture m_fixture;
    // Empty when the variable is unset, which turns both screenshots off.
    QString m_screenshots;
    // Owned here rather than in the test slot, so cleanupTestCase can destroy it.
    std::unique_ptr<LibraryWindow> m_window;
};

void TestMainRoad::initTestCase()
{
    m_fixture.initTestCase();
    m_screenshots = qEnvironmentVariable("TARVEL_SCREENSHOTS");
    // One road through one library: the whole walk shares the directory.
    QVERIFY(m_fixture.init(QStringLiteral("road")));
}

void TestMainRoad::cleanupTestCase()
{
    // The window is destroyed before the fixture's cleanup runs.
    m_window.reset();
    m_fixture.cleanup();
}

DataTableView *TestMainRoad::table() const
{
    // The first data table under the Expression Patterns tab, or null; callers dereference it
    // without checking.
    auto *tab = m_window->findChild<ExpressionPatternsTabWidget *>();
    return tab ? tab->findChild<DataTableView *>() : nullptr;
}

QList<int> TestMainRoad::selectedIds() const
{
    QList<int> ids;
    // Column 0 holds the pattern id; sorting makes the comparison with an expected list
    // independent of the selection's order.
    for (const QModelIndex &index : table()->selectionModel()->selectedRows(0))
        ids << index.data().toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

QModelIndex TestMainRoad::rowOf(int id) const
{
    QAbstractItemModel *model = table()->model();
    // The loop also ends when the table has no model; an id not found gives an invalid index,
    // which the caller checks.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return model->index(row, 7);
    }
    return QModelIndex();
}

QString TestMainRoad::shownColumns() const
{
    QStringList shown;
    // Asks about hiddenness on each call, so the result reflects the table's state at the moment
    // of the check.
    for (int column = 0; column < table()->model()->columnCount(); ++column) {
        if (!table()->isColumnHidden(column))
            shown << table()->model()->headerData(column, Qt::Horizontal).toString();
    }
    return shown.join(QStringLiteral(", "));
}

// Each check records its message when the condition is false and returns the condition, so a
// failure is noted without leaving the handler, and the dialog can still be closed.
void TestMainRoad::fillNewPattern(QDialog *dialog, QPoint *painted, Problems *problems)
{
    auto *view = dialog->findChild<ExpressionPatternView *>(QStringLiteral("patternView"));
    auto *gene = dialog->findChild<QComboBox *>(QStringLiteral("geneCombo"));
    auto *publication = dialog->findChild<QComboBox *>(QStringLiteral("publicationCombo"));
    auto *comment = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
    auto *organs = dialog->findChild<QToolBar *>(QStringLiteral("organToolBar"));
    auto *ontology = dialog->findChild<QWidget *>(QStringLiteral("ontologyWidgets"));
    // Everything below dereferences these widgets, so the method stops here when any is missing.
    if (!problems->check(view && view->drawingItem() && gene && publication && comment && organs
                                 && ontology,
                         QStringLiteral("the pattern dialog lacks its widgets")))
        return;
    problems->check(QTest::qWaitForWindowExposed(dialog), QStringLiteral("dialog not exposed"));

    // A stroke down the middle of the worm.
    const QRect worm
            = view->mapFromScene(view->morphologyItem()->shape().boundingRect()).boundingRect();
    // Both ends lie on the worm's vertical centre line, at two fifths and three fifths of its
    // height; a worm 300 pixels tall starting at y 100 gives a stroke from y 220 to y 280.
    const QPoint start(worm.center().x(), worm.top() + worm.height() * 2 / 5);
    const QPoint end(worm.center().x(), worm.top() + worm.height() * 3 / 5);
    // Mouse events outside the viewport would not reach the view, so the stroke is abandoned if
    // either end falls outside it.
    if (!problems->check(view->viewport()->rect().contains(start)
                                 && view->viewport()->rect().contains(end),
                         QStringLiteral("the worm lies outside the view")))
        return;
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Eight intermediate moves turn the press and release into a continuous drag instead of a
    // jump.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(view->viewport(), start + (end - start) * step / 8);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    ExpressionPatternDrawingItem *item = view->drawingItem();
    *painted = item->mapFromScene(view->mapToScene((start + end) / 2)).toPoint();

    // One organ from the tool bar.
    QAction *brain = nullptr;
    // No break, so if two actions carry the text, the last one is used.
    for (QAction *action : organs->actions()) {
        if (action->text() == QLatin1String("Brain"))
            brain = action;
    }
    auto *brainButton
            = brain ? qobject_cast<QToolButton *>(organs->widgetForAction(brain)) : nullptr;
    // A non-null button implies brain was found, so brain is dereferenced only inside this branch.
    if (problems->check(brainButton, QStringLiteral("no Brain on the organ tool bar"))) {
        QTest::mouseClick(brainButton, Qt::LeftButton);
        problems->check(brain->isChecked(), QStringLiteral("Brain did not check"));
    }

    // One ontology term, found through the panel's search and ticked.
    auto *tree = ontology->findChild<QTreeWidget *>();
    auto *search = ontology->findChild<QLineEdit *>();
    if (problems->check(tree && search, QStringLiteral("no ontology tree or search field"))) {
        // Return runs the search; the matching term is then expected to be selected by it.
        QTest::keyClicks(search, QStringLiteral("nerve cord"));
        QTest::keyClick(search, Qt::Key_Return);
        const QList<QTreeWidgetItem *> found = tree->findItems(
                QStringLiteral("ventral nerve cord"), Qt::MatchExactly | Qt::MatchRecursive);
        if (problems->check(!found.isEmpty(), QStringLiteral("no \"ventral nerve cord\" term"))) {
            QTreeWidgetItem *term = found.first();
            problems->check(term->isSelected(), QStringLiteral("the search did not find the term"));
            tree->scrollToItem(term);
            const QRect rect = tree->visualItemRect(term);
            // Clicks 4 pixels inside the right end of the row, held within the viewport when the
            // row is wider, to make the term current; Space ticks it only if it is still unticked,
            // so a click that already ticked it is not undone.
            const int x = qMin(rect.right(), tree->viewport()->width() - 1) - 4;
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, rect.center().y()));
            problems->check(tree->currentItem() == term, QStringLiteral("the term is not current"));
            if (term->checkState(0) != Qt::Checked)
                QTest::keyClick(tree, Qt::Key_Space);
            problems->check(term->checkState(0) == Qt::Checked,
                            QStringLiteral("the term did not tick"));
        }
    }

    // The relative levels come from the drawing.
    QPushButton *scan = buttonWithText(ontology, QStringLiteral("Scan Expression"));
    // Pressed after the stroke has been drawn.
    if (problems->check(scan, QStringLiteral("no Scan Expression button")))
        QTest::mouseClick(scan, Qt::LeftButton);

    // The gene made here; the publication picked from the list.
    QPushButton *newGene = dialog->findChild<QPushButton *>(QStringLiteral("newGeneButton"));
    // Opens the New gene dialog, which the driver's handler fills in; afterwards the gene combo is
    // expected to show the new gene.
    if (problems->check(newGene, QStringLiteral("no New gene button")))
        QTest::mouseClick(newGene, Qt::LeftButton);
    problems->check(gene->currentText() == QLatin1String("Smed-piwi-1"),
                    QStringLiteral("gene combo shows \"%1\"").arg(gene->currentText()));
    problems->check(pick(publication, QStringLiteral("Stem cells of the flatworm")),
                    QStringLiteral("publication not in the list"));

    // replaceText sends its keys to the edit but relies on it having focus, so focus is given
    // first.
    comment->setFocus();
    replaceText(comment, QStringLiteral("anterior stripe"));

    // An image from a file, its card filled in.
    QPushButton *addImage = dialog->findChild<QPushButton *>(QStringLiteral("addImageButton"));
    // Opens the Add image file dialog, which the driver answers with the picture's path, so one
    // image card should follow.
    if (problems->check(addImage, QStringLiteral("no Add Image button")))
        QTest::mouseClick(addImage, Qt::LeftButton);
    const QList<ExpressionPatternImageWidget *> cards
            = dialog->findChildren<ExpressionPatternImageWidget *>();
    if (problems->check(cards.size() == 1,
                        QStringLiteral("%1 image cards after Add Image").arg(cards.size()))) {
        ExpressionPatternImageWidget *card = cards.first();
        auto *name = card->findChild<QLineEdit *>();
        auto *caption = card->findChild<QPlainTextEdit *>();
        auto *evidence = card->findChild<QComboBox *>();
        if (problems->check(name && caption && evidence, QStringLiteral("card lacks fields"))) {
            ModalDriver::typeInto(name, QStringLiteral("fig 2a"));
            // Leaving the name ends its editing, as Return would (which
            // here would press Ok).
            QTest::mouseClick(caption->viewport(), Qt::LeftButton);
            problems->check(!name->hasFocus(), QStringLiteral("focus stayed in the name"));
            QTest::keyClicks(caption, QStringLiteral("Whole mount in situ, dorsal view"));
            problems->check(
                    pick(evidence,
                         QStringLiteral("spatial pattern of transcript expression evidence")),
                    QStringLiteral("evidence not in the list"));
            // The card's own judgement after name, caption and evidence are filled in.
            problems->check(card->isAcceptable(), QStringLiteral("the card is not acceptable"));
        }
    }
    // Grabbed while the dialog is still open, before the handler presses Ok.
    if (!m_screenshots.isEmpty()) {
        const QString failure = grabWindow(dialog, m_screenshots, QStringLiteral("pattern-dialog"));
        problems->check(failure.isEmpty(), failure);
    }
}

// Each dialog is announced to the driver before the action that opens it, and waitUntilDone then
// waits for the expected dialogs to be handled.
void TestMainRoad::newPatternEditCopyDelete()
{
    ModalDriver driver;
    // An empty path opens no library, as the status text checked below shows.
    m_window.reset(new LibraryWindow(QString()));
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::qWait(30);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(statusText(m_window.get()), QStringLiteral("No database opened"));

    // File > New database..., through the menus.
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("road.trd"));
    // Registered before the menu is opened, so the driver can answer the file dialog with the
    // path.
    driver.expectFileDialog(QStringLiteral("New database")).typePath(path);
    QMenuBar *bar = m_window->menuBar();
    // The first menu of the bar must be File, checked by its text before it is clicked.
    QAction *fileMenu = bar->actions().at(0);
    QCOMPARE(fileMenu->text(), QStringLiteral("&File"));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(fileMenu).center());
    QMenu *menu = fileMenu->menu();
    QTRY_VERIFY(menu->isVisible());
    QAction *newDB = m_window->findChild<QAction *>(QStringLiteral("newDBAct"));
    QVERIFY(newDB);
    QCOMPARE(newDB->text(), QStringLiteral("&New database..."));
    // Clicks the centre of the action's own rectangle in the open menu, as a user would.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(newDB).center());
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("road.trd - Tarvel"));
    QCOMPARE(statusText(m_window.get()), QStringLiteral("No expression patterns in the database"));

    // The publication is there already; the gene is made in the dialog.
    QVERIFY(TestLibrary::exec(path,
                              QStringLiteral("INSERT INTO Publication (Title, Year) VALUES "
                                             "('Stem cells of the flatworm', 2011);")));
    const QString picture = QDir::current().absoluteFilePath(QStringLiteral("figure 2a.png"));
    const QByteArray pictureBytes = pngFile(picture);
    QVERIFY(!pictureBytes.isEmpty());

    Problems problems;
    // Starts outside any image, so a stroke point that was never set fails the contains check
    // below.
    QPoint painted(-1, -1);
    // Handlers registered in turn for the morphology choice, the pattern dialog, the gene form and
    // the image file dialog; the last two open from inside the pattern dialog while its handler
    // runs.
    driver.expectDialog(QStringLiteral("Select morphology"), [&](QDialog *dialog) {
        auto *combo = dialog->findChild<QComboBox *>();
        // Without the wild type the handler rejects the dialog, and the failure is in problems.
        if (!problems.check(combo && pick(combo, QStringLiteral("Dugesia japonica - Wild type")),
                            QStringLiteral("no wild type to pick"))) {
            dialog->reject();
            return;
        }
        clickOk(dialog);
    });
    driver.expectDialog(QStringLiteral("New expression pattern"), [&](QDialog *dialog) {
        // Ok is pressed even after failed checks, so the dialog always closes and the problems can
        // be reported.
        fillNewPattern(dialog, &painted, &problems);
        clickOk(dialog);
    });
    driver.expectDialog(QStringLiteral("New gene"), [&](QDialog *dialog) {
        auto *name = field<QLineEdit>(dialog, QStringLiteral("&Name:"));
        if (!problems.check(name, QStringLiteral("the gene form has no name field"))) {
            dialog->reject();
            return;
        }
        ModalDriver::typeInto(name, QStringLiteral("Smed-piwi-1"));
        clickOk(dialog);
    });
    driver.expectFileDialog(QStringLiteral("Add image")).typePath(picture);
    QAction *newPattern = m_window->findChild<QAction *>(QStringLiteral("newExpressionPatternAct"));
    QVERIFY(newPattern);
    QCOMPARE(newPattern->text(), QStringLiteral("&New expression pattern..."));
    // The second menu of the bar is expected to contain the action before it is triggered
    // directly.
    QMenu *edit = bar->actions().at(1)->menu();
    QVERIFY(edit->actions().contains(newPattern));
    newPattern->trigger();
    // A longer wait than elsewhere, since the whole pattern dialog is filled while the driver
    // waits.
    QVERIFY2(driver.waitUntilDone(60000), qPrintable(driver.report()));
    // QVERIFY inside a handler would only leave the lambda, so the handlers collect failures in
    // problems, checked here once the dialogs have closed.
    QVERIFY2(problems.list.isEmpty(), qPrintable(problems.text()));

    // The list shows the new pattern, selected.
    QCOMPARE(count(path, QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern")), 1);
    // With exactly one pattern, the first value of the column is its id.
    const int id = count(path, QStringLiteral("SELECT Id FROM ExpressionPattern"));
    QVERIFY(id > 0);
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(selectedIds(), QList<int> {id});
    QCOMPARE(statusText(m_window.get()), QStringLiteral("1 expression pattern in the database"));
    QCOMPARE(shownColumns(), QStringLiteral("Morphology Name, Gene Name, Publication Title"));
    // Suffixes appended to later queries on the child tables and on the pattern row.
    const QString where = QStringLiteral(" WHERE ExpressionPattern = %1").arg(id);
    const QString ofPattern = QStringLiteral(" FROM ExpressionPattern WHERE Id = %1").arg(id);

    // The file holds what the dialog was given.
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT Gene.Name FROM ExpressionPattern JOIN Gene ON "
                                  "Gene.Id = ExpressionPattern.Gene")),
             QStringList {"Smed-piwi-1"});
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT Publication.Title FROM ExpressionPattern JOIN "
                                  "Publication ON Publication.Id = "
                                  "ExpressionPattern.Publication")),
             QStringList {"Stem cells of the flatworm"});
    QCOMPARE(count(path, QStringLiteral("SELECT Morphology") + ofPattern), 1);
    QCOMPARE(texts(path, QStringLiteral("SELECT Comment") + ofPattern),
             QStringList {"anterior stripe"});
    // The stored drawing, decoded as a PNG below and later compared byte for byte after the edit
    // and the copy.
    const QByteArray drawing
            = TestLibrary::column(path, QStringLiteral("SELECT Drawing") + ofPattern)
                      .value(0)
                      .toByteArray();
    QImage stored;
    QVERIFY(stored.loadFromData(drawing, "PNG"));
    QVERIFY2(stored.rect().contains(painted),
             qPrintable(QStringLiteral("%1,%2 outside %3x%4")
                                .arg(painted.x())
                                .arg(painted.y())
                                .arg(stored.width())
                                .arg(stored.height())));
    // The stroke's midpoint is white and both opposite corners stay black.
    QCOMPARE(qGray(stored.pixel(painted)), 255);
    // Only the stroke is painted: the corners stay empty.
    QCOMPARE(qGray(stored.pixel(0, 0)), 0);
    QCOMPARE(qGray(stored.pixel(stored.width() - 1, stored.height() - 1)), 0);

    QCOMPARE(texts(path,
                   QStringLiteral("SELECT OrganExpression.Name FROM ExpressionPatternOrgan "
                                  "JOIN OrganExpression ON OrganExpression.Id = "
                                  "ExpressionPatternOrgan.OrganExpression")
                           + where),
             QStringList {"Brain"});
    QCOMPARE(texts(path, QStringLiteral("SELECT Name FROM ExpressionImage") + where),
             QStringList {"fig 2a"});
    QCOMPARE(texts(path, QStringLiteral("SELECT Caption FROM ExpressionImage") + where),
             QStringList {"Whole mount in situ, dorsal view"});
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT Evidence.Name FROM ExpressionImage JOIN Evidence "
                                  "ON Evidence.Id = ExpressionImage.Evidence")
                           + where),
             QStringList {"spatial pattern of transcript expression evidence"});
    // Compared with the file's own bytes, so the text chunk and exact encoding must be kept.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT Data FROM ExpressionImage") + where)
                     .value(0)
                     .toByteArray(),
             pictureBytes);
    // Two terms are expected, "brain" beside the ticked "ventral nerve cord", sorted for a stable
    // comparison.
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT TermName FROM AnnotatedOntologyTerm") + where
                           + QStringLiteral(" ORDER BY TermName")),
             (QStringList {"brain", "ventral nerve cord"}));
    // Every stored term id must start with "PLANA".
    for (const QString &term :
         texts(path, QStringLiteral("SELECT OntologyTerm FROM AnnotatedOntologyTerm") + where))
        QVERIFY2(term.startsWith(QLatin1String("PLANA")), qPrintable(term));
    // One row per body region, the levels of the scanned stroke.
    QCOMPARE(count(path,
                   QStringLiteral("SELECT COUNT(DISTINCT RegionType) FROM RegionExpression")
                           + where),
             5);
    // Five rows with five distinct region types means one row per region and none twice.
    QCOMPARE(count(path, QStringLiteral("SELECT COUNT(*) FROM RegionExpression") + where), 5);
    const int levels
            = count(path, QStringLiteral("SELECT SUM(Percentage) FROM RegionExpression") + where);
    // The percentages must add up to 100 within 2 either way, leaving room for rounding.
    QVERIFY2(levels >= 98 && levels <= 102, qPrintable(QString::number(levels)));

    if (!m_screenshots.isEmpty()) {
        const QString failure
                = grabWindow(m_window.get(), m_screenshots, QStringLiteral("main-window"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    auto *tab = m_window->findChild<ExpressionPatternsTabWidget *>();
    QVERIFY(tab);
    QPushButton *editButton = buttonWithText(tab, QStringLiteral("&Edit"));
    QPushButton *copyButton = buttonWithText(tab, QStringLiteral("&Copy"));
    QPushButton *deleteButton = buttonWithText(tab, QStringLiteral("&Delete"));
    QVERIFY(editButton && copyButton && deleteButton);
    // The child tables, in the order childCounts reports their row counts.
    const QStringList children = {"ExpressionPatternOrgan", "ExpressionImage",
                                  "AnnotatedOntologyTerm", "RegionExpression"};
    // COUNT always returns a row, so the values are never the -1 that count gives for an empty
    // result.
    auto childCounts = [&](int pattern) {
        QList<int> result;
        for (const QString &child : children)
            result << count(path,
                            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE "
                                           "ExpressionPattern = %2")
                                    .arg(child)
                                    .arg(pattern));
        return result;
    };
    const QList<int> original = childCounts(id);
    // One organ, one image, two ontology terms and five regions.
    QCOMPARE(original, (QList<int> {1, 1, 2, 5}));

    // Edit: a new comment, everything else kept.
    const QModelIndex row = rowOf(id);
    QVERIFY(row.isValid());
    // Clicking the row makes it the selection that Edit works on.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table()->visualRect(row).center());
    QCOMPARE(selectedIds(), QList<int> {id});
    driver.expectDialog(QStringLiteral("Edit expression pattern"), [&](QDialog *dialog) {
        auto *comment = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
        // The dialog must show the saved comment; otherwise it is rejected so the driver does not
        // wait for it.
        if (!problems.check(comment && comment->toPlainText() == QLatin1String("anterior stripe"),
                            QStringLiteral("the edit dialog does not show the comment"))) {
            dialog->reject();
            return;
        }
        replaceText(comment, QStringLiteral("anterior stripe, day 7"));
        clickOk(dialog);
    });
    QTest::mouseClick(editButton, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(problems.list.isEmpty(), qPrintable(problems.text()));
    QCOMPARE(texts(path, QStringLiteral("SELECT Comment") + ofPattern),
             QStringList {"anterior stripe, day 7"});
    // Editing the comment must leave the drawing bytes and every child count unchanged.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT Drawing") + ofPattern)
                     .value(0)
                     .toByteArray(),
             drawing);
    QCOMPARE(childCounts(id), original);
    QCOMPARE(selectedIds(), QList<int> {id});
    QCOMPARE(statusText(m_window.get()), QStringLiteral("1 expression pattern in the database"));

    // Copy: a second pattern with the same drawing and image.
    driver.expectDialog(QStringLiteral("New expression pattern"), [&](QDialog *dialog) {
        auto *comment = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
        problems.check(comment && comment->toPlainText() == QLatin1String("anterior stripe, day 7"),
                       QStringLiteral("the copy does not show the comment"));
        problems.check(dialog->findChildren<ExpressionPatternImageWidget *>().size() == 1,
                       QStringLiteral("the copy does not show the image"));
        clickOk(dialog);
    });
    QTest::mouseClick(copyButton, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(problems.list.isEmpty(), qPrintable(problems.text()));
    QCOMPARE(count(path, QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern")), 2);
    // The copy is taken to be the pattern with the highest id.
    const int copy = count(path, QStringLiteral("SELECT MAX(Id) FROM ExpressionPattern"));
    QVERIFY(copy != id);
    QCOMPARE(table()->model()->rowCount(), 2);
    // After the copy only the new pattern is selected, which is what the later Delete acts on.
    QCOMPARE(selectedIds(), QList<int> {copy});
    QCOMPARE(shownColumns(), QStringLiteral("Morphology Name, Gene Name, Publication Title"));
    QCOMPARE(statusText(m_window.get()), QStringLiteral("2 expression patterns in the database"));
    const QString ofCopy = QStringLiteral(" FROM ExpressionPattern WHERE Id = %1").arg(copy);
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT Drawing") + ofCopy)
                     .value(0)
                     .toByteArray(),
             drawing);
    // Gene, publication and morphology ids joined into one string, so one comparison covers all
    // three foreign keys.
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT Gene || '/' || Publication || '/' || Morphology")
                           + ofCopy),
             texts(path,
                   QStringLiteral("SELECT Gene || '/' || Publication || '/' || Morphology")
                           + ofPattern));
    QCOMPARE(TestLibrary::column(path,
                                 QStringLiteral("SELECT Data FROM ExpressionImage WHERE "
                                                "ExpressionPattern = %1")
                                         .arg(copy))
                     .value(0)
                     .toByteArray(),
             pictureBytes);
    // The copy has the same number of child rows as the original, and the original keeps its own.
    QCOMPARE(childCounts(copy), original);
    QCOMPARE(childCounts(id), original);

    // Delete the copy: the original and its children stay.
    driver.expectMessageBox(QStringLiteral("Warning"))
            .icon(QMessageBox::Warning)
            .text(QStringLiteral("This action will completely delete the selected expression "
                                 "patterns from the database! Are you sure?"))
            .answer(QMessageBox::Yes);
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Only the original's row is left in the pattern table.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT Id FROM ExpressionPattern")),
             QVariantList {id});
    // None of the copy's child rows are left behind.
    QCOMPARE(childCounts(copy), (QList<int> {0, 0, 0, 0}));
    QCOMPARE(childCounts(id), original);
    // The one remaining image still holds the picture's exact bytes.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT Data FROM ExpressionImage"))
                     .value(0)
                     .toByteArray(),
             pictureBytes);
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(statusText(m_window.get()), QStringLiteral("1 expression pattern in the database"));
    QCOMPARE(shownColumns(), QStringLiteral("Morphology Name, Gene Name, Publication Title"));
    // An empty result means no row in the file points at a missing parent.
    QVERIFY(TestLibrary::column(path, QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
}

TARVEL_TEST_MAIN(TestMainRoad)
#include "tst_mainroad.moc"
