/*
 * Implements the part every action shares: the links to its manipulation and parent, and the
 * ManipulationAction row. Each constructor registers the new action in its manipulation's list,
 * which makes the manipulation its owner, and detach undoes that. loadFromAction lets a kind load
 * its inputs through the manipulation so the repeated-row check covers the whole tree.
 * submitActionRow writes the row with exactly one kind column set.
 */
#include "ManipulationAction.h"

#include "Manipulation.h"

namespace KestrinLab {

ManipulationAction::ManipulationAction(const ManipulationAction &other, Manipulation *manipulation,
                                       ManipulationAction *parent, bool copyIds)
    : m_manipulation(manipulation)
    , m_parent(parent)
    , actionData(other.actionData, copyIds)
{
    // An action built without a manipulation is registered nowhere.
    if (m_manipulation)
        m_manipulation->appendAction(this);
}

ManipulationAction::ManipulationAction(ManipulationAction *parent, Manipulation *manipulation)
    : m_manipulation(manipulation)
    , m_parent(parent)
    , actionData(QStringLiteral("ManipulationAction"))
{
    if (m_manipulation)
        m_manipulation->appendAction(this);
}

ManipulationAction::ManipulationAction(ManipulationAction *parent, Manipulation *manipulation,
                                       int actionRowId, DB *db)
    : m_manipulation(manipulation)
    , m_parent(parent)
    , actionData(QStringLiteral("ManipulationAction"), actionRowId, db)
{
    if (m_manipulation)
        m_manipulation->appendAction(this);
}

ManipulationAction::~ManipulationAction() = default;

int ManipulationAction::id() const
{
    return actionData.id();
}

bool ManipulationAction::erase()
{
    return actionData.erase();
}

void ManipulationAction::detach()
{
    // The pointer is cleared before the list removal, so a second detach returns at once.
    Manipulation *manipulation = m_manipulation;
    if (!manipulation)
        return;
    m_manipulation = nullptr;
    manipulation->removeFromActions(this);
}

ManipulationAction *ManipulationAction::loadFromAction(int actionRowId)
{
    // Without a manipulation no input can be loaded, and the result is null.
    return m_manipulation ? m_manipulation->loadAction(actionRowId, this) : nullptr;
}

int ManipulationAction::submitActionRow(DB *db, ManipulationActionKind kind, int kindRowId)
{
    static const struct
    {
        ManipulationActionKind kind;
        const char *column;
    } columns[] = {{ManipulationActionKind::MorphologyAction, "MorphologyAction"},
                   {ManipulationActionKind::RemoveAction, "RemoveAction"},
                   {ManipulationActionKind::CropAction, "CropAction"},
                   {ManipulationActionKind::JoinAction, "JoinAction"},
                   {ManipulationActionKind::IrradiationAction, "IrradiationAction"}};
    DBElementData::Values values;
    for (const auto &column : columns) {
        values.insert(QString::fromLatin1(column.column),
                      column.kind == kind ? QVariant(kindRowId) : QVariant(QVariant::Int));
    }
    // Returns the saved row's id, or 0 when the save failed.
    return actionData.submit(db, values);
}

} // namespace KestrinLab
