#pragma once

#include "DBElement.h"
#include "DBElementData.h"
#include "StoredNumber.h"

namespace KestrinLab {

class Region;

// One shape parameter of a region: the length of one side of its outline.
class RegionParam : public DBElement
{
public:
    RegionParam(Region *region, int paramInd);
    RegionParam(Region *region, int paramInd, double value);
    // From the region's current child row.
    RegionParam(Region *region, DBElementData &regionData);
    RegionParam(const RegionParam &other, Region *region, bool copyId);

    RegionParam &operator=(const RegionParam &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;

    Region *region() const { return m_region; }
    void setRegion(Region *region) { m_region = region; }
    int paramInd() const { return m_paramInd; }
    void setParamInd(int paramInd) { m_paramInd = paramInd; }
    double value() const { return m_value; }
    void setValue(double value) { m_value = value; }

    static constexpr double defaultValue = 60.0;

private:
    Region *m_region;
    int m_paramInd = 0;
    double m_value = defaultValue;
    StoredNumber m_storedValue;
    DBElementData m_element;
};

} // namespace KestrinLab
