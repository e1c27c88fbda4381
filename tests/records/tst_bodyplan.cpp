/*
 * Tests the body-plan records. It covers the angle helpers opposite and angleDiff, how adding,
 * taking, detaching and turning links on a Region reshapes its parameter list, and how a
 * RegionsLink reports angle, distance and ratio from either end. It also covers equality of links,
 * organs, regions and morphologies, and the database writes made when organs and regions are saved
 * or erased. Every test gets a fresh FixtureLibrary from init(), dropped in cleanup(). In-memory
 * cases build a Morphology from trunkType() regions, while database cases load morphology 1 from
 * the seed library and check rows by their ids. PlanScript turns a short text of steps into calls
 * on one region, so a table row can state a whole sequence of edits with the parameters and angles
 * it should leave.
 */
#include "Angles.h"
#include "DB.h"
#include "LineOrgan.h"
#include "LineOrganType.h"
#include "Morphology.h"
#include "Organ.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <cmath>

#include <QHash>
#include <QScopedPointer>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

using Doubles = QList<double>;

namespace {

const double pi = M_PI;
// Written as the same literal the scripts pass to out, so linkAt and near() match it exactly.
const double threeHalvesPi = 4.71238898038469;
// The stored direction of the seed links to the neck and the head.
const double seedQuarter = 1.5707963268026903;

// Prints with 17 significant digits, enough to tell any two different doubles apart in a failure
// message.
QString show(const Doubles &values)
{
    QStringList texts;
    for (double value : values)
        texts << QString::number(value, 'g', 17);
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The test is written as !(difference <= tolerance) so that a NaN on either side counts as a
// mismatch; lists of different length never match.
bool near(const Doubles &got, const Doubles &expected, double tolerance = 1e-12)
{
    if (got.size() != expected.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        if (!(std::fabs(got.at(i) - expected.at(i)) <= tolerance))
            return false;
    }
    return true;
}

// Values in list order, which is the parameter index order that paramIndexProblem checks.
Doubles paramValues(const Region *region)
{
    Doubles values;
    for (const RegionParam *param : region->params())
        values << param->value();
    return values;
}

// Each link's angle as seen from this region, in the order the region keeps its links.
Doubles linkAngles(const Region *region)
{
    Doubles angles;
    for (const RegionsLink *link : region->links())
        angles << link->angleFrom(region);
    return angles;
}

// Every parameter knows its position and its region.
QString paramIndexProblem(const Region *region)
{
    const QList<RegionParam *> params = region->params();
    for (int i = 0; i < params.size(); ++i) {
        if (params.at(i)->paramInd() != i)
            return QStringLiteral("parameter at %1 has index %2")
                    .arg(i)
                    .arg(params.at(i)->paramInd());
        if (params.at(i)->region() != region)
            return QStringLiteral("parameter at %1 belongs to another region").arg(i);
    }
    // An empty string means every parameter passed; callers test isEmpty().
    return QString();
}

// Linear search by database id; gives nullptr when the morphology has no such region, which
// callers guard with QVERIFY.
Region *regionById(const Morphology &morphology, int id)
{
    for (Region *region : morphology.regions()) {
        if (region->id() == id)
            return region;
    }
    return nullptr;
}

RegionsLink *linkById(const Morphology &morphology, int id)
{
    for (RegionsLink *link : morphology.links()) {
        if (link->id() == id)
            return link;
    }
    return nullptr;
}

// Keyed by organId(), the Organ table row, not by id(); organEraseOrder shows that id() is the
// SpotOrgan or LineOrgan row.
QHash<int, Organ *> organsByRow(const Morphology &morphology)
{
    QHash<int, Organ *> organs;
    for (const Region *region : morphology.regions()) {
        for (Organ *organ : region->organs())
            organs.insert(organ->organId(), organ);
    }
    return organs;
}

// Runs operations on one region of a body plan; angles are as seen from
// that region, and every link goes to a leaf region of its own, so only the
// region itself has more than one link.
//   values v0 v1 ...   set the parameter values
//   out A | in A       a link leaving at A, made from the region | from the leaf
//   take A             takeLink of the link at A (must succeed)
//   drop A             detach() of the link at A
//   turn A B           the link at A turned to B from the region's side
//   foreign            takeLink of a link between two other regions (must fail)
class PlanScript
{
public:
    // Only plain pointers are kept; the morphology, the region and the leaf type must stay valid
    // for as long as run() is used.
    PlanScript(Morphology *morphology, Region *region, RegionType *leafType)
        : morphology(morphology)
        , region(region)
        , leafType(leafType)
    { }

    bool run(const QString &script)
    {
        // Steps are split at ';' and empty steps are skipped, so an empty script runs nothing and
        // succeeds.
        const QStringList steps = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &step : steps) {
            const QStringList words = step.simplified().split(QLatin1Char(' '));
            Doubles numbers;
            for (int i = 1; i < words.size(); ++i)
                numbers << words.at(i).toDouble();
            const QString op = words.first();
            // Stops at the first failing step and puts the step text in front of the message that
            // apply or linkAt left in error.
            if (!apply(op, numbers)) {
                error = QStringLiteral("step '%1': %2").arg(step.simplified(), error);
                return false;
            }
        }
        return true;
    }

    // Stays empty until a step fails; run() never clears it.
    QString error;

private:
    // Gives the first link whose angle is within 1e-9 of the one asked for, so a script must write
    // an angle close to the stored one, such as 1.5707963268026903 rather than pi/2. With no
    // match, error lists the angles the region has.
    RegionsLink *linkAt(double angle)
    {
        for (RegionsLink *link : region->links()) {
            if (std::fabs(link->angleFrom(region) - angle) < 1e-9)
                return link;
        }
        error = QStringLiteral("no link at %1 among %2").arg(angle).arg(show(linkAngles(region)));
        return nullptr;
    }

    bool apply(const QString &op, const Doubles &n)
    {
        if (op == QLatin1String("values")) {
            // Needs exactly one number per current parameter: a region with three links has three
            // parameters, not four.
            if (n.size() != region->params().size()) {
                error = QStringLiteral("%1 values for %2 parameters")
                                .arg(n.size())
                                .arg(region->params().size());
                return false;
            }
            for (int i = 0; i < n.size(); ++i)
                region->setParamValue(i, n.at(i));
            return true;
        }
        if (op == QLatin1String("out") || op == QLatin1String("in")) {
            // Each out or in step makes a new leaf, so only the scripted region ever holds several
            // links.
            Region *leaf = morphology->addRegion(leafType);
            if (op == QLatin1String("out"))
                morphology->addLink(region, leaf, 100, n.value(0), 0.5);
            else
                morphology->addLink(leaf, region, 100, n.value(0) + pi, 0.5);
            return true;
        }
        if (op == QLatin1String("foreign")) {
            // Adds two more leaves and a link between them; both stay in the morphology, each
            // holding one link.
            Region *a = morphology->addRegion(leafType);
            Region *b = morphology->addRegion(leafType);
            RegionsLink *other = morphology->addLink(a, b, 10, 1.0, 0.5);
            // takeLink must refuse a link the region does not hold; a true result fails the step.
            if (region->takeLink(other)) {
                error = QStringLiteral("took a link that is not there");
                return false;
            }
            return true;
        }
        // The link is looked up before the operation name is checked, so an unknown operation
        // whose angle matches no link reports the missing link rather than the unknown name.
        RegionsLink *link = linkAt(n.value(0));
        if (!link)
            return false;
        if (op == QLatin1String("take")) {
            if (!region->takeLink(link)) {
                error = QStringLiteral("takeLink refused");
                return false;
            }
            return true;
        }
        if (op == QLatin1String("drop")) {
            // detach() is called on the link itself, not through the region as take does.
            link->detach();
            return true;
        }
        if (op == QLatin1String("turn")) {
            // B is given as seen from the scripted region, whichever end of the link that region
            // is.
            link->setAngle(n.value(1), region);
            return true;
        }
        error = QStringLiteral("unknown operation");
        return false;
    }

    Morphology *morphology;
    Region *region;
    RegionType *leafType;
};

// Row names for the data functions that run once per organ kind.
const QStringList organKinds {QStringLiteral("spot"), QStringLiteral("line")};

} // namespace

class TestBodyPlan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opposite_data();
    void opposite();
    void angleDiff_data();
    void angleDiff();

    void linkRules_data();
    void linkRules();
    void turningReordersBothEnds();
    void linkSeenFromEitherEnd_data();
    void linkSeenFromEitherEnd();
    void setAngleFromEitherEnd_data();
    void setAngleFromEitherEnd();
    void linkEquality_data();
    void linkEquality();
    void regionDetachAdjustsOtherRegions();
    void detachedRegionIsErasedWithItsChildren();

    void spotAndLineOrgansNeverEqual();
    void organTolerance_data();
    void organTolerance();
    void organSaveOrder_data();
    void organSaveOrder();
    void organEraseOrder_data();
    void organEraseOrder();
    void organEraseStopsAtFailedOrganRow_data();
    void organEraseStopsAtFailedOrganRow();
    void failedKindRowFailsRegionSave_data();
    void failedKindRowFailsRegionSave();
    void failedOrganRowLeavesNoKindRow();

    void linkWithMissingRegionIsSkipped_data();
    void linkWithMissingRegionIsSkipped();
    void brokenParamCount_data();
    void brokenParamCount();
    void storedAngleOfFullTurnIsZero_data();
    void storedAngleOfFullTurnIsZero();
    void unknownTypeIdReadsAsNoType_data();
    void unknownTypeIdReadsAsNoType();

private:
    QScopedPointer<FixtureLibrary> library;
    // Region type 1 of the registry; linkRules checks that a new region of it has four parameters.
    RegionType *trunkType() const { return TypeRegistry::instance()->regionTypes().at(1); }
};

void TestBodyPlan::init()
{
    // Runs before every test function and data row, so writes from one case never reach the next.
    library.reset(new FixtureLibrary(QStringLiteral("a.trd")));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

void TestBodyPlan::cleanup()
{
    library.reset();
}

void TestBodyPlan::opposite_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("expected");
    QTest::newRow("zero") << 0.0 << pi;
    QTest::newRow("quarter") << pi / 2 << 3 * pi / 2;
    QTest::newRow("just below pi") << pi - 1e-9 << 2 * pi - 1e-9;
    QTest::newRow("pi itself") << pi << 0.0;
    QTest::newRow("three quarters") << 3 * pi / 2 << pi / 2;
    QTest::newRow("just below a full turn") << 2 * pi - 1e-9 << pi - 1e-9;
    QTest::newRow("one") << 1.0 << 1.0 + pi;
}

void TestBodyPlan::opposite()
{
    QFETCH(double, angle);
    QFETCH(double, expected);
    QVERIFY2(std::fabs(KestrinLab::opposite(angle) - expected) < 1e-12,
             qPrintable(QString::number(KestrinLab::opposite(angle), 'g', 17)));
}

void TestBodyPlan::angleDiff_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");
    QTest::newRow("same") << 2.0 << 2.0 << 0.0;
    QTest::newRow("a after b") << 3.0 << 1.0 << 2.0;
    QTest::newRow("a before b") << 1.0 << 3.0 << 2.0;
    QTest::newRow("across zero, a small") << 0.1 << 6.2 << 2 * pi - 6.1;
    QTest::newRow("across zero, a large") << 6.2 << 0.1 << 2 * pi - 6.1;
    QTest::newRow("opposite directions") << 0.0 << pi << pi;
    QTest::newRow("more than half a turn apart") << 0.0 << 3 * pi / 2 << pi / 2;
    QTest::newRow("a beyond a full turn") << 10.0 << 0.0 << 2 * pi - (10.0 - 2 * pi);
    QTest::newRow("negative a") << -1.0 << 1.0 << 2.0;
}

void TestBodyPlan::angleDiff()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    const double got = KestrinLab::angleDiff(a, b);
    QVERIFY2(std::fabs(got - expected) < 1e-12, qPrintable(QString::number(got, 'g', 17)));
    // Whatever the inputs, including negative or over-a-turn angles, the result must lie in [0,
    // pi].
    QVERIFY(got >= 0 && got <= pi);
}

void TestBodyPlan::linkRules_data()
{
    // The region's four parameters start as 1, 2, 3, 4; new ones are 60.
    QTest::addColumn<QString>("script");
    QTest::addColumn<Doubles>("params");
    QTest::addColumn<Doubles>("angles");

    QTest::newRow("no link") << "" << Doubles {1, 2, 3, 4} << Doubles {};
    // First link: the parameter of the quarter turn it leaves through goes.
    QTest::newRow("first link at 3pi/2, second at pi/2")
            << "out 4.71238898038469; out 1.5707963267948966" << Doubles {2, 3}
            << Doubles {pi / 2, threeHalvesPi};
    QTest::newRow("first link at 3pi/2")
            << "out 4.71238898038469" << Doubles {1, 2, 3} << Doubles {threeHalvesPi};
    QTest::newRow("first link in quarter 0") << "out 0.3" << Doubles {2, 3, 4} << Doubles {0.3};
    // An angle exactly on a quarter boundary counts in the quarter it begins: 0 is in quarter 0,
    // pi/2 in quarter 1 and pi in quarter 2.
    QTest::newRow("first link at 0") << "out 0" << Doubles {2, 3, 4} << Doubles {0};
    QTest::newRow("first link in quarter 1") << "out 2.0" << Doubles {1, 3, 4} << Doubles {2.0};
    QTest::newRow("first link at pi/2")
            << "out 1.5707963267948966" << Doubles {1, 3, 4} << Doubles {pi / 2};
    QTest::newRow("first link in quarter 2") << "out 3.5" << Doubles {1, 2, 4} << Doubles {3.5};
    QTest::newRow("first link at pi")
            << "out 3.141592653589793" << Doubles {1, 2, 4} << Doubles {pi};
    QTest::newRow("first link in quarter 3") << "out 5.0" << Doubles {1, 2, 3} << Doubles {5.0};
    // Angles are wrapped into [0, 2pi) before the quarter is chosen: -0.5 becomes 2pi - 0.5
    // (quarter 3), 6.5 becomes 6.5 - 2pi (quarter 0), and -1e-17 becomes 0.
    QTest::newRow("first link given below 0")
            << "out -0.5" << Doubles {1, 2, 3} << Doubles {2 * pi - 0.5};
    QTest::newRow("first link given beyond a turn")
            << "out 6.5" << Doubles {2, 3, 4} << Doubles {6.5 - 2 * pi};
    QTest::newRow("first link a hair below 0") << "out -1e-17" << Doubles {2, 3, 4} << Doubles {0};
    // An in link is stored from the leaf at A + pi but seen from the region at A, and the
    // parameters follow the region's view.
    QTest::newRow("first link seen from its to-end")
            << "in 0.3" << Doubles {2, 3, 4} << Doubles {0.3};
    QTest::newRow("first link seen from its to-end, quarter 3")
            << "in 5.0" << Doubles {1, 2, 3} << Doubles {5.0};
    // Second link: the parameter of the half turn it leaves through goes.
    QTest::newRow("second link in the upper half")
            << "out 0.3; out 4.0" << Doubles {2, 4} << Doubles {0.3, 4.0};
    // Trace: 5.0 first drops 4; 1.0 in the upper half then drops the first of 1, 2, 3.
    QTest::newRow("second link in the lower half")
            << "out 5.0; out 1.0" << Doubles {2, 3} << Doubles {1.0, 5.0};
    QTest::newRow("second link from its to-end")
            << "out 1.0; in 4.0" << Doubles {2, 4} << Doubles {1.0, 4.0};
    // Further links: a new 60 at the position the link takes.
    QTest::newRow("third link appended")
            << "out 0.5; out 2.0; out 4.0" << Doubles {3, 4, 60} << Doubles {0.5, 2.0, 4.0};
    // 3.0 sorts between 2.0 and 4.0, so its 60 goes in at index 2 of 1, 2, 3; taking it out again
    // removes just that 60.
    QTest::newRow("link between the others")
            << "out 0.5; out 2.0; out 4.0; values 1 2 3; out 3.0" << Doubles {1, 2, 60, 3}
            << Doubles {0.5, 2.0, 3.0, 4.0};
    QTest::newRow("link between the others, taken out again")
            << "out 0.5; out 2.0; out 4.0; values 1 2 3; out 3.0; take 3.0" << Doubles {1, 2, 3}
            << Doubles {0.5, 2.0, 4.0};
    QTest::newRow("link after the others") << "out 0.5; out 2.0; out 4.0; values 1 2 3; out 5.0"
                                           << Doubles {1, 2, 3, 60} << Doubles {0.5, 2.0, 4.0, 5.0};
    QTest::newRow("link before the others")
            << "out 0.5; out 2.0; out 4.0; values 1 2 3; out 0.1" << Doubles {60, 1, 2, 3}
            << Doubles {0.1, 0.5, 2.0, 4.0};
    // A link at an angle the region already has sorts after the existing one, so its 60 goes after
    // that link's parameter.
    QTest::newRow("link at an angle already taken goes after it")
            << "out 0.5; out 2.0; values 1 2; out 2.0" << Doubles {1, 2, 60}
            << Doubles {0.5, 2.0, 2.0};
    // Taking links out.
    QTest::newRow("only link taken: its quarter comes back")
            << "out 5.0; take 5.0" << Doubles {1, 2, 3, 60} << Doubles {};
    QTest::newRow("only link taken, quarter 1")
            << "out 2.0; take 2.0" << Doubles {1, 60, 3, 4} << Doubles {};
    // Going from two links back to one turns 10, 20 into three values, and where the new 60 goes
    // depends on which link stays: between them when 1.0 stays, first when 4.0 stays.
    QTest::newRow("one of two taken, upper half")
            << "out 1.0; out 4.0; values 10 20; take 4.0" << Doubles {10, 60, 20} << Doubles {1.0};
    QTest::newRow("one of two taken, lower half")
            << "out 1.0; out 4.0; values 10 20; take 1.0" << Doubles {60, 10, 20} << Doubles {4.0};
    QTest::newRow("second of four taken")
            << "out 0.5; out 2.0; out 4.0; out 3.0; values 1 2 3 4; take 2.0" << Doubles {1, 3, 4}
            << Doubles {0.5, 3.0, 4.0};
    QTest::newRow("first of four taken")
            << "out 0.5; out 2.0; out 4.0; out 3.0; values 1 2 3 4; take 0.5" << Doubles {2, 3, 4}
            << Doubles {2.0, 3.0, 4.0};
    QTest::newRow("last of four taken")
            << "out 0.5; out 2.0; out 4.0; out 3.0; values 1 2 3 4; take 4.0" << Doubles {1, 2, 3}
            << Doubles {0.5, 2.0, 3.0};
    // With more than two links, removing the link at sorted index i drops parameter i; detaching
    // works like take, so the middle of three removes 20.
    QTest::newRow("middle of three detached")
            << "out 0.5; out 2.0; out 4.0; values 10 20 30; drop 2.0" << Doubles {10, 30}
            << Doubles {0.5, 4.0};
    // Dropping all three steps back down the link counts: 10, 30 after the first, then three
    // parameters, then four, with a 60 at each restored position.
    QTest::newRow("all three detached in turn")
            << "out 0.5; out 2.0; out 4.0; values 10 20 30; drop 2.0; drop 4.0; drop 0.5"
            << Doubles {60, 10, 60, 30} << Doubles {};
    // A link that is not there changes nothing.
    QTest::newRow("link not there, no links") << "foreign" << Doubles {1, 2, 3, 4} << Doubles {};
    QTest::newRow("link not there, one link")
            << "out 1.0; foreign" << Doubles {2, 3, 4} << Doubles {1.0};
    QTest::newRow("link not there, two links")
            << "out 1.0; out 4.0; values 10 20; foreign" << Doubles {10, 20} << Doubles {1.0, 4.0};
    QTest::newRow("link not there, three links")
            << "out 0.5; out 2.0; out 4.0; values 10 20 30; foreign" << Doubles {10, 20, 30}
            << Doubles {0.5, 2.0, 4.0};
    // Turning.
    QTest::newRow("turned forward across 0: the parameter goes along")
            << "out 1.0; out 3.0; out 6.2; values 1 2 3; turn 6.2 0.1" << Doubles {3, 1, 2}
            << Doubles {0.1, 1.0, 3.0};
    QTest::newRow("turned forward across 0, seen from the to-end")
            << "in 1.0; in 3.0; in 6.2; values 1 2 3; turn 6.2 0.1" << Doubles {3, 1, 2}
            << Doubles {0.1, 1.0, 3.0};
    QTest::newRow("turned back across 0: the parameter goes along")
            << "out 0.1; out 1.0; out 3.0; values 1 2 3; turn 0.1 6.2" << Doubles {2, 3, 1}
            << Doubles {1.0, 3.0, 6.2};
    QTest::newRow("turned past a neighbour: the parameters stay")
            << "out 1.0; out 2.0; out 3.0; values 1 2 3; turn 2.0 3.5" << Doubles {1, 2, 3}
            << Doubles {1.0, 3.0, 3.5};
    QTest::newRow("turned between its neighbours")
            << "out 1.0; out 2.0; out 3.0; values 1 2 3; turn 2.0 2.5" << Doubles {1, 2, 3}
            << Doubles {1.0, 2.5, 3.0};
    QTest::newRow("only link turned")
            << "out 1.0; turn 1.0 5.0" << Doubles {2, 3, 4} << Doubles {5.0};
    // 0.2 turned to 6.0 crosses 0 and becomes the last link, so its 1 now follows 2.
    QTest::newRow("one of two turned across 0")
            << "out 0.2; out 3.0; values 1 2; turn 0.2 6.0" << Doubles {2, 1} << Doubles {3.0, 6.0};
    QTest::newRow("one of two turned past the other")
            << "out 1.0; out 3.0; values 1 2; turn 1.0 4.0" << Doubles {1, 2} << Doubles {3.0, 4.0};
    QTest::newRow("last of four turned across 0 past all")
            << "out 0.5; out 2.0; out 3.0; out 4.0; values 1 2 3 4; turn 4.0 0.2"
            << Doubles {4, 1, 2, 3} << Doubles {0.2, 0.5, 2.0, 3.0};
    QTest::newRow("first of four turned back across 0 past all")
            << "out 0.5; out 2.0; out 3.0; out 4.0; values 1 2 3 4; turn 0.5 5.5"
            << Doubles {2, 3, 4, 1} << Doubles {2.0, 3.0, 4.0, 5.5};
    QTest::newRow("one of four turned back past a neighbour")
            << "out 0.5; out 2.0; out 3.0; out 4.0; values 1 2 3 4; turn 3.0 1.2"
            << Doubles {1, 2, 3, 4} << Doubles {0.5, 1.2, 2.0, 4.0};
}

void TestBodyPlan::linkRules()
{
    QFETCH(QString, script);
    QFETCH(Doubles, params);
    QFETCH(Doubles, angles);

    Morphology morphology;
    Region *region = morphology.addRegion(trunkType());
    // A new trunk region with no link has four parameters, set to 1, 2, 3, 4 to match the data
    // rows.
    QCOMPARE(region->params().size(), 4);
    for (int i = 0; i < 4; ++i)
        region->setParamValue(i, i + 1);

    PlanScript plan(&morphology, region, trunkType());
    QVERIFY2(plan.run(script), qPrintable(plan.error));
    QVERIFY2(near(paramValues(region), params), qPrintable(show(paramValues(region))));
    QVERIFY2(near(linkAngles(region), angles), qPrintable(show(linkAngles(region))));
    const QString problem = paramIndexProblem(region);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Every leaf keeps the count its own links call for.
    for (const Region *leaf : morphology.regions()) {
        if (leaf != region)
            QCOMPARE(leaf->params().size(), leaf->links().isEmpty() ? 4 : 3);
    }
}

void TestBodyPlan::turningReordersBothEnds()
{
    Morphology morphology;
    Region *a = morphology.addRegion(trunkType());
    Region *b = morphology.addRegion(trunkType());
    Region *x = morphology.addRegion(trunkType());
    Region *y = morphology.addRegion(trunkType());
    RegionsLink *ab = morphology.addLink(a, b, 100, 1.0, 0.5);
    morphology.addLink(a, x, 100, 3.0, 0.5);
    morphology.addLink(b, y, 100, 2.0, 0.5);
    // b sees ab at 1 + pi, after its link at 2.0.
    QVERIFY(near(linkAngles(b), {2.0, 1.0 + pi}));

    // Turned from a, ab lies at 5.0 for a, after its link at 3.0. For b it lies at 5.0 - pi, about
    // 1.86, which is before b's link at 2.0, so b's list is reordered as well.
    ab->setAngle(5.0, a);
    QVERIFY2(near(linkAngles(a), {3.0, 5.0}), qPrintable(show(linkAngles(a))));
    QVERIFY2(near(linkAngles(b), {5.0 - pi, 2.0}), qPrintable(show(linkAngles(b))));
    QCOMPARE(b->links().first(), ab);

    // Set from b, 4.0 is 4.0 - pi, about 0.86, seen from a, which now puts ab before a's link at
    // 3.0.
    ab->setAngle(4.0, b);
    QVERIFY2(near(linkAngles(b), {2.0, 4.0}), qPrintable(show(linkAngles(b))));
    QVERIFY2(near(linkAngles(a), {4.0 - pi, 3.0}), qPrintable(show(linkAngles(a))));
    QCOMPARE(a->links().first(), ab);
    QCOMPARE(b->links().last(), ab);
    // linkTo finds the shared link from either end; a and y share none.
    QCOMPARE(a->linkTo(b), ab);
    QCOMPARE(b->linkTo(a), ab);
    QVERIFY(!a->linkTo(y));
}

void TestBodyPlan::linkSeenFromEitherEnd_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("dist");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("fromAngle");
    QTest::addColumn<double>("toAngle");
    QTest::addColumn<double>("fromDist");
    QTest::addColumn<double>("toDist");
    QTest::newRow("quarter from the from-end")
            << 0.25 << 200.0 << 0.25 << 0.25 << 0.25 + pi << 50.0 << 150.0;
    QTest::newRow("angle above pi") << 4.0 << 100.0 << 0.5 << 4.0 << 4.0 - pi << 50.0 << 50.0;
    QTest::newRow("angle pi") << pi << 80.0 << 0.75 << pi << 0.0 << 60.0 << 20.0;
    QTest::newRow("whole length on the from side")
            << 1.0 << 30.0 << 1.0 << 1.0 << 1.0 + pi << 30.0 << 0.0;
}

void TestBodyPlan::linkSeenFromEitherEnd()
{
    QFETCH(double, angle);
    QFETCH(double, dist);
    QFETCH(double, ratio);
    QFETCH(double, fromAngle);
    QFETCH(double, toAngle);
    QFETCH(double, fromDist);
    QFETCH(double, toDist);

    Morphology morphology;
    Region *from = morphology.addRegion(trunkType());
    Region *to = morphology.addRegion(trunkType());
    RegionsLink *link = morphology.addLink(from, to, dist, angle, ratio);
    QVERIFY(std::fabs(link->angleFrom(from) - fromAngle) < 1e-12);
    QVERIFY(std::fabs(link->angleFrom(to) - toAngle) < 1e-12);
    QVERIFY(std::fabs(link->distFrom(from) - fromDist) < 1e-12);
    QVERIFY(std::fabs(link->distFrom(to) - toDist) < 1e-12);
    QVERIFY(std::fabs(link->ratioFrom(from) - ratio) < 1e-15);
    // ratioFrom at the to-end is the complement 1 - ratio.
    QVERIFY(std::fabs(link->ratioFrom(to) - (1 - ratio)) < 1e-15);
    QCOMPARE(link->otherRegion(from), to);
    QCOMPARE(link->otherRegion(to), from);
    // The morphology lists the link exactly once.
    QCOMPARE(morphology.links(), QList<RegionsLink *> {link});
}

void TestBodyPlan::setAngleFromEitherEnd_data()
{
    QTest::addColumn<double>("initial");
    QTest::addColumn<bool>("fromToEnd");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("stored");
    QTest::newRow("from the to-end, above pi") << 1.0 << true << 4.0 << 4.0 - pi;
    QTest::newRow("from the to-end, below pi") << 1.0 << true << 0.5 << 0.5 + pi;
    QTest::newRow("from the from-end") << 1.0 << false << 2.0 << 2.0;
    QTest::newRow("from the from-end, across 0") << 0.2 << false << 6.1 << 6.1;
}

void TestBodyPlan::setAngleFromEitherEnd()
{
    QFETCH(double, initial);
    QFETCH(bool, fromToEnd);
    QFETCH(double, angle);
    QFETCH(double, stored);

    Morphology morphology;
    Region *a = morphology.addRegion(trunkType());
    Region *b = morphology.addRegion(trunkType());
    RegionsLink *link = morphology.addLink(a, b, 100, initial, 0.5);
    link->setAngle(angle, fromToEnd ? b : a);
    QVERIFY2(std::fabs(link->ang() - stored) < 1e-12,
             qPrintable(QString::number(link->ang(), 'g', 17)));
    QVERIFY(std::fabs(link->angleFrom(fromToEnd ? b : a) - angle) < 1e-12);
    // Setting the angle from the to-end never swaps the link's ends.
    QCOMPARE(link->fromRegion(), a);
}

void TestBodyPlan::linkEquality_data()
{
    QTest::addColumn<double>("dist");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("otherEnds");
    QTest::addColumn<bool>("equal");
    const double d = 200, r = 0.25, a = 2.0;
    QTest::newRow("same values") << d << r << a << false << true;
    QTest::newRow("same values, other regions") << d << r << a << true << true;
    // std::nextafter moves d by one representable double towards 1e9, the smallest change
    // possible.
    QTest::newRow("dist one step apart") << std::nextafter(d, 1e9) << r << a << false << false;
    QTest::newRow("ratio 1e-9 apart") << d << r + 1e-9 << a << false << false;
    QTest::newRow("ratio one step apart") << d << std::nextafter(r, 1.0) << a << false << false;
    QTest::newRow("angle one step apart") << d << r << std::nextafter(a, 10.0) << false << false;
}

void TestBodyPlan::linkEquality()
{
    QFETCH(double, dist);
    QFETCH(double, ratio);
    QFETCH(double, angle);
    QFETCH(bool, otherEnds);
    QFETCH(bool, equal);

    Morphology morphology;
    Region *a = morphology.addRegion(trunkType());
    Region *b = morphology.addRegion(trunkType());
    Region *c = morphology.addRegion(trunkType());
    Region *e = morphology.addRegion(trunkType());
    RegionsLink *first = morphology.addLink(a, b, 200, 2.0, 0.25);
    // The second link either shares region b with the first or joins two other regions, c and e.
    RegionsLink *second = otherEnds ? morphology.addLink(c, e, dist, angle, ratio)
                                    : morphology.addLink(b, c, dist, angle, ratio);
    QCOMPARE(*first == *second, equal);
    QCOMPARE(*second == *first, equal);
    // != must be the exact negation of ==.
    QCOMPARE(*first != *second, !equal);
}

void TestBodyPlan::regionDetachAdjustsOtherRegions()
{
    Morphology morphology;
    Region *centre = morphology.addRegion(trunkType());
    QList<Region *> leaves;
    for (int i = 0; i < 3; ++i) {
        Region *leaf = morphology.addRegion(trunkType());
        for (int k = 0; k < 4; ++k)
            leaf->setParamValue(k, k + 1);
        leaves << leaf;
    }
    // The leaves see the links at 0.5 + pi (quarter 2), 2.0 + pi (quarter 3)
    // and 4.0 - pi (quarter 0).
    morphology.addLink(centre, leaves.at(0), 100, 0.5, 0.5);
    morphology.addLink(centre, leaves.at(1), 100, 2.0, 0.5);
    morphology.addLink(centre, leaves.at(2), 100, 4.0, 0.5);
    QCOMPARE(paramValues(leaves.at(0)), (Doubles {1, 2, 4}));
    QCOMPARE(paramValues(leaves.at(1)), (Doubles {1, 2, 3}));
    QCOMPARE(paramValues(leaves.at(2)), (Doubles {2, 3, 4}));
    // Any spot type of the registry will do; the organ is used below to show it stays with the
    // detached region.
    SpotOrgan *organ = centre->addSpotOrgan(TypeRegistry::instance()->spotOrganTypes().at(2),
                                            QPointF(1, 2), 0.5);

    // The region leaves the morphology together with its three links, and each leaf's parameters
    // are adjusted.
    centre->detach();
    QVERIFY(!centre->morphology());
    QVERIFY(centre->links().isEmpty());
    QVERIFY(morphology.links().isEmpty());
    QCOMPARE(morphology.regions(), leaves);
    // Each leaf gets back the quarter its only link left through.
    QCOMPARE(paramValues(leaves.at(0)), (Doubles {1, 2, 60, 4}));
    QCOMPARE(paramValues(leaves.at(1)), (Doubles {1, 2, 3, 60}));
    QCOMPARE(paramValues(leaves.at(2)), (Doubles {60, 2, 3, 4}));
    for (const Region *leaf : leaves) {
        QVERIFY(leaf->links().isEmpty());
        QVERIFY(paramIndexProblem(leaf).isEmpty());
    }
    // The organ stays with the detached region and cannot leave it.
    organ->detach();
    QCOMPARE(organ->region(), centre);
    QCOMPARE(centre->organs(), QList<Organ *> {organ});
    // A second detach does nothing.
    centre->detach();
    QCOMPARE(morphology.regions(), leaves);

    // A leaf detached from a hub of three takes one side with it.
    Morphology hub;
    Region *h = hub.addRegion(trunkType());
    QList<Region *> spokes;
    for (double angle : {0.5, 2.0, 4.0}) {
        spokes << hub.addRegion(trunkType());
        hub.addLink(h, spokes.last(), 100, angle, 0.5);
    }
    // h has three links, so three parameters, set to 10, 20, 30 in link order 0.5, 2.0, 4.0.
    for (int k = 0; k < 3; ++k)
        h->setParamValue(k, 10 * (k + 1));
    // The spoke at 2.0 holds h's link at index 1, so h loses the parameter 20.
    spokes.at(1)->detach();
    QCOMPARE(paramValues(h), (Doubles {10, 30}));
    QVERIFY(near(linkAngles(h), {0.5, 4.0}));
    QCOMPARE(hub.links().size(), 2);
    // Only the detached spoke leaves: three of the four regions remain.
    QCOMPARE(hub.regions().size(), 3);
}

void TestBodyPlan::detachedRegionIsErasedWithItsChildren()
{
    DB *db = library->db();
    Morphology wildType(1, db);
    // Seed ids of morphology 1: trunk 1257, tail 1259 and neck 1339; the trunk holds three organs.
    Region *trunk = regionById(wildType, 1257);
    Region *tail = regionById(wildType, 1259);
    Region *neck = regionById(wildType, 1339);
    QVERIFY(trunk && tail && neck);
    QCOMPARE(trunk->organs().size(), 3);
    // Distinct values let the checks below see where each restored 60 lands.
    tail->setParamValue(0, 5);
    tail->setParamValue(1, 6);
    tail->setParamValue(2, 7);
    neck->setParamValue(0, 1);
    neck->setParamValue(1, 2);

    trunk->detach();
    // The tail's only link left through quarter 1; the neck loses its
    // second link, which it saw in the lower half.
    QCOMPARE(paramValues(tail), (Doubles {5, 60, 6, 7}));
    QCOMPARE(paramValues(neck), (Doubles {1, 60, 2}));
    QCOMPARE(wildType.links().size(), 1);
    // Of the seed links only 842 stays in the morphology; 838 and 841 go with the trunk.
    QCOMPARE(wildType.links().first()->id(), 842);
    // The trunk's organs cannot leave it, so submitting must also remove their Organ and kind
    // rows.
    for (Organ *organ : trunk->organs()) {
        organ->detach();
        QCOMPARE(organ->region(), trunk);
    }

    // submit returns the morphology id 1, and db->depth() must be back at 0.
    QCOMPARE(wildType.submit(db), 1);
    QCOMPARE(db->depth(), 0);
    QCOMPARE(library->value("SELECT COUNT(*) FROM Region WHERE Id = 1257").toInt(), 0);
    QCOMPARE(library->value("SELECT COUNT(*) FROM RegionParam WHERE Region = 1257").toInt(), 0);
    QCOMPARE(library->value("SELECT COUNT(*) FROM Organ WHERE Id IN (2774, 2775, 2776)").toInt(),
             0);
    QCOMPARE(library->value("SELECT COUNT(*) FROM SpotOrgan WHERE Id = 1973").toInt(), 0);
    QCOMPARE(library->value("SELECT COUNT(*) FROM LineOrgan WHERE Id IN (799, 800)").toInt(), 0);
    QCOMPARE(library->value("SELECT COUNT(*) FROM RegionsLink WHERE Id IN (838, 841)").toInt(), 0);
    // The library keeps 7 RegionsLink rows and 18 Organ rows, the seed's 21 organs less the
    // trunk's three.
    QCOMPARE(library->count("RegionsLink"), 7);
    QCOMPARE(library->count("Organ"), 18);

    // Reads a region's stored values in ParamInd order; if the indices skip or repeat, it returns
    // {-1} so the comparison fails.
    auto stored = [this](int region) {
        Doubles values;
        const QList<Row> rows = library->rows(
                QStringLiteral("SELECT ParamInd, Value FROM RegionParam WHERE Region = %1 "
                               "ORDER BY ParamInd")
                        .arg(region));
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).at(0).toInt() != i)
                return Doubles {-1};
            values << rows.at(i).at(1).toDouble();
        }
        return values;
    };
    // The stored rows must match the in-memory values, restored 60s included.
    QCOMPARE(stored(1259), (Doubles {5, 60, 6, 7}));
    QCOMPARE(stored(1339), (Doubles {1, 60, 2}));
}

void TestBodyPlan::spotAndLineOrgansNeverEqual()
{
    Morphology morphology;
    Region *region = morphology.addRegion(trunkType());
    SpotOrgan *spot = region->addSpotOrgan(TypeRegistry::instance()->spotOrganTypes().at(0),
                                           QPointF(0, 0), 0);
    LineOrgan *line = region->addLineOrgan(TypeRegistry::instance()->lineOrganTypes().at(0),
                                           QPointF(0, 0), QPointF(0, 0), QPointF(0, 0));
    // isEqual is checked from each side, spot against line and line against spot.
    QVERIFY(!spot->isEqual(*line));
    QVERIFY(!line->isEqual(*spot));
    // Each equals a copy of its own kind.
    SpotOrgan spotCopy(*spot, region, false);
    LineOrgan lineCopy(*line, region, false);
    QVERIFY(spot->isEqual(spotCopy));
    QVERIFY(line->isEqual(lineCopy));
    QVERIFY(!spotCopy.isEqual(lineCopy));
    // typeName comes from the organ's type, here the first spot type and the first line type of
    // the registry.
    QCOMPARE(spot->typeName(), QStringLiteral("Eye"));
    QCOMPARE(line->typeName(), QStringLiteral("VNC"));
}

void TestBodyPlan::organTolerance_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("organRow");
    QTest::addColumn<bool>("equal");
    // Organ rows: 2774 pharynx (SpotOrgan 1973), 2775 left cord (LineOrgan
    // 799), 2788 right brain lobe at rotation 0 (SpotOrgan 1983).
    QTest::newRow("unchanged spot") << "" << 2788 << true;
    QTest::newRow("unchanged line") << "" << 2775 << true;
    // Positions compare within a tolerance lying between 9e-13 and 1e-11: shifts of 1e-13 and
    // 9e-13 still compare equal, while 1e-11 does not.
    QTest::newRow("spot 1e-13 apart in x")
            << "UPDATE Organ SET VecX = VecX + 1e-13 WHERE Id = 2788;" << 2788 << true;
    QTest::newRow("spot 9e-13 apart in y")
            << "UPDATE Organ SET VecY = VecY - 9e-13 WHERE Id = 2788;" << 2788 << true;
    QTest::newRow("spot 1e-11 apart in y")
            << "UPDATE Organ SET VecY = VecY + 1e-11 WHERE Id = 2788;" << 2788 << false;
    // Rotations compare exactly: 0 against 1e-15 already differs.
    QTest::newRow("rotations 0 and 1e-15")
            << "UPDATE SpotOrgan SET Rot = 1e-15 WHERE Id = 1983;" << 2788 << false;
    // The new value is one representable step from the stored 1.5707963267949, which
    // organTolerance confirms before comparing.
    QTest::newRow("rotations one step apart")
            << "UPDATE SpotOrgan SET Rot = 1.5707963267949003 WHERE Id = 1973;" << 2774 << false;
    QTest::newRow("spot of another type")
            << "UPDATE SpotOrgan SET Type = 1 WHERE Id = 1983;" << 2788 << false;
    QTest::newRow("line 1e-13 apart in y")
            << "UPDATE Organ SET VecY = 1e-13 WHERE Id = 2775;" << 2775 << true;
    QTest::newRow("line end 1e-13 apart")
            << "UPDATE LineOrgan SET VecEnd1X = VecEnd1X + 1e-13 WHERE Id = 799;" << 2775 << true;
    QTest::newRow("line end 1e-11 apart")
            << "UPDATE LineOrgan SET VecEnd2Y = VecEnd2Y - 1e-11 WHERE Id = 799;" << 2775 << false;
    QTest::newRow("line 1e-11 apart in x")
            << "UPDATE Organ SET VecX = VecX + 1e-11 WHERE Id = 2775;" << 2775 << false;
}

void TestBodyPlan::organTolerance()
{
    QFETCH(QString, edit);
    QFETCH(int, organRow);
    QFETCH(bool, equal);

    // b.trd is a second copy of the seed with the row's edit applied; rows with an empty edit
    // compare two unedited copies.
    FixtureLibrary other(QStringLiteral("b.trd"), edit, FixtureLibrary::KeepRegistry);
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    QCOMPARE(library->value("SELECT Rot FROM SpotOrgan WHERE Id = 1973").toDouble(),
             1.5707963267949);

    Morphology mine(1, library->db());
    Morphology theirs(1, other.db());
    Organ *a = organsByRow(mine).value(organRow);
    Organ *b = organsByRow(theirs).value(organRow);
    QVERIFY(a && b);
    QCOMPARE(a->isEqual(*b), equal);
    QCOMPARE(b->isEqual(*a), equal);
    // Organ equality carries up, so the owning regions and the whole morphologies compare the same
    // way.
    QCOMPARE(*a->region() == *b->region(), equal);
    QCOMPARE(mine == theirs, equal);
}

void TestBodyPlan::organSaveOrder_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : organKinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestBodyPlan::organSaveOrder()
{
    QFETCH(QString, kind);
    DB *db = library->db();
    TypeRegistry *registry = TypeRegistry::instance();
    Morphology wildType(1, db);
    Region *trunk = regionById(wildType, 1257);
    QVERIFY(trunk);
    const bool spot = kind == QLatin1String("spot");
    // Both types exist in the seed library, so both inserts can succeed.
    Organ *organ = spot ? static_cast<Organ *>(trunk->addSpotOrgan(registry->spotOrganTypes().at(3),
                                                                   QPointF(1.5, -2.25), 0.75))
                        : trunk->addLineOrgan(registry->lineOrganTypes().at(0), QPointF(-3, 4),
                                              QPointF(5, 6), QPointF(-7, -8));
    const QString kindTable = spot ? QStringLiteral("SpotOrgan") : QStringLiteral("LineOrgan");

    // StatementTrace records the statements run on db from here on, so only the organ's own writes
    // are checked.
    StatementTrace trace(db);
    const int organRow = organ->submit(db);
    QCOMPARE(db->depth(), 0);
    const QStringList writes = signatures(trace.writes());
    QStringList inserts;
    for (const QString &write : writes) {
        if (write.startsWith(QLatin1String("INSERT")))
            inserts << write;
    }
    // The kind row is inserted before the Organ row, which refers to it through its SpotOrgan or
    // LineOrgan column.
    QCOMPARE(inserts, (QStringList {"INSERT " + kindTable, QStringLiteral("INSERT Organ")}));
    QVERIFY(!writes.contains(QStringLiteral("ROLLBACK;")));

    // New rows take the next free ids of the seed library.
    QCOMPARE(organRow, 2889);
    QCOMPARE(organ->organId(), 2889);
    QCOMPARE(organ->id(), spot ? 2058 : 827);
    const QList<Row> rows = library->rows(
            QStringLiteral(
                    "SELECT Region, VecX, VecY, SpotOrgan, LineOrgan FROM Organ WHERE Id = %1")
                    .arg(organRow));
    QCOMPARE(rows.size(), 1);
    const Row row = rows.first();
    QCOMPARE(row.at(0).toInt(), 1257);
    QCOMPARE(row.at(1).toDouble(), spot ? 1.5 : -3.0);
    QCOMPARE(row.at(2).toDouble(), spot ? -2.25 : 4.0);
    // The matching kind column holds the kind row id, and the other kind column stays NULL.
    QCOMPARE(row.at(spot ? 3 : 4).toInt(), organ->id());
    QVERIFY(row.at(spot ? 4 : 3).isNull());
    if (spot) {
        // dump gives rows as '|'-joined columns; its last row is the new one, with the values
        // passed above.
        QCOMPARE(library->dump("SpotOrgan").last(), QStringLiteral("2058|4|0.75"));
    } else {
        QCOMPARE(library->dump("LineOrgan").last(), QStringLiteral("827|1|5|6|-7|-8"));
    }
    // Saved again, it updates the same two rows.
    QCOMPARE(organ->submit(db), organRow);
    QCOMPARE(library->count("Organ"), 22);
    QCOMPARE(library->count(kindTable), spot ? 16 : 7);
}

void TestBodyPlan::organEraseOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("organRow");
    QTest::addColumn<int>("kindRow");
    QTest::newRow("spot") << "spot" << 2774 << 1973;
    QTest::newRow("line") << "line" << 2775 << 799;
}

void TestBodyPlan::organEraseOrder()
{
    QFETCH(QString, kind);
    QFETCH(int, organRow);
    QFETCH(int, kindRow);
    DB *db = library->db();
    const QString kindTable = kind == QLatin1String("spot") ? QStringLiteral("SpotOrgan")
                                                            : QStringLiteral("LineOrgan");
    Morphology wildType(1, db);
    Organ *organ = organsByRow(wildType).value(organRow);
    QVERIFY(organ);
    // An organ's id() is its kind row, unlike organId().
    QCOMPARE(organ->id(), kindRow);

    StatementTrace trace(db);
    QVERIFY(organ->erase());
    // touching keeps only writes to the three organ tables; the Organ row must go first and then
    // the kind row it refers to.
    QCOMPARE(touching(signatures(trace.writes()), {"Organ", "SpotOrgan", "LineOrgan"}),
             (QStringList {QStringLiteral("DELETE Organ %1").arg(organRow),
                           QStringLiteral("DELETE %1 %2").arg(kindTable).arg(kindRow)}));
    QCOMPARE(
            library->value(QStringLiteral("SELECT COUNT(*) FROM Organ WHERE Id = %1").arg(organRow))
                    .toInt(),
            0);
    QCOMPARE(library->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id = %2")
                                    .arg(kindTable)
                                    .arg(kindRow))
                     .toInt(),
             0);
    // After a successful erase, id() is reset to 0.
    QCOMPARE(organ->id(), 0);
}

void TestBodyPlan::organEraseStopsAtFailedOrganRow_data()
{
    organEraseOrder_data();
}

void TestBodyPlan::organEraseStopsAtFailedOrganRow()
{
    QFETCH(QString, kind);
    QFETCH(int, organRow);
    QFETCH(int, kindRow);
    const QString kindTable = kind == QLatin1String("spot") ? QStringLiteral("SpotOrgan")
                                                            : QStringLiteral("LineOrgan");
    // A permanent trigger in this library aborts every DELETE on Organ.
    FixtureLibrary guarded(QStringLiteral("guarded.trd"),
                           "CREATE TRIGGER keepOrgans BEFORE DELETE ON Organ "
                           "BEGIN SELECT RAISE(ABORT, 'organs are kept'); END;");
    QVERIFY2(guarded.error().isEmpty(), qPrintable(guarded.error()));
    DB *db = guarded.db();
    Morphology wildType(1, db);
    Organ *organ = organsByRow(wildType).value(organRow);
    QVERIFY(organ);

    StatementTrace trace(db);
    QVERIFY(!organ->erase());
    // The Organ delete comes first and fails, so erase never writes to the kind table.
    QVERIFY(touching(signatures(trace.writes()), {kindTable}).isEmpty());
    QCOMPARE(guarded.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id = %2")
                                   .arg(kindTable)
                                   .arg(kindRow))
                     .toInt(),
             1);
    QCOMPARE(guarded.value(QStringLiteral("SELECT COUNT(*) FROM Organ WHERE Id = %1").arg(organRow))
                     .toInt(),
             1);
    // A failed erase leaves the organ's id as it was.
    QCOMPARE(organ->id(), kindRow);
}

void TestBodyPlan::failedKindRowFailsRegionSave_data()
{
    organSaveOrder_data();
}

void TestBodyPlan::failedKindRowFailsRegionSave()
{
    QFETCH(QString, kind);
    DB *db = library->db();
    // LogWatch collects the lines logged while it exists; they are checked at the end.
    LogWatch log;
    // Types the library does not have: the kind row breaks its foreign key.
    SpotOrganType ghostSpot(99, QStringLiteral("Ghost"));
    // The ghost types are declared before wildType, so they are destroyed after it and the organ's
    // type stays valid for the morphology's whole life.
    LineOrganType ghostLine(99, QStringLiteral("Ghost"));
    Morphology wildType(1, db);
    Region *trunk = regionById(wildType, 1257);
    QVERIFY(trunk);
    // An edit of the region's own parameter, which the failed save must undo as well.
    trunk->setParamValue(0, 99);
    if (kind == QLatin1String("spot"))
        trunk->addSpotOrgan(&ghostSpot, QPointF(1, 1), 0);
    else
        trunk->addLineOrgan(&ghostLine, QPointF(1, 1), QPointF(2, 2), QPointF(3, 3));

    // A failed save returns 0, leaves db->depth() at 0 and keeps the seed's 15 spot, 6 line and 21
    // Organ rows.
    QCOMPARE(trunk->submit(db), 0);
    QCOMPARE(db->depth(), 0);
    QCOMPARE(library->count("SpotOrgan"), 15);
    QCOMPARE(library->count("LineOrgan"), 6);
    QCOMPARE(library->count("Organ"), 21);
    // The region's own edit is undone with it.
    QCOMPARE(library->value("SELECT Value FROM RegionParam WHERE Id = 3363").toDouble(), 60.0);
    const QStringList lines = log.lines();
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));
    // Every logged line must be the endSubmit foreign key error; no other error may appear.
    for (const QString &line : lines) {
        QVERIFY2(line.contains(QLatin1String("DBElementData:endSubmit: error: "))
                         && line.contains(QLatin1String("FOREIGN KEY constraint failed")),
                 qPrintable(line));
    }
}

void TestBodyPlan::failedOrganRowLeavesNoKindRow()
{
    DB *db = library->db();
    LogWatch log;
    Morphology wildType(1, db);
    // The region was never saved: the Organ row cannot point to it.
    Region *fresh = wildType.addRegion(trunkType());
    Organ *organ = fresh->addSpotOrgan(TypeRegistry::instance()->spotOrganTypes().at(0),
                                       QPointF(2, 3), 1.0);
    // With the counts unchanged, the SpotOrgan row, which is written before the failing Organ row,
    // is not left behind.
    QCOMPARE(organ->submit(db), 0);
    QCOMPARE(db->depth(), 0);
    QCOMPARE(library->count("SpotOrgan"), 15);
    QCOMPARE(library->count("Organ"), 21);
    QVERIFY(!log.lines().isEmpty());
}

void TestBodyPlan::linkWithMissingRegionIsSkipped_data()
{
    // Each row adds RegionsLink rows whose other end is not a region of morphology 1.
    QTest::addColumn<QString>("edit");
    QTest::newRow("to a region that does not exist")
            << "INSERT INTO RegionsLink VALUES (5000, 1257, 99999, 10, 0.5, 1.0);";
    QTest::newRow("to a region of another morphology")
            << "INSERT INTO RegionsLink VALUES (5000, 1257, 1324, 10, 0.5, 1.0);";
    QTest::newRow("two such links")
            << "INSERT INTO RegionsLink VALUES (5000, 1257, 99999, 10, 0.5, 1.0);"
               "INSERT INTO RegionsLink VALUES (5001, 1340, 1430, 10, 0.5, 2.0);";
}

void TestBodyPlan::linkWithMissingRegionIsSkipped()
{
    QFETCH(QString, edit);
    FixtureLibrary edited(QStringLiteral("edited.trd"), edit);
    QVERIFY2(edited.error().isEmpty(), qPrintable(edited.error()));
    DB *db = edited.db();

    Morphology wildType(1, db);
    // Loading skips such links, leaving the four regions and the seed links 838, 841 and 842, each
    // with both ends in the morphology.
    QCOMPARE(wildType.regions().size(), 4);
    QList<int> linkIds;
    for (const RegionsLink *link : wildType.links()) {
        linkIds << link->id();
        QVERIFY(wildType.regions().contains(link->fromRegion()));
        QVERIFY(wildType.regions().contains(link->toRegion()));
    }
    std::sort(linkIds.begin(), linkIds.end());
    QCOMPARE(linkIds, (QList<int> {838, 841, 842}));
    Region *trunk = regionById(wildType, 1257);
    QVERIFY(trunk);
    QCOMPARE(trunk->links().size(), 2);
    // The trunk's two links give it two parameters.
    QCOMPARE(trunk->params().size(), 2);
    QCOMPARE(regionById(wildType, 1340)->links().size(), 1);

    // The body plan works on: a link added and the trunk detached.
    Region *blastema = wildType.addRegion(TypeRegistry::instance()->regionTypes().at(4));
    wildType.addLink(trunk, blastema, 50, 0.3, 0.5);
    // A third link gives the trunk three parameters, one per link.
    QCOMPARE(trunk->params().size(), 3);
    QVERIFY(wildType.submit(db) > 0);
    trunk->detach();
    // Detaching after a successful save still adjusts the other end: the new region, left with no
    // link, has four parameters.
    QCOMPARE(blastema->params().size(), 4);
    QCOMPARE(db->depth(), 0);
}

void TestBodyPlan::brokenParamCount_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("regionId");
    QTest::addColumn<QString>("script");
    // The trunk has links at about pi/2 (neck) and 3pi/2 (tail); the tail one
    // link at pi/2; the head one link at about 3pi/2.
    const QString trunkScript = QStringLiteral(
            "out 0.3; out 5.0; turn 0.3 6.0; turn 5.0 0.1; drop 1.5707963268026903; "
            "drop 4.71238898038469; drop 6.0; out 2.0; drop 0.1; drop 2.0");
    // Each of the three scripts ends with its region holding no link, so every parameter rule runs
    // on a list whose length was wrong from the start.
    const QString tailScript = QStringLiteral("drop 1.5707963267948966; out 2.0; out 4.0; out 5.5; "
                                              "turn 2.0 6.0; drop 4.0; drop 6.0; drop 5.5");
    const QString headScript = QStringLiteral(
            "out 1.0; out 2.0; turn 1.0 6.1; drop 4.712388980392483; drop 6.1; drop 2.0");
    // Each row gives the loaded region too few or too many RegionParam rows for its links; 3379,
    // 3383 and 3384 are seed row ids.
    QTest::newRow("trunk without parameters")
            << "DELETE FROM RegionParam WHERE Region = 1257;" << 1257 << trunkScript;
    QTest::newRow("trunk with one parameter")
            << "DELETE FROM RegionParam WHERE Id = 3379;" << 1257 << trunkScript;
    QTest::newRow("trunk with five parameters")
            << "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (1257, 2, 1), (1257, 3, "
               "2), (1257, 4, 3);"
            << 1257 << trunkScript;
    QTest::newRow("tail without parameters")
            << "DELETE FROM RegionParam WHERE Region = 1259;" << 1259 << tailScript;
    QTest::newRow("tail with six parameters")
            << "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (1259, 3, 1), (1259, 4, "
               "2), (1259, 5, 3);"
            << 1259 << tailScript;
    QTest::newRow("head with one parameter")
            << "DELETE FROM RegionParam WHERE Id IN (3383, 3384);" << 1340 << headScript;
}

void TestBodyPlan::brokenParamCount()
{
    QFETCH(QString, edit);
    QFETCH(int, regionId);
    QFETCH(QString, script);
    FixtureLibrary edited(QStringLiteral("edited.trd"), edit);
    QVERIFY2(edited.error().isEmpty(), qPrintable(edited.error()));
    DB *db = edited.db();

    Morphology wildType(1, db);
    Region *region = regionById(wildType, regionId);
    QVERIFY(region);
    PlanScript plan(&wildType, region, trunkType());
    QVERIFY2(plan.run(script), qPrintable(plan.error));
    const QString problem = paramIndexProblem(region);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // What is saved is what the region holds, without stale rows.
    QVERIFY(wildType.submit(db) > 0);
    QCOMPARE(db->depth(), 0);
    const QList<Row> rows = edited.rows(
            QStringLiteral(
                    "SELECT ParamInd, Value FROM RegionParam WHERE Region = %1 ORDER BY ParamInd")
                    .arg(regionId));
    // A row count equal to the held count, with ParamInd running 0 to n-1, shows no stale row
    // survived from the broken start.
    QCOMPARE(rows.size(), region->params().size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).at(0).toInt(), i);
        QCOMPARE(rows.at(i).at(1).toDouble(), region->params().at(i)->value());
    }
}

void TestBodyPlan::storedAngleOfFullTurnIsZero_data()
{
    // Both stored values must load as an angle of exactly 0.
    QTest::addColumn<QString>("stored");
    QTest::newRow("a hair below 0") << "-1e-17";
    QTest::newRow("a full turn") << "6.283185307179586";
}

void TestBodyPlan::storedAngleOfFullTurnIsZero()
{
    QFETCH(QString, stored);
    FixtureLibrary edited(
            QStringLiteral("edited.trd"),
            QStringLiteral("UPDATE RegionsLink SET Ang = %1 WHERE Id = 838;").arg(stored));
    QVERIFY2(edited.error().isEmpty(), qPrintable(edited.error()));
    // Confirms the edit really stored the odd value before the load.
    QCOMPARE(edited.value("SELECT Ang FROM RegionsLink WHERE Id = 838").toDouble(),
             stored.toDouble());

    Morphology wildType(1, edited.db());
    RegionsLink *link = linkById(wildType, 838);
    Region *trunk = regionById(wildType, 1257);
    Region *tail = regionById(wildType, 1259);
    QVERIFY(link && trunk && tail);
    QCOMPARE(link->ang(), 0.0);
    // The tail sees exactly pi, and the trunk lists the link first, as its smallest angle.
    QCOMPARE(link->angleFrom(tail), pi);
    QCOMPARE(trunk->links().first(), link);

    // Taking the links out indexes the parameters by these angles.
    PlanScript plan(&wildType, trunk, trunkType());
    // linkAt must find the loaded link at 0; once both trunk links are gone, trunk and tail each
    // have four parameters with consistent indices.
    QVERIFY2(plan.run("drop 1.5707963268026903; drop 0"), qPrintable(plan.error));
    QCOMPARE(trunk->params().size(), 4);
    QVERIFY(paramIndexProblem(trunk).isEmpty());
    QCOMPARE(tail->params().size(), 4);
}

void TestBodyPlan::unknownTypeIdReadsAsNoType_data()
{
    // Each row sets a type id the registry does not resolve; regionId 0 marks the organ rows and
    // organRow 0 the region rows.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("regionId");
    QTest::addColumn<int>("organRow");
    QTest::newRow("region type") << "UPDATE Region SET Type = 99 WHERE Id = 1257;" << 1257 << 0;
    QTest::newRow("region type 0") << "UPDATE Region SET Type = 0 WHERE Id = 1340;" << 1340 << 0;
    QTest::newRow("spot organ type")
            << "UPDATE SpotOrgan SET Type = 99 WHERE Id = 1973;" << 0 << 2774;
    QTest::newRow("spot organ type 0")
            << "UPDATE SpotOrgan SET Type = 0 WHERE Id = 1986;" << 0 << 2791;
    QTest::newRow("line organ type")
            << "UPDATE LineOrgan SET Type = 7 WHERE Id = 799;" << 0 << 2775;
}

void TestBodyPlan::unknownTypeIdReadsAsNoType()
{
    QFETCH(QString, edit);
    QFETCH(int, regionId);
    QFETCH(int, organRow);
    FixtureLibrary edited(QStringLiteral("edited.trd"), edit);
    QVERIFY2(edited.error().isEmpty(), qPrintable(edited.error()));
    // An unedited copy loaded alongside as the reference.
    FixtureLibrary clean(QStringLiteral("clean.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(clean.error().isEmpty(), qPrintable(clean.error()));

    Morphology odd(1, edited.db());
    Morphology normal(1, clean.db());
    if (regionId) {
        Region *region = regionById(odd, regionId);
        QVERIFY(region);
        QVERIFY(!region->type());
        // A region with no type is unequal to the normal one from both sides.
        QVERIFY(!(*region == *regionById(normal, regionId)));
        QVERIFY(!(*regionById(normal, regionId) == *region));
    } else {
        Organ *organ = organsByRow(odd).value(organRow);
        Organ *reference = organsByRow(normal).value(organRow);
        QVERIFY(organ && reference);
        // dynamic_cast tells the spot rows from the line row, so each organ's type is read through
        // its own class.
        if (auto *spot = dynamic_cast<SpotOrgan *>(organ))
            QVERIFY(!spot->type());
        else
            QVERIFY(!static_cast<LineOrgan *>(organ)->type());
        QVERIFY(organ->typeName().isEmpty());
        QVERIFY(!organ->isEqual(*reference));
        QVERIFY(!reference->isEqual(*organ));
    }
    QVERIFY(!(odd == normal));
    QVERIFY(!(normal == odd));
    // The odd record still equals a copy of itself.
    Morphology copy(odd, false);
    QVERIFY(copy == odd);
    QCOMPARE(copy.regions().size(), 4);
}

// The .moc include that follows builds the meta-object for the Q_OBJECT class declared in this
// .cpp file.
TARVEL_TEST_MAIN(TestBodyPlan)
#include "tst_bodyplan.moc"
