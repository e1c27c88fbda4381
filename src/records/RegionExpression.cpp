/*
 * Ties a pattern to a region type with a percentage. The type is a registry record, found by id
 * when a row is read and written back only as its id; the pattern is written as the owning row.
 * detach and the pattern's removeRegionExpression together take the expression out of its pattern.
 */
#include "RegionExpression.h"

#include "ExpressionPattern.h"
#include "RegionType.h"
#include "Schema.h"
#include "TypeRegistry.h"

namespace KestrinLab {

RegionExpression::RegionExpression(ExpressionPattern *pattern, RegionType *regionType,
                                   qint32 percentage)
    : m_pattern(pattern)
    , m_regionType(regionType)
    , m_percentage(percentage)
    , m_element(Schema::RegionExpression::table)
{ }

RegionExpression::RegionExpression(ExpressionPattern *pattern, DBElementData &patternData)
    : m_pattern(pattern)
    , m_element(Schema::RegionExpression::table, patternData)
{
    m_percentage = m_element.value(Schema::RegionExpression::Percentage).toInt();
    // An id with no registry entry leaves the type null and is noted on the element data rather
    // than failing the load.
    const int typeId = m_element.idValue(Schema::RegionExpression::RegionType);
    m_regionType = TypeRegistry::instance()->regionType(typeId);
    if (!m_regionType)
        m_element.noteMissingLookup(Schema::RegionExpression::RegionType, typeId,
                                    Schema::RegionType::table);
    m_element.clearQueries();
}

RegionExpression::RegionExpression(const RegionExpression &other, ExpressionPattern *pattern,
                                   bool copyIds)
    : m_pattern(pattern)
    , m_regionType(other.m_regionType)
    , m_percentage(other.m_percentage)
    , m_element(other.m_element, copyIds)
{ }

int RegionExpression::id() const
{
    return m_element.id();
}

int RegionExpression::submit(DB *db)
{
    // Without a type, the column is written as a NULL integer.
    const QVariant regionType
            = m_regionType ? QVariant(m_regionType->id()) : QVariant(QVariant::Int);
    return m_element.submit(db, {Schema::RegionExpression::ExpressionPattern, m_pattern},
                            {{Schema::RegionExpression::RegionType, regionType},
                             {Schema::RegionExpression::Percentage, m_percentage}});
}

bool RegionExpression::erase()
{
    return m_element.erase();
}

void RegionExpression::detach()
{
    ExpressionPattern *pattern = m_pattern;
    if (!pattern)
        return;
    // The pointer is cleared before the pattern is told, so a second detach returns at once.
    m_pattern = nullptr;
    pattern->removeRegionExpression(this);
}

bool RegionExpression::operator==(const RegionExpression &other) const
{
    if (m_percentage != other.m_percentage)
        return false;
    // Two missing types are equal, and one missing type is not. Otherwise types match by name, not
    // by id or pointer, so two rows with the same name compare equal.
    if (!m_regionType || !other.m_regionType)
        return m_regionType == other.m_regionType;
    return m_regionType->name() == other.m_regionType->name();
}

} // namespace KestrinLab
