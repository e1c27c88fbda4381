#pragma once

#include <QComboBox>

namespace KestrinLab {

// A combo box that leaves the mouse wheel to its parents, so that turning
// the wheel over a list of cards scrolls the list instead of changing a value.
class ComboBoxNoWheel : public QComboBox
{
public:
    explicit ComboBoxNoWheel(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace KestrinLab
