#pragma once

#include "ManipulationAction.h"

namespace KestrinLab {

// A leaf of the tree: a source morphology, owned by the action.
class MorphologyAction : public ManipulationAction
{
public:
    MorphologyAction(const MorphologyAction &other, ManipulationAction *parent,
                     Manipulation *manipulation, bool copyIds);
    // On the library's wild type.
    MorphologyAction(Manipulation *manipulation, DB *db);
    // Takes ownership of morphology.
    MorphologyAction(Morphology *morphology, Manipulation *manipulation);
    MorphologyAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
                     int actionRowId, DB *db);
    ~MorphologyAction() override;

    int id() const override;
    // A morphology stored in db is written by its id: the action never
    // saves it again, so an older copy cannot revert an edit saved through
    // the morphology's own dialog.
    int submit(DB *db) override;
    bool erase() override;
    bool isEqual(const ManipulationAction *other) const override;
    void accept(ManipulationActionHandler *handler) override;
    ManipulationAction *clone(Manipulation *manipulation, ManipulationAction *parent,
                              bool copyIds) const override;
    void replaceFromAction(ManipulationAction *oldAction, ManipulationAction *newAction) override;
    ManipulationAction *unlink() override;
    QList<Morphology *> sourceMorphologies() const override;
    ManipulationActionKind kind() const override
    {
        return ManipulationActionKind::MorphologyAction;
    }
    QList<ManipulationAction *> inputs() const override { return {}; }

    Morphology *morphology() const { return m_morphology; }
    // Deletes the current morphology and takes ownership of the given one.
    void setMorphology(Morphology *morphology);

private:
    Morphology *m_morphology = nullptr;
    DBElementData kindData;
};

} // namespace KestrinLab
