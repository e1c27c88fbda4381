/*
 * Chains the non-null widgets pairwise with setTabOrder, so null entries leave no gap in the tab
 * order.
 */
#include "setFocusChain.h"

#include <QWidget>

namespace KestrinLab {

void setFocusChain(const QList<QWidget *> &widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace KestrinLab
