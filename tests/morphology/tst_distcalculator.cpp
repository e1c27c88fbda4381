/*
 * Checks the distances DistCalculator computes between whole morphologies, organ lists, angles and
 * parameter lists against hand-worked expected values. Small helpers build morphologies from the
 * region, organ and link types declared at namespace scope. Table-driven tests run a Builder that
 * fills two empty morphologies. Later tests compare against a fixture wild type and bound the run
 * time of a search that has to be cut short. They also check symmetry and order independence on
 * random plans, and require the fast region search to match, bit for bit, plainRegionsDist, a
 * local best-first search over DistSearchNode.
 */
#include "DistCalculator.h"
#include "DistSearchNode.h"
#include "LineOrgan.h"
#include "LineOrganType.h"
#include "Morphology.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"
#include "TestMain.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include <QElapsedTimer>
#include <QMultiMap>
#include <QRandomGenerator>
#include <QVector>
#include <QtMath>
#include <QtTest>

using namespace KestrinLab;

namespace {

// These types live at namespace scope for the whole run, longer than any local morphology that
// points at them. The expected distances below rely on head differing from trunk and eye differing
// from pharynx.
RegionType head(1, QStringLiteral("Head"));
RegionType trunk(2, QStringLiteral("Trunk"));
SpotOrganType eye(1, QStringLiteral("Eye"));
SpotOrganType pharynx(3, QStringLiteral("Pharynx"));
LineOrganType nerve(1, QStringLiteral("Nerve cord"));

using Pair = std::pair<std::unique_ptr<Morphology>, std::unique_ptr<Morphology>>;
using Builder = std::function<void(Morphology &first, Morphology &second)>;

// Two regions joined by one link of the given angle.
void linkedPair(Morphology &m, double angle)
{
    Region *a = m.addRegion(&head);
    Region *b = m.addRegion(&trunk);
    // In the link rows only the angle differs between the two sides. The length of 100 is what the
    // length row changes to 130.
    m.addLink(a, b, 100.0, angle, 0.5);
}

// Builds length regions alternating head (even i) and trunk (odd i), each with an eye at (i, 2i)
// turned 0.1 * i. Each region is linked to its predecessor with length 50 + i at three quarters of
// a turn. For length 3 this gives head, trunk, head with links of 51 and 52, so equal lengths give
// identical chains.
void chain(Morphology &m, int length)
{
    Region *previous = nullptr;
    for (int i = 0; i < length; ++i) {
        Region *region = m.addRegion(i % 2 ? &trunk : &head);
        region->addSpotOrgan(&eye, QPointF(i, 2 * i), 0.1 * i);
        if (previous)
            m.addLink(previous, region, 50.0 + i, 1.5 * M_PI, 0.5);
        previous = region;
    }
}

} // namespace

// Lets a std::function serve as a QTest data column; QFETCH needs the type registered with the
// meta-type system.
Q_DECLARE_METATYPE(Builder)

class TestDistCalculator : public QObject
{
    Q_OBJECT

private slots:
    void morphologyDistance_data();
    void morphologyDistance();
    void organDistance_data();
    void organDistance();
    void angleDiff_data();
    void angleDiff();
    void paramsOfDifferentLengths();
    void seedWildTypeAgainstCopy();
    void notANumberLeavesThePairingOut();
    void frontierLimitEndsLargeSearches();
    void randomPlansAreSymmetricAndOrderFree();
    void keptPairCostsGiveThePlainSearchsBits();
};

void TestDistCalculator::morphologyDistance_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<double>("expected");

    // These rows pin the unit costs: an organ without counterpart costs 50 and an unmatched region
    // 1500. So two organs in an unmatched region give 1500 + 2 * 50 = 1600, and one organ gives
    // 1550. Two regions of different types still pair, at 1000, rather than both going unmatched
    // at 3000.
    QTest::newRow("no regions") << Builder([](Morphology &, Morphology &) {}) << 0.0;
    QTest::newRow("one region with two organs against none")
            << Builder([](Morphology &a, Morphology &) {
                   Region *r = a.addRegion(&head);
                   r->addSpotOrgan(&eye, QPointF(1, 1), 0);
                   r->addSpotOrgan(&eye, QPointF(-1, 1), 0);
               })
            << 1600.0;
    QTest::newRow("none against one region with an organ")
            << Builder([](Morphology &, Morphology &b) {
                   b.addRegion(&head)->addSpotOrgan(&eye, QPointF(), 0);
               })
            << 1550.0;
    QTest::newRow("region types differ") << Builder([](Morphology &a, Morphology &b) {
        a.addRegion(&head);
        b.addRegion(&trunk);
    }) << 1000.0;
    // A null type on both sides counts as a match costing nothing, while null against head costs
    // the same 1000 as two different types.
    QTest::newRow("untyped regions are of one type of their own")
            << Builder([](Morphology &a, Morphology &b) {
                   a.addRegion(nullptr);
                   b.addRegion(nullptr);
               })
            << 0.0;
    QTest::newRow("untyped against typed") << Builder([](Morphology &a, Morphology &b) {
        a.addRegion(nullptr);
        b.addRegion(&head);
    }) << 1000.0;
    // Both sides have the same two regions, so the whole cost comes from the link angle: 50 at a
    // quarter turn, 825 at three eighths and 850 at half a turn. The cost is thus far from
    // proportional to the angle.
    QTest::newRow("link a quarter turn apart") << Builder([](Morphology &a, Morphology &b) {
        linkedPair(a, 0.0);
        linkedPair(b, M_PI / 2);
    }) << 50.0;
    QTest::newRow("link three eighths apart") << Builder([](Morphology &a, Morphology &b) {
        linkedPair(a, 0.0);
        linkedPair(b, 3 * M_PI / 4);
    }) << 825.0;
    QTest::newRow("link half a turn apart") << Builder([](Morphology &a, Morphology &b) {
        linkedPair(a, 0.0);
        linkedPair(b, M_PI);
    }) << 850.0;
    QTest::newRow("link lengths differ") << Builder([](Morphology &a, Morphology &b) {
        linkedPair(a, 0.0);
        linkedPair(b, 0.0);
        // Only the length differs, 100 against 130; the expected 3.0 is 0.1 times the difference
        // of 30.
        b.links().first()->setDist(130.0);
    }) << 3.0;
    QTest::newRow("identical chains of ten") << Builder([](Morphology &a, Morphology &b) {
        chain(a, 10);
        chain(b, 10);
    }) << 0.0;
}

// Each row starts from two empty morphologies, so what the row's Builder adds is all that is
// compared.
void TestDistCalculator::morphologyDistance()
{
    QFETCH(Builder, build);
    QFETCH(double, expected);
    Morphology first;
    Morphology second;
    build(first, second);
    QCOMPARE(DistCalculator::calcMorphologyDist(&first, &second), expected);
}

void TestDistCalculator::organDistance_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<double>("expected");

    // In the line row the first end moves from (0, 10) to (10, 10), 10 units, and the second from
    // (0, -10) to (0, -15), 5 units. The moved spot goes from the origin to (3, 4), 5 units, for
    // 0.5.
    QTest::newRow("opposite rotations") << "eye 0"
                                        << "eye pi" << 5.0;
    QTest::newRow("spot types differ") << "eye 0"
                                       << "pharynx 0" << 20.0;
    QTest::newRow("spot against line") << "eye 0"
                                       << "line" << 30.0;
    QTest::newRow("line ends moved") << "line"
                                     << "line moved" << 0.1 * 10 + 0.1 * 5;
    QTest::newRow("without counterpart") << "eye 0"
                                         << "" << 50.0;
    QTest::newRow("position moved") << "eye 0"
                                    << "eye 0 moved" << 0.5;
}

void TestDistCalculator::organDistance()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(double, expected);
    Morphology m;
    Region *region = m.addRegion(&head);
    // Parses what. An empty string gives no organ, and the two line names give a nerve cord.
    // Otherwise the first word picks eye or pharynx, a second word "pi" turns it half a turn, and
    // any third word moves it to (3, 4). All organs go into one region, but the two lists are
    // compared on their own.
    auto make = [region](const QString &what) -> QList<Organ *> {
        if (what.isEmpty())
            return {};
        if (what == QLatin1String("line"))
            return {region->addLineOrgan(&nerve, QPointF(0, 0), QPointF(0, 10), QPointF(0, -10))};
        if (what == QLatin1String("line moved"))
            return {region->addLineOrgan(&nerve, QPointF(0, 0), QPointF(10, 10), QPointF(0, -15))};
        const QStringList words = what.split(QLatin1Char(' '));
        SpotOrganType *type = words.at(0) == QLatin1String("eye") ? &eye : &pharynx;
        const double rot = words.at(1) == QLatin1String("pi") ? M_PI : 0.0;
        const QPointF position = words.size() > 2 ? QPointF(3, 4) : QPointF(0, 0);
        return {region->addSpotOrgan(type, position, rot)};
    };
    const QList<Organ *> a = make(first);
    const QList<Organ *> b = make(second);
    // Both orders must give the same value, so symmetry is checked as well.
    QCOMPARE(DistCalculator::calcOrgansDist(a, b), expected);
    QCOMPARE(DistCalculator::calcOrgansDist(b, a), expected);
}

void TestDistCalculator::angleDiff_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("expected");
    // Worked cases: 3 and -3 are 6 apart, which wraps to 2 * pi - 6, about 0.283. And 9 * pi +
    // 0.25 is pi + 0.25 past four whole turns, which folds back to pi - 0.25.
    QTest::newRow("across zero") << 0.1 << 2 * M_PI - 0.1 << 0.2;
    QTest::newRow("three and minus three") << 3.0 << -3.0 << 2 * M_PI - 6.0;
    QTest::newRow("half a turn") << 0.0 << M_PI << M_PI;
    QTest::newRow("many turns") << 9 * M_PI + 0.25 << 0.0 << M_PI - 0.25;
}

void TestDistCalculator::angleDiff()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, expected);
    const double d = DistCalculator::angleDiff(x, y);
    // A tolerance of 1e-12 replaces QCOMPARE's fuzzy check, with the value printed to 17 digits on
    // failure. The result must also stay within 0 to pi.
    QVERIFY2(qAbs(d - expected) < 1e-12, qPrintable(QString::number(d, 'g', 17)));
    QVERIFY(d >= 0.0 && d <= M_PI);
}

void TestDistCalculator::paramsOfDifferentLengths()
{
    Morphology m;
    Region *four = m.addRegion(&head);
    Region *other = m.addRegion(&head);
    // four holds 10, 20, 30, 40 and other 20, 40, 1000, 1000. mid(0, 2) passes only 20 and 40, so
    // a list of four meets a list of two. The result must be the same with the shorter list on
    // either side.
    for (int i = 0; i < 4; ++i) {
        four->setParamValue(i, 10.0 * (i + 1));
        other->setParamValue(i, 1000.0);
    }
    other->setParamValue(0, 20.0);
    other->setParamValue(1, 40.0);
    // Only the first two values are compared: |20 - 10| and |40 - 20|.
    QCOMPARE(DistCalculator::calcParamsDist(four->params(), other->params().mid(0, 2)), 3.0);
    QCOMPARE(DistCalculator::calcParamsDist(other->params().mid(0, 2), four->params()), 3.0);
}

void TestDistCalculator::seedWildTypeAgainstCopy()
{
    Testing::FixtureLibrary library(QStringLiteral("dist.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // Built with id 1 from the fixture's database. It needs at least two regions, so that a wrong
    // matching of regions would be possible.
    Morphology wildType(1, library.db());
    QVERIFY(wildType.regions().size() > 1);
    const Morphology copy(wildType, false);
    QCOMPARE(DistCalculator::calcMorphologyDist(&wildType, &copy), 0.0);

    // One organ less costs the organ, not a different matching of regions.
    Morphology changed(wildType, false);
    // Keeps the last region that has organs; removing one organ leaves the region list as it was.
    Region *withOrgans = nullptr;
    for (Region *region : changed.regions()) {
        if (!region->organs().isEmpty())
            withOrgans = region;
    }
    QVERIFY(withOrgans);
    QVERIFY(withOrgans->removeOrgan(withOrgans->organs().first()));
    // 50 is the cost of one organ without counterpart, as in the organDistance row of that name.
    QCOMPARE(DistCalculator::calcMorphologyDist(&wildType, &changed), 50.0);
}

void TestDistCalculator::notANumberLeavesThePairingOut()
{
    // |inf - inf| is not a number: matching the two regions is left out, and
    // both count as unmatched.
    const double inf = std::numeric_limits<double>::infinity();
    Morphology a;
    Morphology b;
    a.addRegion(&head)->setParamValue(0, inf);
    b.addRegion(&head)->setParamValue(0, inf);
    const double d = DistCalculator::calcMorphologyDist(&a, &b);
    // 3000 is two unmatched regions at 1500 each.
    QCOMPARE(d, 3000.0);
}

void TestDistCalculator::frontierLimitEndsLargeSearches()
{
    // Without its beam this search would not end in any reasonable time.
    Morphology a;
    Morphology b;
    chain(a, 9);
    // Nine regions against eleven leave at least two unmatched, hence the lower bound of 2 * 1500.
    // A cut search need not find the cheapest matching, so the test only bounds the value and
    // requires it to be finite.
    chain(b, 11);
    QElapsedTimer timer;
    timer.start();
    const double d = DistCalculator::calcMorphologyDist(&a, &b);
    QVERIFY(qIsFinite(d));
    QVERIFY(d >= 2 * 1500.0);
    QVERIFY2(timer.elapsed() < 60000, "the search must end");
}

namespace {

// A small body plan drawn at random, built with its regions and organs added
// in any order: the same plan whatever the order.
struct PlanSpec
{
    // Indices refer to positions in types, so a spec stays valid whatever order regions are
    // created in. type 0 gives a pharynx and any other value an eye; line organs ignore rot and
    // type.
    struct OrganSpec
    {
        int region;
        bool spot;
        QPointF position;
        double rot;
        int type;
    };
    // from and to index into types. random draws from below to, so the links form a tree rooted at
    // region 0.
    struct LinkSpec
    {
        int from;
        int to;
        double dist;
        double angle;
    };
    QList<int> types;
    QList<OrganSpec> organs;
    QList<LinkSpec> links;
    // Four values per region, indexed like types.
    QList<QList<double>> params;

    // Draws 1 to 3 regions of type 1 (head) or 2 (trunk), since bounded's upper bound is
    // exclusive. Each region after the first is linked to a random earlier one with a length from
    // 40 to 139 and an angle in [0, 2 * pi). Each region gets four parameters from 30 to 89, and 0
    // to 3 organs go on random regions at coordinates from -20 to 19.
    static PlanSpec random(QRandomGenerator &random)
    {
        PlanSpec plan;
        const int regions = random.bounded(1, 4);
        for (int i = 0; i < regions; ++i) {
            plan.types << random.bounded(1, 3);
            if (i > 0) {
                plan.links << LinkSpec {int(random.bounded(i)), i, 40.0 + random.bounded(100),
                                        random.bounded(2 * M_PI)};
            }
        }
        for (int i = 0; i < regions; ++i) {
            QList<double> values;
            for (int p = 0; p < 4; ++p)
                values << 30.0 + random.bounded(60);
            plan.params << values;
        }
        const int organs = random.bounded(0, 4);
        for (int i = 0; i < organs; ++i) {
            plan.organs << OrganSpec {int(random.bounded(regions)), random.bounded(2) == 0,
                                      QPointF(random.bounded(40) - 20, random.bounded(40) - 20),
                                      random.bounded(2 * M_PI), int(random.bounded(2))};
        }
        return plan;
    }

    // Creates regions in regionOrder but stores each at its spec index, so links, parameters and
    // organs find the same region whatever the order. For regionOrder {2, 0, 1} the third region
    // is created first yet lands in regions[2]. Links are added only once every region exists.
    void build(Morphology &m, const QList<int> &regionOrder, const QList<int> &organOrder) const
    {
        QVector<Region *> regions(types.size());
        for (int i : regionOrder)
            regions[i] = m.addRegion(types.at(i) == 1 ? &head : &trunk);
        for (const LinkSpec &link : links)
            m.addLink(regions.at(link.from), regions.at(link.to), link.dist, link.angle, 0.5);
        // Parameters are written after the links, up to the count the region itself reports.
        for (int i = 0; i < types.size(); ++i) {
            for (int p = 0; p < regions.at(i)->params().size(); ++p)
                regions.at(i)->setParamValue(p, params.at(i).at(p));
        }
        // Organs follow organOrder, so only their order within each region changes between builds.
        for (int i : organOrder) {
            const OrganSpec &organ = organs.at(i);
            Region *region = regions.at(organ.region);
            if (organ.spot) {
                region->addSpotOrgan(organ.type ? &eye : &pharynx, organ.position, organ.rot);
            } else {
                region->addLineOrgan(&nerve, organ.position, organ.position + QPointF(0, 5),
                                     organ.position - QPointF(3, 5));
            }
        }
    }

    // Builds in spec order, the baseline that a shuffled build is compared with.
    void build(Morphology &m) const { build(m, range(types.size()), range(organs.size())); }

    static QList<int> range(int n)
    {
        QList<int> list;
        for (int i = 0; i < n; ++i)
            list << i;
        return list;
    }
};

// Shuffles a copy with the shared generator, which also advances the sequence later plans are
// drawn from.
QList<int> shuffled(QList<int> list, QRandomGenerator &random)
{
    std::shuffle(list.begin(), list.end(), random);
    return list;
}

} // namespace

void TestDistCalculator::randomPlansAreSymmetricAndOrderFree()
{
    // Small enough that the frontier is never cut: the search then finds
    // the cheapest matching, which depends on neither order.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 60; ++round) {
        const PlanSpec a = PlanSpec::random(random);
        const PlanSpec b = PlanSpec::random(random);
        Morphology first;
        Morphology second;
        a.build(first);
        b.build(second);
        const QString where = QStringLiteral("round %1").arg(round);

        // A copy must be at distance 0 from its source.
        const Morphology copy(first, false);
        QCOMPARE(DistCalculator::calcMorphologyDist(&first, &copy), 0.0);

        const double forward = DistCalculator::calcMorphologyDist(&first, &second);
        const double backward = DistCalculator::calcMorphologyDist(&second, &first);
        QVERIFY2(qAbs(forward - backward) < 1e-9, qPrintable(where));

        // The same plan built in shuffled region and organ order must be as far from second as the
        // ordered build, within 1e-9.
        Morphology reordered;
        a.build(reordered, shuffled(PlanSpec::range(a.types.size()), random),
                shuffled(PlanSpec::range(a.organs.size()), random));
        QVERIFY2(qAbs(DistCalculator::calcMorphologyDist(&reordered, &second) - forward) < 1e-9,
                 qPrintable(where));
    }
}

namespace {

// The search as first written: every pair cost computed afresh by
// calcRegionDist. The oracle of the faster search.
double plainRegionsDist(const QList<Region *> &first, const QList<Region *> &second)
{
    using Node = DistSearchNode<Region>;
    // Pending nodes keyed by cost: begin() holds the cheapest and the last entry the dearest.
    QMultiMap<double, Node *> frontier;
    Node *node = new Node;
    // A node is complete once its pairedCount reaches the regions of both lists together.
    const int total = first.size() + second.size();
    double result = std::numeric_limits<double>::infinity();
    // Best-first loop: expand the cheapest node, queue its children, trim the frontier, then pop
    // the next cheapest. The first complete node popped gives the result.
    for (;;) {
        if (node->pairedCount() == total) {
            result = node->cost;
            delete node;
            break;
        }
        // Regions of second not yet placed in this node; null entries in right mark first regions
        // left unmatched and are skipped.
        QList<Region *> remaining = second;
        for (Region *taken : qAsConst(node->right))
            if (taken)
                remaining.removeOne(taken);
        QList<Node *> children;
        // While first has regions left, the next one in order pairs with each remaining second
        // region or goes unmatched. With two regions in each list, the root thus gets three
        // children. Once first is used up, each child places one remaining second region
        // unmatched.
        if (node->left.size() < first.size()) {
            Region *a = first.at(node->left.size());
            for (Region *b : qAsConst(remaining))
                children << node->childWithRegions(a, b);
            children << node->childWithRegions(a, nullptr);
        } else {
            for (Region *b : qAsConst(remaining))
                children << node->childWithRegions(nullptr, b);
        }
        for (Node *child : qAsConst(children))
            frontier.insert(child->cost, child);
        // The expanded node is freed; its children are already queued.
        delete node;
        // Drops the dearest nodes until DistCalculator's own frontierLimit is met, so both
        // searches cut at the same size.
        while (frontier.size() > DistCalculator::frontierLimit) {
            auto last = std::prev(frontier.end());
            delete last.value();
            frontier.erase(last);
        }
        node = frontier.begin().value();
        frontier.erase(frontier.begin());
    }
    // Frees whatever the frontier still held when the complete node was found.
    qDeleteAll(frontier);
    return result;
}

// Copies the double's 64 bits into an integer, so QCOMPARE demands bit-for-bit equality instead of
// its fuzzy double comparison. For example, 0.1 + 0.2 and 0.3 pass a fuzzy compare but differ in
// their bits.
quint64 bits(double value)
{
    quint64 out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

} // namespace

void TestDistCalculator::keptPairCostsGiveThePlainSearchsBits()
{
    // Large enough that the frontier is cut, with organs and links that
    // give every pair a cost of its own.
    QRandomGenerator random(7);
    for (int round = 0; round < 3; ++round) {
        Morphology a;
        Morphology b;
        // a has 8, 9 or 10 regions against b's 10, so the rounds cover unequal and equal sizes.
        chain(a, 8 + round);
        chain(b, 10);
        for (Region *region : b.regions()) {
            // Parameter 0 gets a value from 40 to 79, and the pharynx an x from 0 to 9 and a turn
            // in [0, 3).
            region->setParamValue(0, 40 + random.bounded(40));
            region->addSpotOrgan(&pharynx, QPointF(random.bounded(10), 3), random.bounded(3.0));
        }
        // Both orders are compared, since which list is walked first changes the search tree.
        QCOMPARE(bits(DistCalculator::calcRegionsDist(a.regions(), b.regions())),
                 bits(plainRegionsDist(a.regions(), b.regions())));
        QCOMPARE(bits(DistCalculator::calcRegionsDist(b.regions(), a.regions())),
                 bits(plainRegionsDist(b.regions(), a.regions())));
    }
}

TARVEL_TEST_MAIN(TestDistCalculator)
#include "tst_distcalculator.moc"
