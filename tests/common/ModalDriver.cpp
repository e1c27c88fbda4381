#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace KestrinLab {
namespace Testing {

namespace {

const int pollIntervalMs = 10;
// A dialog still up this long after its answer was not closed by it.
const int stuckAfterMs = 3000;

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

ModalDriver::Expectation &ModalDriver::Expectation::buttons(QMessageBox::StandardButtons buttons,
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
    this->path = path;
    accept = true;
    return *this;
}

ModalDriver::Expectation &ModalDriver::Expectation::cancel()
{
    path.clear();
    accept = false;
    return *this;
}

ModalDriver::ModalDriver(QObject *parent)
    : QObject(parent)
{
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

bool ModalDriver::waitUntilDone(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!allAnswered() && clock.elapsed() < timeoutMs)
        QTest::qWait(pollIntervalMs);
    if (!allAnswered()) {
        for (const Expectation &expected : m_queue) {
            fail(QStringLiteral("%1 \"%2\" never appeared")
                         .arg(expected.kind == Expectation::MessageBox ? QStringLiteral("message box")
                                                                       : QStringLiteral("file dialog"),
                              expected.title));
        }
        m_queue.clear();
        if (m_current)
            fail(QStringLiteral("\"%1\" is still open").arg(m_current->windowTitle()));
    }
    return ok();
}

QString ModalDriver::report() const
{
    QStringList lines = m_errors;
    for (const Expectation &expected : m_queue)
        lines << QStringLiteral("still expected: \"%1\"").arg(expected.title);
    if (lines.isEmpty())
        return QStringLiteral("all dialogs answered as expected");
    lines.prepend(QStringLiteral("dialogs seen: %1").arg(m_seen.size()));
    for (const Seen &seen : m_seen)
        lines << QStringLiteral("  seen: ") + summary(seen);
    return lines.join(QLatin1Char('\n'));
}

void ModalDriver::poll()
{
    if (m_current && !m_current->isVisible())
        m_current.clear();

    QWidget *widget = QApplication::activeModalWidget();
    if (!widget)
        return;

    if (widget == m_current) {
        if (m_sinceAnswer.elapsed() > stuckAfterMs) {
            fail(QStringLiteral("\"%1\" stayed open after it was answered").arg(widget->windowTitle()));
            m_current.clear();
            dismiss(widget);
        }
        return;
    }

    const Seen seen = describe(widget);
    m_seen << seen;
    m_current = widget;
    m_sinceAnswer.start();

    if (m_queue.empty()) {
        fail(QStringLiteral("unexpected dialog: ") + summary(seen));
        dismiss(widget);
        return;
    }
    const Expectation expected = m_queue.front();
    m_queue.pop_front();

    const bool isBox = qobject_cast<QMessageBox *>(widget);
    const bool isFileDialog = qobject_cast<QFileDialog *>(widget);
    if ((expected.kind == Expectation::MessageBox && !isBox)
        || (expected.kind == Expectation::FileDialog && !isFileDialog)) {
        fail(QStringLiteral("expected %1 \"%2\", got: ")
                     .arg(expected.kind == Expectation::MessageBox ? QStringLiteral("a message box")
                                                                   : QStringLiteral("a file dialog"),
                          expected.title)
             + summary(seen));
        dismiss(widget);
        return;
    }
    check(expected, seen);
    answer(widget, expected);
}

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
    }
    return seen;
}

QString ModalDriver::summary(const Seen &seen)
{
    QString text = QStringLiteral("%1 \"%2\"").arg(seen.className, seen.title);
    if (seen.className != QLatin1String("QFileDialog")) {
        text += QStringLiteral(" icon %1 buttons %2 default %3 text \"%4\"")
                        .arg(int(seen.icon))
                        .arg(buttonsText(seen.buttons), buttonsText(seen.defaultButton),
                             seen.text);
    } else {
        text += QStringLiteral(" in \"%1\" filters \"%2\"")
                        .arg(seen.directory, seen.nameFilters.join(QStringLiteral(";;")));
    }
    return text;
}

void ModalDriver::check(const Expectation &expected, const Seen &seen)
{
    const QString where = QStringLiteral("\"%1\": ").arg(expected.title);
    if (seen.title != expected.title)
        fail(QStringLiteral("expected title \"%1\", got: ").arg(expected.title) + summary(seen));
    if (expected.checkIcon && seen.icon != expected.expectedIcon)
        fail(where + QStringLiteral("icon %1, expected %2").arg(int(seen.icon)).arg(int(expected.expectedIcon)));
    if (expected.checkButtons) {
        if (seen.buttons != expected.expectedButtons)
            fail(where + QStringLiteral("buttons %1, expected %2")
                                 .arg(buttonsText(seen.buttons), buttonsText(expected.expectedButtons)));
        if (seen.defaultButton != expected.expectedDefault)
            fail(where + QStringLiteral("default button %1, expected %2")
                                 .arg(buttonsText(seen.defaultButton),
                                      buttonsText(expected.expectedDefault)));
    }
    if (expected.checkText && seen.text != expected.expectedText)
        fail(where + QStringLiteral("text \"%1\", expected \"%2\"").arg(seen.text, expected.expectedText));
    for (const QString &fragment : expected.fragments) {
        if (!seen.text.contains(fragment))
            fail(where + QStringLiteral("text \"%1\" lacks \"%2\"").arg(seen.text, fragment));
    }
}

void ModalDriver::answer(QWidget *widget, const Expectation &expected)
{
    // Answer from a fresh call of the event loop: a dialog opened by the
    // answer runs its own modal loop, and the polling timer must keep firing
    // inside it (a timer never fires again while its own slot is running).
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, this, [this, target, expected]() {
        if (!target)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(target.data())) {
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
        edit->setText(expected.path);
        QPushButton *accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                      ? QDialogButtonBox::Save
                                                      : QDialogButtonBox::Open);
        if (!accept || !accept->isEnabled()) {
            fail(QStringLiteral("\"%1\" cannot accept \"%2\"").arg(expected.title, expected.path));
            dismiss(dialog);
            return;
        }
        QTest::mouseClick(accept, Qt::LeftButton);
    });
}

void ModalDriver::dismiss(QWidget *widget)
{
    QPointer<QWidget> target(widget);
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
    m_errors << message;
}

} // namespace Testing
} // namespace KestrinLab
