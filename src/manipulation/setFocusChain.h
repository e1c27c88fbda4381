#pragma once

#include <QList>

class QWidget;

namespace KestrinLab {

// Makes Tab go through the widgets in the given order (Shift+Tab back),
// each moved to follow the one before it; null entries are skipped. Unlike
// setTabChain it takes the widgets as they are given, without the ones
// inside them: a table's cell widgets are placed by the caller. The first
// widget keeps its place, so a part of a window can order its own widgets
// again after it has added some.
void setFocusChain(const QList<QWidget *> &widgets);

} // namespace KestrinLab
