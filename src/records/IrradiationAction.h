/*
 * Declares the irradiation action, which adds to AreaAction only its kind, its visitor entry and
 * its cloning. Its three constructors copy another action, build on an input action, or load from
 * a kind row and an action row.
 */
#pragma once

#include "AreaAction.h"

namespace KestrinLab {

class IrradiationAction : public AreaAction
{
public:
    IrradiationAction(const IrradiationAction &other, ManipulationAction *parent,
                      Manipulation *manipulation, bool copyIds);
    IrradiationAction(ManipulationAction *fromAction, ManipulationAction *parent,
                      Manipulation *manipulation);
    IrradiationAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
                      int actionRowId, DB *db);

    void accept(ManipulationActionHandler *handler) override;
    ManipulationAction *clone(Manipulation *manipulation, ManipulationAction *parent,
                              bool copyIds) const override;
    ManipulationActionKind kind() const override
    {
        return ManipulationActionKind::IrradiationAction;
    }
};

} // namespace KestrinLab
