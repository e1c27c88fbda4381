// A new expression pattern made with the X server's own keyboard (xdotool)
// alone: the Edit menu opened by its mnemonic, the morphology chosen, then in
// the pattern dialog the publication and gene picked with the arrow keys,
// the comment typed, an organ button reached by Tab and pressed with Space,
// and OK reached by Tab and pressed; the pattern is then checked in the
// file. Needs the xcb platform and xdotool (tests/scripts/xvfb_keyboardroad.sh
// runs it under a virtual X server); skipped elsewhere.

#include "FocusChain.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "Problems.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

QString focused()
{
    return focusName(QApplication::focusWidget());
}

QStringList texts(const QString &path, const QString &sql)
{
    QStringList result;
    for (const QVariant &value : TestLibrary::column(path, sql))
        result << value.toString();
    return result;
}

} // namespace

class TestKeyboardRoadX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newPatternByKeyboard();

private:
    // Keys of the X server's keyboard: "Tab", "shift+Tab", "space", ...
    bool key(const QString &keys);
    bool type(const QString &text);
    // Presses Tab until the focus is on the widget of that name; false
    // after maxSteps presses.
    bool tabTo(const QString &name, int maxSteps);
    void fillPattern(QDialog *dialog, Problems *problems);

    QString m_xdotool;
    WindowFixture m_fixture;
    std::unique_ptr<LibraryWindow> m_window;
};

void TestKeyboardRoadX::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (xcb)");
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (m_xdotool.isEmpty())
        QSKIP("needs xdotool");
    m_fixture.initTestCase();
    QVERIFY(m_fixture.init(QStringLiteral("keys")));
}

void TestKeyboardRoadX::cleanupTestCase()
{
    m_window.reset();
    m_fixture.cleanup();
}

bool TestKeyboardRoadX::key(const QString &keys)
{
    const int rc = QProcess::execute(m_xdotool, {QStringLiteral("key"), keys});
    // The server's events reach the program through its event loop.
    QTest::qWait(120);
    return rc == 0;
}

bool TestKeyboardRoadX::type(const QString &text)
{
    const int rc = QProcess::execute(
            m_xdotool,
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    QTest::qWait(150);
    return rc == 0;
}

bool TestKeyboardRoadX::tabTo(const QString &name, int maxSteps)
{
    for (int step = 0; step < maxSteps && focused() != name; ++step) {
        if (!key(QStringLiteral("Tab")))
            return false;
    }
    return focused() == name;
}

void TestKeyboardRoadX::fillPattern(QDialog *dialog, Problems *problems)
{
    // Giving the new window the keyboard is the window manager's part.
    dialog->activateWindow();
    if (!problems->check(QTest::qWaitForWindowActive(dialog),
                         QStringLiteral("the pattern dialog never became active")))
        return;
    auto *publication = dialog->findChild<QComboBox *>(QStringLiteral("publicationCombo"));
    auto *gene = dialog->findChild<QComboBox *>(QStringLiteral("geneCombo"));
    auto *comment = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
    if (!problems->check(publication && gene && comment,
                         QStringLiteral("the pattern dialog lacks its fields")))
        return;

    // The first field has the focus when the dialog opens.
    problems->check(focused() == QLatin1String("publicationCombo"),
                    QStringLiteral("the dialog opened with the focus on %1").arg(focused()));
    key(QStringLiteral("Down"));
    problems->check(publication->currentText() == QLatin1String("Stem cells of the flatworm"),
                    QStringLiteral("publication shows \"%1\"").arg(publication->currentText()));

    // Past the publication's buttons to the gene.
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Tab"));
    problems->check(focused() == QLatin1String("geneCombo"),
                    QStringLiteral("three Tabs from the publication reach %1").arg(focused()));
    key(QStringLiteral("Down"));
    problems->check(gene->currentText() == QLatin1String("piwi-1"),
                    QStringLiteral("gene shows \"%1\"").arg(gene->currentText()));

    key(QStringLiteral("Tab"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Tab"));
    problems->check(focused() == QLatin1String("commentEdit"),
                    QStringLiteral("three Tabs from the gene reach %1").arg(focused()));
    type(QStringLiteral("anterior stripe"));
    key(QStringLiteral("Tab"));
    problems->check(focused() == QLatin1String("patternView"),
                    QStringLiteral("Tab in the comment went to %1").arg(focused()));
    problems->check(comment->toPlainText() == QLatin1String("anterior stripe"),
                    QStringLiteral("the comment reads \"%1\"").arg(comment->toPlainText()));

    // The organ bar after the pen tools.
    if (problems->check(tabTo(QStringLiteral("Brain"), 10),
                        QStringLiteral("Tab never reached the Brain button, stopped at %1")
                                .arg(focused()))) {
        auto *brain = qobject_cast<QToolButton *>(QApplication::focusWidget());
        key(QStringLiteral("space"));
        problems->check(brain && brain->defaultAction() && brain->defaultAction()->isChecked(),
                        QStringLiteral("Space did not press the Brain button"));
    }

    // On to OK, and press it.
    if (!problems->check(tabTo(QStringLiteral("OK"), 60),
                         QStringLiteral("Tab never reached OK, stopped at %1").arg(focused()))) {
        dialog->reject();
        return;
    }
    key(QStringLiteral("space"));
    problems->check(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000),
                    QStringLiteral("Space on OK left the dialog open"));
}

void TestKeyboardRoadX::newPatternByKeyboard()
{
    const QString path = TestLibrary::create(QStringLiteral("keys.trd"));
    QVERIFY(!path.isEmpty());
    QVERIFY(TestLibrary::exec(path,
                              QStringLiteral("INSERT INTO Publication (Title, Year) VALUES "
                                             "('Stem cells of the flatworm', 2011);"
                                             "INSERT INTO Gene (Name) VALUES ('piwi-1');")));

    ModalDriver driver;
    m_window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_COMPARE(m_window->windowTitle(), QStringLiteral("keys.trd - Tarvel"));

    Problems problems;
    driver.expectDialog(QStringLiteral("Select morphology"), [&](QDialog *dialog) {
        dialog->activateWindow();
        if (!problems.check(QTest::qWaitForWindowActive(dialog),
                            QStringLiteral("the morphology dialog never became active"))) {
            dialog->reject();
            return;
        }
        auto *combo = dialog->findChild<QComboBox *>();
        if (!problems.check(combo, QStringLiteral("no morphology combo"))) {
            dialog->reject();
            return;
        }
        for (int step = 0; step < 10 && QApplication::focusWidget() != combo; ++step)
            key(QStringLiteral("Tab"));
        const QString wanted = QStringLiteral("Dugesia japonica - Wild type");
        for (int step = 0; step < combo->count() && combo->currentText() != wanted; ++step)
            key(QStringLiteral("Down"));
        problems.check(
                combo->currentText() == wanted,
                QStringLiteral("the morphology combo shows \"%1\"").arg(combo->currentText()));
        key(QStringLiteral("Return"));
    });
    driver.expectDialog(QStringLiteral("New expression pattern"), [&](QDialog *dialog) {
              fillPattern(dialog, &problems);
          }).patience(45000);

    // Edit > New expression pattern..., by the menu's mnemonic and arrows.
    QAction *newPattern = m_window->findChild<QAction *>(QStringLiteral("newExpressionPatternAct"));
    QVERIFY(newPattern);
    QMenu *edit = m_window->menuBar()->actions().at(1)->menu();
    QVERIFY(edit && edit->actions().contains(newPattern));
    QVERIFY(key(QStringLiteral("alt+e")));
    QTRY_VERIFY(edit->isVisible());
    for (int step = 0; step < edit->actions().size() && edit->activeAction() != newPattern; ++step)
        QVERIFY(key(QStringLiteral("Down")));
    QCOMPARE(edit->activeAction(), newPattern);
    QVERIFY(key(QStringLiteral("Return")));
    const bool done = driver.waitUntilDone(60000);
    QVERIFY2(problems.list.isEmpty(), qPrintable(problems.text()));
    QVERIFY2(done, qPrintable(driver.report()));

    // The file holds what the keyboard gave.
    const QString ofPattern = QStringLiteral(" FROM ExpressionPattern");
    QCOMPARE(texts(path, QStringLiteral("SELECT COUNT(*)") + ofPattern), QStringList {"1"});
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT Gene.Name FROM ExpressionPattern JOIN Gene ON "
                                  "Gene.Id = ExpressionPattern.Gene")),
             QStringList {"piwi-1"});
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT Publication.Title FROM ExpressionPattern JOIN "
                                  "Publication ON Publication.Id = ExpressionPattern.Publication")),
             QStringList {"Stem cells of the flatworm"});
    QCOMPARE(texts(path, QStringLiteral("SELECT Comment") + ofPattern),
             QStringList {"anterior stripe"});
    QCOMPARE(texts(path,
                   QStringLiteral("SELECT OrganExpression.Name FROM ExpressionPatternOrgan "
                                  "JOIN OrganExpression ON OrganExpression.Id = "
                                  "ExpressionPatternOrgan.OrganExpression")),
             QStringList {"Brain"});
    QCOMPARE(texts(path, QStringLiteral("SELECT TermName FROM AnnotatedOntologyTerm")),
             QStringList {"brain"});
}

TARVEL_TEST_MAIN(TestKeyboardRoadX)
#include "tst_keyboardroadx.moc"
