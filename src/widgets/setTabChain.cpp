#include "setTabChain.h"

#include <QHash>
#include <QWidget>

namespace KestrinLab {

namespace {

quint64 steps = 0;

bool takesTab(const QWidget *widget)
{
    return widget->focusPolicy() & Qt::TabFocus;
}

// Each container followed by the widgets inside it that take Tab, in the
// order of the window's focus chain, read once for all of them.
QList<QWidget *> withInsides(const QList<QWidget *> &containers)
{
    QHash<QWidget *, QList<QWidget *>> insides;
    QWidget *window = nullptr;
    for (QWidget *container : containers) {
        if (!container)
            continue;
        insides.insert(container, {});
        window = container->window();
    }
    if (!window)
        return {};
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        ++steps;
        if (!takesTab(widget))
            continue;
        for (QWidget *parent = widget->parentWidget(); parent && parent != window;
             parent = parent->parentWidget()) {
            const auto found = insides.find(parent);
            if (found != insides.end()) {
                found->append(widget);
                break;
            }
        }
    }
    QList<QWidget *> chain;
    for (QWidget *container : containers) {
        if (!container)
            continue;
        if (takesTab(container))
            chain << container;
        chain << insides.value(container);
    }
    return chain;
}

// QWidget::setTabOrder, with its walk back from `second` over the widgets
// that take no focus counted.
void setTabOrder(QWidget *first, QWidget *second)
{
    for (QWidget *walked = second->previousInFocusChain(); walked != second;
         walked = walked->previousInFocusChain()) {
        ++steps;
        if (walked->focusPolicy() != Qt::NoFocus)
            break;
    }
    QWidget::setTabOrder(first, second);
}

// QWidget::setTabOrder first walks back from `second` over the widgets that
// take no focus, and moves nothing when `first` comes. Over the leftovers of
// widgets moved before, that walk grows with every widget ordered. A short
// walk is left to Qt; past a few dozen widgets, the one just before `second`
// is lent a focus policy for the call, which ends the walk there: `second`
// moves all the same, which changes nothing for Tab. A focus proxy of the
// lent widget (a scroll area's viewport has one) is set aside meanwhile, or
// it would take the policy too. Where a focus proxy ties the two widgets (a
// view and its viewport), Qt's own walk decides, as ever.
void placeAfter(QWidget *first, QWidget *second)
{
    const int shortWalk = 64;
    QWidget *before = second->previousInFocusChain();
    QWidget *walked = before;
    for (int run = 0; walked != second && walked->focusPolicy() == Qt::NoFocus && run < shortWalk;
         ++run) {
        ++steps;
        walked = walked->previousInFocusChain();
    }
    if (walked == first)
        return;
    if (walked->focusPolicy() != Qt::NoFocus || walked == second || first->focusProxy()
        || second->focusProxy()) {
        setTabOrder(first, second);
        return;
    }
    QWidget *proxy = before->focusProxy();
    if (proxy)
        before->setFocusProxy(nullptr);
    before->setFocusPolicy(Qt::TabFocus);
    setTabOrder(first, second);
    before->setFocusPolicy(Qt::NoFocus);
    if (proxy)
        before->setFocusProxy(proxy);
}

} // namespace

void setTabChain(const QList<QWidget *> &widgets, TabChain entries)
{
    const QList<QWidget *> given
            = entries == TabChain::WithInsides ? withInsides(widgets) : widgets;
    // A container whose focus goes to one of the widgets moves along, just
    // before it: left behind, Tab would reach it again, and with it that
    // widget, out of turn. Its focus proxy is set aside meanwhile, or the
    // container would not move itself.
    QList<QWidget *> order;
    QList<QWidget *> containers;
    for (QWidget *widget : given) {
        if (!widget)
            continue;
        QList<QWidget *> above;
        for (QWidget *parent = widget->parentWidget(); parent && !parent->isWindow();
             parent = parent->parentWidget()) {
            ++steps;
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
    for (int i = 1; i < order.size(); ++i) {
        QWidget *first = order.at(i - 1);
        QWidget *second = order.at(i);
        // As QWidget::setTabOrder, which refuses these.
        if (first == second || first->focusPolicy() == Qt::NoFocus
            || second->focusPolicy() == Qt::NoFocus)
            continue;
        placeAfter(first, second);
    }
    for (int i = 0; i < containers.size(); ++i)
        containers.at(i)->setFocusProxy(proxies.at(i));
}

quint64 tabChainSteps()
{
    return steps;
}

} // namespace KestrinLab
