#include "tabOrder.h"

#include <QWidget>

namespace KestrinLab {

void chainTabOrder(const QList<QWidget *> &widgets)
{
    // A container whose focus goes to one of the widgets (a button box to its
    // first button) moves along, just before it: left behind, Tab would
    // reach it again, and with it that widget, out of turn. Its focus proxy
    // is set aside meanwhile, or the container would not move itself.
    QList<QWidget *> order;
    QList<QWidget *> containers;
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        QList<QWidget *> above;
        for (QWidget *parent = widget->parentWidget(); parent && !parent->isWindow();
             parent = parent->parentWidget()) {
            if (parent->focusProxy() == widget)
                above.prepend(parent);
        }
        order << above << widget;
        containers << above;
    }
    QList<QWidget *> proxies;
    for (QWidget *container : qAsConst(containers)) {
        proxies << container->focusProxy();
        container->setFocusProxy(nullptr);
    }
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    for (int i = 0; i < containers.size(); ++i)
        containers.at(i)->setFocusProxy(proxies.at(i));
}

} // namespace KestrinLab
