#include "ComboBoxNoWheel.h"

#include <QEvent>

namespace KestrinLab {

ComboBoxNoWheel::ComboBoxNoWheel(QWidget *parent)
    : QComboBox(parent)
{ }

bool ComboBoxNoWheel::event(QEvent *event)
{
    // Not handled: the application passes the event on to the parent.
    if (event->type() == QEvent::Wheel)
        return false;
    return QComboBox::event(event);
}

} // namespace KestrinLab
