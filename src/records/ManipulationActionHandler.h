#pragma once

namespace KestrinLab {

class CropAction;
class IrradiationAction;
class JoinAction;
class MorphologyAction;
class RemoveAction;

// A visitor of the kinds of action; accept() calls the operation of its kind.
class ManipulationActionHandler
{
public:
    virtual ~ManipulationActionHandler() = default;
    virtual void handle(MorphologyAction *action) = 0;
    virtual void handle(IrradiationAction *action) = 0;
    virtual void handle(JoinAction *action) = 0;
    virtual void handle(CropAction *action) = 0;
    virtual void handle(RemoveAction *action) = 0;
};

} // namespace KestrinLab
