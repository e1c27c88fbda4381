/*
 * Scores how far apart two body plans are by matching their regions, and inside each region pair
 * their organs, with the same best-first search over partial matchings. bestFirstDist pairs the
 * first list's items in order, each with a free item of the second or with nothing, and always
 * expands the cheapest node it kept. A region pair's cost adds type, parameters, a nested organ
 * search and its links to regions already placed, so each link is weighed once, when its later end
 * is placed.
 */
#include "DistCalculator.h"

#include "DistSearchNode.h"
#include "LineOrgan.h"
#include "Morphology.h"
#include "Organ.h"
#include "Region.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"

#include <cmath>
#include <limits>

#include <QHash>
#include <QLineF>
#include <QMultiMap>
#include <QPair>
#include <QtMath>

namespace KestrinLab {

namespace {

// Weight constants multiply a measured difference (distance, angle, value); Cost constants are
// added once for each case they name.
const double unmatchedOrganCost = 50.0;
const double organPositionWeight = 0.1;
const double spotRotationWeight = 5.0 / M_PI;
const double spotTypeCost = 20.0;
const double lineEndWeight = 0.1;
const double spotAgainstLineCost = 30.0;
const double unmatchedRegionCost = 1500.0;
const double unmatchedRegionOrganCost = 50.0;
const double unmatchedRegionLinkCost = 1000.0;
const double regionTypeCost = 1000.0;
const double paramWeight = 0.1;
const double linkLengthWeight = 0.1;
const double linkAngleWeight = 100.0;
const double linkQuarterTurnCost = 750.0;
const double missingLinkCost = 1000.0;

const double infinity = std::numeric_limits<double>::infinity();

// A region or organ without a type is compared as a type of its own.
int typeId(const RegionType *type)
{
    return type ? type->id() : 0;
}

int typeId(const SpotOrganType *type)
{
    return type ? type->id() : 0;
}

double distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

// Costs that are not a number (two infinite values) leave their pairing out.
double sane(double cost)
{
    return std::isnan(cost) ? infinity : cost;
}

template<typename Item>
DistSearchNode<Item> *withPair(const DistSearchNode<Item> &node, Item *a, Item *b, double pairCost)
{
    auto child = new DistSearchNode<Item>;
    // The parent is left unchanged: the child gets copies of its pairs and its cost plus this
    // pair's.
    child->cost = node.cost + sane(pairCost);
    child->left = node.left;
    child->right = node.right;
    child->left.append(a);
    child->right.append(b);
    return child;
}

// Type, parameters and organs of a matched pair, in this order.
double regionOwnCost(const Region *a, const Region *b)
{
    double cost = typeId(a->type()) != typeId(b->type()) ? regionTypeCost : 0.0;
    cost += DistCalculator::calcParamsDist(a->params(), b->params());
    cost += DistCalculator::calcOrgansDist(a->organs(), b->organs());
    return cost;
}

template<typename Item>
void insertChild(QMultiMap<double, DistSearchNode<Item> *> &frontier, DistSearchNode<Item> *child)
{
    // A node of infinite cost can never lead to a finite matching, so it is dropped instead of
    // stored.
    if (std::isinf(child->cost)) {
        delete child;
        return;
    }
    // QMultiMap puts a new entry before those of equal key: the newest of
    // equal cost is taken first.
    frontier.insert(child->cost, child);
}

// Best-first matching of first with second; makeChild extends a node by a pair.
template<typename Item, typename MakeChild>
double bestFirstDist(const QList<Item *> &first, const QList<Item *> &second, MakeChild makeChild)
{
    const int total = first.size() + second.size();
    QMultiMap<double, DistSearchNode<Item> *> frontier;
    DistSearchNode<Item> *node = new DistSearchNode<Item>;
    double result = infinity;
    for (;;) {
        // Pair costs are never negative, so cost only grows along a path: the first complete node
        // taken is the cheapest among those the limit kept. With both lists empty the root is
        // complete and the distance is 0.
        if (node->pairedCount() == total) {
            result = node->cost;
            delete node;
            break;
        }
        // Free items of the second list: one occurrence is removed for each item already paired.
        QList<Item *> remaining = second;
        for (Item *taken : qAsConst(node->right)) {
            if (taken)
                remaining.removeOne(taken);
        }
        if (node->left.size() < first.size()) {
            Item *a = first.at(node->left.size());
            for (Item *b : qAsConst(remaining))
                insertChild(frontier, makeChild(*node, a, b));
            // Leaving a unmatched is always one of the children, besides pairing it with each free
            // item.
            insertChild(frontier, makeChild(*node, a, nullptr));
        } else {
            for (Item *b : qAsConst(remaining))
                insertChild(frontier, makeChild(*node, nullptr, b));
        }
        // Its children hold their own copies of the pairs, so the expanded node can go.
        delete node;
        // The map is ordered by cost, so trimming from its end drops the most expensive nodes;
        // this cut is why the result may miss the cheapest matching.
        while (frontier.size() > DistCalculator::frontierLimit) {
            auto last = std::prev(frontier.end());
            delete last.value();
            frontier.erase(last);
        }
        // Only pairings of infinite cost were left: no finite matching.
        if (frontier.isEmpty())
            break;
        node = frontier.begin().value();
        frontier.erase(frontier.begin());
    }
    qDeleteAll(frontier);
    return result;
}

} // namespace

template<>
DistSearchNode<Region> *DistSearchNode<Region>::childWithRegions(Region *a, Region *b) const
{
    return withPair(*this, a, b, DistCalculator::calcRegionDist(a, b, left, right));
}

template<>
DistSearchNode<Organ> *DistSearchNode<Organ>::childWithOrgans(Organ *a, Organ *b) const
{
    return withPair(*this, a, b, DistCalculator::calcOrganDist(a, b));
}

double DistCalculator::calcMorphologyDist(const Morphology *first, const Morphology *second)
{
    return calcRegionsDist(first->regions(), second->regions());
}

double DistCalculator::calcRegionsDist(const QList<Region *> &first, const QList<Region *> &second)
{
    // The part of a matched pair's cost that does not depend on the pairs
    // made before (type, parameters, organ search) is the same in every node:
    // kept per pair of regions, and summed in the same order as
    // calcRegionDist, so the result is the same to the bit.
    QHash<QPair<const Region *, const Region *>, double> ownCosts;
    return bestFirstDist(
            first, second, [&ownCosts](const DistSearchNode<Region> &node, Region *a, Region *b) {
                // A pair with an empty side goes through calcRegionDist, which charges the lone
                // region.
                if (!a || !b)
                    return node.childWithRegions(a, b);
                const auto key = qMakePair<const Region *, const Region *>(a, b);
                auto own = ownCosts.constFind(key);
                if (own == ownCosts.constEnd())
                    own = ownCosts.insert(key, regionOwnCost(a, b));
                // Only the link cost is computed again, since it depends on this node's pairs.
                return withPair(node, a, b, *own + calcLinksDist(a, b, node.left, node.right));
            });
}

double DistCalculator::calcOrgansDist(const QList<Organ *> &first, const QList<Organ *> &second)
{
    return bestFirstDist(first, second, [](const DistSearchNode<Organ> &node, Organ *a, Organ *b) {
        return node.childWithOrgans(a, b);
    });
}

double DistCalculator::calcRegionDist(const Region *a, const Region *b, const QList<Region *> &left,
                                      const QList<Region *> &right)
{
    if (a && b)
        return regionOwnCost(a, b) + calcLinksDist(a, b, left, right);
    // An unmatched region pays a fixed amount, 50 per organ and 1000 per link to a region of its
    // own side already placed. Example: 2 organs and one such link give 1500 + 100 + 1000 = 2600.
    const Region *alone = a ? a : b;
    const QList<Region *> &paired = a ? left : right;
    double cost = unmatchedRegionCost + unmatchedRegionOrganCost * alone->organs().size();
    const QList<RegionsLink *> links = alone->links();
    for (const RegionsLink *link : links) {
        if (paired.contains(link->otherRegion(alone)))
            cost += unmatchedRegionLinkCost;
    }
    return cost;
}

double DistCalculator::calcOrganDist(const Organ *a, const Organ *b)
{
    if (!a || !b)
        return unmatchedOrganCost;
    // Every organ pair pays for its distance in the plane. Example: two spot organs of one type 10
    // apart and a quarter turn apart cost 1 + 2.5 = 3.5.
    double cost = organPositionWeight * distance(a->position(), b->position());
    const auto spotA = dynamic_cast<const SpotOrgan *>(a);
    const auto spotB = dynamic_cast<const SpotOrgan *>(b);
    const auto lineA = dynamic_cast<const LineOrgan *>(a);
    const auto lineB = dynamic_cast<const LineOrgan *>(b);
    if (spotA && spotB) {
        cost += angleDiff(spotA->rot(), spotB->rot()) * spotRotationWeight;
        if (typeId(spotA->type()) != typeId(spotB->type()))
            cost += spotTypeCost;
    } else if (lineA && lineB) {
        cost += lineEndWeight * distance(lineA->end1(), lineB->end1());
        cost += lineEndWeight * distance(lineA->end2(), lineB->end2());
    } else {
        cost += spotAgainstLineCost;
    }
    return cost;
}

double DistCalculator::calcParamsDist(const QList<RegionParam *> &first,
                                      const QList<RegionParam *> &second)
{
    double cost = 0.0;
    // Parameters are compared by position; those beyond the shorter list cost nothing. Example:
    // values 3 and 8 add 0.5.
    const int common = qMin(first.size(), second.size());
    for (int i = 0; i < common; ++i)
        cost += paramWeight * std::abs(second.at(i)->value() - first.at(i)->value());
    return cost;
}

double DistCalculator::calcLinksDist(const Region *a, const Region *b, const QList<Region *> &left,
                                     const QList<Region *> &right)
{
    QList<RegionsLink *> linksA = a->links();
    QList<RegionsLink *> linksB = b->links();
    double cost = 0.0;
    // Each link of a is weighed against b's link to the partner of its neighbour; once b has no
    // links left, a's remaining links are charged below.
    while (!linksA.isEmpty() && !linksB.isEmpty()) {
        const RegionsLink *link = linksA.takeFirst();
        const int k = left.indexOf(link->otherRegion(a));
        // The neighbour is not placed yet: this link is weighed when the neighbour is.
        if (k < 0)
            continue;
        const Region *y = right.at(k);
        RegionsLink *counterpart = y ? b->linkTo(y) : nullptr;
        if (!counterpart) {
            cost += missingLinkCost;
            continue;
        }
        // Removed so that this link of b is not charged as missing below.
        linksB.removeOne(counterpart);
        // d is the angle difference as a fraction of a half turn. Example: lengths 40 and 50,
        // three eighths of a turn apart, give d = 0.75 and cost 1 + 75 + 750 = 826.
        const double d = angleDiff(link->angleFrom(a), counterpart->angleFrom(b)) / M_PI;
        cost += linkLengthWeight * std::abs(counterpart->dist() - link->dist())
                + linkAngleWeight * d;
        if (d > 0.5)
            cost += linkQuarterTurnCost;
    }
    // Links left on either side count as missing only if their neighbour is already placed on that
    // side.
    for (const RegionsLink *link : qAsConst(linksA)) {
        if (left.contains(link->otherRegion(a)))
            cost += missingLinkCost;
    }
    for (const RegionsLink *link : qAsConst(linksB)) {
        if (right.contains(link->otherRegion(b)))
            cost += missingLinkCost;
    }
    return cost;
}

double DistCalculator::angleDiff(double x, double y)
{
    const double turn = 2.0 * M_PI;
    // x - y reduced into [0, 2 pi) with floor, then folded. Example: x = 0.1, y = 6.2 give -6.1 +
    // 2 pi, about 0.18.
    const double d = (x - y) - std::floor((x - y) / turn) * turn;
    return d > M_PI ? turn - d : d;
}

} // namespace KestrinLab
