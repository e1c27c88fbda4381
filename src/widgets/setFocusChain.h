#pragma once

#include <QList>

class QWidget;

namespace KestrinLab {

// Makes Tab go through the widgets in the given order (Shift+Tab back),
// each moved to follow the one before it; null entries are skipped. The
// widgets are taken as they are given, without the ones inside them (see
// setTabChain for that): a table's cell widgets are placed by the caller.
// A container that hands its focus to one of them (a button box to its
// first button) moves along with it.
void setFocusChain(const QList<QWidget *> &widgets);

} // namespace KestrinLab
