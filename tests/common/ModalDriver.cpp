/*
 * A QObject whose 10 ms timer polls QApplication::activeModalWidget. Each newly seen modal widget
 * is matched against the front of a queue that the expect* calls fill, checked against what that
 * expectation asks, and then answered. Each Expectation setter records a value and switches on its
 * check, and expect* returns a reference into the deque. Mismatches, unexpected dialogs and
 * dialogs that stay open are appended to m_errors and closed, so the code under test returns.
 * Tests queue expectations, trigger the action, then call waitUntilDone and read report.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace KestrinLab {
namespace Testing {

namespace {

// Also the step waitUntilDone waits between checks.
const int pollIntervalMs = 10;
// A dialog still up this long after its answer was not closed by it.
const int stuckAfterMs = 3000;

// Hex form of button flags. For example, Yes | Cancel is 0x4000 | 0x400000, which prints as
// "0x404000".
QString buttonsText(QMessageBox::StandardButtons buttons)
{
    return QStringLiteral("0x%1").arg(uint(buttons), 0, 16);
}

} // namespace

ModalDriver::Expectation &ModalDriver::Expectation::icon(QMessageBox::Icon icon)
{
    checkIcon = true;
    expectedIcon = icon;
    return *this;
}

ModalDriver::Expectation &
ModalDriver::Expectation::buttons(QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton)
{
    checkButtons = true;
    expectedButtons = buttons;
    expectedDefault = defaultButton;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::text(const QString &text)
{
    checkText = true;
    expectedText = text;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::textContains(const QString &fragment)
{
    fragments << fragment;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::answer(QMessageBox::StandardButton button)
{
    click = button;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::typePath(const QString &path)
{
    typed = path;
    // typePath always accepts. cancel clears the typed text and turns acceptance off.
    accept = true;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::cancel()
{
    typed.clear();
    accept = false;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::label(const QString &label)
{
    checkLabel = true;
    expectedLabel = label;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::shows(const QString &text)
{
    checkValue = true;
    expectedValue = text;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::typeText(const QString &text)
{
    typed = text;
    // A null string means cancel. An empty but non-null string accepts with the field cleared.
    accept = !text.isNull();
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::patience(int ms)
{
    // Defaults to 0. poll takes qMax(stuckAfterMs, patience), so a value below 3000 has no effect:
    // 5000 allows 5 s, while 1000 still allows 3 s.
    patienceMs = ms;
    return *this;
}

ModalDriver::ModalDriver(QObject *parent)
    : QObject(parent)
{
    // Polling begins at construction, so the driver must exist before the code under test opens
    // its first dialog.
    m_timer.setInterval(pollIntervalMs);
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(poll()));
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

ModalDriver::Expectation &ModalDriver::expectMessageBox(const QString &title)
{
    Expectation expectation;
    expectation.kind = Expectation::MessageBox;
    expectation.title = title;
    m_queue.push_back(expectation);
    // std::deque keeps references to existing elements valid across push_back, so a reference
    // returned earlier stays usable after later expect calls.
    return m_queue.back();
}

ModalDriver::Expectation &ModalDriver::expectFileDialog(const QString &caption)
{
    Expectation expectation;
    expectation.kind = Expectation::FileDialog;
    expectation.title = caption;
    m_queue.push_back(expectation);
    return m_queue.back();
}

ModalDriver::Expectation &ModalDriver::expectInputDialog(const QString &title)
{
    Expectation expectation;
    expectation.kind = Expectation::InputDialog;
    expectation.title = title;
    m_queue.push_back(expectation);
    return m_queue.back();
}

ModalDriver::Expectation &ModalDriver::expectDialog(const QString &title,
                                                    const std::function<void(QDialog *)> &act)
{
    Expectation expectation;
    expectation.kind = Expectation::Dialog;
    expectation.title = title;
    expectation.act = act;
    m_queue.push_back(expectation);
    return m_queue.back();
}

bool ModalDriver::allAnswered() const
{
    // The test is unfinished while expectations remain queued, the last answered dialog is still
    // visible, or an earlier answered one is. A destroyed dialog counts as closed because its
    // QPointer is null.
    if (!m_queue.empty() || (m_current && m_current->isVisible()))
        return false;
    for (const QPointer<QWidget> &answered : m_answered) {
        if (answered && answered->isVisible())
            return false;
    }
    return true;
}

bool ModalDriver::waitUntilDone(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!allAnswered() && clock.elapsed() < timeoutMs)
        QTest::qWait(pollIntervalMs);
    if (!allAnswered()) {
        for (const Expectation &expected : m_queue) {
            fail(QStringLiteral("%1 \"%2\" never appeared")
                         .arg(kindName(expected), expected.title));
        }
        // Leftover expectations become errors and are removed from the queue, so report shows them
        // once as "never appeared" rather than as "still expected".
        m_queue.clear();
        if (m_current)
            fail(QStringLiteral("\"%1\" is still open").arg(m_current->windowTitle()));
    }
    // ok also requires m_errors to be empty, so any mismatch recorded while polling fails the wait
    // even when every dialog closed in time.
    return ok();
}

QString ModalDriver::report() const
{
    QStringList lines = m_errors;
    for (const Expectation &expected : m_queue)
        lines << QStringLiteral("still expected: \"%1\"").arg(expected.title);
    // Without errors or pending expectations, the report is one line. Otherwise it starts with the
    // number of dialogs seen and ends with a summary of each.
    if (lines.isEmpty())
        return QStringLiteral("all dialogs answered as expected");
    lines.prepend(QStringLiteral("dialogs seen: %1").arg(m_seen.size()));
    for (const Seen &seen : m_seen)
        lines << QStringLiteral("  seen: ") + summary(seen);
    return lines.join(QLatin1Char('\n'));
}

void ModalDriver::poll()
{
    // Once the last answered dialog is hidden, it is forgotten, so the stuck check and allAnswered
    // stop counting it.
    if (m_current && !m_current->isVisible())
        m_current.clear();

    QWidget *widget = QApplication::activeModalWidget();
    if (!widget)
        return;

    if (widget == m_current || m_answered.contains(widget)) {
        // An answered dialog still on top is tolerated until the limit passes. m_sinceAnswer
        // restarts whenever a new dialog appears, and m_patienceMs belongs to the newest
        // expectation, so the time counts from the latest dialog.
        if (m_sinceAnswer.elapsed() > qMax(stuckAfterMs, m_patienceMs)) {
            fail(QStringLiteral("\"%1\" stayed open after it was answered")
                         .arg(widget->windowTitle()));
            m_current.clear();
            dismiss(widget);
        }
        return;
    }

    const Seen seen = describe(widget);
    m_seen << seen;
    // Null QPointers compare equal to a default one, so this prunes destroyed dialogs before the
    // previous current dialog joins the list.
    m_answered.removeAll(QPointer<QWidget>());
    if (m_current)
        m_answered << m_current;
    m_current = widget;
    m_sinceAnswer.start();

    // An unexpected dialog is still recorded in m_seen and becomes m_current, then it is rejected.
    if (m_queue.empty()) {
        fail(QStringLiteral("unexpected dialog: ") + summary(seen));
        dismiss(widget);
        return;
    }
    // The expectation is copied before pop_front destroys the element.
    const Expectation expected = m_queue.front();
    m_queue.pop_front();
    m_patienceMs = expected.patienceMs;

    // A kind mismatch still consumes the expectation. The next dialog is matched against the
    // following one, not retried.
    if (!isKind(widget, expected)) {
        fail(QStringLiteral("expected %1 \"%2\", got: ").arg(kindName(expected), expected.title)
             + summary(seen));
        dismiss(widget);
        return;
    }
    // check only records errors, so the dialog is answered even when its content differs from the
    // expectation.
    check(expected, seen);
    answer(widget, expected);
}

QString ModalDriver::kindName(const Expectation &expected)
{
    switch (expected.kind) {
    case Expectation::MessageBox:
        return QStringLiteral("message box");
    case Expectation::FileDialog:
        return QStringLiteral("file dialog");
    case Expectation::InputDialog:
        return QStringLiteral("input dialog");
    case Expectation::Dialog:
        break;
    }
    return QStringLiteral("dialog");
}

bool ModalDriver::isKind(QWidget *widget, const Expectation &expected)
{
    switch (expected.kind) {
    case Expectation::MessageBox:
        return qobject_cast<QMessageBox *>(widget);
    case Expectation::FileDialog:
        return qobject_cast<QFileDialog *>(widget);
    case Expectation::InputDialog:
        return qobject_cast<QInputDialog *>(widget);
    case Expectation::Dialog:
        break;
    }
    // The Dialog kind accepts any QDialog, message boxes and file dialogs included.
    return qobject_cast<QDialog *>(widget);
}

// Only the fields of a recognised class are filled, so a plain QDialog yields its class name and
// title alone. A message box without a default button keeps NoButton.
ModalDriver::Seen ModalDriver::describe(QWidget *widget)
{
    Seen seen;
    seen.className = QString::fromLatin1(widget->metaObject()->className());
    seen.title = widget->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(widget)) {
        seen.text = box->text();
        seen.textFormat = box->textFormat();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        if (box->defaultButton())
            seen.defaultButton = box->standardButton(box->defaultButton());
    } else if (auto *dialog = qobject_cast<QFileDialog *>(widget)) {
        seen.directory = dialog->directory().absolutePath();
        seen.nameFilters = dialog->nameFilters();
        seen.acceptMode = dialog->acceptMode();
    } else if (auto *input = qobject_cast<QInputDialog *>(widget)) {
        seen.label = input->labelText();
        seen.value = input->textValue();
    }
    return seen;
}

QString ModalDriver::summary(const Seen &seen)
{
    QString text = QStringLiteral("%1 \"%2\"").arg(seen.className, seen.title);
    // The format is chosen by exact class name. A subclass of QMessageBox, and every other dialog,
    // takes the message-box form, which for a plain dialog shows the defaults (icon 0, buttons
    // 0x0).
    if (seen.className == QLatin1String("QFileDialog")) {
        text += QStringLiteral(" in \"%1\" filters \"%2\"")
                        .arg(seen.directory, seen.nameFilters.join(QStringLiteral(";;")));
    } else if (seen.className == QLatin1String("QInputDialog")) {
        text += QStringLiteral(" label \"%1\" shows \"%2\"").arg(seen.label, seen.value);
    } else {
        text += QStringLiteral(" icon %1 buttons %2 default %3 text \"%4\"")
                        .arg(int(seen.icon))
                        .arg(buttonsText(seen.buttons), buttonsText(seen.defaultButton), seen.text);
    }
    return text;
}

void ModalDriver::check(const Expectation &expected, const Seen &seen)
{
    const QString where = QStringLiteral("\"%1\": ").arg(expected.title);
    // A wrong title is only recorded, and the dialog is still answered by this expectation.
    if (seen.title != expected.title)
        fail(QStringLiteral("expected title \"%1\", got: ").arg(expected.title) + summary(seen));
    if (expected.checkIcon && seen.icon != expected.expectedIcon)
        fail(where
             + QStringLiteral("icon %1, expected %2")
                       .arg(int(seen.icon))
                       .arg(int(expected.expectedIcon)));
    if (expected.checkButtons) {
        if (seen.buttons != expected.expectedButtons)
            fail(where
                 + QStringLiteral("buttons %1, expected %2")
                           .arg(buttonsText(seen.buttons), buttonsText(expected.expectedButtons)));
        // When buttons were given without a default, NoButton is expected, so a box that has a
        // default fails this check.
        if (seen.defaultButton != expected.expectedDefault)
            fail(where
                 + QStringLiteral("default button %1, expected %2")
                           .arg(buttonsText(seen.defaultButton),
                                buttonsText(expected.expectedDefault)));
    }
    if (expected.checkText && seen.text != expected.expectedText)
        fail(where
             + QStringLiteral("text \"%1\", expected \"%2\"")
                       .arg(seen.text, expected.expectedText));
    // Each fragment is checked on its own, so every missing one is reported.
    for (const QString &fragment : expected.fragments) {
        if (!seen.text.contains(fragment))
            fail(where + QStringLiteral("text \"%1\" lacks \"%2\"").arg(seen.text, fragment));
    }
    if (expected.checkLabel && seen.label != expected.expectedLabel) {
        fail(where
             + QStringLiteral("label \"%1\", expected \"%2\"")
                       .arg(seen.label, expected.expectedLabel));
    }
    if (expected.checkValue && seen.value != expected.expectedValue) {
        fail(where
             + QStringLiteral("shows \"%1\", expected \"%2\"")
                       .arg(seen.value, expected.expectedValue));
    }
}

void ModalDriver::answer(QWidget *widget, const Expectation &expected)
{
    // Answer from a fresh call of the event loop: a dialog opened by the
    // answer runs its own modal loop, and the polling timer must keep firing
    // inside it (a timer never fires again while its own slot is running).
    QPointer<QWidget> target(widget);
    // The Expectation is captured by value because poll's copy goes out of scope. The QPointer
    // skips the answer if the dialog is destroyed before the zero-delay timer fires.
    QTimer::singleShot(0, this, [this, target, expected]() {
        if (!target)
            return;
        if (expected.kind == Expectation::Dialog) {
            // act gets the dialog and must close it itself. Otherwise poll's stuck check records
            // it and dismisses it.
            expected.act(qobject_cast<QDialog *>(target.data()));
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(target.data())) {
            // With no answer set, the box is rejected through dismiss rather than by a click.
            if (expected.click == QMessageBox::NoButton) {
                dismiss(box);
                return;
            }
            QAbstractButton *button = box->button(expected.click);
            if (!button) {
                fail(QStringLiteral("\"%1\" has no button %2")
                             .arg(expected.title, buttonsText(expected.click)));
                dismiss(box);
                return;
            }
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        if (auto *input = qobject_cast<QInputDialog *>(target.data())) {
            answerInput(input, expected);
            return;
        }
        // Only the file-dialog kind remains here, since isKind passed. The children are looked up
        // by the object names of Qt's widget-based file dialog.
        auto *dialog = qobject_cast<QFileDialog *>(target.data());
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!buttons || !edit) {
            fail(QStringLiteral("\"%1\" is not Qt's own file dialog").arg(expected.title));
            dismiss(dialog);
            return;
        }
        if (!expected.accept) {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        // setText rather than key clicks: typing would pop up the completer,
        // which then swallows the click on the accept button.
        edit->setText(expected.typed);
        // In save mode the Save button is clicked, otherwise Open. A disabled button (for example
        // one that refuses the typed name) is recorded as an error and the dialog is dismissed.
        QPushButton *accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                      ? QDialogButtonBox::Save
                                                      : QDialogButtonBox::Open);
        if (!accept || !accept->isEnabled()) {
            fail(QStringLiteral("\"%1\" cannot accept \"%2\"").arg(expected.title, expected.typed));
            dismiss(dialog);
            return;
        }
        QTest::mouseClick(accept, Qt::LeftButton);
    });
}

void ModalDriver::answerInput(QInputDialog *dialog, const Expectation &expected)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    auto *edit = dialog->findChild<QLineEdit *>();
    if (!buttons || !edit) {
        fail(QStringLiteral("\"%1\" is not a one-line question").arg(expected.title));
        dismiss(dialog);
        return;
    }
    if (!expected.accept) {
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        return;
    }
    // Typing happens only when the shown text differs, which saves slow simulated keystrokes when
    // the default text is already the answer.
    if (edit->text() != expected.typed)
        typeInto(edit, expected.typed);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

void ModalDriver::typeInto(QLineEdit *edit, const QString &text)
{
    edit->window()->activateWindow();
    // A timeout only warns, because the clicks below may still work. Ctrl+A then Backspace empties
    // the field before each character is typed.
    if (!QTest::qWaitForWindowActive(edit->window()))
        qWarning("window not active: focus may not move");
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void ModalDriver::dismiss(QWidget *widget)
{
    QPointer<QWidget> target(widget);
    // Closing is deferred through the event loop like the answers, so it also runs inside any
    // modal loop. A QDialog is rejected and any other widget is closed.
    QTimer::singleShot(0, this, [target]() {
        if (!target)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(target.data()))
            dialog->reject();
        else
            target->close();
    });
}

void ModalDriver::fail(const QString &message)
{
    // Recording never stops the test by itself. Errors surface through ok, waitUntilDone and
    // report.
    m_errors << message;
}

} // namespace Testing
} // namespace KestrinLab
