#pragma once

#include "DBElement.h"
#include "DBElementData.h"

namespace KestrinLab {

class ExpressionPattern;
class RegionType;

// The relative expression of a pattern in one kind of body region.
class RegionExpression : public DBElement
{
public:
    RegionExpression(ExpressionPattern *pattern, RegionType *regionType, qint32 percentage);
    // From the pattern's current child row.
    RegionExpression(ExpressionPattern *pattern, DBElementData &patternData);
    RegionExpression(const RegionExpression &other, ExpressionPattern *pattern, bool copyIds);

    RegionExpression &operator=(const RegionExpression &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    void detach();

    ExpressionPattern *pattern() const { return m_pattern; }
    void setPattern(ExpressionPattern *pattern) { m_pattern = pattern; }
    // Not owned: the registry's record.
    RegionType *regionType() const { return m_regionType; }
    void setRegionType(RegionType *regionType) { m_regionType = regionType; }
    qint32 percentage() const { return m_percentage; }
    void setPercentage(qint32 percentage) { m_percentage = percentage; }

    // By the region types' names and the percentages.
    bool operator==(const RegionExpression &other) const;
    bool operator!=(const RegionExpression &other) const { return !(*this == other); }

private:
    ExpressionPattern *m_pattern;
    RegionType *m_regionType = nullptr;
    qint32 m_percentage = 0;
    DBElementData m_element;
};

} // namespace KestrinLab
