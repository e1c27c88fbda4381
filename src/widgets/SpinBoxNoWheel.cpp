#include "SpinBoxNoWheel.h"

#include <QEvent>

namespace KestrinLab {

SpinBoxNoWheel::SpinBoxNoWheel(QWidget *parent)
    : QSpinBox(parent)
{ }

bool SpinBoxNoWheel::event(QEvent *event)
{
    // Not handled: the application passes the event on to the parent.
    if (event->type() == QEvent::Wheel)
        return false;
    return QSpinBox::event(event);
}

} // namespace KestrinLab
