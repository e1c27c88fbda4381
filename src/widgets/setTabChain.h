#pragma once

#include <QList>

class QWidget;

namespace KestrinLab {

// Tab visits the widgets in the given order, each followed by the widgets
// inside it in their own order (a row of a combo and its buttons, a list of
// cards, a button box). All belong to one window.
void setTabChain(const QList<QWidget *> &widgets);

} // namespace KestrinLab
