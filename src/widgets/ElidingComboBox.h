#pragma once

#include <QComboBox>

namespace KestrinLab {

// A combo that shows a current text wider than its field elided, with an
// ellipsis at its end, instead of cutting it; its list shows the whole texts.
class ElidingComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ElidingComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace KestrinLab
