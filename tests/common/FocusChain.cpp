/*
 * Names widgets for focus tests and walks a window's keyboard focus chain with simulated Tab or
 * Backtab presses. chain records focusName for each widget reached. It ends with a bracketed
 * marker when the focus leaves the window or does not move. tabChain and backtabChain only pick
 * the key. focusableNamed searches by the same names, so a name taken from a chain can be passed
 * back to find its widget.
 */
#include "FocusChain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace KestrinLab {
namespace Testing {

QString focusName(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(no focus)");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        QString text = button->text();
        // '&' marks a mnemonic, so "&Save" reads "Save". A button with empty text and an empty
        // tool tip falls through to the label search.
        text.remove(QLatin1Char('&'));
        if (!text.isEmpty())
            return text;
        if (!button->toolTip().isEmpty())
            return button->toolTip();
    }
    if (QWidget *top = widget->window()) {
        const QList<QLabel *> labels = top->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            // The first label found whose buddy is this widget wins. Its text is returned even if
            // it is empty once '&' is removed.
            if (label->buddy() == widget) {
                QString text = label->text();
                text.remove(QLatin1Char('&'));
                return text;
            }
        }
    }
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className());
}

QWidget *focusableNamed(QWidget *window, const QString &name)
{
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Widgets with Qt::NoFocus are skipped. With duplicate names, the first one in
        // findChildren order is returned.
        if (widget->focusPolicy() != Qt::NoFocus && focusName(widget) == name)
            return widget;
    }
    return nullptr;
}

static QStringList chain(QWidget *window, QWidget *first, int maxSteps, Qt::Key key)
{
    QStringList names;
    if (!window || !first)
        return names;
    if (!window->isVisible())
        window->show();
    QApplication::setActiveWindow(window);
    // Key clicks move the focus only in an active window. If activation fails, the result is a
    // single marker entry instead of names.
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("(window not active)")};
    first->setFocus(Qt::OtherFocusReason);
    QWidget *current = QApplication::focusWidget();
    // A first widget that does not take the focus (disabled, say, or a proxy's target) yields only
    // a marker.
    if (current != first)
        return {QStringLiteral("(first widget takes no focus: %1)").arg(focusName(first))};
    names << focusName(current);
    for (int step = 0; step < maxSteps; ++step) {
        QTest::keyClick(current, key);
        QWidget *next = QApplication::focusWidget();
        // Reaching `first` again closes the loop, and losing the focus entirely ends the walk
        // without a marker. At most maxSteps presses are made, so the list holds at most maxSteps
        // + 1 names plus one marker.
        if (next == first || !next)
            break;
        if (next->window() != window) {
            names << QStringLiteral("(left the window: %1)").arg(focusName(next));
            break;
        }
        // A press that leaves the focus where it was would repeat forever, so it ends the walk.
        if (next == current) {
            names << QStringLiteral("(stuck on %1)").arg(focusName(next));
            break;
        }
        names << focusName(next);
        current = next;
    }
    return names;
}

QStringList tabChain(QWidget *window, QWidget *first, int maxSteps)
{
    return chain(window, first, maxSteps, Qt::Key_Tab);
}

QStringList backtabChain(QWidget *window, QWidget *first, int maxSteps)
{
    return chain(window, first, maxSteps, Qt::Key_Backtab);
}

} // namespace Testing
} // namespace KestrinLab
