#include "setTabChain.h"

#include <QWidget>

namespace KestrinLab {

namespace {

bool takesTab(const QWidget *widget)
{
    return widget->focusPolicy() & Qt::TabFocus;
}

void appendFocusable(QWidget *container, QList<QWidget *> &chain)
{
    if (takesTab(container))
        chain << container;
    QWidget *window = container->window();
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (container->isAncestorOf(widget) && takesTab(widget))
            chain << widget;
    }
}

} // namespace

void setTabChain(const QList<QWidget *> &widgets)
{
    QList<QWidget *> chain;
    for (QWidget *widget : widgets) {
        if (widget)
            appendFocusable(widget, chain);
    }
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

} // namespace KestrinLab
