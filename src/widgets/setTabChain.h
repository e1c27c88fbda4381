#pragma once

#include <QList>

class QWidget;

namespace KestrinLab {

enum class TabChain {
    // The widgets as they are given: a table's cell widgets, say, are
    // placed by the caller.
    AsGiven,
    // Each widget followed by the widgets inside it that take Tab, in their
    // own order (a row of a combo and its buttons, a list of cards, a
    // button box).
    WithInsides
};

// Makes Tab go through the widgets in the given order (Shift+Tab back),
// each moved to follow the one before it; null entries are skipped. All
// belong to one window. A container that hands its focus to one of them (a
// button box to its first button) moves along with it. The work grows with
// the widgets ordered (and, WithInsides, with the window's focus chain, read
// once), not with their square.
void setTabChain(const QList<QWidget *> &widgets, TabChain entries);

// Links of focus chains stepped over by setTabChain since the program
// started, the steps of the QWidget::setTabOrder calls it makes included.
quint64 tabChainSteps();

} // namespace KestrinLab
