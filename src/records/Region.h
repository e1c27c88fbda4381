#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QList>
#include <QPointF>

namespace KestrinLab {

class LineOrgan;
class LineOrganType;
class Morphology;
class Organ;
class RegionParam;
class RegionType;
class RegionsLink;
class SpotOrgan;
class SpotOrganType;

// A node of a body plan. Its links stay sorted by the angle at which they
// leave the region; its parameters are the sides between neighbouring links:
// 4 with no link, 3 with one, n with n >= 2.
class Region : public DBElement
{
public:
    Region(Morphology *morphology, RegionType *type);
    // Organs and parameters are copied; links are copied by the morphology.
    Region(const Region &other, Morphology *morphology, bool copyId);
    // From the morphology's current child row; links come afterwards.
    Region(Morphology *morphology, DBElementData &morphologyData);
    Region &operator=(const Region &) = delete;
    ~Region() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;

    void insertLink(RegionsLink *link, bool adjustParams);
    bool takeLink(RegionsLink *link);
    void updateLinkAngle(RegionsLink *link, double angle);

    RegionsLink *linkTo(const Region *region) const;
    RegionsLink *addLink(Region *to, double dist, double angle, double ratio);
    SpotOrgan *addSpotOrgan(SpotOrganType *type, const QPointF &position, double rot);
    LineOrgan *addLineOrgan(LineOrganType *type, const QPointF &position, const QPointF &end1,
                            const QPointF &end2);
    bool removeOrgan(Organ *organ);
    void setParamValue(int index, double value);
    // The value of parameter index; 0 when there is no such parameter.
    double paramValue(int index) const;
    void setType(RegionType *type) { m_type = type; }
    void detach();

    // Type, parameters and organs; links are not compared.
    bool operator==(const Region &other) const;
    bool operator!=(const Region &other) const { return !(*this == other); }

    QList<RegionParam *> params() const { return m_params; }
    QList<RegionsLink *> links() const { return m_links; }
    QList<Organ *> organs() const { return m_organs; }
    RegionType *type() const { return m_type; }
    Morphology *morphology() const { return m_morphology; }
    DB *db() const { return m_element.db(); }

    // The parameter count the links call for.
    static int expectedParamCount(int linkCount);

private:
    void fitParams(int linkCount);
    void insertParam(int index);
    void takeParam(int index);
    void renumberParams();

    Morphology *m_morphology;
    RegionType *m_type = nullptr;
    QList<RegionParam *> m_params;
    QList<RegionsLink *> m_links;
    QList<Organ *> m_organs;
    DBElementData m_element;
};

} // namespace KestrinLab
