/*
 * Gives each window test case a working directory of its own below the directory the program
 * started in, clears the stored settings before it, and returns to the start directory afterwards.
 * initTestCase must run first, because init and cleanup build on the base path it records. The
 * window helpers start the main window and find actions and the status text on it.
 */
#include "WindowFixture.h"

#include "LibraryWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace KestrinLab {
namespace Testing {

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture() = default;

void WindowFixture::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_base = QDir::currentPath();
}

bool WindowFixture::init(const QString &prefix)
{
    clearSettings();
    // The "XXXXXX" is replaced with random characters; resetting the pointer removes the previous
    // case's directory, if any.
    m_dir.reset(new QTemporaryDir(m_base + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX")));
    // False when the directory could not be made or could not be entered.
    return m_dir->isValid() && QDir::setCurrent(m_dir->path());
}

void WindowFixture::cleanup()
{
    // Leaves the case directory before it is removed, so it is not the current directory at that
    // point.
    QDir::setCurrent(m_base);
    if (!m_dir)
        return;
    QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    // Every entry, hidden ones included, gets owner read, write and execute again, so a case that
    // made files or folders read-only cannot stop the removal.
    while (it.hasNext())
        QFile::setPermissions(it.next(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    m_dir.reset();
}

QString WindowFixture::caseDir() const
{
    return m_dir ? m_dir->path() : QString();
}

void WindowFixture::clearSettings()
{
    QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
    settings.clear();
}

std::unique_ptr<LibraryWindow> WindowFixture::startWindow(const QString &fileName)
{
    std::unique_ptr<LibraryWindow> window(new LibraryWindow(fileName));
    window->show();
    // Runs the event loop for 30 ms so that work queued by the constructor, such as opening the
    // library, happens before the test goes on.
    QTest::qWait(30);
    return window;
}

QAction *action(QWidget *window, const char *name)
{
    return window->findChild<QAction *>(QLatin1String(name));
}

QString statusText(QMainWindow *window)
{
    auto *label = window->statusBar()->findChild<QLabel *>();
    // The first QLabel below the status bar; a fixed placeholder text when there is none, so a
    // failed comparison still shows something readable.
    return label ? label->text() : QStringLiteral("<no status label>");
}

} // namespace Testing
} // namespace KestrinLab
