/*
 * Declares the removal kind of area action. The base class carries the area and the rows, so this
 * class only fixes its kind, its handler overload and how it is copied.
 */
#pragma once

#include "AreaAction.h"

namespace KestrinLab {

class RemoveAction : public AreaAction
{
public:
    RemoveAction(const RemoveAction &other, ManipulationAction *parent, Manipulation *manipulation,
                 bool copyIds);
    RemoveAction(ManipulationAction *fromAction, ManipulationAction *parent,
                 Manipulation *manipulation);
    RemoveAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
                 int actionRowId, DB *db);

    void accept(ManipulationActionHandler *handler) override;
    ManipulationAction *clone(Manipulation *manipulation, ManipulationAction *parent,
                              bool copyIds) const override;
    // The kind is a constant for this class, so callers can tell a removal from other actions
    // without a cast.
    ManipulationActionKind kind() const override { return ManipulationActionKind::RemoveAction; }
};

} // namespace KestrinLab
