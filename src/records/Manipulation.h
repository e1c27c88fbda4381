#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace KestrinLab {

class CropAction;
class IrradiationAction;
class JoinAction;
class ManipulationAction;
class Morphology;
class RemoveAction;

// A named surgical procedure: a tree of actions whose root is the final
// action and whose leaves are source morphologies. The manipulation owns
// every action of its tree; actions taken out of the tree wait in its
// removed children until its next save.
class Manipulation : public DBElement
{
public:
    // A new manipulation on the library's wild type.
    explicit Manipulation(DB *db);
    Manipulation(int id, DB *db);
    Manipulation(const Manipulation &other, bool copyIds);
    Manipulation &operator=(const Manipulation &) = delete;
    ~Manipulation() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    DB *db() const { return data.db(); }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    ManipulationAction *rootAction() const { return m_root; }
    QList<ManipulationAction *> actions() const { return m_actions; }

    // The action stored under the ManipulationAction row, with its whole
    // branch; null when the row is missing, has no kind, or was met before
    // in this load (a cycle). Such faults are noted in loadFaults().
    ManipulationAction *loadAction(int actionRowId, ManipulationAction *parent);

    // New actions put above node; area actions come without points.
    CropAction *addCropAction(ManipulationAction *node);
    RemoveAction *addRemoveAction(ManipulationAction *node);
    IrradiationAction *addIrradiationAction(ManipulationAction *node);
    // Input 2 is a new morphology action on morphology, which it owns.
    JoinAction *addJoinAction(ManipulationAction *node, Morphology *morphology);
    // Source morphologies stay: false for a morphology action in the tree.
    bool removeAction(ManipulationAction *action);

    // Used by the actions' constructors and by detach().
    void appendAction(ManipulationAction *action);
    void removeFromActions(ManipulationAction *action);

    // A tree read from a file that is not sound: what was wrong, one line
    // each. A damaged manipulation is shown but not saved over its rows.
    bool isDamaged() const { return !m_loadFaults.isEmpty(); }
    QStringList loadFaults() const { return m_loadFaults; }

private:
    void putAbove(ManipulationAction *node, ManipulationAction *action);

    QString m_name;
    ManipulationAction *m_root = nullptr;
    QList<ManipulationAction *> m_actions;
    QSet<int> m_loadedRows;
    QStringList m_loadFaults;
    DBElementData data;
};

} // namespace KestrinLab
