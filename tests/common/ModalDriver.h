#pragma once

#include <deque>
#include <functional>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QDialog;
class QInputDialog;
class QLineEdit;

namespace KestrinLab {
namespace Testing {

// Answers the modal dialogs that the code under test opens, in the order
// they are expected, from a polling timer that keeps running inside their
// modal loops. Whatever is not as expected is recorded and closed, so a
// wrong or missing dialog makes the test fail instead of hanging it.
//
//     ModalDriver driver;
//     driver.expectFileDialog("Open database").typePath(path);
//     driver.expectMessageBox("DB version old")
//             .icon(QMessageBox::Warning)
//             .buttons(QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
//             .answer(QMessageBox::Yes);
//     QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
//     QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
//
// One-line questions and other dialogs (record forms) are driven likewise:
//
//     driver.expectInputDialog("Edit species").label("Species name:").shows(old).typeText(name);
//     driver.expectDialog("New gene", [](QDialog *form) { /* fill in, click Ok */ });
class ModalDriver : public QObject
{
    Q_OBJECT

public:
    // What one modal dialog looked like when it came up.
    struct Seen
    {
        QString className;
        QString title;
        // Message boxes
        QString text;
        Qt::TextFormat textFormat = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // File dialogs
        QString directory;
        QStringList nameFilters;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        // Input dialogs
        QString label;
        QString value;
    };

    class Expectation
    {
    public:
        // Message boxes
        Expectation &icon(QMessageBox::Icon icon);
        Expectation &buttons(QMessageBox::StandardButtons buttons,
                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
        Expectation &text(const QString &text);
        Expectation &textContains(const QString &fragment);
        Expectation &answer(QMessageBox::StandardButton button);
        // File dialogs: type the path into the name field and accept, or cancel.
        Expectation &typePath(const QString &path);
        Expectation &cancel();
        // Input dialogs: the label and the text shown are checked; the text
        // is typed (only if it differs) and accepted, or, if null, cancelled.
        Expectation &label(const QString &label);
        Expectation &shows(const QString &text);
        Expectation &typeText(const QString &text);
        // How long the answer may keep the dialog open (an answer that types
        // with the X server's keyboard takes its time); 3 s when not given.
        Expectation &patience(int ms);

    private:
        friend class ModalDriver;
        enum Kind { MessageBox, FileDialog, InputDialog, Dialog };
        Kind kind = MessageBox;
        QString title;
        bool checkIcon = false;
        QMessageBox::Icon expectedIcon = QMessageBox::NoIcon;
        bool checkButtons = false;
        QMessageBox::StandardButtons expectedButtons;
        QMessageBox::StandardButton expectedDefault = QMessageBox::NoButton;
        bool checkText = false;
        QString expectedText;
        QStringList fragments;
        QMessageBox::StandardButton click = QMessageBox::NoButton;
        bool checkLabel = false;
        QString expectedLabel;
        bool checkValue = false;
        QString expectedValue;
        // File and input dialogs: what is typed, and whether it is accepted.
        QString typed;
        bool accept = false;
        std::function<void(QDialog *)> act;
        int patienceMs = 0;
    };

    explicit ModalDriver(QObject *parent = nullptr);
    ~ModalDriver() override;

    // The title is always checked. An unanswered box is closed with Escape.
    Expectation &expectMessageBox(const QString &title);
    Expectation &expectFileDialog(const QString &caption);
    Expectation &expectInputDialog(const QString &title);
    // Any other dialog: act answers it (fills it in, clicks its buttons).
    Expectation &expectDialog(const QString &title, const std::function<void(QDialog *)> &act);

    // Spins the event loop until every expected dialog was answered and no
    // dialog is left open, or the time runs out (then records why).
    bool waitUntilDone(int timeoutMs = 30000);

    bool allAnswered() const;
    bool ok() const { return m_errors.isEmpty() && allAnswered(); }
    QStringList errors() const { return m_errors; }
    const QList<Seen> &seen() const { return m_seen; }
    // Every problem and every pending expectation, one per line.
    QString report() const;

    // Replaces the text of a line edit the way a user does. A closed box
    // leaves no window active (the window manager's part), and focus moves
    // only in an active one.
    static void typeInto(QLineEdit *edit, const QString &text);

private slots:
    void poll();

private:
    static QString kindName(const Expectation &expected);
    static bool isKind(QWidget *widget, const Expectation &expected);
    static Seen describe(QWidget *widget);
    static QString summary(const Seen &seen);
    void check(const Expectation &expected, const Seen &seen);
    void answer(QWidget *widget, const Expectation &expected);
    void answerInput(QInputDialog *dialog, const Expectation &expected);
    void dismiss(QWidget *widget);
    void fail(const QString &message);

    QTimer m_timer;
    std::deque<Expectation> m_queue;
    QList<Seen> m_seen;
    QStringList m_errors;
    // The dialog last answered, and since when: one that stays up was not
    // closed by its answer.
    QPointer<QWidget> m_current;
    // Dialogs already answered that may stay on top a moment longer while
    // they close (a file dialog after its own overwrite question, say).
    QList<QPointer<QWidget>> m_answered;
    QElapsedTimer m_sinceAnswer;
    int m_patienceMs = 0;
};

} // namespace Testing
} // namespace KestrinLab
