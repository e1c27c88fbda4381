/*
 * Implements the manipulation record. Loading walks the stored action tree row by row from the
 * root and notes each fault instead of stopping. Editing splices new actions in above a node or
 * unlinks one. Saving writes the tree before the own row, whose RootAction needs the root's row
 * id, while erasing deletes the own row before the tree. The m_actions list owns every action and
 * deletes them on destruction; kindTables maps each 1-based kind to the table that must hold its
 * kind row.
 */
#include "Manipulation.h"

#include "CropAction.h"
#include "DB.h"
#include "IrradiationAction.h"
#include "JoinAction.h"
#include "Log.h"
#include "MorphologyAction.h"
#include "RemoveAction.h"

namespace KestrinLab {

namespace {

// Ordered like ManipulationActionKind 1 to 5, so a kind is looked up as kindTables[kind - 1].
const char *const kindTables[]
        = {"MorphologyAction", "RemoveAction", "CropAction", "JoinAction", "IrradiationAction"};

} // namespace

Manipulation::Manipulation(DB *db)
    : data(QStringLiteral("Manipulation"))
{
    m_root = new MorphologyAction(this, db);
}

Manipulation::Manipulation(int id, DB *db)
    : data(QStringLiteral("Manipulation"), id, db)
{
    // Column 1 holds the name and column 2 the root's ManipulationAction row id.
    m_name = data.value(1).toString();
    const QVariant root = data.value(2);
    data.clearQueries();
    if (root.isNull() || root.toInt() <= 0)
        m_loadFaults << QStringLiteral("The manipulation has no final action.");
    else
        m_root = loadAction(root.toInt(), nullptr);
    // The set of rows seen only guards this one load.
    m_loadedRows.clear();
}

Manipulation::Manipulation(const Manipulation &other, bool copyIds)
    : m_name(other.m_name)
    , m_loadFaults(other.m_loadFaults)
    , data(other.data, copyIds)
{
    if (other.m_root)
        m_root = other.m_root->clone(this, nullptr, copyIds);
}

Manipulation::~Manipulation()
{
    // Deleting through the list rather than through the tree deletes each registered action once,
    // inputs included.
    qDeleteAll(m_actions);
}

int Manipulation::id() const
{
    return data.id();
}

ManipulationAction *Manipulation::loadAction(int actionRowId, ManipulationAction *parent)
{
    DB *db = data.db();
    if (!db)
        return nullptr;
    // Every row is read once: a row met again closes a cycle or shares a
    // branch, which a tree cannot own twice.
    if (m_loadedRows.contains(actionRowId)) {
        m_loadFaults << QStringLiteral("Action %1 is used twice.").arg(actionRowId);
        return nullptr;
    }
    m_loadedRows.insert(actionRowId);

    data.loadOtherRow(QStringLiteral("ManipulationAction"), actionRowId);
    // An invalid column 0 means no row with that id was found.
    if (!data.otherRowValue(0).isValid()) {
        data.clearQueries();
        m_loadFaults << QStringLiteral("Action %1 is missing.").arg(actionRowId);
        return nullptr;
    }
    int kind = 0;
    int kindRowId = 0;
    // The first non-zero column among 1 to 5 decides the kind; NULL reads as 0. Example: columns
    // NULL, NULL, 12, NULL, NULL give kind 3 (CropAction) with kind row 12.
    for (int column = 1; column <= 5 && kind == 0; ++column) {
        const int value = data.otherRowValue(column).toInt();
        if (value != 0) {
            kind = column;
            kindRowId = value;
        }
    }
    data.clearQueries();
    if (kind == 0) {
        m_loadFaults << QStringLiteral("Action %1 has no kind.").arg(actionRowId);
        return nullptr;
    }
    // The kind row must exist before an action is built on it.
    if (!db->exists(QString::fromLatin1(kindTables[kind - 1]), QStringLiteral("Id"), kindRowId)) {
        m_loadFaults << QStringLiteral("The %1 row %2 of action %3 is missing.")
                                .arg(QString::fromLatin1(kindTables[kind - 1]))
                                .arg(kindRowId)
                                .arg(actionRowId);
        return nullptr;
    }

    switch (static_cast<ManipulationActionKind>(kind)) {
    case ManipulationActionKind::MorphologyAction:
        return new MorphologyAction(parent, this, kindRowId, actionRowId, db);
    case ManipulationActionKind::RemoveAction:
        return new RemoveAction(parent, this, kindRowId, actionRowId, db);
    case ManipulationActionKind::CropAction:
        return new CropAction(parent, this, kindRowId, actionRowId, db);
    case ManipulationActionKind::JoinAction:
        return new JoinAction(parent, this, kindRowId, actionRowId, db);
    case ManipulationActionKind::IrradiationAction:
        return new IrradiationAction(parent, this, kindRowId, actionRowId, db);
    }
    // kind is 1 to 5 here, and each of those values has a case above.
    return nullptr;
}

void Manipulation::putAbove(ManipulationAction *node, ManipulationAction *action)
{
    // A null node means the tree is empty, so the action becomes the root with no input.
    ManipulationAction *parent = node ? node->parent() : nullptr;
    action->setParent(parent);
    if (node)
        node->setParent(action);
    // The parent's input pointer moves from node to action; without a parent the new action
    // becomes the root.
    if (parent)
        parent->replaceFromAction(node, action);
    else
        m_root = action;
}

CropAction *Manipulation::addCropAction(ManipulationAction *node)
{
    auto *action = new CropAction(node, nullptr, this);
    putAbove(node, action);
    return action;
}

RemoveAction *Manipulation::addRemoveAction(ManipulationAction *node)
{
    auto *action = new RemoveAction(node, nullptr, this);
    putAbove(node, action);
    return action;
}

IrradiationAction *Manipulation::addIrradiationAction(ManipulationAction *node)
{
    auto *action = new IrradiationAction(node, nullptr, this);
    putAbove(node, action);
    return action;
}

JoinAction *Manipulation::addJoinAction(ManipulationAction *node, Morphology *morphology)
{
    // The new morphology action is parented to the join before the splice; node becomes the join's
    // input 1.
    auto *second = new MorphologyAction(morphology, this);
    auto *join = new JoinAction(node, second, nullptr, this);
    second->setParent(join);
    putAbove(node, join);
    return join;
}

bool Manipulation::removeAction(ManipulationAction *action)
{
    // Morphology actions are leaves and cannot be removed.
    if (!action || action->kind() == ManipulationActionKind::MorphologyAction)
        return false;
    // Only actions this manipulation owns are removed.
    if (!m_actions.contains(action))
        return false;
    const bool wasRoot = action == m_root;
    m_actions.removeOne(action);
    // The removed action waits among the removed elements, so its rows are erased at the next
    // save.
    ManipulationAction *replacement = action->unlink();
    data.addRemovedElement(action);
    // A removed root is replaced by the action that took its place, which then has no parent.
    if (wasRoot) {
        m_root = replacement;
        if (replacement)
            replacement->setParent(nullptr);
    }
    return true;
}

void Manipulation::appendAction(ManipulationAction *action)
{
    if (action && !m_actions.contains(action))
        m_actions << action;
}

void Manipulation::removeFromActions(ManipulationAction *action)
{
    if (m_actions.removeOne(action))
        data.addRemovedElement(action);
}

int Manipulation::submit(DB *db)
{
    // Nothing is written when the element refuses the save.
    if (data.refuseIfIncomplete(db))
        return 0;
    bool ok = data.beginSubmit(db);
    // The root's submit returns its ManipulationAction row id, which RootAction stores.
    const int rootId = m_root ? m_root->submit(db) : 0;
    // No root, or a root that failed to save, fails the whole save.
    ok = rootId > 0 && ok;
    ok = data.submitFields({{QStringLiteral("Name"), m_name},
                            {QStringLiteral("RootAction"),
                             rootId > 0 ? QVariant(rootId) : QVariant(QVariant::Int)}})
            && ok;
    if (!data.endSubmit(ok))
        return 0;
    return data.id();
}

bool Manipulation::erase()
{
    // The tree goes only once nothing points at it any more: a refused
    // delete of the own row takes everything back.
    data.beginErase();
    // Removed actions are erased first; their failures are kept in ok and do not stop the erase.
    bool ok = data.eraseRemovedElements();
    if (!data.deleteRow())
        return data.endErase(false);
    if (m_root)
        ok = m_root->erase() && ok;
    return data.endErase(ok);
}

} // namespace KestrinLab
