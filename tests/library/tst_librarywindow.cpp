/*
 * Tests the library window through Qt Test by building database files with TestLibrary, starting a
 * window through WindowFixture and pressing shortcuts. A ModalDriver is told which message boxes
 * and file dialogs to expect and how to answer them, always before the step that raises them;
 * waitUntilDone then reports whether every expected box appeared. Each test checks the window
 * title, status text, action states, stored settings and the files' bytes. init resets the fake
 * command line and the fixture before every test, and cleanup hands back to the fixture. main
 * builds the QApplication on this file's own argument arrays so that a test can change the command
 * line the window reads.
 */
#include "BuildSettings.h"
#include "FileSizeLimit.h"
#include "LibraryWindow.h"
#include "Log.h"
#include "ModalDriver.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "WindowFixture.h"

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::action;
using KestrinLab::Testing::FileSizeLimit;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::statusText;
using KestrinLab::Testing::TestLibrary;
using KestrinLab::Testing::WindowFixture;

namespace {

// The application is built on these, so a test can change the program's
// command line (QCoreApplication reads them afresh on every call).
int programArgc = 1;
// Slot 0 holds the program name set by main; slots 1 to 3 hold test arguments. Each pointer points
// into the matching programArgStorage entry, which keeps the bytes alive.
char *programArgv[4] = {};
// Owns the encoded bytes that programArgv points at. An entry must not be reassigned while its
// pointer is still in use.
QByteArray programArgStorage[4];

// Replaces every argument after the program name, keeping at most three. For example {"a", "b"}
// gives programArgc 3. Entries left over from a longer earlier list stay in the arrays, but
// programArgc no longer counts them.
void setProgramArguments(const QStringList &arguments)
{
    // Slot 0 is never touched here, so an empty list leaves only the program name.
    programArgc = 1;
    for (const QString &argument : arguments.mid(0, 3)) {
        programArgStorage[programArgc] = QFile::encodeName(argument);
        // The pointer is taken after the assignment, so it points at the stored array's own data
        // and not at a temporary.
        programArgv[programArgc] = programArgStorage[programArgc].data();
        ++programArgc;
    }
}

// Actions that need an open library. Tests expect these to be enabled exactly when a library is
// open.
const char *const libraryActions[] = {"saveAsDBAct", "closeDBAct", "vacuumDBAct", "importDBAct"};
// Actions that tests expect to be enabled even when no library is open.
const char *const alwaysEnabledActions[]
        = {"newDBAct", "openDBAct", "exportToCSVAct", "exitAct", "viewHelpAct", "aboutAct"};

// The file's schema, one "type name table sql" line per entry, by name.
QStringList schema(const QString &path)
{
    QStringList lines;
    // IFNULL matters because concatenating a NULL sql column would turn the whole line NULL. With
    // it, entries that have no SQL still give their type, name and table. Ordering by name makes
    // two schemas comparable line by line.
    for (const QVariant &line : TestLibrary::column(
                 path,
                 QStringLiteral("SELECT type || ' ' || name || ' ' || tbl_name || ' ' || "
                                "IFNULL(sql, '') FROM sqlite_master ORDER BY name")))
        lines << line.toString();
    return lines;
}

QStringList logLines()
{
    // The log file is looked up in the current directory, where addsMissingIndexes points
    // Log::setFile.
    QFile file(QStringLiteral("out.log"));
    // A missing or unreadable log gives an empty list, so a filter on it finds no lines.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringList();
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Returns false at the first library action whose state differs from enabled. The always-enabled
// actions are not checked here.
bool libraryActionsEnabled(QWidget *window, bool enabled)
{
    for (const char *name : libraryActions) {
        if (action(window, name)->isEnabled() != enabled)
            return false;
    }
    return true;
}

// The text a rich-text box shows, tags removed and entities resolved;
// blanks are kept as they are written.
QString shownText(const QString &html)
{
    QString text = html;
    // The tag pattern stops at the first '>', so it removes tags that contain no '>' inside their
    // attributes.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // &amp; is resolved last so that an escaped entity such as "&amp;lt;" becomes "&lt;" and not
    // "<". For example "R&amp;D &lt;2&gt;" becomes "R&D <2>".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The exact anchor markup that the version boxes must contain, built from the product URL the
// build settings define.
QString productLink()
{
    return QStringLiteral("<a href=\"%1\">this link</a>").arg(QLatin1String(TARVEL_PRODUCT_URL));
}

// lstat reports on the link itself rather than its target, and 0 stands for a failed call. saveAs
// uses the number to tell whether a file was replaced by a new one.
ino_t inode(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A fresh QSettings object on each call, so the value read is whatever a window that has since
// been destroyed left in the store.
QVariant setting(const QString &key)
{
    QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
    return settings.value(key);
}

// Expects a critical box with this exact title and text and only a Cancel button, and answers it
// with Cancel.
void critical(ModalDriver &driver, const QString &title, const QString &text)
{
    driver.expectMessageBox(title)
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .text(text)
            .answer(QMessageBox::Cancel);
}

// Registered as a URL handler through QDesktopServices, so opening a URL records it in urls
// instead of starting another program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The slot name "open" is the one viewHelp passes to setUrlHandler.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Qt Test runs each private slot as a test in declaration order, before the _data slots' rows
// where a test has them. init and cleanup wrap every test and row, and m_fixture is the one
// fixture all of them share.
class TestLibraryWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithoutLibrary();
    void opensNamedOrRememberedLibrary_data();
    void opensNamedOrRememberedLibrary();
    void forgetsDeletedLibrary();
    void versionCheck_data();
    void versionCheck();
    void failedUpdateOpensNothing();
    void readOnlyLibrary_data();
    void readOnlyLibrary();
    void addsMissingIndexes_data();
    void addsMissingIndexes();
    void refusesWhatIsNoLibrary_data();
    void refusesWhatIsNoLibrary();
    void openThroughDialog();
    void newLibrary_data();
    void newLibrary();
    void asksBeforeReplacingAfterSuffix_data();
    void asksBeforeReplacingAfterSuffix();
    void failedNewReopensPrevious_data();
    void failedNewReopensPrevious();
    void saveAs_data();
    void saveAs();
    void failedSaveAsKeepsLibrary_data();
    void failedSaveAsKeepsLibrary();
    void closeLibrary();
    void vacuum();
    void corruptionSignalClosesLibrary();
    void readsSettings_data();
    void readsSettings();
    void writesSettings_data();
    void writesSettings();
    void menus_data();
    void menus();
    void about();
    void viewHelp();
    void exitClosesWindow();

private:
    // Focuses the window and sends the keys. Returns false if the window never becomes active.
    bool press(LibraryWindow *window, const QKeySequence &keys);
    void runAsNobody();

    // Shared by every test: set up once in initTestCase, then per test in init and cleanup.
    WindowFixture m_fixture;
};

void TestLibraryWindow::initTestCase()
{
    m_fixture.initTestCase();
}

void TestLibraryWindow::init()
{
    // Clears the arguments a previous row set, so each row starts with only the program name.
    setProgramArguments({});
    // The test fails at once if the fixture cannot prepare its environment.
    QVERIFY(m_fixture.init());
}

void TestLibraryWindow::cleanup()
{
    m_fixture.cleanup();
}

bool TestLibraryWindow::press(LibraryWindow *window, const QKeySequence &keys)
{
    // Shortcuts act only in the active window; a closed box leaves none active.
    window->activateWindow();
    // On a timeout the keys are not sent, and the caller's QVERIFY fails instead of the shortcut
    // going nowhere.
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QTest::keySequence(window, keys);
    return true;
}

// With no argument, no constructor name and no remembered file, the window opens nothing and shows
// no box.
void TestLibraryWindow::startsWithoutLibrary()
{
    ModalDriver driver;
    auto window = WindowFixture::startWindow();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(driver.seen().isEmpty());

    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));
    QCOMPARE(statusText(window.get()), QStringLiteral("No database opened"));
    QVERIFY(libraryActionsEnabled(window.get(), false));
    for (const char *name : alwaysEnabledActions)
        QVERIFY2(action(window.get(), name)->isEnabled(), name);
    QVERIFY(!window->windowIcon().isNull());

    // Destroying the window is what stores the settings checked next. With nothing opened, the
    // remembered file is empty.
    window.reset();
    QCOMPARE(setting(QStringLiteral("DB/lastFile")).toString(), QString());
}

// The rows pin down the precedence: the constructor's name beats the first program argument, which
// beats the remembered file. Only the first argument counts.
void TestLibraryWindow::opensNamedOrRememberedLibrary_data()
{
    QTest::addColumn<QString>("constructorName");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lastFile");
    QTest::addColumn<QString>("opened");

    QTest::newRow("named by the constructor")
            << "one.trd" << QStringList() << QString() << "one.trd";
    QTest::newRow("first argument")
            << QString() << QStringList {"one.trd"} << QString() << "one.trd";
    QTest::newRow("second argument ignored")
            << QString() << QStringList {"one.trd", "two.trd"} << QString() << "one.trd";
    QTest::newRow("argument wins over the remembered file")
            << QString() << QStringList {"one.trd"} << "two.trd"
            << "one.trd";
    QTest::newRow("constructor wins over the argument")
            << "two.trd" << QStringList {"one.trd"} << QString() << "two.trd";
    QTest::newRow("remembered file") << QString() << QStringList() << "two.trd"
                                     << "two.trd";
}

void TestLibraryWindow::opensNamedOrRememberedLibrary()
{
    QFETCH(QString, constructorName);
    QFETCH(QStringList, arguments);
    QFETCH(QString, lastFile);
    QFETCH(QString, opened);

    const QString one = TestLibrary::create(QStringLiteral("one.trd"));
    const QString two = TestLibrary::create(QStringLiteral("two.trd"));
    QVERIFY(!one.isEmpty() && !two.isEmpty());
    // Empty names stay empty, so "no constructor name" and "nothing remembered" keep meaning
    // nothing rather than the current directory.
    auto absolute = [](const QString &name) {
        return name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
    };
    QStringList absoluteArguments;
    for (const QString &argument : arguments)
        absoluteArguments << absolute(argument);
    setProgramArguments(absoluteArguments);
    // Confirms that the fake argv has reached QCoreApplication before the window reads it.
    QCOMPARE(QCoreApplication::arguments().mid(1), absoluteArguments);
    if (!lastFile.isEmpty()) {
        QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
        settings.setValue(QStringLiteral("DB/lastFile"), absolute(lastFile));
    }

    ModalDriver driver;
    auto window = WindowFixture::startWindow(absolute(constructorName));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(driver.seen().isEmpty());

    // The title shows only the file name, although the window was given an absolute path.
    QCOMPARE(window->windowTitle(), opened + QStringLiteral(" - Tarvel"));
    // The first tab reports its count.
    QCOMPARE(statusText(window.get()), QStringLiteral("No expression patterns in the database"));
    QVERIFY(libraryActionsEnabled(window.get(), true));

    window.reset();
    // The opened file is remembered as an absolute path once the window is gone.
    QCOMPARE(setting(QStringLiteral("DB/lastFile")).toString(), absolute(opened));
}

// A remembered file that no longer exists is dropped silently: no box, no library.
void TestLibraryWindow::forgetsDeletedLibrary()
{
    {
        QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
        settings.setValue(QStringLiteral("DB/lastFile"),
                          QDir::current().filePath(QStringLiteral("gone.trd")));
    }
    ModalDriver driver;
    auto window = WindowFixture::startWindow();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(driver.seen().isEmpty());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), false));

    window.reset();
    const QVariant lastFile = setting(QStringLiteral("DB/lastFile"));
    // isValid separates a key that was written back empty from a key that is absent. The window
    // must store the empty value.
    QVERIFY(lastFile.isValid());
    QCOMPARE(lastFile.toString(), QString());
}

// The version column sets the file's structure version: 1 is current, -1 a corrupt version, above
// 1 too new and 0 old. answer is the button the driver presses, and shown is the box text with
// tags stripped. The double blanks in the texts are expected as written, since shownText keeps
// blanks.
void TestLibraryWindow::versionCheck_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("opens");

    const QString corrupt = QStringLiteral(
            "The database version is corrupt. The program may encounter errors using this "
            "database. Do you want to continue?");
    const QString tooNew = QStringLiteral(
            "The database contains a new structure that I may not understand (version %1). I "
            "recommend to use a new version of the program to open this database. You can "
            "download a new version of this program from this link. The program can crash and "
            "data may become currupted if I open this database. Do you want to continue opening "
            "the database?");
    const QString old = QStringLiteral(
            "The database contains an old structure (version 0). We encourage you to download "
            "the latest version of the database  so you can fully enjoy the latest features and "
            "new organs. You can download a new version of this database from this link.  We can "
            "update the database structure (to version 1) to continue but this will not include "
            "the latest organs. No data will be lost. Do you want to update the database?");

    // The current version gets no box, so title and shown stay empty.
    QTest::newRow("current") << 1 << QString() << 0 << QString() << true;
    QTest::newRow("corrupt version, Yes")
            << -1 << "DB version error" << int(QMessageBox::Yes) << corrupt << true;
    QTest::newRow("corrupt version, Cancel")
            << -1 << "DB version error" << int(QMessageBox::Cancel) << corrupt << false;
    QTest::newRow("too new, Yes") << 2 << "DB version too new" << int(QMessageBox::Yes)
                                  << tooNew.arg(2) << true;
    QTest::newRow("too new, Cancel")
            << 2 << "DB version too new" << int(QMessageBox::Cancel) << tooNew.arg(2) << false;
    QTest::newRow("much newer, Cancel")
            << 17 << "DB version too new" << int(QMessageBox::Cancel) << tooNew.arg(17) << false;
    QTest::newRow("old, Yes") << 0 << "DB version old" << int(QMessageBox::Yes) << old << true;
    QTest::newRow("old, Cancel") << 0 << "DB version old" << int(QMessageBox::Cancel) << old
                                 << false;
}

void TestLibraryWindow::versionCheck()
{
    QFETCH(int, version);
    QFETCH(QString, title);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    QFETCH(bool, opens);

    // The current version uses the plain factory. Every other version is written over a fresh
    // library.
    const QString path = version == 1
            ? TestLibrary::create(QStringLiteral("lib.trd"))
            : TestLibrary::createWithVersion(QStringLiteral("lib.trd"), version);
    QVERIFY(!path.isEmpty());
    const QByteArray before = TestLibrary::bytes(path);

    ModalDriver driver;
    if (!title.isEmpty()) {
        // Cancel must be the default button, so pressing Enter in the box does not open a
        // questionable file.
        driver.expectMessageBox(title)
                .icon(QMessageBox::Warning)
                .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
                .answer(QMessageBox::StandardButton(answer));
    }
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // Exactly one box when a title is expected, none otherwise.
    QCOMPARE(driver.seen().size(), title.isEmpty() ? 0 : 1);

    if (!title.isEmpty()) {
        const ModalDriver::Seen &box = driver.seen().first();
        QCOMPARE(shownText(box.text), shown);
        // The corrupt-version box is not required to be rich text or to carry the link.
        if (version != -1) {
            QCOMPARE(box.textFormat, Qt::RichText);
            QVERIFY2(box.text.contains(productLink()), qPrintable(box.text));
        }
        // Only the old-version box has this bold sentence, with its trailing blank inside the tag.
        if (version == 0) {
            QVERIFY(box.text.contains(QStringLiteral(
                    "<b>We encourage you to download the latest version of the database </b>")));
        }
    }

    QCOMPARE(window->windowTitle(),
             opens ? QStringLiteral("lib.trd - Tarvel") : QStringLiteral("Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), opens));
    window.reset();

    // Only an accepted update of an old file may change it: the structure becomes 1 and both
    // ExpressionPattern rows read #00ff00 afterwards.
    if (version == 0 && opens) {
        QCOMPARE(TestLibrary::structVersion(path), 1);
        QCOMPARE(TestLibrary::column(
                         path, QStringLiteral("SELECT Color FROM ExpressionPattern ORDER BY Id")),
                 QVariantList({QStringLiteral("#00ff00"), QStringLiteral("#00ff00")}));
    } else {
        // Opening, refusing and closing write nothing into the file.
        QVERIFY(TestLibrary::bytes(path) == before);
    }
}

// Accepting the old-version question for a file that cannot be updated leads to a critical box. No
// library is open afterwards, and the file keeps its bytes and version 0.
void TestLibraryWindow::failedUpdateOpensNothing()
{
    const QString path = TestLibrary::createUnupdatable(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    const QByteArray before = TestLibrary::bytes(path);

    ModalDriver driver;
    // The update question is answered Yes so that the window tries the update that must fail.
    driver.expectMessageBox(QStringLiteral("DB version old")).answer(QMessageBox::Yes);
    critical(driver, QStringLiteral("Cannot update database"),
             QStringLiteral("Unable to update the database structure."));
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), false));
    window.reset();
    QVERIFY(TestLibrary::bytes(path) == before);
    QCOMPARE(TestLibrary::structVersion(path), 0);
}

// Rows: a current file with indexes, one without indexes (which the window would normally add),
// and an old file that would need an update.
void TestLibraryWindow::readOnlyLibrary_data()
{
    QTest::addColumn<bool>("old");
    QTest::addColumn<bool>("indexed");
    QTest::newRow("current") << false << true;
    QTest::newRow("current, without indexes") << false << false;
    QTest::newRow("old") << true << true;
}

void TestLibraryWindow::readOnlyLibrary()
{
    // Every file is writable for root: only another user sees a read-only one.
    if (::geteuid() == 0) {
        // The same row runs again in a child process as an unprivileged user, and this run passes
        // or fails with it. In the child geteuid is not 0, so the normal path below runs.
        runAsNobody();
        return;
    }
    QFETCH(bool, old);
    QFETCH(bool, indexed);

    const QString path = old ? TestLibrary::createWithVersion(QStringLiteral("ro.trd"), 0)
            : indexed        ? TestLibrary::create(QStringLiteral("ro.trd"))
                             : TestLibrary::createWithoutIndexes(QStringLiteral("ro.trd"));
    QVERIFY(!path.isEmpty());
    // Read permission for owner, group and others, and no write bit at all.
    QVERIFY(QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(!QFileInfo(path).isWritable());
    const QByteArray before = TestLibrary::bytes(path);

    ModalDriver driver;
    // An old read-only file cannot be updated, so the window shows only this critical box with Ok,
    // not the update question.
    if (old) {
        driver.expectMessageBox(QStringLiteral("Read-only DB and version old"))
                .icon(QMessageBox::Critical)
                .buttons(QMessageBox::Ok)
                .text(QStringLiteral(
                        "The database contains an old structure (version 0). I need to update the "
                        "database structure (to version 1) to continue. However, the database is "
                        "read only and cannot be updated. Please,  make the database writable and "
                        "try again."))
                .answer(QMessageBox::Ok);
    }
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    if (old) {
        QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));
        QVERIFY(libraryActionsEnabled(window.get(), false));
    } else {
        // A writable-looking current file opens with "(read only)" in the title.
        QCOMPARE(window->windowTitle(), QStringLiteral("ro.trd (read only) - Tarvel"));
        QVERIFY(libraryActionsEnabled(window.get(), true));
        // A failed vacuum is reported and the library stays open.
        critical(driver, QStringLiteral("Vacuum error"),
                 QStringLiteral("Error during vacuum operation."));
        // Ctrl+V is the vacuum shortcut, and it must fail on a file that cannot be written.
        QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+V"))));
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QCOMPARE(window->windowTitle(), QStringLiteral("ro.trd (read only) - Tarvel"));
    }
    window.reset();
    // No row writes the file, not even the one missing indexes, which the window cannot add here.
    QVERIFY(TestLibrary::bytes(path) == before);
}

// added is the number of indexes the window should create, and -1 means it is worked out from the
// schema difference. In "one under another name" the replacement index starts with the Gene
// column, so the window must add nothing.
void TestLibraryWindow::addsMissingIndexes_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("added");
    QTest::newRow("none there") << false << QString() << -1;
    QTest::newRow("all there") << true << QString() << 0;
    QTest::newRow("three dropped")
            << true
            << QStringLiteral("DROP INDEX Index_ExpressionPattern_Gene;"
                              "DROP INDEX Index_ExpressionImage_ExpressionPattern;"
                              "DROP INDEX Index_Region_Morphology;")
            << 3;
    QTest::newRow("one under another name")
            << true
            << QStringLiteral("DROP INDEX Index_ExpressionPattern_Gene;"
                              "CREATE INDEX ByGene ON ExpressionPattern (Gene, Publication);")
            << 0;
}

void TestLibraryWindow::addsMissingIndexes()
{
    QFETCH(bool, indexed);
    QFETCH(QString, edits);
    QFETCH(int, added);
    // Log output goes to out.log in the working directory, where logLines reads it.
    Log::setFile(QDir::current().absoluteFilePath(QStringLiteral("out.log")));

    // What "New database" writes is the measure.
    const QStringList full = schema(TestLibrary::create(QStringLiteral("new.trd")));
    const QString path = indexed ? TestLibrary::create(QStringLiteral("other.trd"))
                                 : TestLibrary::createWithoutIndexes(QStringLiteral("other.trd"));
    QVERIFY(!path.isEmpty());
    QVERIFY(edits.isEmpty() || TestLibrary::exec(path, edits));
    const QStringList before = schema(path);
    const QByteArray bytes = TestLibrary::bytes(path);
    // For example, a full schema of 20 lines against 14 before gives 6 indexes to add.
    if (added < 0)
        added = full.size() - before.size();
    // A negative count would mean the test library already has more entries than a new one.
    QVERIFY(added >= 0);

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(window->windowTitle(), QStringLiteral("other.trd - Tarvel"));
    window.reset();

    // Exactly the indexes that were missing; everything else as it was. An
    // index of another name that leads with the column will do.
    QStringList after = schema(path);
    QStringList expected = before;
    for (const QString &line : full) {
        // The second space-separated field of a schema line is the entry's name.
        const QString name = line.section(QLatin1Char(' '), 1, 1);
        // Every entry of a new library that is not in the file is expected, except the gene index
        // in the row where ByGene already covers that column.
        if (!before.contains(line)
            && !(name == QLatin1String("Index_ExpressionPattern_Gene")
                 && edits.contains(QLatin1String("ByGene"))))
            expected << line;
    }
    // Both lists are sorted because the expected lines were appended out of name order.
    std::sort(expected.begin(), expected.end());
    std::sort(after.begin(), after.end());
    QCOMPARE(after, expected);
    QCOMPARE(after.size(), before.size() + added);
    const QVariantList check = TestLibrary::column(path, QStringLiteral("PRAGMA integrity_check"));
    QCOMPARE(check, QVariantList({QStringLiteral("ok")}));

    const QStringList told = logLines().filter(QStringLiteral("missing indexes"));
    // With nothing to add, the window logs nothing and leaves the file byte for byte as it was.
    if (added == 0) {
        QVERIFY(told.isEmpty());
        QVERIFY(TestLibrary::bytes(path) == bytes);
    } else {
        QCOMPARE(told.size(), 1);
        // Exactly one log line gives the count of added indexes and ends with the file's native
        // path.
        QVERIFY2(told.first().contains(QStringLiteral("added %1 missing indexes to ").arg(added))
                         && told.first().endsWith(QDir::toNativeSeparators(path)),
                 qPrintable(told.first()));
    }
}

// Runs the current test row again as the unprivileged user "nobody", on a
// copy of this binary in a directory everybody may use.
void TestLibraryWindow::runAsNobody()
{
    // Without setpriv the rerun cannot switch users, so the row is skipped rather than failed.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("running as root and setpriv is missing: cannot run as an unprivileged user");

    // QTemporaryDir deletes the sandbox when this function returns, whatever the outcome.
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/tarvel-nobody-XXXXXX"));
    QVERIFY(sandbox.isValid());
    // Applied to the sandbox and its three subfolders so that the unprivileged child can write its
    // settings, home and working files there.
    const QFileDevice::Permissions everybody = QFileDevice::Permissions(0x7777);
    QVERIFY(QFile::setPermissions(sandbox.path(), everybody));
    QDir dir(sandbox.path());
    for (const QString &sub :
         {QStringLiteral("config"), QStringLiteral("home"), QStringLiteral("work")}) {
        QVERIFY(dir.mkdir(sub));
        QVERIFY(QFile::setPermissions(dir.filePath(sub), everybody));
    }
    // The child runs a copy of this test binary from inside the sandbox.
    const QString binary = dir.filePath(QStringLiteral("tst_librarywindow"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), binary));
    QVERIFY(QFile::setPermissions(binary, QFileDevice::Permissions(0x7755)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Config and home point into the sandbox, so the child's settings never mix with this
    // process's settings.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    // The offscreen platform lets the child create windows without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removed so that the child does not use this process's runtime directory.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));

    // Qt Test takes "function:tag" as the selection of a single row, so the child runs only the
    // current one.
    const QString selection = QStringLiteral("%1:%2").arg(
            QLatin1String(QTest::currentTestFunction()), QLatin1String(QTest::currentDataTag()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.filePath(QStringLiteral("work")));
    process.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv sets the real and effective user and group to 65534 and clears the supplementary
    // groups before running the binary.
    process.start(setpriv,
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"), binary, selection});
    // A setpriv that cannot even start is a missing facility, not a failed test.
    if (!process.waitForStarted())
        QSKIP("setpriv cannot be started");
    // The child gets up to 120 seconds before the test fails.
    QVERIFY(process.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    // These exit codes and setpriv's own messages mean the child never reached the tests, so the
    // row is skipped rather than failed.
    if (process.exitCode() == 126 || process.exitCode() == 127
        || output.contains(QLatin1String("setpriv:")))
        QSKIP(qPrintable(QStringLiteral("the test binary cannot run as nobody: ") + output));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(output));
    // A zero exit is not enough: the output must show this exact row passing, so a child that
    // skipped or selected nothing does not count.
    QVERIFY2(output.contains(QStringLiteral("PASS   : TestLibraryWindow::%1(%2)")
                                     .arg(QLatin1String(QTest::currentTestFunction()),
                                          QLatin1String(QTest::currentDataTag()))),
             qPrintable(output));
}

// Each kind is a file or folder that must be refused with the given title and text. The directory
// text carries %1, which the test fills with the path. Damaged kinds name the table to damage
// after the space.
void TestLibraryWindow::refusesWhatIsNoLibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const QString cannotOpen = QStringLiteral("Cannot open database");
    const QString cannotOpenText = QStringLiteral("Unable to establish a database connection.");
    const QString corrupted = QStringLiteral("Database file corrupted");
    const QString corruptedText = QStringLiteral("The database file is corrupted.");

    // The reason line comes after the fixed sentence, separated by a newline.
    const QString notALibrary = cannotOpenText + QStringLiteral("\nReason: file is not a database");
    QTest::newRow("random bytes") << "random" << cannotOpen << notALibrary;
    QTest::newRow("text file") << "text" << cannotOpen << notALibrary;
    QTest::newRow("directory") << "directory" << cannotOpen
                               << cannotOpenText + QStringLiteral("\nReason: %1 is a directory");
    QTest::newRow("truncated library") << "truncated" << corrupted << corruptedText;
    QTest::newRow("damaged version table") << "damaged Meta" << corrupted << corruptedText;
    QTest::newRow("damaged lookup table") << "damaged RegionType" << corrupted << corruptedText;
}

void TestLibraryWindow::refusesWhatIsNoLibrary()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // A good library is opened first, so the test can also check that a refused file leaves no
    // library open.
    const QString good = TestLibrary::create(QStringLiteral("good.trd"));
    QVERIFY(!good.isEmpty());
    QString path = QDir::current().filePath(QStringLiteral("bad.trd"));
    if (kind == QLatin1String("random")) {
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same noise on every run.
        QRandomGenerator generator(4711);
        for (char &byte : noise)
            byte = char(generator.bounded(256));
        QVERIFY(TestLibrary::writeBytes(path, noise));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(TestLibrary::writeBytes(path, "Gene list\nsmed-wi-1\nsmed-piwi-2\n"));
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir::current().mkdir(QStringLiteral("bad.trd")));
    } else if (kind == QLatin1String("truncated")) {
        path = TestLibrary::createTruncated(QStringLiteral("bad.trd"));
    } else {
        // The part after the first space names the table, for example "Meta" from "damaged Meta".
        path = TestLibrary::createWithDamagedTable(QStringLiteral("bad.trd"),
                                                   kind.section(QLatin1Char(' '), 1));
    }
    QVERIFY(!path.isEmpty());
    const QByteArray before = TestLibrary::bytes(path);

    // A directory cannot be chosen in the dialog: it is named at start-up.
    const bool directory = kind == QLatin1String("directory");
    ModalDriver driver;
    // Only files are opened through the dialog, so only they get a dialog expectation.
    if (!directory)
        driver.expectFileDialog(QStringLiteral("Open database")).typePath(path);
    critical(driver, title, directory ? text.arg(path) : text);
    // The directory is passed to the window at start; every other kind starts with the good
    // library.
    auto window = WindowFixture::startWindow(directory ? path : good);
    if (!directory) {
        QCOMPARE(window->windowTitle(), QStringLiteral("good.trd - Tarvel"));
        QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+O"))));
    }
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // A refused file also closes whatever was open before.
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));
    QCOMPARE(statusText(window.get()), QStringLiteral("No database opened"));
    QVERIFY(libraryActionsEnabled(window.get(), false));
    window.reset();
    QVERIFY(TestLibrary::bytes(path) == before);
    // The window must not create anything inside the directory it refused.
    if (directory)
        QVERIFY(QDir(path).isEmpty());
}

// Opens two libraries from different folders through the Open dialog and tracks the remembered
// folder and file.
void TestLibraryWindow::openThroughDialog()
{
    QDir here = QDir::current();
    QVERIFY(here.mkdir(QStringLiteral("first")) && here.mkdir(QStringLiteral("second")));
    const QString a = TestLibrary::create(QStringLiteral("first/a.trd"));
    const QString b = TestLibrary::create(QStringLiteral("second/b.trd"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());

    ModalDriver driver;
    auto window = WindowFixture::startWindow();
    driver.expectFileDialog(QStringLiteral("Open database")).typePath(a);
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+O"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(window->windowTitle(), QStringLiteral("a.trd - Tarvel"));
    // The Open dialog offers only the .trd filter and is an open dialog, not a save dialog.
    QCOMPARE(driver.seen().first().nameFilters,
             QStringList {QStringLiteral("Tarvel databases (*.trd)")});
    QCOMPARE(driver.seen().first().acceptMode, QFileDialog::AcceptOpen);
    // Choosing a file remembers its folder.
    QCOMPARE(setting(QStringLiteral("LibraryWindow/lastDBDir")).toString(),
             here.filePath(QStringLiteral("first")));

    // A cancelled dialog changes nothing.
    driver.expectFileDialog(QStringLiteral("Open database")).cancel();
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+O"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(window->windowTitle(), QStringLiteral("a.trd - Tarvel"));
    // The cancelled dialog also started in the remembered folder.
    QCOMPARE(driver.seen().last().directory, here.filePath(QStringLiteral("first")));

    // The next dialog starts where the last file was chosen.
    driver.expectFileDialog(QStringLiteral("Open database")).typePath(b);
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+O"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(window->windowTitle(), QStringLiteral("b.trd - Tarvel"));
    // The folder is read when the dialog opens, so the third dialog still starts in "first". Only
    // the choice itself updates the setting to "second".
    QCOMPARE(driver.seen().last().directory, here.filePath(QStringLiteral("first")));
    QCOMPARE(setting(QStringLiteral("LibraryWindow/lastDBDir")).toString(),
             here.filePath(QStringLiteral("second")));

    window.reset();
    // The remembered file is the last one opened, stored as an absolute path.
    QCOMPARE(setting(QStringLiteral("DB/lastFile")).toString(), b);
}

// The .trd suffix is appended only when the typed name lacks it in any letter case. An existing
// file that was chosen keeps its own name, since the dialog has already asked about replacing it.
void TestLibraryWindow::newLibrary_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created");
    QTest::addColumn<bool>("existing");

    QTest::newRow("suffix appended") << "fresh"
                                     << "fresh.trd" << false;
    QTest::newRow("suffix kept") << "fresh.trd"
                                 << "fresh.trd" << false;
    QTest::newRow("suffix in capitals kept") << "FRESH.TRD"
                                             << "FRESH.TRD" << false;
    QTest::newRow("existing file keeps its name") << "notes.dat"
                                                  << "notes.dat" << true;
}

void TestLibraryWindow::newLibrary()
{
    QFETCH(QString, typed);
    QFETCH(QString, created);
    QFETCH(bool, existing);

    QDir here = QDir::current();
    // The existing file holds plain text, so the new library must overwrite it rather than open
    // it.
    if (existing)
        QVERIFY(TestLibrary::writeBytes(here.filePath(typed), "not a library"));

    ModalDriver driver;
    auto window = WindowFixture::startWindow();
    driver.expectFileDialog(QStringLiteral("New database")).typePath(here.filePath(typed));
    if (existing) {
        // The dialog's own question about a file it sees.
        driver.expectMessageBox(QStringLiteral("New database"))
                .textContains(QStringLiteral("already exists"))
                .answer(QMessageBox::Yes);
    }
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+N"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // The New dialog's filter spells "Databases" with a capital D, unlike the Open dialog's.
    QCOMPARE(driver.seen().first().nameFilters,
             QStringList {QStringLiteral("Tarvel Databases (*.trd)")});
    QCOMPARE(driver.seen().first().acceptMode, QFileDialog::AcceptSave);

    QCOMPARE(window->windowTitle(), created + QStringLiteral(" - Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), true));
    // The folder of the new file is remembered, just as for Open.
    QCOMPARE(setting(QStringLiteral("LibraryWindow/lastDBDir")).toString(), here.absolutePath());
    window.reset();

    const QString path = here.filePath(created);
    // Exactly one file is left in the folder: no suffixed sibling and no leftover of the
    // overwritten file.
    QCOMPARE(here.entryList(QDir::Files), QStringList {created});
    // A new library comes with five RegionType rows and structure version 1.
    QCOMPARE(TestLibrary::column(path, QStringLiteral("SELECT COUNT(*) FROM RegionType")),
             QVariantList {5});
    QCOMPARE(TestLibrary::structVersion(path), 1);
    // A new library's foreign keys have their indexes.
    QCOMPARE(TestLibrary::column(path,
                                 QStringLiteral("SELECT COUNT(*) FROM sqlite_master AS m, "
                                                "pragma_index_info(m.name) AS i WHERE "
                                                "m.type='index' AND m.tbl_name='ExpressionImage' "
                                                "AND i.seqno = 0 AND i.name='ExpressionPattern'")),
             QVariantList {1});
    QCOMPARE(setting(QStringLiteral("DB/lastFile")).toString(), path);
}

// The typed name has no suffix, so only after adding .trd does the window find the existing file
// and ask its own "File exists" question. Both New and Save as are checked with both answers.
void TestLibraryWindow::asksBeforeReplacingAfterSuffix_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("answer");

    QTest::newRow("new, Cancel") << "Ctrl+N"
                                 << "New database" << int(QMessageBox::Cancel);
    QTest::newRow("new, Yes") << "Ctrl+N"
                              << "New database" << int(QMessageBox::Yes);
    QTest::newRow("save as, Cancel") << "Ctrl+S"
                                     << "Save database" << int(QMessageBox::Cancel);
    QTest::newRow("save as, Yes") << "Ctrl+S"
                                  << "Save database" << int(QMessageBox::Yes);
}

void TestLibraryWindow::asksBeforeReplacingAfterSuffix()
{
    QFETCH(QString, keys);
    QFETCH(QString, caption);
    QFETCH(int, answer);

    const QString open = TestLibrary::create(QStringLiteral("open.trd"));
    // One gene row makes the open library's content distinguishable from a fresh one.
    QVERIFY(TestLibrary::exec(
            open, QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (1, 'smed-wi-1')")));
    // A name that must be escaped in the question.
    const QString taken = TestLibrary::createWithVersion(QStringLiteral("R&D <2>.trd"), 1);
    QVERIFY(!open.isEmpty() && !taken.isEmpty());
    const QByteArray takenBefore = TestLibrary::bytes(taken);
    const QByteArray openBefore = TestLibrary::bytes(open);

    ModalDriver driver;
    auto window = WindowFixture::startWindow(open);
    // Typed without the suffix; the file that exists is "R&D <2>.trd".
    driver.expectFileDialog(caption).typePath(QDir::current().filePath(QStringLiteral("R&D <2>")));
    // Cancel is the default button of the replace question.
    driver.expectMessageBox(QStringLiteral("File exists"))
            .icon(QMessageBox::Warning)
            .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            .answer(QMessageBox::StandardButton(answer));
    QVERIFY(press(window.get(), QKeySequence(keys)));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    const ModalDriver::Seen &box = driver.seen().last();
    QCOMPARE(box.textFormat, Qt::RichText);
    // The box is rich text, so the name must arrive escaped. shownText decodes it back, and the
    // result must match the raw path.
    QCOMPARE(shownText(box.text),
             QStringLiteral("The file %1 already exists. Do you want to replace it?").arg(taken));

    // On Cancel the window keeps the open library and the existing file is untouched.
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(window->windowTitle(), QStringLiteral("open.trd - Tarvel"));
        window.reset();
        QVERIFY(TestLibrary::bytes(taken) == takenBefore);
    } else {
        QCOMPARE(window->windowTitle(), QStringLiteral("R&D <2>.trd - Tarvel"));
        window.reset();
        const QVariantList genes
                = TestLibrary::column(taken, QStringLiteral("SELECT Name FROM Gene"));
        // New overwrites the file with an empty library, so no genes remain. Save as makes it a
        // byte copy of the open library.
        if (keys == QLatin1String("Ctrl+N"))
            QCOMPARE(genes, QVariantList());
        else
            QVERIFY(TestLibrary::bytes(taken) == openBefore);
    }
    // Whichever key and answer, the open library itself is never written.
    QVERIFY(TestLibrary::bytes(open) == openBefore);
}

void TestLibraryWindow::failedNewReopensPrevious_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("blockJournal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reopens");

    // A regular file cannot hold a folder; a folder in place of SQLite's
    // journal stops the first statement that writes.
    QTest::newRow("file cannot be made")
            << "plain.txt/new.trd" << false << "Unable to create a new database file." << true;
    QTest::newRow("structure cannot be written")
            << "blocked.trd" << true << "Unable to create the structure of the new database."
            << true;
    // Here the target is the open library itself, so after the failure there is nothing left to
    // reopen and no library stays open.
    QTest::newRow("structure cannot be written over the open library")
            << "previous.trd" << true << "Unable to create the structure of the new database."
            << false;
}

void TestLibraryWindow::failedNewReopensPrevious()
{
    QFETCH(QString, target);
    QFETCH(bool, blockJournal);
    QFETCH(QString, text);
    QFETCH(bool, reopens);

    QDir here = QDir::current();
    const QString previous = TestLibrary::create(QStringLiteral("previous.trd"));
    QVERIFY(!previous.isEmpty());
    // The regular file that the first row tries to use as a folder.
    QVERIFY(TestLibrary::writeBytes(here.filePath(QStringLiteral("plain.txt")), "text"));

    ModalDriver driver;
    auto window = WindowFixture::startWindow(previous);
    QCOMPARE(window->windowTitle(), QStringLiteral("previous.trd - Tarvel"));
    // The folder in place of the journal is made only after the window has opened previous.trd at
    // start-up.
    if (blockJournal)
        QVERIFY(here.mkdir(target + QStringLiteral("-journal")));

    const QString path = here.filePath(target);
    driver.expectFileDialog(QStringLiteral("New database")).typePath(path);
    // An existing target, as in the third row, first gets the dialog's replace question, which is
    // answered Yes.
    if (QFileInfo::exists(path))
        driver.expectMessageBox(QStringLiteral("New database")).answer(QMessageBox::Yes);
    critical(driver, QStringLiteral("Cannot create new database file"), text);
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+N"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(window->windowTitle(),
             reopens ? QStringLiteral("previous.trd - Tarvel") : QStringLiteral("Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), reopens));
    // No half-made file is left to be taken for a library.
    QVERIFY(!QFileInfo(path).isFile());
    window.reset();
    // A reopened library is still intact at version 1 and is still the remembered file.
    if (reopens) {
        QCOMPARE(TestLibrary::structVersion(previous), 1);
        QCOMPARE(setting(QStringLiteral("DB/lastFile")).toString(), previous);
    }
}

// Only a new name makes a copy. The other rows name the open file directly, through a linked
// folder or through a symbolic link, and each must be recognised as the same file after the
// dialog's replace question.
void TestLibraryWindow::saveAs_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("copies");

    QTest::newRow("copy") << "copy.trd" << true;
    QTest::newRow("onto itself") << "lib.trd" << false;
    QTest::newRow("onto itself through a linked folder") << "linked/lib.trd" << false;
    QTest::newRow("onto itself through a symbolic link") << "link.trd" << false;
}

void TestLibraryWindow::saveAs()
{
    QFETCH(QString, typed);
    QFETCH(bool, copies);

    QDir here = QDir::current();
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    // link.trd is a symbolic link to the library, and "linked" is a symbolic link to the working
    // folder itself.
    QVERIFY(QFile::link(path, here.filePath(QStringLiteral("link.trd"))));
    QVERIFY(QFile::link(here.absolutePath(), here.filePath(QStringLiteral("linked"))));
    const QByteArray before = TestLibrary::bytes(path);
    // The inode tells whether the original file was rewritten in place or replaced by a new file.
    const ino_t node = inode(path);

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    const QString target = here.filePath(typed);
    driver.expectFileDialog(QStringLiteral("Save database")).typePath(target);
    // A target that exists gets the dialog's own replace question first.
    if (!copies)
        driver.expectMessageBox(QStringLiteral("Save database")).answer(QMessageBox::Yes);
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+S"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    // The title takes the typed file name, so the link row shows "link.trd".
    QCOMPARE(window->windowTitle(), QFileInfo(typed).fileName() + QStringLiteral(" - Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), true));
    window.reset();

    QVERIFY(TestLibrary::bytes(path) == before);
    // Same bytes and same inode: saving onto itself neither rewrites nor replaces the file.
    QCOMPARE(inode(path), node);
    // The link must still be a link, not replaced by a regular file.
    QVERIFY(QFileInfo(here.filePath(QStringLiteral("link.trd"))).isSymLink());
    if (copies) {
        QVERIFY(TestLibrary::bytes(target) == before);
        // A real copy has identical bytes in a different file.
        QVERIFY(inode(target) != node);
    }
}

void TestLibraryWindow::failedSaveAsKeepsLibrary_data()
{
    QTest::addColumn<bool>("folderIsFile");
    // How much of the copy does not fit the disk (0: all of it fits).
    QTest::addColumn<qint64>("overflow");

    QTest::newRow("folder is a file") << true << qint64(0);
    // The copy's last block is written only when the copy is committed.
    QTest::newRow("disk full at the last byte") << false << qint64(1);
}

void TestLibraryWindow::failedSaveAsKeepsLibrary()
{
    QFETCH(bool, folderIsFile);
    QFETCH(qint64, overflow);

    QDir here = QDir::current();
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    if (folderIsFile)
        QVERIFY(TestLibrary::writeBytes(here.filePath(QStringLiteral("R&D")),
                                        "a file, not a folder"));
    else
        QVERIFY(here.mkdir(QStringLiteral("R&D")));
    const QByteArray before = TestLibrary::bytes(path);
    const QString target = here.filePath(QStringLiteral("R&D/<copy>.trd"));

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    driver.expectFileDialog(QStringLiteral("Save database")).typePath(target);
    driver.expectMessageBox(QStringLiteral("Cannot save database"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .answer(QMessageBox::Cancel);
    {
        // The size limit lives only inside this block, so it covers the save triggered by the
        // press and ends afterwards. For example, a 8192-byte library with overflow 1 gets a limit
        // of 8191 bytes, and the copy fails at its last byte.
        std::optional<FileSizeLimit> full;
        if (overflow > 0) {
            full.emplace(before.size() - overflow);
            // The test fails if the limit cannot be put in place.
            QVERIFY(full->isSet());
        }
        QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+S"))));
    }
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    const ModalDriver::Seen &box = driver.seen().last();
    QCOMPARE(box.textFormat, Qt::RichText);
    // The target's & and < must be escaped in the rich-text box, and the shown text must give the
    // raw path.
    QCOMPARE(shownText(box.text), QStringLiteral("Unable to copy the database to %1.").arg(target));

    QCOMPARE(window->windowTitle(), QStringLiteral("lib.trd - Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), true));
    window.reset();
    QVERIFY(TestLibrary::bytes(path) == before);
    // The working folder holds only the library, plus the "R&D" file in the first row: no copy
    // appeared there.
    QCOMPARE(here.entryList(QDir::Files, QDir::Name),
             folderIsFile ? (QStringList {QStringLiteral("R&D"), QStringLiteral("lib.trd")})
                          : QStringList {QStringLiteral("lib.trd")});
    // Neither the copy nor its temporary file is left.
    if (!folderIsFile)
        QCOMPARE(QDir(here.filePath(QStringLiteral("R&D")))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    // A failed copy leaves the original as the remembered file.
    QCOMPARE(setting(QStringLiteral("DB/lastFile")).toString(), path);
}

// Ctrl+C closes the library without any box and resets the title, status text and actions.
void TestLibraryWindow::closeLibrary()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    QVERIFY(!path.isEmpty());
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QCOMPARE(window->windowTitle(), QStringLiteral("lib.trd - Tarvel"));

    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+C"))));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));
    QCOMPARE(statusText(window.get()), QStringLiteral("No database opened"));
    QVERIFY(libraryActionsEnabled(window.get(), false));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(driver.seen().isEmpty());
    // The connection is gone: the file can be replaced under the window.
    QVERIFY(QFile::remove(path));

    window.reset();
    // After an explicit close, nothing is remembered.
    QCOMPARE(setting(QStringLiteral("DB/lastFile")).toString(), QString());
}

void TestLibraryWindow::vacuum()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    // Deleting all OrganExpression rows leaves free pages in the file for the vacuum to reclaim.
    QVERIFY(TestLibrary::exec(path, QStringLiteral("DELETE FROM OrganExpression")));
    const qint64 before = QFileInfo(path).size();

    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    driver.expectMessageBox(QStringLiteral("Vacuum database"))
            .icon(QMessageBox::Information)
            .buttons(QMessageBox::Ok)
            .text(QStringLiteral("Database vacuumed successfully."))
            .answer(QMessageBox::Ok);
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+V"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(window->windowTitle(), QStringLiteral("lib.trd - Tarvel"));
    window.reset();
    // A successful vacuum leaves the file smaller than before.
    QVERIFY(QFileInfo(path).size() < before);
}

void TestLibraryWindow::corruptionSignalClosesLibrary()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    ModalDriver driver;
    auto window = WindowFixture::startWindow(path);
    QCOMPARE(window->windowTitle(), QStringLiteral("lib.trd - Tarvel"));

    critical(driver, QStringLiteral("Database file corrupted"),
             QStringLiteral("The database file is corrupted."));
    // Calls the window's databaseCorrupted slot by name, as a corruption report would.
    // invokeMethod returns false if no such invokable member exists.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "databaseCorrupted"));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    // After the critical box the library is closed.
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel"));
    QVERIFY(libraryActionsEnabled(window.get(), false));
}

// Without stored values the window opens at 800 by 600. A stored position is optional, and a
// maximized window's size is not checked, so that row expects an empty QSize.
void TestLibraryWindow::readsSettings_data()
{
    QTest::addColumn<QVariant>("size");
    QTest::addColumn<QVariant>("pos");
    QTest::addColumn<QVariant>("maximized");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<bool>("expectedMaximized");

    QTest::newRow("nothing stored")
            << QVariant() << QVariant() << QVariant() << QSize(800, 600) << false;
    QTest::newRow("size and position") << QVariant(QSize(640, 480)) << QVariant(QPoint(33, 44))
                                       << QVariant(false) << QSize(640, 480) << false;
    QTest::newRow("size without position")
            << QVariant(QSize(500, 420)) << QVariant() << QVariant() << QSize(500, 420) << false;
    QTest::newRow("maximized") << QVariant(QSize(640, 480)) << QVariant(QPoint(33, 44))
                               << QVariant(true) << QSize() << true;
}

void TestLibraryWindow::readsSettings()
{
    QFETCH(QVariant, size);
    QFETCH(QVariant, pos);
    QFETCH(QVariant, maximized);
    QFETCH(QSize, expectedSize);
    QFETCH(bool, expectedMaximized);

    {
        QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
        if (size.isValid())
            settings.setValue(QStringLiteral("LibraryWindow/size"), size);
        if (pos.isValid())
            settings.setValue(QStringLiteral("LibraryWindow/pos"), pos);
        if (maximized.isValid())
            settings.setValue(QStringLiteral("LibraryWindow/maximized"), maximized);
    }
    // Built without being shown: the stored geometry is applied when the window is constructed.
    LibraryWindow window;
    QCOMPARE(window.isMaximized(), expectedMaximized);
    if (!expectedMaximized)
        QCOMPARE(window.size(), expectedSize);
    // The position is checked only when one was stored and the window is not maximized.
    if (pos.isValid() && !expectedMaximized)
        QCOMPARE(window.pos(), pos.toPoint());
}

void TestLibraryWindow::writesSettings_data()
{
    QTest::addColumn<bool>("maximize");
    QTest::newRow("normal window") << false;
    QTest::newRow("maximized window") << true;
}

void TestLibraryWindow::writesSettings()
{
    QFETCH(bool, maximize);

    // The settings must land in the generic config location, so the file check at the end looks in
    // the right place.
    const QString settingsFile
            = QSettings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel")).fileName();
    QCOMPARE(settingsFile,
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                     + QStringLiteral("/Kestrin Lab/Tarvel.conf"));
    {
        // Seeds a normal geometry that a maximized window must leave as it was.
        QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
        settings.setValue(QStringLiteral("LibraryWindow/size"), QSize(640, 480));
        settings.setValue(QStringLiteral("LibraryWindow/pos"), QPoint(5, 6));
    }
    {
        // The inner block destroys the window at its end, which stores the settings read below.
        auto window = WindowFixture::startWindow();
        if (maximize) {
            window->showMaximized();
        } else {
            window->resize(700, 500);
            window->move(12, 34);
        }
        // A short wait lets the window system apply the new state before it is checked.
        QTest::qWait(20);
        QCOMPARE(window->isMaximized(), maximize);
    }
    // When maximized, only the flag changes, and the seeded size and position stay stored, so
    // restoring later brings back the normal geometry.
    QCOMPARE(setting(QStringLiteral("LibraryWindow/maximized")), QVariant(maximize));
    QCOMPARE(setting(QStringLiteral("LibraryWindow/size")).toSize(),
             maximize ? QSize(640, 480) : QSize(700, 500));
    QCOMPARE(setting(QStringLiteral("LibraryWindow/pos")).toPoint(),
             maximize ? QPoint(5, 6) : QPoint(12, 34));
    QVERIFY(QFileInfo::exists(settingsFile));

    // The next start takes up the state that was left.
    LibraryWindow next;
    QCOMPARE(next.isMaximized(), maximize);
    if (!maximize)
        QCOMPARE(next.size(), QSize(700, 500));
}

// The menu column indexes the menu bar: 0 is File and 2 is Help. Positions count separators too,
// and rows with empty text are separators. Close reuses Export's icon.
void TestLibraryWindow::menus_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("icon");

    const QString silk = QStringLiteral(":/Images/silkicons/");
    QTest::newRow("New") << 0 << 0 << "&New database..."
                         << "Ctrl+N"
                         << "Create a new database file" << silk + "page_white_database.png";
    QTest::newRow("Open") << 0 << 1 << "&Open database..."
                          << "Ctrl+O"
                          << "Load an existing database file" << silk + "folder_database.png";
    QTest::newRow("Save as") << 0 << 2 << "&Save database as..."
                             << "Ctrl+S"
                             << "Save the current database into a different file"
                             << silk + "database_save.png";
    QTest::newRow("Export") << 0 << 3 << "&Export to CSV..."
                            << "Ctrl+E"
                            << "Export an existing database file to CSV"
                            << silk + "database_go.png";
    QTest::newRow("Close") << 0 << 4 << "&Close database"
                           << "Ctrl+C"
                           << "Close the current database" << silk + "database_go.png";
    QTest::newRow("first separator") << 0 << 5 << QString() << QString() << QString() << QString();
    QTest::newRow("Vacuum") << 0 << 6 << "&Vacuum database"
                            << "Ctrl+V"
                            << "Rebuild the database, defragmenting and reducing the size"
                            << silk + "database_lightning.png";
    QTest::newRow("Import")
            << 0 << 7 << "&Import..."
            << "Ctrl+I"
            << "Import the experiments of another database into the current database"
            << silk + "database_add.png";
    QTest::newRow("second separator") << 0 << 8 << QString() << QString() << QString() << QString();
    QTest::newRow("Exit") << 0 << 9 << "Exit"
                          << "Alt+F4"
                          << "Exit the application" << silk + "door_in.png";
    QTest::newRow("View help") << 2 << 0 << "View help"
                               << "Ctrl+F1"
                               << "Show Tarvel help documents" << silk + "help.png";
    QTest::newRow("help separator") << 2 << 1 << QString() << QString() << QString() << QString();
    QTest::newRow("About") << 2 << 2 << "&About"
                           << "Ctrl+A"
                           << "Release information about Tarvel" << silk + "brick.png";
}

void TestLibraryWindow::menus()
{
    QFETCH(int, menu);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(QString, tip);
    QFETCH(QString, icon);

    LibraryWindow window;
    const QList<QAction *> menus = window.menuBar()->actions();
    // Three menus in this order, with ten File entries and three Help entries, separators
    // included.
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&Edit"));
    QCOMPARE(menus.at(2)->text(), QStringLiteral("&Help"));
    QCOMPARE(menus.at(0)->menu()->actions().size(), 10);
    QCOMPARE(menus.at(2)->menu()->actions().size(), 3);

    QAction *entry = menus.at(menu)->menu()->actions().at(position);
    // Each entry is owned by the window itself, not by the menu.
    QCOMPARE(entry->parent(), &window);
    if (text.isEmpty()) {
        QVERIFY(entry->isSeparator());
        return;
    }
    QVERIFY(!entry->isSeparator());
    QCOMPARE(entry->text(), text);
    QCOMPARE(entry->shortcut(), QKeySequence(shortcut));
    QCOMPARE(entry->statusTip(), tip);
    QVERIFY2(!QIcon(icon).isNull(), qPrintable(icon));
    QVERIFY(!entry->icon().isNull());
    // The icons are compared as 16 by 16 images, so the entry must show the listed resource.
    QCOMPARE(entry->icon().pixmap(16, 16).toImage(), QIcon(icon).pixmap(16, 16).toImage());
}

// The About box must carry the description with the product URL, the version, subtitle and
// ownership text, three links, both font sizes and a rule.
void TestLibraryWindow::about()
{
    ModalDriver driver;
    auto window = WindowFixture::startWindow();
    driver.expectMessageBox(QStringLiteral("About Tarvel")).answer(QMessageBox::Ok);
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+A"))));
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    const QString html = driver.seen().first().text;
    const QString shown = shownText(html);
    const QString product = QLatin1String(TARVEL_PRODUCT_URL);
    // The URL is checked in the shown text, and the links below are checked in the raw markup.
    QVERIFY2(shown.contains(
                     QStringLiteral(
                             "Tarvel is an application for the design, storage, and search of "
                             "planarian gene "
                             "expressions. For more information and new versions, please visit %1.")
                             .arg(product)),
             qPrintable(shown));
    QVERIFY(shown.startsWith(QStringLiteral("Tarvel")));
    QVERIFY(shown.contains(QStringLiteral("Version ") + QLatin1String(TARVEL_VERSION_TEXT)));
    QVERIFY(shown.contains(QLatin1String(TARVEL_ABOUT_SUBTITLE)));
    QVERIFY(shown.contains(QLatin1String(TARVEL_OWNERSHIP_LINE)));
    for (const char *link : {TARVEL_PRODUCT_URL, TARVEL_QT_LICENSE_URL, TARVEL_ICONS_LICENSE_URL})
        QVERIFY2(html.contains(QStringLiteral("href=\"%1\"").arg(QLatin1String(link))), link);
    QVERIFY(html.contains(QStringLiteral("18pt")) && html.contains(QStringLiteral("12pt")));
    QVERIFY(html.contains(QStringLiteral("<hr")));
}

void TestLibraryWindow::viewHelp()
{
    // The help URL comes from the build settings, and its scheme decides which handler is
    // replaced.
    const QUrl help(QString::fromUtf8(TARVEL_HELP_URL));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(help.scheme(), &catcher, "open");
    auto window = WindowFixture::startWindow();
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Ctrl+F1"))));
    // The handler is removed right after the press, so later code opens URLs the normal way.
    QDesktopServices::unsetUrlHandler(help.scheme());
    // Ctrl+F1 must open exactly the help URL, once.
    QCOMPARE(catcher.urls, QList<QUrl> {help});
}

void TestLibraryWindow::exitClosesWindow()
{
    const QString path = TestLibrary::create(QStringLiteral("lib.trd"));
    auto window = WindowFixture::startWindow(path);
    QVERIFY(window->isVisible());
    // Alt+F4 triggers Exit, which must hide the window even with a library open.
    QVERIFY(press(window.get(), QKeySequence(QStringLiteral("Alt+F4"))));
    QVERIFY(!window->isVisible());
}

int main(int argc, char **argv)
{
    // The real program name fills slot 0. Test arguments start at slot 1.
    programArgStorage[0] = argv[0];
    programArgv[0] = programArgStorage[0].data();
    // QApplication keeps a reference to programArgc and the argv array, which is why a later
    // change by setProgramArguments shows up in QCoreApplication::arguments.
    QApplication app(programArgc, programArgv);
    TestLibraryWindow test;
    // The real argc and argv go to the test runner, so a row selection such as the child's
    // "function:tag" still works.
    return Testing::runTests(&test, argc, argv);
}

#include "tst_librarywindow.moc"
