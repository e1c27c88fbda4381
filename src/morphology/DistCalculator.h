#pragma once

#include <QList>

namespace KestrinLab {

class Morphology;
class Organ;
class Region;
class RegionParam;

// How different two body plans are, in "units": 0 for plans that match region
// for region, organ for organ and link for link. Regions are matched by a
// best-first search over partial matchings whose frontier is cut to
// frontierLimit nodes, so the result is not always the cheapest matching, and
// the first argument fixes the order of pairing (the distance is not
// symmetric). A pair cost that is not a number counts as infinite; a distance
// that no finite matching reaches is infinite.
class DistCalculator
{
public:
    static constexpr int frontierLimit = 5000;

    static double calcMorphologyDist(const Morphology *first, const Morphology *second);
    static double calcRegionsDist(const QList<Region *> &first, const QList<Region *> &second);
    static double calcOrgansDist(const QList<Organ *> &first, const QList<Organ *> &second);
    static double calcRegionDist(const Region *a, const Region *b, const QList<Region *> &left,
                                 const QList<Region *> &right);
    static double calcOrganDist(const Organ *a, const Organ *b);
    static double calcParamsDist(const QList<RegionParam *> &first,
                                 const QList<RegionParam *> &second);
    static double calcLinksDist(const Region *a, const Region *b, const QList<Region *> &left,
                                const QList<Region *> &right);
    // |x - y| folded into [0, pi].
    static double angleDiff(double x, double y);

    DistCalculator() = delete;
};

} // namespace KestrinLab
