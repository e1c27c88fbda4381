#pragma once

#include <QList>

class QWidget;

namespace KestrinLab {

// Tab visits the widgets in the order given, each after the one before it;
// null entries are passed over. Shift+Tab walks the same way back.
void chainTabOrder(const QList<QWidget *> &widgets);

} // namespace KestrinLab
