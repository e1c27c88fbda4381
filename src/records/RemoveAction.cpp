/*
 * Implements the removal action on top of AreaAction. Each constructor forwards to the base, and
 * the two that build new actions pass the kind name "RemoveAction". The remaining methods dispatch
 * to a handler or copy the action.
 */
#include "RemoveAction.h"

#include "ManipulationActionHandler.h"

namespace KestrinLab {

RemoveAction::RemoveAction(const RemoveAction &other, ManipulationAction *parent,
                           Manipulation *manipulation, bool copyIds)
    : AreaAction(other, parent, manipulation, copyIds)
{ }

RemoveAction::RemoveAction(ManipulationAction *fromAction, ManipulationAction *parent,
                           Manipulation *manipulation)
    : AreaAction(QStringLiteral("RemoveAction"), fromAction, parent, manipulation)
{ }

RemoveAction::RemoveAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
                           int actionRowId, DB *db)
    : AreaAction(QStringLiteral("RemoveAction"), parent, manipulation, kindRowId, actionRowId, db)
{ }

void RemoveAction::accept(ManipulationActionHandler *handler)
{
    // A null handler is ignored. Otherwise the call is double dispatch, and the compiler picks the
    // handler's RemoveAction overload because this has the derived type.
    if (handler)
        handler->handle(this);
}

ManipulationAction *RemoveAction::clone(Manipulation *manipulation, ManipulationAction *parent,
                                        bool copyIds) const
{
    // clone receives the manipulation before the parent, while the copy constructor takes them the
    // other way round, so the two arguments are swapped here.
    return new RemoveAction(*this, parent, manipulation, copyIds);
}

} // namespace KestrinLab
