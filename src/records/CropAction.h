/*
 * Declares the crop action, an area action stored in the CropAction table and recognised by its
 * kind.
 */
#pragma once

#include "AreaAction.h"

namespace KestrinLab {

class CropAction : public AreaAction
{
public:
    CropAction(const CropAction &other, ManipulationAction *parent, Manipulation *manipulation,
               bool copyIds);
    // A new crop over fromAction, with no points yet.
    CropAction(ManipulationAction *fromAction, ManipulationAction *parent,
               Manipulation *manipulation);
    // Loads the kind row and the action row by their ids.
    CropAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
               int actionRowId, DB *db);

    void accept(ManipulationActionHandler *handler) override;
    ManipulationAction *clone(Manipulation *manipulation, ManipulationAction *parent,
                              bool copyIds) const override;
    ManipulationActionKind kind() const override { return ManipulationActionKind::CropAction; }
};

} // namespace KestrinLab
