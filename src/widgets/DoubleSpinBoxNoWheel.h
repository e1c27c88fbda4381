#pragma once

#include <QDoubleSpinBox>

namespace KestrinLab {

// A double spin box that leaves the mouse wheel to its parents, so that turning
// the wheel over a list of cards scrolls the list instead of changing a value.
class DoubleSpinBoxNoWheel : public QDoubleSpinBox
{
public:
    explicit DoubleSpinBoxNoWheel(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace KestrinLab
