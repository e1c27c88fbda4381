/*
 * One shared filter, parented to the application, is installed on widgets. On a key press it finds
 * the nearest tab widget above the watched widget, steps through its enabled tabs with wrap-around
 * and moves the focus into the new page. install watches only the pages and children that exist at
 * the time of the call; widgets made later need watch.
 */
#include "TabSwitchKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

namespace KestrinLab {

TabSwitchKeys::TabSwitchKeys(QObject *parent)
    : QObject(parent)
{ }

TabSwitchKeys *TabSwitchKeys::filter()
{
    // One for the program, gone with the application.
    static TabSwitchKeys *shared = new TabSwitchKeys(qApp);
    return shared;
}

void TabSwitchKeys::install(QTabWidget *tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget *page = tabs->widget(i);
        watch(page);
        for (QWidget *child : page->findChildren<QWidget *>())
            watch(child);
    }
}

void TabSwitchKeys::watch(QWidget *widget)
{
    widget->installEventFilter(filter());
}

int TabSwitchKeys::step(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl is required and Alt or Meta rule the keys out, so Ctrl+Alt+Tab gives 0.
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return 0;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Tab:
        return shift ? -1 : 1;
    case Qt::Key_Backtab:
        return -1;
    case Qt::Key_PageDown:
        // Ctrl+Shift+PageDown and Ctrl+Shift+PageUp switch nothing.
        return shift ? 0 : 1;
    case Qt::Key_PageUp:
        return shift ? 0 : -1;
    default:
        return 0;
    }
}

bool TabSwitchKeys::eventFilter(QObject *watched, QEvent *event)
{
    // The widget check guards the cast to QWidget below.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int dx = step(key->key(), key->modifiers());
    if (dx == 0)
        return false;
    QTabWidget *tabs = nullptr;
    for (QWidget *w = static_cast<QWidget *>(watched)->parentWidget(); w && !tabs;
         w = w->parentWidget())
        tabs = qobject_cast<QTabWidget *>(w);
    if (!tabs || tabs->count() < 2 || !tabs->isEnabled())
        return false;
    int page = tabs->currentIndex();
    for (int pass = 0; pass < tabs->count(); ++pass) {
        // Adding count keeps the index non-negative: with 3 tabs, page 0 and dx -1 give (0 - 1 +
        // 3) % 3 = 2. After count passes the loop is back at the current tab, so that tab stays
        // when every other one is disabled.
        page = (page + dx + tabs->count()) % tabs->count();
        if (tabs->isTabEnabled(page)) {
            tabs->setCurrentIndex(page);
            break;
        }
    }
    // The focus goes with the page, never left behind on a hidden one.
    QWidget *current = tabs->currentWidget();
    QWidget *focus = QApplication::focusWidget();
    if (current && (!focus || !current->isAncestorOf(focus))) {
        QWidget *target = current->focusWidget();
        for (QWidget *child : current->findChildren<QWidget *>()) {
            if (target)
                break;
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(current)
                && child->isEnabled())
                target = child;
        }
        if (target)
            target->setFocus(Qt::TabFocusReason);
    }
    // The key is consumed even when no other tab was enabled.
    return true;
}

} // namespace KestrinLab
