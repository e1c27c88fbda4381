#include "DoubleSpinBoxNoWheel.h"

#include <QEvent>

namespace KestrinLab {

DoubleSpinBoxNoWheel::DoubleSpinBoxNoWheel(QWidget *parent)
    : QDoubleSpinBox(parent)
{ }

bool DoubleSpinBoxNoWheel::event(QEvent *event)
{
    // Not handled: the application passes the event on to the parent.
    if (event->type() == QEvent::Wheel)
        return false;
    return QAbstractSpinBox::event(event);
}

} // namespace KestrinLab
