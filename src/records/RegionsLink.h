#pragma once

#include "DBElement.h"
#include "DBElementData.h"
#include "StoredNumber.h"

#include <QHash>

namespace KestrinLab {

class Morphology;
class Region;

// A link between two regions of a body plan. The morphology owns links;
// the regions only list the links that touch them.
class RegionsLink : public DBElement
{
public:
    // The angle is reduced to [0, 2 pi); both regions adjust their parameters.
    RegionsLink(Region *from, Region *to, double dist, double angle, double ratio);
    RegionsLink(const RegionsLink &other, Morphology *morphology, Region *from, Region *to,
                bool copyId);
    // From the morphology's current child row. When an end is not among the
    // given regions (or both ends are the same region) the link stays out of
    // the regions and isSound() is false: the morphology drops it.
    RegionsLink(Morphology *morphology, DBElementData &morphologyData,
                const QHash<int, Region *> &regions);

    RegionsLink &operator=(const RegionsLink &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;

    bool isSound() const;

    double angleFrom(const Region *region) const;
    double ratioFrom(const Region *region) const;
    double distFrom(const Region *region) const;
    Region *otherRegion(const Region *region) const;

    // The angle as seen from region.
    void setAngle(double angle, Region *region);
    void setDist(double dist) { m_dist = dist; }
    void setRatio(double ratio) { m_ratio = ratio; }
    void detach();

    Morphology *morphology() const { return m_morphology; }
    Region *fromRegion() const { return m_fromRegion; }
    Region *toRegion() const { return m_toRegion; }
    double dist() const { return m_dist; }
    // The direction as seen from fromRegion().
    double ang() const { return m_ang; }
    double angle() const { return m_ang; }
    double ratio() const { return m_ratio; }

    // Values only; the end regions are not compared.
    bool operator==(const RegionsLink &other) const;
    bool operator!=(const RegionsLink &other) const { return !(*this == other); }

private:
    Morphology *m_morphology = nullptr;
    Region *m_fromRegion = nullptr;
    Region *m_toRegion = nullptr;
    double m_dist = 0.0;
    double m_ang = 0.0;
    double m_ratio = 0.5;
    // Dist, Ratio and Ang as the row holds them.
    StoredNumber m_storedDist;
    StoredNumber m_storedRatio;
    StoredNumber m_storedAng;
    DBElementData m_element;
};

} // namespace KestrinLab
