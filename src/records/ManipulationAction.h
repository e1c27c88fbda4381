#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QList>

namespace KestrinLab {

class Manipulation;
class ManipulationActionHandler;
class Morphology;

// The kind of an action, which is also the column of the ManipulationAction
// table that holds the id of the action's kind row.
enum class ManipulationActionKind : int {
    MorphologyAction = 1,
    RemoveAction = 2,
    CropAction = 3,
    JoinAction = 4,
    IrradiationAction = 5
};

// One node of a manipulation's tree. Every action has two rows: the
// ManipulationAction row, which tree references point to, and the row of its
// kind's table. id() of a kind is its kind row's id, while submit() returns
// the ManipulationAction row's id. The manipulation owns every action; an
// action never deletes its inputs.
class ManipulationAction : public DBElement
{
public:
    ManipulationAction(const ManipulationAction &) = delete;
    ManipulationAction &operator=(const ManipulationAction &) = delete;
    ~ManipulationAction() override;

    // The ManipulationAction row's id; the kinds give their kind row's.
    int id() const override;
    int submit(DB *db) override = 0;
    // The plain erase of the ManipulationAction row.
    bool erase() override;
    virtual bool isEqual(const ManipulationAction *other) const = 0;
    virtual void accept(ManipulationActionHandler *handler) = 0;
    // A copy of this action and of its whole branch, appended to the actions
    // of manipulation.
    virtual ManipulationAction *clone(Manipulation *manipulation, ManipulationAction *parent,
                                      bool copyIds) const = 0;
    virtual void replaceFromAction(ManipulationAction *oldAction, ManipulationAction *newAction)
            = 0;
    // Splices the action out of its tree; the action that takes its place.
    virtual ManipulationAction *unlink() = 0;
    // The whole branch leaves the manipulation and is erased at its next save.
    virtual void detach();
    virtual QList<Morphology *> sourceMorphologies() const = 0;
    virtual ManipulationActionKind kind() const = 0;
    // The inputs in order; an input that could not be loaded is null.
    virtual QList<ManipulationAction *> inputs() const = 0;

    int actionRowId() const { return actionData.id(); }
    Manipulation *manipulation() const { return m_manipulation; }
    ManipulationAction *parent() const { return m_parent; }
    void setParent(ManipulationAction *parent) { m_parent = parent; }
    void setManipulation(Manipulation *manipulation) { m_manipulation = manipulation; }

protected:
    ManipulationAction(const ManipulationAction &other, Manipulation *manipulation,
                       ManipulationAction *parent, bool copyIds);
    ManipulationAction(ManipulationAction *parent, Manipulation *manipulation);
    ManipulationAction(ManipulationAction *parent, Manipulation *manipulation, int actionRowId,
                       DB *db);

    // The input stored under that ManipulationAction row, with this action
    // as its parent; null when it cannot be loaded.
    ManipulationAction *loadFromAction(int actionRowId);
    // The column of kind holds kindRowId, the other four NULL. The
    // ManipulationAction row's id, 0 when it was not saved.
    int submitActionRow(DB *db, ManipulationActionKind kind, int kindRowId);
    bool eraseActionRow() { return actionData.erase(); }
    void clearActionQueries() { actionData.clearQueries(); }

private:
    Manipulation *m_manipulation;
    ManipulationAction *m_parent;
    DBElementData actionData;
};

} // namespace KestrinLab
