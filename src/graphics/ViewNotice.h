#pragma once

#include <QLabel>

namespace KestrinLab {

// A notice across the top of a view (or any widget), kept there as the view
// is resized. Hidden while it has no text.
class ViewNotice : public QLabel
{
    Q_OBJECT

public:
    explicit ViewNotice(QWidget *view);

    void setNotice(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
};

} // namespace KestrinLab
