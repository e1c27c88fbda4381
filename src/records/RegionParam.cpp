#include "RegionParam.h"

#include "Region.h"

namespace KestrinLab {

RegionParam::RegionParam(Region *region, int paramInd)
    : m_region(region)
    , m_paramInd(paramInd)
    , data(QStringLiteral("RegionParam"))
{
}

RegionParam::RegionParam(Region *region, int paramInd, double value)
    : m_region(region)
    , m_paramInd(paramInd)
    , m_value(value)
    , data(QStringLiteral("RegionParam"))
{
}

RegionParam::RegionParam(Region *region, DBElementData &regionData)
    : m_region(region)
    , data(QStringLiteral("RegionParam"), regionData)
{
    m_paramInd = data.value(2).toInt();
    m_value = data.value(3).toDouble();
    data.clearQueries();
}

RegionParam::RegionParam(const RegionParam &other, Region *region, bool copyId)
    : m_region(region)
    , m_paramInd(other.m_paramInd)
    , m_value(other.m_value)
    , data(other.data, copyId)
{
}

int RegionParam::id() const
{
    return data.id();
}

int RegionParam::submit(DB *db)
{
    return data.submit(db, {QStringLiteral("Region"), m_region},
                       {{QStringLiteral("ParamInd"), m_paramInd},
                        {QStringLiteral("Value"), m_value}});
}

bool RegionParam::erase()
{
    return data.erase();
}

} // namespace KestrinLab
