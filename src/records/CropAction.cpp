/*
 * Gives the crop kind of area action its table name, its visitor dispatch and its cloning;
 * everything else comes from AreaAction.
 */
#include "CropAction.h"

#include "ManipulationActionHandler.h"

namespace KestrinLab {

CropAction::CropAction(const CropAction &other, ManipulationAction *parent,
                       Manipulation *manipulation, bool copyIds)
    : AreaAction(other, parent, manipulation, copyIds)
{ }

CropAction::CropAction(ManipulationAction *fromAction, ManipulationAction *parent,
                       Manipulation *manipulation)
    : AreaAction(QStringLiteral("CropAction"), fromAction, parent, manipulation)
{ }

CropAction::CropAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
                       int actionRowId, DB *db)
    : AreaAction(QStringLiteral("CropAction"), parent, manipulation, kindRowId, actionRowId, db)
{ }

void CropAction::accept(ManipulationActionHandler *handler)
{
    // A null handler is ignored.
    if (handler)
        handler->handle(this);
}

ManipulationAction *CropAction::clone(Manipulation *manipulation, ManipulationAction *parent,
                                      bool copyIds) const
{
    // The clone is deep, through AreaAction's copy constructor; copyIds chooses whether it keeps
    // the row ids.
    return new CropAction(*this, parent, manipulation, copyIds);
}

} // namespace KestrinLab
