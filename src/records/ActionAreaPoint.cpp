/*
 * Keeps one polygon corner in memory and maps it to a row of the kind's point table. The loading
 * constructor reads the index and coordinates from the action's current child row, submit writes
 * them back linked to the owning action, and erase removes the row.
 */
#include "ActionAreaPoint.h"

#include "AreaAction.h"

#include <QtMath>

namespace KestrinLab {

ActionAreaPoint::ActionAreaPoint(const ActionAreaPoint &other, AreaAction *action, bool copyIds)
    : m_action(action)
    , m_actionTable(other.m_actionTable)
    , m_pointInd(other.m_pointInd)
    , m_position(other.m_position)
    , m_storedX(other.m_storedX)
    , m_storedY(other.m_storedY)
    , data(other.data, copyIds)
{ }

ActionAreaPoint::ActionAreaPoint(AreaAction *action, DBElementData &actionData)
    : m_action(action)
    , m_actionTable(actionData.tableName())
    , data(actionData.tableName() + QStringLiteral("AreaPoint"), actionData)
{
    // Index and coordinates are read by column position. Each coordinate is kept both in the
    // QPointF and in a StoredNumber, and submit passes the current coordinate through that
    // StoredNumber. The row's query is cleared once the values are taken.
    m_pointInd = data.value(2).toInt();
    const QVariant x = data.value(3);
    const QVariant y = data.value(4);
    m_position = QPointF(x.toDouble(), y.toDouble());
    m_storedX = StoredNumber(x, m_position.x());
    m_storedY = StoredNumber(y, m_position.y());
    data.clearQueries();
}

ActionAreaPoint::ActionAreaPoint(AreaAction *action, int pointInd)
    : m_action(action)
    , m_actionTable(action ? action->kindTable() : QString())
    , m_pointInd(pointInd)
    , data(m_actionTable + QStringLiteral("AreaPoint"))
{ }

ActionAreaPoint::~ActionAreaPoint() = default;

int ActionAreaPoint::id() const
{
    return data.id();
}

int ActionAreaPoint::submit(DB *db)
{
    return data.submit(db, {m_actionTable, m_action},
                       {{QStringLiteral("PointInd"), m_pointInd},
                        {QStringLiteral("PointX"), m_storedX.toWrite(m_position.x())},
                        {QStringLiteral("PointY"), m_storedY.toWrite(m_position.y())}});
}

bool ActionAreaPoint::erase()
{
    return data.erase();
}

bool ActionAreaPoint::operator==(const ActionAreaPoint &other) const
{
    // Only index and position count; ids, the owning action and the stored forms play no part.
    return m_pointInd == other.m_pointInd && qAbs(m_position.x() - other.m_position.x()) <= 1e-12
            && qAbs(m_position.y() - other.m_position.y()) <= 1e-12;
}

} // namespace KestrinLab
