/*
 * One side length of a region, stored as its own row under the region with its index and value. A
 * new parameter starts at defaultValue (60). One read from a row keeps the read value in a
 * StoredNumber, and submit passes the current value through it.
 */
#include "RegionParam.h"

#include "Region.h"
#include "Schema.h"

namespace KestrinLab {

RegionParam::RegionParam(Region *region, int paramInd)
    : m_region(region)
    , m_paramInd(paramInd)
    , m_element(Schema::RegionParam::table)
{ }

RegionParam::RegionParam(Region *region, int paramInd, double value)
    : m_region(region)
    , m_paramInd(paramInd)
    , m_value(value)
    , m_element(Schema::RegionParam::table)
{ }

RegionParam::RegionParam(Region *region, DBElementData &regionData)
    : m_region(region)
    , m_element(Schema::RegionParam::table, regionData)
{
    // The stored index is taken as is; Region renumbers its parameters after each change so the
    // index follows the list position.
    m_paramInd = m_element.value(Schema::RegionParam::ParamInd).toInt();
    const QVariant stored = m_element.value(Schema::RegionParam::Value);
    m_value = stored.toDouble();
    m_storedValue = StoredNumber(stored, m_value);
    m_element.clearQueries();
}

RegionParam::RegionParam(const RegionParam &other, Region *region, bool copyId)
    : m_region(region)
    , m_paramInd(other.m_paramInd)
    , m_value(other.m_value)
    , m_storedValue(other.m_storedValue)
    , m_element(other.m_element, copyId)
{ }

int RegionParam::id() const
{
    return m_element.id();
}

int RegionParam::submit(DB *db)
{
    return m_element.submit(db, {Schema::RegionParam::Region, m_region},
                            {{Schema::RegionParam::ParamInd, m_paramInd},
                             {Schema::RegionParam::Value, m_storedValue.toWrite(m_value)}});
}

bool RegionParam::erase()
{
    return m_element.erase();
}

} // namespace KestrinLab
