#include "ActionAreaPoint.h"

#include "AreaAction.h"

#include <QtMath>

namespace KestrinLab {

ActionAreaPoint::ActionAreaPoint(const ActionAreaPoint &other, AreaAction *action, bool copyIds)
    : m_action(action)
    , m_actionTable(other.m_actionTable)
    , m_pointInd(other.m_pointInd)
    , m_position(other.m_position)
    , data(other.data, copyIds)
{ }

ActionAreaPoint::ActionAreaPoint(AreaAction *action, DBElementData &actionData)
    : m_action(action)
    , m_actionTable(actionData.tableName())
    , data(actionData.tableName() + QStringLiteral("AreaPoint"), actionData)
{
    m_pointInd = data.value(2).toInt();
    m_position = QPointF(data.value(3).toDouble(), data.value(4).toDouble());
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
                        {QStringLiteral("PointX"), m_position.x()},
                        {QStringLiteral("PointY"), m_position.y()}});
}

bool ActionAreaPoint::erase()
{
    return data.erase();
}

bool ActionAreaPoint::operator==(const ActionAreaPoint &other) const
{
    return m_pointInd == other.m_pointInd && qAbs(m_position.x() - other.m_position.x()) <= 1e-12
            && qAbs(m_position.y() - other.m_position.y()) <= 1e-12;
}

} // namespace KestrinLab
