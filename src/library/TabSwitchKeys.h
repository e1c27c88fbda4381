#pragma once

#include <QObject>

class QTabWidget;
class QWidget;

namespace KestrinLab {

// Ctrl+Tab and Ctrl+PageDown go to the next tab of the nearest tab widget
// around the watched widget, Ctrl+Shift+Tab and Ctrl+PageUp to the one
// before, skipping disabled tabs and wrapping round. A table would
// otherwise take them as moves of its current cell.
class TabSwitchKeys : public QObject
{
public:
    // Every widget inside the tab widget's pages.
    static void install(QTabWidget *tabs);
    static void watch(QWidget *widget);
    // +1, -1, or 0 when the keys switch no tab.
    static int step(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TabSwitchKeys(QObject *parent);
    static TabSwitchKeys *filter();
};

} // namespace KestrinLab
