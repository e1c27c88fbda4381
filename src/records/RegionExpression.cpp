#include "RegionExpression.h"

#include "ExpressionPattern.h"
#include "RegionType.h"
#include "TypeRegistry.h"

namespace KestrinLab {

RegionExpression::RegionExpression(ExpressionPattern *pattern, RegionType *regionType,
                                   qint32 percentage)
    : m_pattern(pattern)
    , m_regionType(regionType)
    , m_percentage(percentage)
    , data(QStringLiteral("RegionExpression"))
{
}

RegionExpression::RegionExpression(ExpressionPattern *pattern, DBElementData &patternData)
    : m_pattern(pattern)
    , data(QStringLiteral("RegionExpression"), patternData)
{
    m_percentage = data.value(3).toInt();
    m_regionType = TypeRegistry::instance()->regionType(data.value(2).toInt());
    data.clearQueries();
}

RegionExpression::RegionExpression(const RegionExpression &other, ExpressionPattern *pattern,
                                   bool copyIds)
    : m_pattern(pattern)
    , m_regionType(other.m_regionType)
    , m_percentage(other.m_percentage)
    , data(other.data, copyIds)
{
}

int RegionExpression::id() const
{
    return data.id();
}

int RegionExpression::submit(DB *db)
{
    const QVariant regionType =
            m_regionType ? QVariant(m_regionType->id()) : QVariant(QVariant::Int);
    return data.submit(db, {QStringLiteral("ExpressionPattern"), m_pattern},
                       {{QStringLiteral("RegionType"), regionType},
                        {QStringLiteral("Percentage"), m_percentage}});
}

bool RegionExpression::erase()
{
    return data.erase();
}

void RegionExpression::detach()
{
    ExpressionPattern *pattern = m_pattern;
    if (!pattern)
        return;
    m_pattern = nullptr;
    pattern->removeRegionExpression(this);
}

bool RegionExpression::operator==(const RegionExpression &other) const
{
    if (m_percentage != other.m_percentage)
        return false;
    if (!m_regionType || !other.m_regionType)
        return m_regionType == other.m_regionType;
    return m_regionType->getName() == other.m_regionType->getName();
}

} // namespace KestrinLab
