#pragma once

#include <QSpinBox>

namespace KestrinLab {

// A spin box that leaves the mouse wheel to its parents, so that turning
// the wheel over a list of cards scrolls the list instead of changing a value.
class SpinBoxNoWheel : public QSpinBox
{
public:
    explicit SpinBoxNoWheel(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace KestrinLab
