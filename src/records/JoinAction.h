/*
 * Declares the action with two inputs: the node of a manipulation tree that grafts input 2's piece
 * onto input 1's piece, shifted by (vectX, vectY) and turned by rot. Both inputs are plain
 * pointers that the manipulation owns; they are set at construction or through the setters, and
 * inputs() reports them in order. Each of the three numbers is kept as a double with a
 * StoredNumber beside it. The kind row has its own element data, next to the base's
 * ManipulationAction row.
 */
#pragma once

#include "ManipulationAction.h"
#include "StoredNumber.h"

namespace KestrinLab {

// Grafts the piece of input 2 onto the piece of input 1, at an offset and a
// rotation (radians) of input 2's piece.
class JoinAction : public ManipulationAction
{
public:
    // The copy that clone() builds; copyIds decides whether the copy keeps the source's row ids.
    JoinAction(const JoinAction &other, ManipulationAction *parent, Manipulation *manipulation,
               bool copyIds);
    JoinAction(ManipulationAction *fromAction1, ManipulationAction *fromAction2,
               ManipulationAction *parent, Manipulation *manipulation);
    // Reads kind row kindRowId and ManipulationAction row actionRowId, as Manipulation::loadAction
    // calls it.
    JoinAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
               int actionRowId, DB *db);
    ~JoinAction() override;

    // The JoinAction row's id, not the ManipulationAction row id that submit() returns.
    int id() const override;
    // Input 1's branch is always written before input 2's.
    int submit(DB *db) override;
    bool erase() override;
    bool isEqual(const ManipulationAction *other) const override;
    void accept(ManipulationActionHandler *handler) override;
    ManipulationAction *clone(Manipulation *manipulation, ManipulationAction *parent,
                              bool copyIds) const override;
    void replaceFromAction(ManipulationAction *oldAction, ManipulationAction *newAction) override;
    ManipulationAction *unlink() override;
    void detach() override;
    QList<Morphology *> sourceMorphologies() const override;
    ManipulationActionKind kind() const override { return ManipulationActionKind::JoinAction; }
    // Either input is null when it could not be loaded.
    QList<ManipulationAction *> inputs() const override { return {m_fromAction1, m_fromAction2}; }

    ManipulationAction *fromAction1() const { return m_fromAction1; }
    ManipulationAction *fromAction2() const { return m_fromAction2; }
    // The setters only replace the pointer: neither the new input's parent nor the manipulation's
    // action list is changed.
    void setFromAction1(ManipulationAction *action) { m_fromAction1 = action; }
    void setFromAction2(ManipulationAction *action) { m_fromAction2 = action; }
    double vectX() const { return m_vectX; }
    double vectY() const { return m_vectY; }
    double rot() const { return m_rot; }
    void setVectX(double value) { m_vectX = value; }
    void setVectY(double value) { m_vectY = value; }
    void setRot(double value) { m_rot = value; }
    DB *db() const { return kindData.db(); }

private:
    ManipulationAction *m_fromAction1 = nullptr;
    ManipulationAction *m_fromAction2 = nullptr;
    double m_vectX = 0.0;
    double m_vectY = 0.0;
    double m_rot = 0.0;
    StoredNumber m_storedVectX;
    StoredNumber m_storedVectY;
    StoredNumber m_storedRot;
    DBElementData kindData;
};

} // namespace KestrinLab
