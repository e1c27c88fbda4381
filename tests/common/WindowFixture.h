#pragma once

#include <memory>

#include <QString>

class QAction;
class QMainWindow;
class QTemporaryDir;
class QWidget;

namespace KestrinLab {
class LibraryWindow;
namespace Testing {

// The set-up the window-level tests share: every case in a fresh working
// directory of its own with the program's settings cleared, and the main
// window started the way main starts it.
class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();

    // Once per test program: closing a window must not end anything else
    // the test still runs.
    void initTestCase();
    // Per case (or once, for a test that walks one road): cleared settings
    // and a new working directory "prefix-XXXXXX" below the starting one.
    bool init(const QString &prefix = QStringLiteral("case"));
    // Back to the starting directory; the case's directory goes, also when
    // the case made files in it unwritable.
    void cleanup();

    QString baseDir() const { return m_base; }
    QString caseDir() const;

    static void clearSettings();
    // Shown, with the library opened from the event loop as at start-up.
    static std::unique_ptr<LibraryWindow> startWindow(const QString &fileName = QString());

private:
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The window's action of that object name; null when it has none.
QAction *action(QWidget *window, const char *name);
// The text of the window's status label.
QString statusText(QMainWindow *window);

} // namespace Testing
} // namespace KestrinLab
