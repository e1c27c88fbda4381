/*
 * Tests how Morphology records load from, save to, copy between and erase from a fixture library
 * built from a script, often with extra SQL appended. Each test loads or builds Morphology
 * objects, saves or compares them, and then checks the file through fileMismatch, table snapshots,
 * row counts and the statement signatures a StatementTrace collects. Regions, parameters, organs
 * and links are checked in row order, so an object's lists must follow the same order as the rows.
 * Images and expression patterns are read lazily, and several tests count statements to show
 * exactly when that reading happens. Qt Test calls cleanup after each test function, which resets
 * the shared TypeRegistry.
 */
#include "AnnotatedOntologyTerm.h"
#include "DB.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternOrgan.h"
#include "Gene.h"
#include "LineOrgan.h"
#include "LineOrganType.h"
#include "Morphology.h"
#include "MorphologyImage.h"
#include "Organ.h"
#include "Publication.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "RegionExpression.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "Species.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <cmath>
#include <memory>

#include <QRegularExpression>
#include <QScopedPointer>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

using Ints = QList<int>;

namespace {

// The pattern row's table and its four child tables; tests snapshot them, or filter a trace's
// write signatures through them, to show that a save wrote or left alone pattern data.
const QStringList patternTables {
        QStringLiteral("ExpressionPattern"), QStringLiteral("ExpressionPatternOrgan"),
        QStringLiteral("ExpressionImage"), QStringLiteral("AnnotatedOntologyTerm"),
        QStringLiteral("RegionExpression")};

// Statements that delete morphology 1 with everything that belongs to it.
const QString withoutMorphologyOne = QStringLiteral(
        "DELETE FROM SpotOrgan WHERE Id IN (SELECT SpotOrgan FROM Organ WHERE Region IN "
        "(SELECT Id FROM Region WHERE Morphology = 1));"
        "DELETE FROM LineOrgan WHERE Id IN (SELECT LineOrgan FROM Organ WHERE Region IN "
        "(SELECT Id FROM Region WHERE Morphology = 1));"
        "DELETE FROM Organ WHERE Region IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM RegionParam WHERE Region IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM RegionsLink WHERE FromRegion IN (SELECT Id FROM Region WHERE Morphology = 1);"
        "DELETE FROM Region WHERE Morphology = 1;"
        "DELETE FROM Morphology WHERE Id = 1;");

// Equality for doubles read back from the file in which NaN matches NaN; under plain == two NaNs
// are unequal, so a NaN parameter would otherwise be reported as a mismatch.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The first difference between the morphology object and its rows in the
// file, or an empty text.
QString fileMismatch(const Morphology &morphology, const FixtureLibrary &library)
{
    // Checks in a fixed order: the Morphology row, its species, then regions by Id with their
    // parameters by ParamInd and organs by Id, and finally links by Id; the object's lists are
    // compared index by index with these ordered rows, so a list held in another order is reported
    // even when every row exists.
    const int id = morphology.id();
    const QList<Row> own = library.rows(
            QStringLiteral("SELECT Name, Species FROM Morphology WHERE Id = %1").arg(id));
    if (own.size() != 1)
        return QStringLiteral("no Morphology row %1").arg(id);
    if (own.first().at(0).toString() != morphology.name())
        return QStringLiteral("name %1").arg(own.first().at(0).toString());
    const QVariant speciesId = own.first().at(1);
    const Species *species = morphology.species();
    // A NULL Species column accepts either no species object or one with Id 0, which is what a
    // morphology loaded with a NULL species holds (see morphologyWithoutSpeciesSavesAgain).
    if (speciesId.isNull()) {
        if (species && species->id() != 0)
            return QStringLiteral("species %1 where the file has none").arg(species->id());
    } else {
        if (!species || species->id() != speciesId.toInt())
            return QStringLiteral("species is not row %1").arg(speciesId.toInt());
        // QList::value(0) returns a default-constructed Row when the query finds no species row,
        // so a missing row reaches the comparisons below instead of failing in at().
        const Row row = library.rows(QStringLiteral("SELECT Name, UniprotId, PlanMineId FROM "
                                                    "Species WHERE Id = %1")
                                             .arg(species->id()))
                                .value(0);
        if (row.value(0).toString() != species->name()
            || row.value(1).toString() != species->uniprotId()
            || row.value(2).toString() != species->planMineId())
            return QStringLiteral("species values of row %1").arg(species->id());
    }

    const QList<Row> regions = library.rows(
            QStringLiteral("SELECT Id, Type FROM Region WHERE Morphology = %1 ORDER BY Id")
                    .arg(id));
    // The sizes are compared before the loops, so the loops below can index the object's region
    // list with r without running past its end.
    if (regions.size() != morphology.regions().size())
        return QStringLiteral("%1 regions in the file").arg(regions.size());
    for (int r = 0; r < regions.size(); ++r) {
        const Region *region = morphology.regions().at(r);
        // Region r of the object must be the r-th Region row by Id; the message gives the index
        // and the object's own Id.
        if (region->id() != regions.at(r).at(0).toInt())
            return QStringLiteral("region %1 is row %2").arg(r).arg(region->id());
        // A region without a type object counts as a mismatch before its type Id is compared with
        // the Type column.
        if (!region->type() || region->type()->id() != regions.at(r).at(1).toInt())
            return QStringLiteral("type of region %1").arg(region->id());
        // Parameters are ordered by ParamInd, not Id, so Ids need not rise along the list: the
        // trunk of morphology 79 holds 3385 and then 3371.
        const QList<Row> params = library.rows(
                QStringLiteral("SELECT Id, ParamInd, Value FROM RegionParam WHERE Region = %1 "
                               "ORDER BY ParamInd")
                        .arg(region->id()));
        if (params.size() != region->params().size())
            return QStringLiteral("%1 parameters of region %2 in the file")
                    .arg(params.size())
                    .arg(region->id());
        for (int p = 0; p < params.size(); ++p) {
            const RegionParam *param = region->params().at(p);
            // Each parameter must match on its row Id, its index and its value, and values go
            // through same so that NaN equals NaN.
            if (param->id() != params.at(p).at(0).toInt()
                || param->paramInd() != params.at(p).at(1).toInt()
                || !same(param->value(), params.at(p).at(2).toDouble()))
                return QStringLiteral("parameter %1 of region %2").arg(p).arg(region->id());
        }
        // organId() is the Organ row's own Id, and id() is the Id of the SpotOrgan or LineOrgan
        // row that the Organ row points to, as loadSeedWildType's organRows and kindRows show.
        const QList<Row> organs = library.rows(
                QStringLiteral("SELECT Id, VecX, VecY, SpotOrgan, LineOrgan FROM Organ WHERE "
                               "Region = %1 ORDER BY Id")
                        .arg(region->id()));
        if (organs.size() != region->organs().size())
            return QStringLiteral("%1 organs of region %2 in the file")
                    .arg(organs.size())
                    .arg(region->id());
        for (int o = 0; o < organs.size(); ++o) {
            const Organ *organ = region->organs().at(o);
            const Row row = organs.at(o);
            if (organ->organId() != row.at(0).toInt()
                || organ->position().x() != row.at(1).toDouble()
                || organ->position().y() != row.at(2).toDouble())
                return QStringLiteral("organ row %1").arg(row.at(0).toInt());
            // For a spot organ, the Organ row must name this SpotOrgan Id and leave LineOrgan
            // NULL, and the SpotOrgan row must carry the same type and the exact same rotation.
            if (const auto *spot = dynamic_cast<const SpotOrgan *>(organ)) {
                const Row kind = library.rows(QStringLiteral("SELECT Type, Rot FROM SpotOrgan "
                                                             "WHERE Id = %1")
                                                      .arg(spot->id()))
                                         .value(0);
                if (row.at(3).toInt() != spot->id() || !row.at(4).isNull() || !spot->type()
                    || kind.value(0).toInt() != spot->type()->id()
                    || kind.value(1).toDouble() != spot->rot())
                    return QStringLiteral("spot organ of organ row %1").arg(row.at(0).toInt());
            } else {
                // Any organ that is not a SpotOrgan is checked as a line organ; when that cast
                // also fails, the query asks for Id 0 and the !line test reports the organ row.
                const auto *line = dynamic_cast<const LineOrgan *>(organ);
                const Row kind = library.rows(QStringLiteral("SELECT Type, VecEnd1X, VecEnd1Y, "
                                                             "VecEnd2X, VecEnd2Y FROM "
                                                             "LineOrgan WHERE Id = %1")
                                                      .arg(line ? line->id() : 0))
                                         .value(0);
                // This mirrors the spot case: the LineOrgan column is set, the SpotOrgan column is
                // NULL, and the type and both end points equal the LineOrgan row's values exactly.
                if (!line || row.at(4).toInt() != line->id() || !row.at(3).isNull() || !line->type()
                    || kind.value(0).toInt() != line->type()->id()
                    || kind.value(1).toDouble() != line->end1().x()
                    || kind.value(2).toDouble() != line->end1().y()
                    || kind.value(3).toDouble() != line->end2().x()
                    || kind.value(4).toDouble() != line->end2().y())
                    return QStringLiteral("line organ of organ row %1").arg(row.at(0).toInt());
            }
        }
    }

    // Links are found through the morphology of their FromRegion, joined to Region, and are
    // ordered by the link's own Id so that they line up with links().
    const QList<Row> links
            = library.rows(QStringLiteral("SELECT RegionsLink.Id, FromRegion, ToRegion, Dist, "
                                          "Ratio, Ang FROM RegionsLink "
                                          "INNER JOIN Region ON RegionsLink.FromRegion = Region.Id "
                                          "WHERE Region.Morphology = %1 "
                                          "ORDER BY RegionsLink.Id")
                                   .arg(id));
    if (links.size() != morphology.links().size())
        return QStringLiteral("%1 links in the file").arg(links.size());
    for (int l = 0; l < links.size(); ++l) {
        const RegionsLink *link = morphology.links().at(l);
        const Row row = links.at(l);
        // Link ends are compared by region Id, while distance, ratio and angle are compared
        // exactly.
        if (link->id() != row.at(0).toInt() || link->fromRegion()->id() != row.at(1).toInt()
            || link->toRegion()->id() != row.at(2).toInt() || link->dist() != row.at(3).toDouble()
            || link->ratio() != row.at(4).toDouble() || link->ang() != row.at(5).toDouble())
            return QStringLiteral("link row %1").arg(row.at(0).toInt());
    }
    // An empty text means every checked column agreed; the callers pass any other text to QVERIFY2
    // as the failure message.
    return QString();
}

Region *regionById(const Morphology &morphology, int id)
{
    for (Region *region : morphology.regions()) {
        if (region->id() == id)
            return region;
    }
    return nullptr;
}

// Collects the first column of each row as an int, the form needed to compare query results with
// an Ints list.
Ints ids(const QList<Row> &rows)
{
    Ints result;
    for (const Row &row : rows)
        result << row.value(0).toInt();
    return result;
}

// Builds count INSERT statements for one morphology; image i is a PNG 5 + i pixels wide and 4 high
// with red component 10 * i, so each image's data differs and image 1 comes out 6 by 4.
QString imageRows(int morphology, int count)
{
    QString sql;
    for (int i = 0; i < count; ++i)
        sql += QStringLiteral("INSERT INTO MorphologyImage (Morphology, Data) VALUES (%1, %2);")
                       .arg(morphology)
                       .arg(hex(pngBytes(QColor(10 * i, 100, 200), 5 + i, 4)));
    return sql;
}

// Morphology 1 and its species get a name of their own, so that it can be
// saved into another script-made library.
const QString ownSpecies
        = QStringLiteral("UPDATE Species SET Name = 'Dugesia japonica (lab strain)' WHERE Id = 1;");

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data supplies table rows for X, which
// runs once per row and reads the row with QFETCH.
class TestMorphology : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void loadSeedWildType_data();
    void loadSeedWildType();
    void saveBackUnchanged_data();
    void saveBackUnchanged();
    void copyWithoutIdsInsertsNewRows();
    void copyWithIdsUpdatesTheSameRows();
    void equality_data();
    void equality();
    void imagesLoadLazily();
    void copyOfUnloadedMorphologyHoldsItsImages();
    void newMorphologyStatementSequence();
    void eraseDeletesOwnPatternsWithChildren();
    void wildTypePairIsUnique_data();
    void wildTypePairIsUnique();
    void morphologyWithoutSpeciesSavesAgain_data();
    void morphologyWithoutSpeciesSavesAgain();
    void olderSpeciesCopyDoesNotRevertEdit();
    void speciesOfAnotherLibraryIsInsertedThere();
    void unloadedImagesGoToAnotherLibrary();
    void savingWritesNoLookupRow_data();
    void savingWritesNoLookupRow();
    void loadDoesNotReadPatterns();
    void patternsReadLightlyComeWhole_data();
    void patternsReadLightlyComeWhole();
    void referencesReadOnceStayEachPatternsOwn_data();
    void referencesReadOnceStayEachPatternsOwn();
    void saveLeavesUntouchedPatternsAlone();
    void readPatternsAreWrittenOnlyWhenChanged_data();
    void readPatternsAreWrittenOnlyWhenChanged();
    void bodyPlanLeavesPatternsAlone();
    void unloadedPatternsGoToAnotherLibrary();
    void wildTypeOfScriptLibrary();
    void wildTypeWithoutMorphologyOne();
    void builtInWildType();
};

void TestMorphology::cleanup()
{
    // Rebuilding the defaults means whatever one test did to the shared TypeRegistry singleton is
    // not seen by the next one.
    TypeRegistry::instance()->buildDefaults();
}

// Each row gives the Ids expected when a seed wild type is loaded: regions in Id order with their
// type Ids, links, parameters region by region (in ParamInd order within each), Organ row Ids, and
// the Ids of the matching SpotOrgan or LineOrgan rows.
void TestMorphology::loadSeedWildType_data()
{
    QTest::addColumn<int>("morphologyId");
    QTest::addColumn<QString>("speciesName");
    QTest::addColumn<Ints>("regionIds");
    QTest::addColumn<Ints>("regionTypes");
    QTest::addColumn<Ints>("linkIds");
    QTest::addColumn<Ints>("paramIds");
    QTest::addColumn<Ints>("organRows");
    QTest::addColumn<Ints>("kindRows");
    // Regions trunk, tail, neck, head; parameters and organs in that order.
    QTest::newRow("1") << 1 << "Dugesia japonica" << Ints {1257, 1259, 1339, 1340}
                       << Ints {2, 3, 4, 1} << Ints {838, 841, 842}
                       << Ints {3363, 3379, 3368, 3369, 3370, 3380, 3381, 3382, 3383, 3384}
                       << Ints {2774, 2775, 2776, 2788, 2789, 2790, 2791}
                       << Ints {1973, 799, 800, 1983, 1984, 1985, 1986};
    QTest::newRow("79") << 79 << "Schmidtea mediterranea" << Ints {1324, 1326, 1341, 1342}
                        << Ints {2, 3, 4, 1} << Ints {840, 843, 844}
                        << Ints {3385, 3371, 3376, 3377, 3378, 3386, 3387, 3388, 3389, 3390}
                        << Ints {2781, 2782, 2783, 2792, 2793, 2794, 2795}
                        << Ints {1978, 801, 802, 1987, 1988, 1989, 1990};
    QTest::newRow("92") << 92 << "Dugesia dorotocephala" << Ints {1429, 1430, 1431, 1432}
                        << Ints {2, 3, 4, 1} << Ints {881, 882, 883}
                        << Ints {3513, 3514, 3515, 3516, 3517, 3518, 3519, 3520, 3521, 3522}
                        << Ints {2882, 2883, 2884, 2885, 2886, 2887, 2888}
                        << Ints {2053, 825, 826, 2054, 2055, 2056, 2057};
}

// Loads each seed wild type and checks its Ids, the back pointers from regions and organs, and
// every stored value through fileMismatch.
void TestMorphology::loadSeedWildType()
{
    QFETCH(int, morphologyId);
    QFETCH(QString, speciesName);
    QFETCH(Ints, regionIds);
    QFETCH(Ints, regionTypes);
    QFETCH(Ints, linkIds);
    QFETCH(Ints, paramIds);
    QFETCH(Ints, organRows);
    QFETCH(Ints, kindRows);
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));

    // Constructed without the third argument, the morphology leaves its images unread, as the
    // imagesLoaded check right after confirms.
    Morphology morphology(morphologyId, library.db());
    QCOMPARE(morphology.id(), morphologyId);
    QCOMPARE(morphology.name(), QStringLiteral("Wild type"));
    QVERIFY(morphology.species());
    QCOMPARE(morphology.species()->name(), speciesName);
    QVERIFY(!morphology.imagesLoaded());
    QCOMPARE(library.db()->depth(), 0);
    // A region without a type is recorded as -1, so the comparison fails with a visible value
    // instead of dereferencing null.
    Ints gotRegions, gotTypes, gotParams, gotOrgans, gotKinds, gotLinks;
    for (const Region *region : morphology.regions()) {
        gotRegions << region->id();
        gotTypes << (region->type() ? region->type()->id() : -1);
        QCOMPARE(region->morphology(), &morphology);
        for (const RegionParam *param : region->params())
            gotParams << param->id();
        for (const Organ *organ : region->organs()) {
            gotOrgans << organ->organId();
            gotKinds << organ->id();
            QCOMPARE(organ->region(), region);
        }
        // The parameter count follows the link count: in row 1 the trunk and the neck each have
        // two links and two parameters, while the tail and the head each have one link and three
        // parameters, which gives 2 + 3 + 2 + 3 = 10 parameter Ids.
        QCOMPARE(region->params().size(), Region::expectedParamCount(region->links().size()));
    }
    for (const RegionsLink *link : morphology.links())
        gotLinks << link->id();
    QCOMPARE(gotRegions, regionIds);
    QCOMPARE(gotTypes, regionTypes);
    QCOMPARE(gotLinks, linkIds);
    QCOMPARE(gotParams, paramIds);
    QCOMPARE(gotOrgans, organRows);
    QCOMPARE(gotKinds, kindRows);
    const QString mismatch = fileMismatch(morphology, library);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The links around the trunk: the neck at about pi/2, the tail at 3pi/2.
    const Region *trunk = morphology.regions().first();
    QCOMPARE(trunk->links().size(), 2);
    // otherRegion returns the region at the far end of the link from the one passed, whichever end
    // the trunk sits on.
    QCOMPARE(trunk->links().at(0)->otherRegion(trunk), morphology.regions().at(2));
    QCOMPARE(trunk->links().at(1)->otherRegion(trunk), morphology.regions().at(1));
    // The plain seed holds no pattern rows for these morphologies, so the list, read on first use,
    // comes back empty.
    QVERIFY(morphology.expressionPatterns().isEmpty());
}

void TestMorphology::saveBackUnchanged_data()
{
    QTest::addColumn<int>("morphologyId");
    QTest::newRow("1") << 1;
    QTest::newRow("79") << 79;
    QTest::newRow("92") << 92;
}

// Saving a loaded, unchanged morphology must write only updates, inside one transaction, and must
// leave every record and lookup table as it was.
void TestMorphology::saveBackUnchanged()
{
    QFETCH(int, morphologyId);
    // The appended rows give the morphology one image and two patterns, so the save has images and
    // pattern data it could rewrite.
    FixtureLibrary library(QStringLiteral("a.trd"),
                           imageRows(morphologyId, 1) + patternRowsSql(morphologyId, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // Record and lookup tables are captured before any save and compared at the end, so a changed
    // value shows up as well as an added or removed row.
    const QStringList before = snapshot(library, recordTables() + lookupTables());
    LogWatch log;

    {
        // The third argument reads the images up front, so this save has them in hand yet must
        // issue no INSERT or DELETE and no statement on Species.
        Morphology morphology(morphologyId, library.db(), true);
        StatementTrace trace(library.db());
        QCOMPARE(morphology.submit(library.db()), morphologyId);
        const QStringList writes = signatures(trace.writes());
        for (const QString &write : writes)
            QVERIFY2(!write.startsWith(QLatin1String("INSERT"))
                             && !write.startsWith(QLatin1String("DELETE")),
                     qPrintable(write));
        QVERIFY(touching(writes, {"Species"}).isEmpty());
        QCOMPARE(writes.first(), QStringLiteral("BEGIN TRANSACTION;"));
        QCOMPARE(writes.last(), QStringLiteral("COMMIT;"));
    }
    {
        // Loaded with patterns read, it saves them back unchanged as well.
        Morphology morphology(morphologyId, library.db());
        QCOMPARE(morphology.expressionPatterns().size(), 2);
        // Here expressionPatterns() has read both patterns before the save, so the save holds
        // pattern objects it could write back.
        QCOMPARE(morphology.submit(library.db()), morphologyId);
    }
    QCOMPARE(snapshot(library, recordTables() + lookupTables()), before);
    // LogWatch collects log output during the test; an empty list means neither save logged an
    // error.
    QVERIFY(log.lines().isEmpty());
}

void TestMorphology::copyWithoutIdsInsertsNewRows()
{
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    // The seed's region, parameter and organ rows, kept so the end of the test can show that the
    // copy added rows instead of changing these.
    const QStringList wildTypeRows = snapshot(library, {"Region", "RegionParam", "Organ"});

    Morphology wildType(1, db);
    // The false argument makes a copy without Ids: the copy and each of its regions and links
    // start at 0, and its links point at the copy's own regions, not the original's.
    Morphology copy(wildType, false);
    QCOMPARE(copy.id(), 0);
    for (const Region *region : copy.regions()) {
        QCOMPARE(region->id(), 0);
        QCOMPARE(region->morphology(), &copy);
    }
    for (const RegionsLink *link : copy.links()) {
        QCOMPARE(link->id(), 0);
        QVERIFY(copy.regions().contains(link->fromRegion()));
        QVERIFY(copy.regions().contains(link->toRegion()));
    }
    // The species copy still names the stored row.
    QCOMPARE(copy.species()->id(), 1);
    // The copied species keeps Id 1, so this edit updates row 1 and the Species count stays at 3.
    copy.setName(QStringLiteral("Wild type - copy"));
    copy.species()->setUniprotId(QStringLiteral("6161-b"));

    // The counts after the save are the seed's plus one morphology of 4 regions, 3 links, 10
    // parameters and 7 organs: 12 + 4 = 16 regions, 9 + 3 = 12 links, 30 + 10 = 40 parameters and
    // 21 + 7 = 28 organs.
    const int id = copy.submit(db);
    // 92 is the largest of the seed's three Morphology Ids, so the new row lands above it.
    QVERIFY(id > 92);
    QCOMPARE(copy.id(), id);
    QCOMPARE(library.count("Morphology"), 4);
    QCOMPARE(library.count("Region"), 16);
    QCOMPARE(library.count("RegionsLink"), 12);
    QCOMPARE(library.count("RegionParam"), 40);
    QCOMPARE(library.count("Organ"), 28);
    QCOMPARE(library.count("SpotOrgan"), 20);
    QCOMPARE(library.count("LineOrgan"), 8);
    QCOMPARE(library.count("Species"), 3);
    QCOMPARE(library.value("SELECT UniprotId FROM Species WHERE Id = 1").toString(),
             QStringLiteral("6161-b"));
    QCOMPARE(library.value(QStringLiteral("SELECT Species FROM Morphology WHERE Id = %1").arg(id))
                     .toInt(),
             1);
    const QString mismatch = fileMismatch(copy, library);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The first new region takes the first free Id of the script's sequence.
    QCOMPARE(copy.regions().first()->id(), 1486);
    // The original's rows are untouched.
    QStringList now = snapshot(library, {"Region", "RegionParam", "Organ"});
    // Each seed row must still be present exactly as before; the copy's new rows are allowed,
    // which is why containment is checked rather than equality.
    for (const QString &row : wildTypeRows)
        QVERIFY2(now.contains(row), qPrintable(row));
}

// A copy that keeps the Ids saves onto the same stored rows, and so does an assigned morphology.
void TestMorphology::copyWithIdsUpdatesTheSameRows()
{
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    // With true, the copy keeps morphology 79 and all its children on their stored rows, so its
    // save updates them in place and the row counts stay at the seed's.
    Morphology wildType(79, db);
    Morphology copy(wildType, true);
    QCOMPARE(copy.id(), 79);
    QCOMPARE(copy.regions().first()->id(), 1324);
    QCOMPARE(copy.links().first()->id(), 840);
    copy.links().first()->setRatio(0.375);
    // The region at index 1 of morphology 79 is the tail, row 1326, whose parameters by ParamInd
    // are 3376, 3377 and 3378, so index 1 is row 3377, checked below.
    copy.regions().at(1)->setParamValue(1, 81);

    QCOMPARE(copy.submit(db), 79);
    QCOMPARE(library.count("Morphology"), 3);
    QCOMPARE(library.count("Region"), 12);
    QCOMPARE(library.count("RegionParam"), 30);
    QCOMPARE(library.count("Organ"), 21);
    QCOMPARE(library.value("SELECT Ratio FROM RegionsLink WHERE Id = 840").toDouble(), 0.375);
    QCOMPARE(library.value("SELECT Value FROM RegionParam WHERE Id = 3377").toDouble(), 81.0);
    const QString mismatch = fileMismatch(copy, library);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Assignment makes the same stored row as well.
    Morphology assigned;
    // Assigning from the untouched original brings its Ids and, as imagesLoaded shows, its images;
    // saving writes ratio 0.5 back over the 0.375 the copy stored, which proves the assigned
    // object addresses row 840.
    assigned = wildType;
    QCOMPARE(assigned.id(), 79);
    QVERIFY(assigned.imagesLoaded());
    QCOMPARE(assigned.regions().size(), 4);
    QCOMPARE(assigned.submit(db), 79);
    QCOMPARE(library.count("Region"), 12);
    QCOMPARE(library.value("SELECT Ratio FROM RegionsLink WHERE Id = 840").toDouble(), 0.5);
}

// Each row names one change made to a copy of morphology 1 and says whether the copy must still
// equal the original. Organ positions are compared with a tolerance between 1e-13 and 1e-11, while
// a 1e-9 change in a ratio or parameter, or a 1e-15 change in rotation, already breaks equality;
// the species identifiers do not count.
void TestMorphology::equality_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("copy") << "" << true;
    QTest::newRow("link ratio 1e-9 apart") << "ratio" << false;
    QTest::newRow("name") << "name" << false;
    QTest::newRow("parameter 1e-9 apart") << "param" << false;
    QTest::newRow("region type") << "regionType" << false;
    QTest::newRow("organ 1e-13 apart") << "organNear" << true;
    QTest::newRow("organ 1e-11 apart") << "organFar" << false;
    QTest::newRow("organ rotation 1e-15 apart") << "rotation" << false;
    QTest::newRow("species name") << "speciesName" << false;
    QTest::newRow("species identifiers only") << "speciesIds" << true;
    QTest::newRow("species left out, empty name") << "speciesEmpty" << true;
    QTest::newRow("one image more") << "image" << false;
    QTest::newRow("one link less") << "link" << false;
    QTest::newRow("one pattern more") << "pattern" << false;
}

void TestMorphology::equality()
{
    QFETCH(QString, change);
    QFETCH(bool, equal);
    // One image and one pattern are added first, so the image and pattern rows change a list that
    // already has entries on both sides.
    FixtureLibrary library(QStringLiteral("a.trd"), imageRows(1, 1) + patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));

    Morphology wildType(1, library.db());
    Morphology copy(wildType, false);
    // The head is region index 3 of morphology 1, and the static_cast below takes its organ at
    // index 2 to be a SpotOrgan.
    Region *head = copy.regions().at(3);
    auto *eye = static_cast<SpotOrgan *>(head->organs().at(2));
    if (change == QLatin1String("ratio")) {
        copy.links().first()->setRatio(copy.links().first()->ratio() + 1e-9);
    } else if (change == QLatin1String("name")) {
        copy.setName(QStringLiteral("Wild type 2"));
    } else if (change == QLatin1String("param")) {
        head->setParamValue(1, head->params().at(1)->value() + 1e-9);
    } else if (change == QLatin1String("regionType")) {
        head->setType(TypeRegistry::instance()->regionTypes().at(4));
    } else if (change == QLatin1String("organNear")) {
        eye->setPosition(eye->position() + QPointF(1e-13, -1e-13));
    } else if (change == QLatin1String("organFar")) {
        eye->setPosition(eye->position() + QPointF(0, 1e-11));
    } else if (change == QLatin1String("rotation")) {
        eye->setRot(eye->rot() + 1e-15);
    } else if (change == QLatin1String("speciesName")) {
        copy.species()->setName(QStringLiteral("Dugesia ryukyuensis"));
    } else if (change == QLatin1String("speciesIds")) {
        copy.species()->setUniprotId(QStringLiteral("0"));
        copy.species()->setPlanMineId(QStringLiteral("x"));
    } else if (change == QLatin1String("speciesEmpty")) {
        // Compared with a morphology whose species has an empty name.
        copy.setSpecies(nullptr);
        // Once the original's species has an empty name, a copy with no species at all compares
        // equal to it.
        wildType.species()->setName(QString());
    } else if (change == QLatin1String("image")) {
        copy.addImage(pngBytes(Qt::yellow));
    } else if (change == QLatin1String("link")) {
        copy.links().last()->detach();
    } else if (change == QLatin1String("pattern")) {
        // The added pattern is a copy without Ids of the first one, so only the number of patterns
        // differs.
        copy.addExpressionPattern(
                new ExpressionPattern(*copy.expressionPatterns().first(), &copy, false));
    } else {
        QVERIFY(change.isEmpty());
    }
    // Both operand orders and != are checked, so equality must be symmetric and != must be its
    // exact negation.
    QCOMPARE(copy == wildType, equal);
    QCOMPARE(wildType == copy, equal);
    QCOMPARE(copy != wildType, !equal);
}

void TestMorphology::imagesLoadLazily()
{
    FixtureLibrary library(QStringLiteral("a.trd"), imageRows(1, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    // A text dump of the stored image rows, compared after the first save to show they were not
    // rewritten.
    const QStringList stored = library.dump("MorphologyImage");
    QCOMPARE(stored.size(), 2);

    {
        // A morphology that never read its images must issue no statement on MorphologyImage when
        // it is saved.
        Morphology withoutImages(1, db);
        QVERIFY(!withoutImages.imagesLoaded());
        StatementTrace trace(db);
        QCOMPARE(withoutImages.submit(db), 1);
        QVERIFY(touching(signatures(trace.writes()), {"MorphologyImage"}).isEmpty());
        QCOMPARE(library.dump("MorphologyImage"), stored);
    }
    {
        // Asking for an image reads them all.
        Morphology lazy(1, db);
        QCOMPARE(lazy.nImages(), 2);
        QVERIFY(lazy.imagesLoaded());
        const QList<Row> rows = library.rows("SELECT Id, Data FROM MorphologyImage ORDER BY Id");
        // Images come in row-Id order: image(0) is the first inserted row, and image(1) is the 6
        // by 4 PNG that imageRows made for i = 1.
        QCOMPARE(lazy.image(0)->id(), rows.at(0).at(0).toInt());
        QCOMPARE(lazy.image(1)->data(), rows.at(1).at(1).toByteArray());
        QCOMPARE(lazy.image(1)->pixmap().size(), QSize(6, 4));
    }
    const QList<Row> rows = library.rows("SELECT Id FROM MorphologyImage ORDER BY Id");
    {
        Morphology withImages(1, db, true);
        QVERIFY(withImages.imagesLoaded());
        QCOMPARE(withImages.nImages(), 2);
        MorphologyImage *first = withImages.image(0);
        // Removing the same image a second time fails, so the image count drops by one only.
        QVERIFY(withImages.removeImage(first));
        QVERIFY(!withImages.removeImage(first));
        QCOMPARE(withImages.nImages(), 1);
        StatementTrace trace(db);
        QCOMPARE(withImages.submit(db), 1);
        const QStringList writes = signatures(trace.writes());
        // The save must delete exactly the removed image's row, named by its Id in the signature.
        QVERIFY2(writes.contains(
                         QStringLiteral("DELETE MorphologyImage %1").arg(rows.at(0).at(0).toInt())),
                 qPrintable(writes.join('\n')));
    }
    // Only the second inserted image is left after that save.
    QCOMPARE(ids(library.rows("SELECT Id FROM MorphologyImage")), Ints {rows.at(1).at(0).toInt()});
    {
        // A removed image of a morphology destroyed unsaved stays stored.
        Morphology withImages(1, db, true);
        // This removal is never submitted, so the row count below stays at 1.
        QVERIFY(withImages.removeImage(withImages.image(0)));
    }
    QCOMPARE(library.count("MorphologyImage"), 1);
}

void TestMorphology::copyOfUnloadedMorphologyHoldsItsImages()
{
    FixtureLibrary library(QStringLiteral("a.trd"), imageRows(1, 3));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    Morphology wildType(1, db);
    QVERIFY(!wildType.imagesLoaded());
    // The source never read its images, yet the copy comes out with all three loaded, and saving
    // the copy inserts three new rows, 3 + 3 = 6.
    Morphology copy(wildType, false);
    QVERIFY(copy.imagesLoaded());
    QCOMPARE(copy.nImages(), 3);
    copy.setName(QStringLiteral("copy"));
    const int id = copy.submit(db);
    QVERIFY(id > 0);
    QCOMPARE(library.count("MorphologyImage"), 6);
    // The copy's image data must match the original's row for row, in Id order.
    QCOMPARE(library.rows(
                     QStringLiteral(
                             "SELECT Data FROM MorphologyImage WHERE Morphology = %1 ORDER BY Id")
                             .arg(id)),
             library.rows("SELECT Data FROM MorphologyImage WHERE Morphology = 1 ORDER BY Id"));
}

// Follows the statements that saving a morphology built in memory issues, and checks the Ids they
// give.
void TestMorphology::newMorphologyStatementSequence()
{
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QList<RegionType *> &types = TypeRegistry::instance()->regionTypes();
    // A default-constructed morphology has no species and counts as having its images loaded.
    Morphology sketch;
    QVERIFY(!sketch.species());
    QVERIFY(sketch.imagesLoaded());
    sketch.setName(QStringLiteral("Sketch"));
    Region *head = sketch.addRegion(types.at(0));
    Region *tail = sketch.addRegion(types.at(2));
    sketch.addLink(head, tail, 120, 4.71238898038469, 0.4);

    StatementTrace trace(db);
    const int id = sketch.submit(db);
    QVERIFY(id > 92);
    // The expected order is the morphology row first, each region followed at once by its three
    // parameters (a region with one link holds three), and the link last, after both region rows
    // exist, all inside one transaction.
    QCOMPARE(signatures(trace.writes()),
             (QStringList {"BEGIN TRANSACTION;", "INSERT Morphology", "INSERT Region",
                           "INSERT RegionParam", "INSERT RegionParam", "INSERT RegionParam",
                           "INSERT Region", "INSERT RegionParam", "INSERT RegionParam",
                           "INSERT RegionParam", "INSERT RegionsLink", "COMMIT;"}));
    QVERIFY(library.value(QStringLiteral("SELECT Species FROM Morphology WHERE Id = %1").arg(id))
                    .isNull());
    // The new regions take consecutive Ids from the first free one, 1486 and 1487.
    QCOMPARE(head->id(), 1486);
    QCOMPARE(tail->id(), 1487);
    const QString mismatch = fileMismatch(sketch, library);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestMorphology::eraseDeletesOwnPatternsWithChildren()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 2, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, recordTables());
    int id = 0;
    {
        // Saving a copy of morphology 1 with its two patterns and a new image gives the copy
        // pattern rows of its own: patterns go from 2 to 4 and annotated terms from 4 to 8.
        Morphology wildType(1, db);
        QCOMPARE(wildType.expressionPatterns().size(), 2);
        Morphology copy(wildType, false);
        copy.setName(QStringLiteral("doomed"));
        copy.addImage(pngBytes(Qt::green));
        id = copy.submit(db);
        QVERIFY(id > 0);
    }
    QCOMPARE(library.count("ExpressionPattern"), 4);
    QCOMPARE(library.count("AnnotatedOntologyTerm"), 8);

    Morphology doomed(id, db);
    StatementTrace trace(db);
    // erase removes the copy in one transaction; the DELETE of the Morphology row is the last
    // statement before COMMIT, and the object's Id drops to 0.
    QVERIFY(doomed.erase());
    QCOMPARE(db->depth(), 0);
    QCOMPARE(doomed.id(), 0);
    const QStringList writes = signatures(trace.writes());
    QCOMPARE(writes.first(), QStringLiteral("BEGIN TRANSACTION;"));
    QCOMPARE(writes.last(), QStringLiteral("COMMIT;"));
    QCOMPARE(writes.at(writes.size() - 2), QStringLiteral("DELETE Morphology %1").arg(id));
    // Everything of the copy is gone; gene, publication and species stay.
    QCOMPARE(snapshot(library, recordTables()), before);
}

void TestMorphology::wildTypePairIsUnique_data()
{
    // The rows for species 1 and 3 collide with the unique pair of Name and Species that a seed
    // morphology already holds; a new species, or none at all, leaves the pair free, because
    // SQLite's UNIQUE lets NULL values repeat.
    QTest::addColumn<int>("speciesId");
    QTest::addColumn<QString>("newSpecies");
    QTest::addColumn<bool>("saved");
    QTest::newRow("species 1 again") << 1 << "" << false;
    QTest::newRow("species 3 again") << 3 << "" << false;
    QTest::newRow("a new species") << 0 << "Planaria torva" << true;
    QTest::newRow("no species") << 0 << "" << true;
}

void TestMorphology::wildTypePairIsUnique()
{
    QFETCH(int, speciesId);
    QFETCH(QString, newSpecies);
    QFETCH(bool, saved);
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, recordTables());
    LogWatch log;

    Morphology morphology;
    morphology.setName(QStringLiteral("Wild type"));
    // A species with an Id is read from the library; otherwise a new unsaved species is made, or
    // none is set when no name is given.
    if (speciesId)
        morphology.setSpecies(new Species(speciesId, db));
    else if (!newSpecies.isEmpty()) {
        auto *species = new Species;
        species->setName(newSpecies);
        morphology.setSpecies(species);
    }
    Region *head = morphology.addRegion(TypeRegistry::instance()->regionTypes().at(0));
    Region *tail = morphology.addRegion(TypeRegistry::instance()->regionTypes().at(2));
    morphology.addLink(head, tail, 100, 1.0, 0.5);

    // A refused save must return 0, bring the depth back to 0 and leave every record table as it
    // was, so the regions and the link are undone along with the morphology row.
    const int id = morphology.submit(db);
    QCOMPARE(db->depth(), 0);
    if (saved) {
        QVERIFY(id > 0);
        QCOMPARE(library.count("Morphology"), 4);
        QVERIFY(log.lines().isEmpty());
        return;
    }
    QCOMPARE(id, 0);
    QCOMPARE(snapshot(library, recordTables()), before);
    // Every logged line must be an endSubmit error, and there must be at least one.
    for (const QString &line : log.lines())
        QVERIFY2(line.contains(QLatin1String("DBElementData:endSubmit: error: ")),
                 qPrintable(line));
    QVERIFY(!log.lines().isEmpty());

    // Alone, the row names its reason.
    LogWatch bareLog;
    // A morphology with no regions or links fails with exactly one log line, which names both
    // columns of the UNIQUE constraint.
    Morphology bare;
    bare.setName(QStringLiteral("Wild type"));
    bare.setSpecies(new Species(speciesId, db));
    QCOMPARE(bare.submit(db), 0);
    QCOMPARE(db->depth(), 0);
    const QStringList lines = bareLog.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String(
                     "DBElementData:endSubmit: error: UNIQUE constraint failed: Morphology.Name, "
                     "Morphology.Species")),
             qPrintable(lines.first()));
    QCOMPARE(snapshot(library, recordTables()), before);

    // Given a free name, the same object saves.
    morphology.setName(QStringLiteral("Wild type, regenerated"));
    // The same object, whose earlier save was undone, now saves with its two regions: 12 + 2 = 14
    // region rows.
    QVERIFY(morphology.submit(db) > 0);
    QCOMPARE(library.count("Region"), 14);
}

void TestMorphology::morphologyWithoutSpeciesSavesAgain_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("emptySpeciesRow");
    QTest::newRow("new") << false << false;
    QTest::newRow("loaded with NULL species") << true << false;
    QTest::newRow("new, an empty species row exists") << false << true;
    QTest::newRow("loaded, an empty species row exists") << true << true;
}

void TestMorphology::morphologyWithoutSpeciesSavesAgain()
{
    QFETCH(bool, loaded);
    QFETCH(bool, emptySpeciesRow);
    // Morphology 92 gets a NULL species; the optional row 4 has an empty name, the same name the
    // species object of a morphology loaded with a NULL species holds.
    QString edits = QStringLiteral("UPDATE Morphology SET Species = NULL WHERE Id = 92;");
    if (emptySpeciesRow)
        edits += QStringLiteral("INSERT INTO Species (Id, Name) VALUES (4, '');");
    FixtureLibrary library(QStringLiteral("a.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const int speciesRows = library.count("Species");
    LogWatch log;

    QScopedPointer<Morphology> morphology;
    if (loaded) {
        // Loading a NULL species still gives a species object, with Id 0 and an empty name; saving
        // must neither insert a species row nor take over the empty-named row 4.
        morphology.reset(new Morphology(92, db));
        QVERIFY(morphology->species());
        QCOMPARE(morphology->species()->id(), 0);
        QVERIFY(morphology->species()->name().isEmpty());
    } else {
        morphology.reset(new Morphology);
        morphology->setName(QStringLiteral("Sketch"));
        morphology->addRegion(TypeRegistry::instance()->regionTypes().at(1));
    }
    const int first = morphology->submit(db);
    QVERIFY(first > 0);
    // After the first save, two more follow a parameter change; each must update the same row,
    // keep Species NULL and store 70.
    morphology->regions().first()->setParamValue(0, 70);
    QCOMPARE(morphology->submit(db), first);
    QCOMPARE(morphology->submit(db), first);
    QCOMPARE(library.count("Species"), speciesRows);
    QVERIFY(library.value(QStringLiteral("SELECT Species FROM Morphology WHERE Id = %1").arg(first))
                    .isNull());
    QCOMPARE(library.value(QStringLiteral("SELECT Value FROM RegionParam WHERE Id = %1")
                                   .arg(morphology->regions().first()->params().first()->id()))
                     .toDouble(),
             70.0);
    QVERIFY(log.lines().isEmpty());
}

void TestMorphology::olderSpeciesCopyDoesNotRevertEdit()
{
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    // Two objects read morphology 1 separately; the first edits and saves the species, while the
    // second still holds the older values.
    Morphology first(1, db);
    Morphology second(1, db);
    first.species()->setUniprotId(QStringLiteral("edited"));
    QCOMPARE(first.submit(db), 1);

    StatementTrace trace(db);
    // The second object's species was never changed, so its save writes no species statement and
    // cannot put back the old UniProt value.
    QCOMPARE(second.submit(db), 1);
    QVERIFY(touching(signatures(trace.writes()), {"Species"}).isEmpty());
    QCOMPARE(library.value("SELECT UniprotId FROM Species WHERE Id = 1").toString(),
             QStringLiteral("edited"));

    // A change made through the second copy is saved.
    second.species()->setPlanMineId(QStringLiteral("PM-1"));
    QCOMPARE(second.submit(db), 1);
    QCOMPARE(library.value("SELECT PlanMineId FROM Species WHERE Id = 1").toString(),
             QStringLiteral("PM-1"));
    QCOMPARE(library.count("Species"), 3);
}

void TestMorphology::speciesOfAnotherLibraryIsInsertedThere()
{
    FixtureLibrary library(QStringLiteral("a.trd"), ownSpecies);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // A second library from b.trd, sharing the registry; the Species count of 4 after the save
    // shows that one species row was inserted there.
    FixtureLibrary other(QStringLiteral("b.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    Morphology wildType(1, library.db());
    // Saving into another library writes the morphology as new rows there, its renamed species
    // included, and leaves the source with its three morphologies.
    const int id = wildType.submit(other.db());
    QVERIFY(id > 92);
    QCOMPARE(other.count("Species"), 4);
    QCOMPARE(other.value(QStringLiteral("SELECT Species.Name FROM Morphology INNER JOIN Species ON "
                                        "Morphology.Species = Species.Id WHERE Morphology.Id = %1")
                                 .arg(id))
                     .toString(),
             QStringLiteral("Dugesia japonica (lab strain)"));
    // After that save the object carries the Ids of the rows it wrote into the other library, so
    // it matches that file.
    const QString mismatch = fileMismatch(wildType, other);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(library.count("Morphology"), 3);
}

void TestMorphology::unloadedImagesGoToAnotherLibrary()
{
    FixtureLibrary library(QStringLiteral("a.trd"), ownSpecies + imageRows(1, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    FixtureLibrary other(QStringLiteral("b.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    // Image data as stored in the source, expected byte for byte in the other library and still
    // present in the source afterwards.
    const QList<Row> images = library.rows("SELECT Data FROM MorphologyImage ORDER BY Id");

    Morphology wildType(1, library.db());
    QVERIFY(!wildType.imagesLoaded());
    // The images were never read, yet saving into another library must copy them there.
    const int id = wildType.submit(other.db());
    QVERIFY(id > 0);
    QCOMPARE(other.rows(QStringLiteral("SELECT Data FROM MorphologyImage WHERE Morphology = %1 "
                                       "ORDER BY Id")
                                .arg(id)),
             images);
    QCOMPARE(library.rows("SELECT Data FROM MorphologyImage WHERE Morphology = 1 ORDER BY Id"),
             images);
}

void TestMorphology::savingWritesNoLookupRow_data()
{
    QTest::addColumn<bool>("another");
    QTest::newRow("same library") << false;
    QTest::newRow("another library") << true;
}

void TestMorphology::savingWritesNoLookupRow()
{
    QFETCH(bool, another);
    FixtureLibrary library(QStringLiteral("a.trd"), ownSpecies + patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    FixtureLibrary other(QStringLiteral("b.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    // target is the library the save goes to: the source itself, or the second one.
    FixtureLibrary &target = another ? other : library;
    const QStringList lookups = snapshot(target, lookupTables());
    TypeRegistry *registry = TypeRegistry::instance();

    Morphology wildType(1, library.db());
    QCOMPARE(wildType.expressionPatterns().size(), 1);
    ExpressionPattern *pattern = wildType.expressionPatterns().first();
    // Each addition refers to a registry entry (an organ expression, a region type, an evidence),
    // so saving must point at existing lookup rows and write none itself.
    pattern->addOrgan(registry->organExpressions().at(5));
    pattern->addRegionExpression(registry->regionTypes().at(3), 5);
    auto *image = new ExpressionImage(pattern, pngBytes(Qt::cyan));
    image->setEvidence(registry->evidences().at(2));
    pattern->addExpressionImage(image);
    // In the same library a copy is saved alongside, whose children are all new rows.
    Morphology copy(wildType, false);
    copy.setName(QStringLiteral("copy"));

    StatementTrace trace(target.db());
    // In the other library the edited pattern arrives alone, with two organ rows (the one it was
    // read with plus the added one); in the same library the copy doubles both counts, and
    // evidence index 2 lands as Evidence 3 in either case.
    QVERIFY(wildType.submit(target.db()) > 0);
    if (!another)
        QVERIFY(copy.submit(target.db()) > 0);
    QVERIFY(touching(signatures(trace.writes()), lookupTables()).isEmpty());
    QCOMPARE(snapshot(target, lookupTables()), lookups);
    QCOMPARE(target.count("ExpressionPattern"), another ? 1 : 2);
    QCOMPARE(target.count("ExpressionPatternOrgan"), another ? 2 : 4);
    QCOMPARE(target.value("SELECT COUNT(*) FROM ExpressionImage WHERE Evidence = 3").toInt(),
             another ? 1 : 2);
}

void TestMorphology::loadDoesNotReadPatterns()
{
    FixtureLibrary few(QStringLiteral("few.trd"), patternRowsSql(1, 1));
    QVERIFY2(few.error().isEmpty(), qPrintable(few.error()));
    FixtureLibrary many(QStringLiteral("many.trd"), patternRowsSql(1, 50),
                        FixtureLibrary::KeepRegistry);
    QVERIFY2(many.error().isEmpty(), qPrintable(many.error()));

    // Counts every statement a plain load issues, so equal counts for 1 and 50 patterns show that
    // the load reads no pattern rows.
    auto statementsOfLoad = [](DB *db) {
        StatementTrace trace(db);
        Morphology wildType(1, db);
        return trace.statements().size();
    };
    const int withOne = statementsOfLoad(few.db());
    const int withFifty = statementsOfLoad(many.db());
    QCOMPARE(withFifty, withOne);

    // Read on first use, the list holds them all.
    Morphology wildType(1, many.db());
    // The list read on first use holds every pattern of morphology 1 in Id order, each pointing
    // back at this object.
    Ints got;
    for (const ExpressionPattern *pattern : wildType.expressionPatterns()) {
        got << pattern->id();
        QCOMPARE(pattern->morphology(), &wildType);
    }
    QCOMPARE(got,
             ids(many.rows("SELECT Id FROM ExpressionPattern WHERE Morphology = 1 ORDER BY Id")));
}

void TestMorphology::patternsReadLightlyComeWhole_data()
{
    QTest::addColumn<QString>("use");
    // Patterns read whole by it: each is its row and its four child lists.
    QTest::addColumn<int>("wholeReads");
    // Copying the morphology reads all three patterns whole, comparing reads the second and the
    // third, and each other use reads only the second.
    QTest::newRow("read") << "read" << 1;
    QTest::newRow("copied") << "copy" << 1;
    QTest::newRow("assigned") << "assign" << 1;
    QTest::newRow("contents replaced") << "replace" << 1;
    QTest::newRow("morphology copied") << "morphology" << 3;
    QTest::newRow("compared") << "compare" << 2;
}

// The dialog's list reads no drawing and no child row; whatever then uses
// a pattern gets all of it, as a pattern read alone has it.
void TestMorphology::patternsReadLightlyComeWhole()
{
    QFETCH(QString, use);
    QFETCH(int, wholeReads);
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 3));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    // The trace starts after the load, so it sees only what listing the patterns costs;
    // patternHeavyReads keeps the statements that read drawings and child rows.
    Morphology wildType(1, db);
    StatementTrace trace(db);
    const QList<ExpressionPattern *> patterns = wildType.expressionPatterns();
    QCOMPARE(patterns.size(), 3);
    QCOMPARE(Testing::patternHeavyReads(trace.statements()), QStringList());
    ExpressionPattern *second = patterns.at(1);
    // Comment, gene and publication come with the light read, so asking for them adds no heavy
    // statement.
    QCOMPARE(second->comment(), QStringLiteral("pattern 2"));
    QVERIFY(second->gene() && second->publication());
    QCOMPARE(Testing::patternHeavyReads(trace.statements()), QStringList());

    // A pattern read alone serves as the full reference; its own reads happen before the trace is
    // cleared.
    const ExpressionPattern stored(2, db);
    QVERIFY(!stored.drawing().isEmpty());
    trace.clear();
    std::unique_ptr<ExpressionPattern> made;
    std::unique_ptr<Morphology> copiedMorphology;
    const ExpressionPattern *result = second;
    if (use == QLatin1String("copy")) {
        made = std::make_unique<ExpressionPattern>(*second, &wildType, false);
    } else if (use == QLatin1String("assign")) {
        made = std::make_unique<ExpressionPattern>();
        *made = *second;
    } else if (use == QLatin1String("replace")) {
        made = std::make_unique<ExpressionPattern>(&wildType);
        made->replaceContents(*second);
    } else if (use == QLatin1String("morphology")) {
        copiedMorphology = std::make_unique<Morphology>(wildType, false);
        result = copiedMorphology->expressionPatterns().at(1);
    } else if (use == QLatin1String("compare")) {
        QVERIFY(*second == stored);
        QVERIFY(*patterns.at(2) != stored);
    } else {
        QCOMPARE(second->drawing(), stored.drawing());
    }
    if (made)
        result = made.get();
    // Five heavy statements per whole read, one for the pattern's row and one for each of its four
    // child lists, so the morphology row expects 15.
    QCOMPARE(Testing::patternHeavyReads(trace.statements()).size(), 5 * wholeReads);
    QCOMPARE(result->drawing(), stored.drawing());
    QCOMPARE(result->organs().size(), 1);
    QCOMPARE(result->images().size(), 1);
    QCOMPARE(result->images().first()->caption(), QStringLiteral("caption 2"));
    QCOMPARE(result->annotatedTerms().size(), 2);
    QCOMPARE(result->regionExpressions().size(), 1);
    // Whatever the route, the result must equal the pattern read alone.
    QVERIFY(*result == stored);
}

namespace {

// Wild type 1 with its three patterns on gene 1 and publication 1, listed
// as the morphology dialog lists them.
struct ListedPatterns
{
    // Members are initialised in declaration order: the library first, then the morphology read
    // from it, then its pattern list, so these three lines must stay in this order.
    FixtureLibrary library {QStringLiteral("a.trd"), patternRowsSql(1, 3)};
    Morphology wildType {1, library.db()};
    QList<ExpressionPattern *> patterns = wildType.expressionPatterns();
};

} // namespace

void TestMorphology::referencesReadOnceStayEachPatternsOwn_data()
{
    QTest::addColumn<QString>("change");
    // What the file holds afterwards for patterns 1 and 2.
    QTest::addColumn<QString>("stored");

    // stored gives gene Id, publication Id and gene name for pattern 1, then for pattern 2, with 0
    // for a NULL reference and an empty name after it; a renamed gene shows in both because both
    // rows point at gene 1.
    QTest::newRow("gene renamed") << "rename gene"
                                  << "1 1 renamed | 1 1 renamed";
    QTest::newRow("publication retitled") << "retitle publication"
                                          << "1 1 piwi-1 | 1 1 piwi-1";
    QTest::newRow("gene dropped") << "drop gene"
                                  << "0 1  | 1 1 piwi-1";
    QTest::newRow("publication dropped") << "drop publication"
                                         << "1 0 piwi-1 | 1 1 piwi-1";
    QTest::newRow("gene dropped unseen") << "drop gene unseen"
                                         << "0 1  | 1 1 piwi-1";
}

// The patterns of one list name the same gene and publication, read once:
// whatever one pattern does to its own leaves the others' as read.
void TestMorphology::referencesReadOnceStayEachPatternsOwn()
{
    QFETCH(QString, change);
    QFETCH(QString, stored);
    ListedPatterns listed;
    const FixtureLibrary &library = listed.library;
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    QCOMPARE(listed.patterns.size(), 3);
    ExpressionPattern *first = listed.patterns.at(0);
    ExpressionPattern *second = listed.patterns.at(1);
    // Copies that keep the Ids (true) fix each pattern's state before the change, for comparison
    // afterwards.
    const ExpressionPattern firstAsRead(*first, &listed.wildType, true);
    const ExpressionPattern secondAsRead(*second, &listed.wildType, true);

    // The drop gene row reaches the last branch, which reads the gene through first->gene() before
    // dropping it; drop gene unseen drops it without reading it. Both must store the same result.
    if (change == QLatin1String("rename gene"))
        first->gene()->setName(QStringLiteral("renamed"));
    else if (change == QLatin1String("retitle publication"))
        first->publication()->setTitle(QStringLiteral("retitled"));
    else if (change == QLatin1String("drop publication"))
        first->setPublication(nullptr);
    else if (change == QLatin1String("drop gene unseen"))
        first->setGene(nullptr);
    else if (first->gene())
        first->setGene(nullptr);

    // After the change the two patterns hold different gene and publication objects, and the
    // second pattern's still read as before.
    QVERIFY(second->gene() && second->publication());
    QVERIFY(first->gene() != second->gene());
    QVERIFY(first->publication() != second->publication());
    QCOMPARE(second->gene()->name(), QStringLiteral("piwi-1"));
    QCOMPARE(second->publication()->title(), QStringLiteral("Stem cells"));
    QVERIFY(*second == secondAsRead);
    QVERIFY(*first != firstAsRead);

    // Only the first pattern is saved; a renamed gene or retitled publication goes to the shared
    // row, which is why pattern 2 reads renamed from the file.
    QVERIFY(first->submit(library.db()) > 0);
    const QString sql = QStringLiteral(
            "SELECT IFNULL(p.Gene, 0) || ' ' || IFNULL(p.Publication, 0) || ' ' || "
            "IFNULL(g.Name, '') FROM ExpressionPattern p LEFT JOIN Gene g ON g.Id = p.Gene "
            "WHERE p.Id = %1");
    QCOMPARE(library.value(sql.arg(1)).toString() + QStringLiteral(" | ")
                     + library.value(sql.arg(2)).toString(),
             stored);
    // The retitle must reach the Publication row itself.
    if (change == QLatin1String("retitle publication"))
        QCOMPARE(library.value("SELECT Title FROM Publication WHERE Id = 1").toString(),
                 QStringLiteral("retitled"));
}

// A save after a region change must leave pattern, gene and publication tables untouched when the
// patterns were never read.
void TestMorphology::saveLeavesUntouchedPatternsAlone()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 3));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before
            = snapshot(library, patternTables + QStringList {"Gene", "Publication"});
    Morphology wildType(1, db);
    wildType.regions().first()->setParamValue(0, 65);
    StatementTrace trace(db);
    QCOMPARE(wildType.submit(db), 1);
    QVERIFY(touching(signatures(trace.writes()),
                     patternTables + QStringList {"Gene", "Publication"})
                    .isEmpty());
    QCOMPARE(snapshot(library, patternTables + QStringList {"Gene", "Publication"}), before);
    // Row 3363 is the first parameter of the trunk, the first region of morphology 1.
    QCOMPARE(library.value("SELECT Value FROM RegionParam WHERE Id = 3363").toDouble(), 65.0);
}

void TestMorphology::readPatternsAreWrittenOnlyWhenChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("patternWrites");

    // The listed writes drop duplicates and shorten child rows to their table name: none unless a
    // pattern changes. A changed pattern rewrites its row and its children; a removal deletes the
    // children before the pattern row.
    QTest::newRow("none") << "none" << QStringList();
    QTest::newRow("comment of pattern 2")
            << "comment"
            << QStringList {"UPDATE ExpressionPattern 2", "UPDATE ExpressionPatternOrgan",
                            "UPDATE ExpressionImage", "UPDATE AnnotatedOntologyTerm",
                            "UPDATE RegionExpression"};
    QTest::newRow("new pattern") << "new" << QStringList {"INSERT ExpressionPattern"};
    QTest::newRow("pattern 2 removed")
            << "remove"
            << QStringList {"DELETE ExpressionPatternOrgan", "DELETE ExpressionImage",
                            "DELETE AnnotatedOntologyTerm", "DELETE RegionExpression",
                            "DELETE ExpressionPattern 2"};
}

// Patterns read for the morphology dialog's cards and left alone are not
// written again by the morphology's save.
void TestMorphology::readPatternsAreWrittenOnlyWhenChanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, patternWrites);

    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 3));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    Morphology wildType(1, db);
    const QList<ExpressionPattern *> patterns = wildType.expressionPatterns();
    QCOMPARE(patterns.size(), 3);
    // Every case also changes a region parameter, so the morphology itself has something to save.
    wildType.regions().first()->setParamValue(0, 65);
    if (change == QLatin1String("comment"))
        patterns.at(1)->setComment(QStringLiteral("changed"));
    else if (change == QLatin1String("new"))
        wildType.addExpressionPattern(new ExpressionPattern(&wildType));
    else if (change == QLatin1String("remove"))
        wildType.removeExpressionPattern(patterns.at(1));

    StatementTrace trace(db);
    QCOMPARE(wildType.submit(db), 1);
    // Children are named by their table only.
    QStringList shown;
    // A child row's signature such as DELETE ExpressionImage 7 is cut to DELETE ExpressionImage,
    // while ExpressionPattern signatures keep their Id; removeDuplicates then keeps the first of
    // each, so the order of first writes is compared.
    for (const QString &write : touching(signatures(trace.writes()), patternTables)) {
        const QStringList words = write.split(QLatin1Char(' '));
        if (words.value(1) == QLatin1String("ExpressionPattern") || words.size() < 3)
            shown << write;
        else
            shown << words.mid(0, 2).join(QLatin1Char(' '));
    }
    shown.removeDuplicates();
    QCOMPARE(shown, patternWrites);
    QCOMPARE(library.value("SELECT Value FROM RegionParam WHERE Id = 3363").toDouble(), 65.0);
    if (change == QLatin1String("comment"))
        QCOMPARE(library.value("SELECT Comment FROM ExpressionPattern WHERE Id = 2").toString(),
                 QStringLiteral("changed"));
}

void TestMorphology::bodyPlanLeavesPatternsAlone()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList patterns
            = snapshot(library, patternTables + QStringList {"Gene", "Publication"});
    {
        // Patterns play no part in the body plan's comparison.
        Morphology wildType(1, db);
        // Removing a pattern from the copy breaks operator== but not sameBodyPlan, while a
        // parameter change breaks both.
        Morphology copy(wildType, false);
        QVERIFY(copy.removeExpressionPattern(copy.expressionPatterns().first()));
        QVERIFY(!(copy == wildType));
        QVERIFY(copy.sameBodyPlan(wildType));
        copy.regions().first()->setParamValue(0, 61);
        QVERIFY(!copy.sameBodyPlan(wildType));
    }
    // Wild types 1 and 79 differ in their regions and links, not their name.
    const auto sameBody = [db] {
        // Compares morphologies 1 and 79, read fresh from the file, region by region and link by
        // link, leaving name and species out.
        const Morphology a(1, db);
        const Morphology b(79, db);
        if (a.regions().size() != b.regions().size() || a.links().size() != b.links().size())
            return false;
        for (int i = 0; i < a.regions().size(); ++i) {
            if (!(*a.regions().at(i) == *b.regions().at(i)))
                return false;
        }
        for (int i = 0; i < a.links().size(); ++i) {
            if (!(*a.links().at(i) == *b.links().at(i)))
                return false;
        }
        return true;
    };
    QVERIFY(!sameBody());
    {
        Morphology wildType(1, db);
        // replaceBodyPlan brings 79's regions and links into morphology 1 while it keeps its own
        // Id, patterns and name.
        wildType.replaceBodyPlan(Morphology(79, db, true));
        // Under its own species: the other's pair of name and species is taken.
        wildType.setSpecies(new Species(1, db));
        QCOMPARE(wildType.submit(db), 1);
    }
    // Morphology 1 now matches 79 region for region, while the pattern, gene and publication rows
    // and its two patterns are unchanged.
    QVERIFY(sameBody());
    QCOMPARE(snapshot(library, patternTables + QStringList {"Gene", "Publication"}), patterns);
    Morphology replaced(1, db);
    QCOMPARE(replaced.species()->name(), QStringLiteral("Dugesia japonica"));
    QCOMPARE(replaced.expressionPatterns().size(), 2);
}

void TestMorphology::unloadedPatternsGoToAnotherLibrary()
{
    FixtureLibrary library(QStringLiteral("a.trd"), ownSpecies + patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    FixtureLibrary other(QStringLiteral("b.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    // Patterns that were never read are still copied into the other library with their children,
    // gene and publication: one pattern, two annotated terms, one image, one gene and one
    // publication.
    Morphology wildType(1, library.db());
    const int id = wildType.submit(other.db());
    QVERIFY(id > 0);
    QCOMPARE(other.value(QStringLiteral(
                                 "SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = %1")
                                 .arg(id))
                     .toInt(),
             1);
    QCOMPARE(other.count("AnnotatedOntologyTerm"), 2);
    QCOMPARE(other.count("ExpressionImage"), 1);
    QCOMPARE(other.count("Gene"), 1);
    QCOMPARE(other.count("Publication"), 1);
}

void TestMorphology::wildTypeOfScriptLibrary()
{
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QStringList before = snapshot(library, recordTables());
    TypeRegistry *registry = TypeRegistry::instance();
    // wildTypeMorphology returns a new object on each call, which the caller deletes; here it
    // finds morphology 1 and writes nothing.
    QScopedPointer<Morphology> first(registry->wildTypeMorphology(library.db()));
    QScopedPointer<Morphology> second(registry->wildTypeMorphology(library.db()));
    QVERIFY(first && second);
    QVERIFY(first.data() != second.data());
    QCOMPARE(first->id(), 1);
    QCOMPARE(first->regions().size(), 4);
    QCOMPARE(first->species()->name(), QStringLiteral("Dugesia japonica"));
    QVERIFY(!first->imagesLoaded());
    QVERIFY(fileMismatch(*first, library).isEmpty());
    QCOMPARE(snapshot(library, recordTables()), before);
}

void TestMorphology::wildTypeWithoutMorphologyOne()
{
    // withoutMorphologyOne deletes SpotOrgan and LineOrgan rows first, because they are found
    // through Organ, then organs, parameters and links before their regions, and the Morphology
    // row last, leaving 12 - 4 = 8 regions.
    FixtureLibrary library(QStringLiteral("a.trd"), withoutMorphologyOne);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    QCOMPARE(library.count("Morphology"), 2);
    QCOMPARE(library.count("Region"), 8);
    TypeRegistry *registry = TypeRegistry::instance();

    // With morphology 1 gone, the registry builds and saves a three-region wild type with no
    // species, with an Id above the largest remaining one, 92.
    QScopedPointer<Morphology> first(registry->wildTypeMorphology(library.db()));
    QVERIFY(first);
    const int id = first->id();
    QVERIFY(id > 92);
    QCOMPARE(first->name(), QStringLiteral("Wild type"));
    QCOMPARE(first->regions().size(), 3);
    QCOMPARE(library.count("Morphology"), 3);
    QVERIFY(library.value(QStringLiteral("SELECT Species FROM Morphology WHERE Id = %1").arg(id))
                    .isNull());
    QCOMPARE(ids(library.rows(
                     QStringLiteral("SELECT Type FROM Region WHERE Morphology = %1 ORDER BY Id")
                             .arg(id))),
             (Ints {1, 2, 3}));
    QVERIFY(fileMismatch(*first, library).isEmpty());

    // Later calls find the worm saved before instead of adding another.
    const QStringList after = snapshot(library, recordTables());
    // Both later calls return the Id saved by the first call and write nothing more.
    QScopedPointer<Morphology> second(registry->wildTypeMorphology(library.db()));
    QScopedPointer<Morphology> third(registry->wildTypeMorphology(library.db()));
    QCOMPARE(second->id(), id);
    QCOMPARE(third->id(), id);
    QVERIFY(*second == *first);
    QCOMPARE(snapshot(library, recordTables()), after);
}

void TestMorphology::builtInWildType()
{
    FixtureLibrary library(QStringLiteral("a.trd"), withoutMorphologyOne);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    TypeRegistry *registry = TypeRegistry::instance();

    // createWildTypeMorphology builds the same worm without touching the file: Id 0, no species
    // and no new Morphology row.
    QScopedPointer<Morphology> unsaved(registry->createWildTypeMorphology());
    QCOMPARE(unsaved->id(), 0);
    QCOMPARE(library.count("Morphology"), 2);
    QVERIFY(!unsaved->species());

    QScopedPointer<Morphology> created(registry->wildTypeMorphology(library.db()));
    // Read back from the file to see what was stored.
    Morphology stored(created->id(), library.db());
    // The stored worm must equal the unsaved one, and the checks in the loop run on both.
    QVERIFY(stored == *unsaved);
    for (const Morphology *worm : {unsaved.data(), &stored}) {
        QCOMPARE(worm->name(), QStringLiteral("Wild type"));
        const QList<Region *> regions = worm->regions();
        QCOMPARE(regions.size(), 3);
        Ints types;
        for (const Region *region : regions)
            types << region->type()->id();
        QCOMPARE(types, (Ints {1, 2, 3}));
        const Region *head = regions.at(0), *trunk = regions.at(1), *tail = regions.at(2);
        QCOMPARE(worm->links().size(), 2);
        const RegionsLink *headTrunk = worm->links().at(0), *trunkTail = worm->links().at(1);
        QCOMPARE(headTrunk->fromRegion(), head);
        QCOMPARE(headTrunk->toRegion(), trunk);
        QCOMPARE(trunkTail->fromRegion(), trunk);
        QCOMPARE(trunkTail->toRegion(), tail);
        for (const RegionsLink *link : worm->links()) {
            // Both links share distance 200, ratio 0.5 and the same angle.
            QCOMPARE(link->dist(), 200.0);
            QCOMPARE(link->ratio(), 0.5);
            QCOMPARE(link->ang(), 4.71238898038469);
        }
        auto values = [](const Region *region) {
            QList<double> result;
            for (const RegionParam *param : region->params())
                result << param->value();
            return result;
        };
        // The head and the tail each have one link and three parameters, while the trunk has two
        // links and two parameters.
        QCOMPARE(values(head), (QList<double> {60, 80, 60}));
        QCOMPARE(values(trunk), (QList<double> {60, 60}));
        QCOMPARE(values(tail), (QList<double> {50, 80, 50}));
        QVERIFY(tail->organs().isEmpty());

        struct Spot
        {
            int type;
            double angle;
            double radius;
            double rot;
        };
        // Each spot is given in polar form: its position is radius times the cosine and sine of
        // the angle, so the third spot lies at about 30 × cos(0.7853981633974483) ≈ 21.213 in both
        // x and y.
        const QList<Spot> headSpots {{2, 0.5235987755982988, 30, 3.4033920413889422},
                                     {4, 2.6179938779914944, 30, 6.021385919380437},
                                     {1, 0.7853981633974483, 30, 3.141592653589793},
                                     {1, 2.356194490192345, 30, 0}};
        QCOMPARE(head->organs().size(), headSpots.size());
        for (int i = 0; i < headSpots.size(); ++i) {
            const auto *spot = dynamic_cast<const SpotOrgan *>(head->organs().at(i));
            QVERIFY(spot);
            QCOMPARE(spot->type()->id(), headSpots.at(i).type);
            // Positions come from cos and sin, so they are checked within 1e-12 instead of
            // exactly.
            QVERIFY(std::fabs(spot->position().x() - 30 * std::cos(headSpots.at(i).angle)) < 1e-12);
            QVERIFY(std::fabs(spot->position().y() - 30 * std::sin(headSpots.at(i).angle)) < 1e-12);
            QCOMPARE(spot->rot(), headSpots.at(i).rot);
        }
        QCOMPARE(trunk->organs().size(), 3);
        const auto *pharynx = dynamic_cast<const SpotOrgan *>(trunk->organs().at(0));
        QVERIFY(pharynx);
        QCOMPARE(pharynx->type()->id(), 3);
        QVERIFY(std::fabs(pharynx->position().x()) < 1e-12
                && std::fabs(pharynx->position().y()) < 1e-12);
        QCOMPARE(pharynx->rot(), 1.5707963267948966);
        const auto *right = dynamic_cast<const LineOrgan *>(trunk->organs().at(1));
        const auto *left = dynamic_cast<const LineOrgan *>(trunk->organs().at(2));
        QVERIFY(right && left);
        QCOMPARE(right->type()->id(), 1);
        // The left line organ is the right one mirrored in x: its position and both ends have
        // their x values negated.
        QCOMPARE(right->position(), QPointF(43, 0));
        QCOMPARE(right->end1(), QPointF(-8, 176.5));
        QCOMPARE(right->end2(), QPointF(-36, -250));
        QCOMPARE(left->position(), QPointF(-43, 0));
        QCOMPARE(left->end1(), QPointF(8, 176.5));
        QCOMPARE(left->end2(), QPointF(36, -250));
    }
    // Seven organs remain from each of morphologies 79 and 92, 14 in all, plus the worm's four
    // head spots and three trunk organs.
    QCOMPARE(library.count("Organ"), 14 + 7);
}

TARVEL_TEST_MAIN(TestMorphology)
#include "tst_morphology.moc"
