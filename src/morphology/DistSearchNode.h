#pragma once

#include <QList>

namespace KestrinLab {

class Organ;
class Region;

// One partial matching of DistCalculator's best-first search over regions
// (DistSearchNode<Region>) or organs (DistSearchNode<Organ>). Position k of
// left and right is the k-th pair; a null entry stands for an item of the
// other list left without counterpart. Owned by the search that made it.
template<typename Item>
class DistSearchNode
{
public:
    double cost = 0.0;
    QList<Item *> left;
    QList<Item *> right;

    // A node one pair deeper: this node's pairs plus (a, b), whose cost is
    // computed against this node's pairs (which do not hold it yet).
    DistSearchNode *childWithRegions(Region *a, Region *b) const; // regions only
    DistSearchNode *childWithOrgans(Organ *a, Organ *b) const; // organs only

    // Items of either list placed in a pair so far.
    int pairedCount() const
    {
        int count = 0;
        for (const Item *item : left)
            count += item ? 1 : 0;
        for (const Item *item : right)
            count += item ? 1 : 0;
        return count;
    }
};

} // namespace KestrinLab
