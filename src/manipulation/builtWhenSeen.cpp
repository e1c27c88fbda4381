/*
 * Lets a placeholder widget hand its Tab place, its children's visibility and an arriving focus
 * over to the fields it has just built.
 */
#include "builtWhenSeen.h"

#include "setTabChain.h"

#include <QFocusEvent>
#include <QWidget>

namespace KestrinLab {

void takeTabPlace(QWidget *widget, const QList<QWidget *> &fields)
{
    // The widget still takes the focus here, or it would not be moved along.
    setTabChain(QList<QWidget *> {widget} << fields, TabChain::AsGiven);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->updateGeometry();
}

void showBuiltChildren(QWidget *widget)
{
    for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Children hidden on purpose stay hidden.
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    }
}

void handFocusOn(const QFocusEvent *event, const QList<QWidget *> &fields)
{
    if (fields.isEmpty())
        return;
    // The focus reason is passed on, so Shift+Tab keeps moving backwards.
    QWidget *target = event->reason() == Qt::BacktabFocusReason ? fields.last() : fields.first();
    target->setFocus(event->reason());
}

} // namespace KestrinLab
