/*
 * An area action of the irradiation kind. The constructors forward to AreaAction, passing the kind
 * name "IrradiationAction" where a kind row is involved, and visiting and cloning dispatch to this
 * type.
 */
#include "IrradiationAction.h"

#include "ManipulationActionHandler.h"

namespace KestrinLab {

IrradiationAction::IrradiationAction(const IrradiationAction &other, ManipulationAction *parent,
                                     Manipulation *manipulation, bool copyIds)
    : AreaAction(other, parent, manipulation, copyIds)
{ }

IrradiationAction::IrradiationAction(ManipulationAction *fromAction, ManipulationAction *parent,
                                     Manipulation *manipulation)
    : AreaAction(QStringLiteral("IrradiationAction"), fromAction, parent, manipulation)
{ }

IrradiationAction::IrradiationAction(ManipulationAction *parent, Manipulation *manipulation,
                                     int kindRowId, int actionRowId, DB *db)
    : AreaAction(QStringLiteral("IrradiationAction"), parent, manipulation, kindRowId, actionRowId,
                 db)
{ }

void IrradiationAction::accept(ManipulationActionHandler *handler)
{
    // A null handler is ignored.
    if (handler)
        handler->handle(this);
}

ManipulationAction *IrradiationAction::clone(Manipulation *manipulation, ManipulationAction *parent,
                                             bool copyIds) const
{
    // The copy constructor takes parent before manipulation, the reverse of clone's own order.
    return new IrradiationAction(*this, parent, manipulation, copyIds);
}

} // namespace KestrinLab
