#pragma once

class QObject;

namespace KestrinLab {

// Called first in the destructor of a dialog or form whose children are
// connected to its own slots by member pointers. ~QDialog hides the dialog,
// which ends the focused field's edit (editingFinished), and ~QWidget
// deletes the children, which may signal as they go; by then the derived
// parts are gone, and a member-pointer connection would still call their
// slots. The owner hears nothing of its children from here on.
void disconnectChildren(QObject *owner);

} // namespace KestrinLab
