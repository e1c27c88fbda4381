/*
 * Builds a large synthetic library file for the benchmarks. generate() creates an empty structured
 * library under a temporary name and reads morphology 1's body plan from it. Then, in a single
 * transaction, it writes genes and publications, morphologies varied at random from that plan, and
 * expression patterns with their images, organs, terms and region expressions. All randomness
 * comes from one generator reseeded with m_seed on each generate(), so equal settings give equal
 * content. The file takes its final name only after the commit, and counters of what was written
 * are reset and then filled along the way.
 */
#include "LargeLibraryGenerator.h"

#include "DB.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtMath>

namespace KestrinLab {

namespace {

// Existing morphology ids the wild-type patterns go to, in turn; wildTypeCount must match the
// array's length.
const int wildTypeIds[] = {1, 79, 92};
const int wildTypeCount = 3;

// Distinct blobs kept in memory and reused: SQLite stores every copy in
// full, so the file grows as with unique pictures while generation stays fast.
const int drawingPoolSize = 32;
// Each pool is filled once per generate() and drawn from at random for every pattern.
const int imagePoolSize = 32;

// Pattern organs use ids 1 to this count, and region expressions use region types 1 to
// regionTypeCount.
const int organExpressionCount = 15;
const int regionTypeCount = 5;

// Region type numbers the variants are assembled from; regionTypeCount covers all five.
const int regionTrunk = 2;
const int regionTail = 3;
const int regionNeck = 4;
const int regionHead = 1;
const int regionBlastema = 5;

// Used in publication titles, pattern comments and annotated terms, where index i gives a term id
// with i + 1 padded to seven digits.
const char *const termNames[] = {"brain",
                                 "eye",
                                 "pharynx",
                                 "ventral nerve cord",
                                 "neoblast",
                                 "intestine",
                                 "parenchyma",
                                 "auricle",
                                 "ovary",
                                 "testis",
                                 "protonephridium",
                                 "epidermis",
                                 "body wall musculature",
                                 "photoreceptor",
                                 "sensory neuron",
                                 "gland cell"};
const int termNameCount = int(sizeof(termNames) / sizeof(termNames[0]));

// Gene names cycle through these stems in order; publications and pattern comments pick them at
// random.
const char *const geneStems[]
        = {"wnt",  "notum", "foxd", "zic", "pbx", "hox", "six", "eya", "ovo",  "soxB",
           "piwi", "runt",  "egr",  "jun", "fos", "nkx", "pax", "otx", "gata", "hnf"};
const int geneStemCount = int(sizeof(geneStems) / sizeof(geneStems[0]));

// Brings any angle into [0, 2π): -0.1 becomes about 6.18, and 7.0 becomes about 0.72.
double wrapAngle(double angle)
{
    const double turn = 2.0 * M_PI;
    angle = std::fmod(angle, turn);
    if (angle < 0)
        angle += turn;
    return angle;
}

} // namespace

LargeLibraryGenerator::LargeLibraryGenerator() = default;

// Keeps the first error, the one nearest the cause, and returns false so callers can return
// fail(...) directly.
bool LargeLibraryGenerator::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

bool LargeLibraryGenerator::prepare(QSqlQuery &query, const QString &sql)
{
    if (query.prepare(sql))
        return true;
    return fail(QStringLiteral("cannot prepare \"%1\": %2").arg(sql, query.lastError().text()));
}

bool LargeLibraryGenerator::exec(QSqlQuery &query, const QString &what)
{
    if (query.exec())
        return true;
    return fail(QStringLiteral("%1: %2").arg(what, query.lastError().text()));
}

int LargeLibraryGenerator::paramCount(int links)
{
    // The count the body-plan code keeps: 4 without links, 3 with one, n otherwise.
    if (links == 0)
        return 4;
    if (links == 1)
        return 3;
    // For example, a trunk with two tails and one neck has three links and so three parameters.
    return links;
}

double LargeLibraryGenerator::jitter(double value, double fraction)
{
    // Scales by a uniform factor in [1 - fraction, 1 + fraction): jitter(200, 0.15) lies between
    // 170 and 230.
    return value * (1.0 + fraction * (2.0 * m_random.generateDouble() - 1.0));
}

bool LargeLibraryGenerator::generate(const QString &fileName)
{
    // Everything from a previous run is reset and the generator reseeded, so each call reproduces
    // the same file for the same settings.
    m_error.clear();
    m_morphologiesWritten = 0;
    m_regionsWritten = 0;
    m_patternsWritten = 0;
    m_patternsOnWildTypes = 0;
    m_random.seed(m_seed);

    // A half-written file must never pass for a finished one.
    const QString partName = fileName + QStringLiteral(".part");
    // A .part file left by a broken run is discarded before starting.
    QFile::remove(partName);

    bool ok;
    {
        DB db;
        if (!db.create(partName))
            return fail(
                    QStringLiteral("cannot create %1: %2").arg(partName, db.lastError().text()));
        if (!db.createStruct())
            return fail(QStringLiteral("cannot create the library structure: %1")
                                .arg(db.lastError().text()));
        // As the program's "New database" does.
        if (m_withIndexes && db.ensureIndexes() < 0)
            return fail(QStringLiteral("cannot index the library: %1").arg(db.lastError().text()));
        db.close();
        // Reopening the new structure as a library must succeed before any rows go in; the content
        // is written through this second connection.
        if (db.open(partName) != DB::Opened)
            return fail(QStringLiteral("cannot reopen %1").arg(partName));
        ok = writeLibrary(&db);
        db.close();
    }
    // On failure the partial file is deleted, and m_error holds the first cause.
    if (!ok) {
        QFile::remove(partName);
        return false;
    }
    // QFile::rename does not overwrite, so an older finished file is removed only now, once the
    // new one is complete.
    QFile::remove(fileName);
    if (!QFile::rename(partName, fileName))
        return fail(QStringLiteral("cannot rename %1 to %2").arg(partName, fileName));
    return true;
}

bool LargeLibraryGenerator::writeLibrary(DB *db)
{
    {
        // Only this connection's durability: the file is rebuilt when a run breaks.
        QSqlQuery pragma(db->database());
        pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
    // The variants copy morphology 1 of the newly made library; if it has no regions, generation
    // stops before the transaction.
    if (!readWildType(db, 1))
        return false;

    if (!db->beginTransaction())
        return fail(QStringLiteral("cannot begin: %1").arg(db->lastError().text()));
    QList<int> geneIds;
    QList<int> publicationIds;
    QList<int> morphologyIds;
    // The order matters: patterns need the gene, publication and morphology ids the earlier steps
    // collect, and a false result skips the later steps.
    bool ok = writeReferences(db, &geneIds, &publicationIds);
    ok = ok && writeMorphologies(db, &morphologyIds);
    ok = ok && writePatterns(db, geneIds, publicationIds, morphologyIds);
    if (!ok) {
        // All content is rolled back together, and generate() then deletes the file.
        db->rollBackTransaction();
        db->endTransaction();
        return false;
    }
    if (!db->endTransaction())
        return fail(QStringLiteral("cannot commit: %1").arg(db->lastError().text()));
    return true;
}

bool LargeLibraryGenerator::readWildType(DB *db, int morphologyId)
{
    // Reset first so a second generate() does not append to the previous plan.
    m_wildType = BodyPlan();
    QSqlQuery query(db->database());
    // Maps each region's row id to its index in m_wildType.regions; parameters, organs and links
    // are attached through this map.
    QHash<int, int> positionOfRegion;
    if (!prepare(query,
                 QStringLiteral("SELECT Id, Type FROM Region WHERE Morphology = ? ORDER BY Id")))
        return false;
    query.bindValue(0, morphologyId);
    if (!exec(query, QStringLiteral("reading the wild-type regions")))
        return false;
    while (query.next()) {
        RegionTemplate region;
        region.type = query.value(1).toInt();
        positionOfRegion.insert(query.value(0).toInt(), m_wildType.regions.size());
        m_wildType.regions.append(region);
    }
    if (m_wildType.regions.isEmpty())
        return fail(QStringLiteral("the new library has no wild type %1").arg(morphologyId));

    if (!prepare(query,
                 QStringLiteral("SELECT p.Region, p.Value FROM RegionParam p "
                                "JOIN Region r ON r.Id = p.Region "
                                "WHERE r.Morphology = ? ORDER BY p.Region, p.ParamInd")))
        return false;
    query.bindValue(0, morphologyId);
    if (!exec(query, QStringLiteral("reading the wild-type parameters")))
        return false;
    // Ordered by region and then ParamInd, so appending puts each value at its parameter index.
    while (query.next())
        m_wildType.regions[positionOfRegion.value(query.value(0).toInt())].params.append(
                query.value(1).toDouble());

    if (!prepare(query,
                 QStringLiteral(
                         "SELECT o.Region, o.VecX, o.VecY, o.SpotOrgan, s.Type, s.Rot, l.Type, "
                         "l.VecEnd1X, l.VecEnd1Y, l.VecEnd2X, l.VecEnd2Y FROM Organ o "
                         "JOIN Region r ON r.Id = o.Region "
                         "LEFT JOIN SpotOrgan s ON s.Id = o.SpotOrgan "
                         "LEFT JOIN LineOrgan l ON l.Id = o.LineOrgan "
                         "WHERE r.Morphology = ? ORDER BY o.Id")))
        return false;
    query.bindValue(0, morphologyId);
    if (!exec(query, QStringLiteral("reading the wild-type organs")))
        return false;
    while (query.next()) {
        OrganTemplate organ;
        organ.vecX = query.value(1).toDouble();
        organ.vecY = query.value(2).toDouble();
        // An organ is a spot when SpotOrgan is set; otherwise its type and geometry come from the
        // line organ columns.
        organ.spot = !query.value(3).isNull();
        if (organ.spot) {
            organ.type = query.value(4).toInt();
            organ.rot = query.value(5).toDouble();
        } else {
            organ.type = query.value(6).toInt();
            organ.end1X = query.value(7).toDouble();
            organ.end1Y = query.value(8).toDouble();
            organ.end2X = query.value(9).toDouble();
            organ.end2Y = query.value(10).toDouble();
        }
        m_wildType.regions[positionOfRegion.value(query.value(0).toInt())].organs.append(organ);
    }

    if (!prepare(query,
                 QStringLiteral("SELECT k.FromRegion, k.ToRegion, k.Dist, k.Ratio, k.Ang "
                                "FROM RegionsLink k JOIN Region r ON r.Id = k.FromRegion "
                                "WHERE r.Morphology = ? ORDER BY k.Id")))
        return false;
    query.bindValue(0, morphologyId);
    if (!exec(query, QStringLiteral("reading the wild-type links")))
        return false;
    while (query.next()) {
        LinkTemplate link;
        // Links hold region indices, not row ids, so a variant can rebuild them with its own ids.
        link.from = positionOfRegion.value(query.value(0).toInt());
        link.to = positionOfRegion.value(query.value(1).toInt());
        link.dist = query.value(2).toDouble();
        link.ratio = query.value(3).toDouble();
        link.ang = query.value(4).toDouble();
        m_wildType.links.append(link);
    }
    return true;
}

LargeLibraryGenerator::BodyPlan LargeLibraryGenerator::variantOf(const BodyPlan &wildType)
{
    // The wild type's pieces by kind: the variants reuse their geometry.
    auto find = [&wildType](int type) -> const RegionTemplate * {
        for (const RegionTemplate &region : wildType.regions) {
            if (region.type == type)
                return &region;
        }
        return nullptr;
    };
    // Returns the first wild-type link between regions of these two types, else the fallback; only
    // the fallback's dist, ratio and ang are ever read.
    auto findLink = [&wildType](int fromType, int toType, LinkTemplate fallback) {
        for (const LinkTemplate &link : wildType.links) {
            if (wildType.regions[link.from].type == fromType
                && wildType.regions[link.to].type == toType)
                return link;
        }
        return fallback;
    };
    // Pointers into wildType; a null model (the type is absent) gives a region with no organs,
    // whose parameters are filled later.
    const RegionTemplate *trunk = find(regionTrunk);
    const RegionTemplate *tail = find(regionTail);
    const RegionTemplate *neck = find(regionNeck);
    const RegionTemplate *head = find(regionHead);
    // The fallbacks point tails at 1.5π, and necks and heads at 0.5π, in opposite directions from
    // the trunk.
    const LinkTemplate trunkTail = findLink(regionTrunk, regionTail, {0, 0, 200, 0.5, 1.5 * M_PI});
    const LinkTemplate trunkNeck = findLink(regionTrunk, regionNeck, {0, 0, 140, 0.5, 0.5 * M_PI});
    const LinkTemplate neckHead = findLink(regionNeck, regionHead, {0, 0, 60, 0.5, 0.5 * M_PI});

    // Heads: rolls 0 to 74 give one (75%), 75 to 89 give two (15%), and 90 to 99 give none (10%).
    // Tails split 80%, 12% and 8% the same way; 15% of variants get a blastema.
    const quint32 headRoll = m_random.bounded(100u);
    const int heads = headRoll < 75 ? 1 : (headRoll < 90 ? 2 : 0);
    const quint32 tailRoll = m_random.bounded(100u);
    const int tails = tailRoll < 80 ? 1 : (tailRoll < 92 ? 2 : 0);
    const bool blastema = m_random.bounded(100u) < 15;

    BodyPlan plan;
    // Number of links touching each region, by index; it sets the region's parameter count.
    QVector<int> degree;
    auto addRegion = [&](const RegionTemplate *model, int type) {
        RegionTemplate region;
        region.type = type;
        if (model) {
            region.params = model->params;
            // The organ is copied by value, so the jitter leaves the wild type intact. Positions
            // move by up to ±3, spot rotations by ±0.1 rad, and line ends by ±5%.
            for (OrganTemplate organ : model->organs) {
                organ.vecX += 3.0 * (2.0 * m_random.generateDouble() - 1.0);
                organ.vecY += 3.0 * (2.0 * m_random.generateDouble() - 1.0);
                if (organ.spot) {
                    organ.rot
                            = wrapAngle(organ.rot + 0.1 * (2.0 * m_random.generateDouble() - 1.0));
                } else {
                    organ.end1X = jitter(organ.end1X, 0.05);
                    organ.end1Y = jitter(organ.end1Y, 0.05);
                    organ.end2X = jitter(organ.end2X, 0.05);
                    organ.end2Y = jitter(organ.end2Y, 0.05);
                }
                region.organs.append(organ);
            }
        }
        plan.regions.append(region);
        degree.append(0);
        return plan.regions.size() - 1;
    };
    auto addLink = [&](int from, int to, const LinkTemplate &model, double angle) {
        LinkTemplate link;
        link.from = from;
        link.to = to;
        link.dist = jitter(model.dist, 0.15);
        // Ratio shifts by up to ±0.1 and is clamped to [0.05, 0.95]; distance varies by ±15%.
        link.ratio
                = qBound(0.05, model.ratio + 0.1 * (2.0 * m_random.generateDouble() - 1.0), 0.95);
        link.ang = wrapAngle(angle);
        plan.links.append(link);
        ++degree[from];
        ++degree[to];
    };

    const int trunkAt = addRegion(trunk, regionTrunk);
    const double spread = 0.35;
    for (int i = 0; i < tails; ++i) {
        // Two of a kind fan out 0.35 rad either side of the wild type's angle, while a single one
        // keeps it; each also gets up to ±0.05 rad more.
        const double offset = tails == 1 ? 0.0 : (i == 0 ? -spread : spread);
        const int tailAt = addRegion(tail, regionTail);
        addLink(trunkAt, tailAt, trunkTail,
                trunkTail.ang + offset + 0.05 * (2.0 * m_random.generateDouble() - 1.0));
    }
    for (int i = 0; i < heads; ++i) {
        const double offset = heads == 1 ? 0.0 : (i == 0 ? -spread : spread);
        const double angle
                = trunkNeck.ang + offset + 0.05 * (2.0 * m_random.generateDouble() - 1.0);
        const int neckAt = addRegion(neck, regionNeck);
        addLink(trunkAt, neckAt, trunkNeck, angle);
        const int headAt = addRegion(head, regionHead);
        // The head keeps the wild type's bend relative to its neck; with the fallbacks that
        // difference is 0, so head and neck point the same way.
        addLink(neckAt, headAt, neckHead, angle + (neckHead.ang - trunkNeck.ang));
    }
    if (blastema) {
        const int blastemaAt = addRegion(nullptr, regionBlastema);
        const LinkTemplate model = {0, 0, 120, 0.5, 0};
        // The blastema sits on the trunk at angle 0 or π with equal odds, 120 units away before
        // jitter.
        addLink(trunkAt, blastemaAt, model, m_random.bounded(2u) == 0 ? 0.0 : M_PI);
    }

    // One parameter per side; the wild type's values where it has the side.
    for (int i = 0; i < plan.regions.size(); ++i) {
        QVector<double> &params = plan.regions[i].params;
        // Resizing keeps the wild type's values and adds zeros, and any non-positive value starts
        // from 60. For example, a blastema (degree 1) gets 3 parameters around 60, each jittered
        // by ±15%.
        params.resize(paramCount(degree.at(i)));
        for (int k = 0; k < params.size(); ++k) {
            const double base = params.at(k) > 0 ? params.at(k) : 60.0;
            params[k] = jitter(base, 0.15);
        }
    }
    return plan;
}

bool LargeLibraryGenerator::writeReferences(DB *db, QList<int> *geneIds, QList<int> *publicationIds)
{
    QSqlQuery gene(db->database());
    if (!prepare(gene,
                 QStringLiteral("INSERT INTO Gene (Name, UniprotId, SmedGD, GenBankId) VALUES (?, "
                                "?, ?, ?)")))
        return false;
    // Names cycle through the stems with a counter per round: i = 0 gives Smed-wnt-1, i = 20 gives
    // Smed-wnt-2, and i = 21 gives Smed-notum-2.
    for (int i = 0; i < m_geneCount; ++i) {
        const QString stem = QString::fromLatin1(geneStems[i % geneStemCount]);
        gene.bindValue(0, QStringLiteral("Smed-%1-%2").arg(stem).arg(i / geneStemCount + 1));
        // Always six digits, Q100000 to Q999999; SmedGD ids are padded to five, so i = 0 gives
        // SMED_00001.
        gene.bindValue(1, QStringLiteral("Q%1").arg(100000 + m_random.bounded(900000u)));
        gene.bindValue(2, QStringLiteral("SMED_%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        // Every fourth gene, starting at i = 0, has a null GenBank id.
        gene.bindValue(3,
                       i % 4 == 0
                               ? QVariant(QVariant::String)
                               : QVariant(QStringLiteral("JX%1").arg(m_random.bounded(1000000u))));
        if (!exec(gene, QStringLiteral("inserting a gene")))
            return false;
        // The row ids collected here are what the patterns later refer to.
        geneIds->append(gene.lastInsertId().toInt());
    }

    QSqlQuery publication(db->database());
    if (!prepare(publication,
                 QStringLiteral("INSERT INTO Publication (Title, URL, Year) VALUES (?, ?, ?)")))
        return false;
    for (int i = 0; i < m_publicationCount; ++i) {
        const QString stem = QString::fromLatin1(geneStems[m_random.bounded(geneStemCount)]);
        const QString term = QString::fromLatin1(termNames[m_random.bounded(termNameCount)]);
        publication.bindValue(
                0,
                QStringLiteral("Study %1: %2 expression in the %3 of regenerating planarians")
                        .arg(i + 1)
                        .arg(stem, term));
        publication.bindValue(1,
                              QStringLiteral("https://doi.invalid/10.%1/%2")
                                      .arg(1000 + m_random.bounded(9000u))
                                      .arg(i + 1));
        // Publication years run from 1990 to 2024.
        publication.bindValue(2, 1990 + int(m_random.bounded(35u)));
        if (!exec(publication, QStringLiteral("inserting a publication")))
            return false;
        publicationIds->append(publication.lastInsertId().toInt());
    }
    return true;
}

bool LargeLibraryGenerator::writeMorphologies(DB *db, QList<int> *morphologyIds)
{
    const QSqlDatabase sql = db->database();
    QSqlQuery morphology(sql), region(sql), param(sql), link(sql), organ(sql), spot(sql), line(sql);
    bool ok = prepare(morphology,
                      QStringLiteral("INSERT INTO Morphology (Name, Species) VALUES (?, ?)"))
            && prepare(region,
                       QStringLiteral("INSERT INTO Region (Morphology, Type) VALUES (?, ?)"))
            && prepare(
                      param,
                      QStringLiteral(
                              "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (?, ?, ?)"))
            && prepare(link,
                       QStringLiteral(
                               "INSERT INTO RegionsLink (FromRegion, ToRegion, Dist, Ratio, Ang) "
                               "VALUES (?, ?, ?, ?, ?)"))
            && prepare(
                      organ,
                      QStringLiteral("INSERT INTO Organ (Region, VecX, VecY, SpotOrgan, LineOrgan) "
                                     "VALUES (?, ?, ?, ?, ?)"))
            && prepare(spot, QStringLiteral("INSERT INTO SpotOrgan (Type, Rot) VALUES (?, ?)"))
            && prepare(line,
                       QStringLiteral("INSERT INTO LineOrgan (Type, VecEnd1X, VecEnd1Y, VecEnd2X, "
                                      "VecEnd2Y) "
                                      "VALUES (?, ?, ?, ?, ?)"));
    if (!ok)
        return false;

    for (int i = 0; i < m_morphologyCount; ++i) {
        const BodyPlan plan = variantOf(m_wildType);
        // Zero-padding makes sorting by name match creation order (Variant 0001, Variant 0002,
        // ...), as keepMorphologies relies on; species cycles 1, 2, 3.
        morphology.bindValue(0, QStringLiteral("Variant %1").arg(i + 1, 4, 10, QLatin1Char('0')));
        morphology.bindValue(1, 1 + i % 3);
        if (!exec(morphology, QStringLiteral("inserting a morphology")))
            return false;
        const int morphologyId = morphology.lastInsertId().toInt();
        morphologyIds->append(morphologyId);

        // Region row ids by plan index, filled before the links are written because each link
        // needs both ends' ids.
        QVector<int> regionIds;
        for (const RegionTemplate &r : plan.regions) {
            region.bindValue(0, morphologyId);
            region.bindValue(1, r.type);
            if (!exec(region, QStringLiteral("inserting a region")))
                return false;
            const int regionId = region.lastInsertId().toInt();
            regionIds.append(regionId);
            for (int k = 0; k < r.params.size(); ++k) {
                param.bindValue(0, regionId);
                param.bindValue(1, k);
                param.bindValue(2, r.params.at(k));
                if (!exec(param, QStringLiteral("inserting a region parameter")))
                    return false;
            }
            for (const OrganTemplate &o : r.organs) {
                // The spot or line row is inserted first so the Organ row can reference its id;
                // the other column is bound as a null int.
                QSqlQuery &kind = o.spot ? spot : line;
                kind.bindValue(0, o.type);
                if (o.spot) {
                    spot.bindValue(1, o.rot);
                } else {
                    line.bindValue(1, o.end1X);
                    line.bindValue(2, o.end1Y);
                    line.bindValue(3, o.end2X);
                    line.bindValue(4, o.end2Y);
                }
                if (!exec(kind, QStringLiteral("inserting a spot or line organ")))
                    return false;
                const QVariant kindId = kind.lastInsertId();
                organ.bindValue(0, regionId);
                organ.bindValue(1, o.vecX);
                organ.bindValue(2, o.vecY);
                organ.bindValue(3, o.spot ? kindId : QVariant(QVariant::Int));
                organ.bindValue(4, o.spot ? QVariant(QVariant::Int) : kindId);
                if (!exec(organ, QStringLiteral("inserting an organ")))
                    return false;
            }
        }
        for (const LinkTemplate &l : plan.links) {
            link.bindValue(0, regionIds.at(l.from));
            link.bindValue(1, regionIds.at(l.to));
            link.bindValue(2, l.dist);
            link.bindValue(3, l.ratio);
            link.bindValue(4, l.ang);
            if (!exec(link, QStringLiteral("inserting a link")))
                return false;
        }
        // Counted only after the whole morphology, links included, is written.
        ++m_morphologiesWritten;
        m_regionsWritten += plan.regions.size();
    }
    return true;
}

bool LargeLibraryGenerator::writePatterns(DB *db, const QList<int> &geneIds,
                                          const QList<int> &publicationIds,
                                          const QList<int> &generatedMorphologies)
{
    // No patterns is not an error, even when there are no genes or publications.
    if (m_patternCount <= 0)
        return true;
    if (geneIds.isEmpty() || publicationIds.isEmpty())
        return fail(QStringLiteral("patterns need at least one gene and one publication"));

    // At most 32 distinct blobs of each kind, and never more than there are patterns to use them.
    QList<QByteArray> drawings;
    for (int i = 0; i < drawingPoolSize && i < m_patternCount; ++i)
        drawings.append(makeDrawing(m_drawingBytes));
    QList<QByteArray> images;
    for (int i = 0; i < imagePoolSize && i < m_patternCount; ++i)
        images.append(makeImage(m_imageBytes));

    // Exactly the asked share on the wild types, mixed through the file as a
    // library curated over years is; the first pattern sits on wild type 1.
    int wildCount = generatedMorphologies.isEmpty()
            ? m_patternCount
            : qBound(1, qRound(m_patternCount * m_wildShare), m_patternCount);
    // wildCount is at least 1 and at most every pattern: 1000 patterns with m_wildShare 0.1 give
    // 100, and with no generated morphologies every pattern is on a wild type.
    QVector<bool> onWildType(m_patternCount, false);
    for (int i = 0; i < wildCount; ++i)
        onWildType[i] = true;
    // Fisher–Yates over positions 1 to n-1 only, with the partner drawn from 1 to i, so position
    // 0, always true, stays first.
    for (int i = m_patternCount - 1; i > 1; --i)
        std::swap(onWildType[i], onWildType[1 + int(m_random.bounded(quint32(i)))]);

    const QSqlDatabase sql = db->database();
    QSqlQuery pattern(sql), image(sql), organ(sql), term(sql), regionExpression(sql);
    bool ok = prepare(pattern,
                      QStringLiteral("INSERT INTO ExpressionPattern "
                                     "(Morphology, Gene, Publication, Comment, Drawing, Color) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"))
            && prepare(image,
                       QStringLiteral(
                               "INSERT INTO ExpressionImage "
                               "(Name, ExpressionPattern, Caption, Republishable, Evidence, Data) "
                               "VALUES (?, ?, ?, ?, ?, ?)"))
            && prepare(organ,
                       QStringLiteral("INSERT INTO ExpressionPatternOrgan "
                                      "(ExpressionPattern, OrganExpression) VALUES (?, ?)"))
            && prepare(term,
                       QStringLiteral(
                               "INSERT INTO AnnotatedOntologyTerm "
                               "(ExpressionPattern, OntologyTerm, TermName) VALUES (?, ?, ?)"))
            && prepare(regionExpression,
                       QStringLiteral("INSERT INTO RegionExpression "
                                      "(ExpressionPattern, RegionType, Percentage) "
                                      "VALUES (?, ?, ?)"));
    if (!ok)
        return false;

    // Index into wildTypeIds; it stays 0 when m_singleWildType is set, so every wild-type pattern
    // goes to the first id.
    int nextWildType = 0;
    for (int i = 0; i < m_patternCount; ++i) {
        int morphologyId;
        if (onWildType.at(i)) {
            morphologyId = wildTypeIds[nextWildType];
            if (!m_singleWildType)
                nextWildType = (nextWildType + 1) % wildTypeCount;
            ++m_patternsOnWildTypes;
        } else {
            morphologyId = generatedMorphologies.at(
                    int(m_random.bounded(quint32(generatedMorphologies.size()))));
        }
        const QString geneStem = QString::fromLatin1(geneStems[m_random.bounded(geneStemCount)]);
        const QString place = QString::fromLatin1(termNames[m_random.bounded(termNameCount)]);
        pattern.bindValue(0, morphologyId);
        // Genes, publications, drawings and images are drawn uniformly from their lists, so the
        // same one may repeat.
        pattern.bindValue(1, geneIds.at(int(m_random.bounded(quint32(geneIds.size())))));
        pattern.bindValue(2,
                          publicationIds.at(int(m_random.bounded(quint32(publicationIds.size())))));
        pattern.bindValue(3,
                          QStringLiteral("Pattern %1: %2-like signal, strongest in the %3.")
                                  .arg(i + 1)
                                  .arg(geneStem, place));
        pattern.bindValue(4, drawings.at(int(m_random.bounded(quint32(drawings.size())))));
        // Colour as #rrggbb: 24 random bits in six zero-padded hex digits, so 0x00ff10 gives
        // #00ff10.
        pattern.bindValue(
                5,
                QStringLiteral("#%1").arg(m_random.bounded(0x1000000u), 6, 16, QLatin1Char('0')));
        if (!exec(pattern, QStringLiteral("inserting an expression pattern")))
            return false;
        const int patternId = pattern.lastInsertId().toInt();

        // One image per pattern, named Figure 1A to Figure 8F; Republishable is 0, 1 or 2, and
        // Evidence is always 1.
        image.bindValue(0,
                        QStringLiteral("Figure %1%2")
                                .arg(1 + m_random.bounded(8u))
                                .arg(QChar(QLatin1Char('A' + char(m_random.bounded(6u))))));
        image.bindValue(1, patternId);
        image.bindValue(2,
                        QStringLiteral("Whole-mount in situ hybridisation, %1 view.")
                                .arg(m_random.bounded(2u) == 0 ? QStringLiteral("dorsal")
                                                               : QStringLiteral("ventral")));
        image.bindValue(3, int(m_random.bounded(3u)));
        image.bindValue(4, 1);
        image.bindValue(5, images.at(int(m_random.bounded(quint32(images.size())))));
        if (!exec(image, QStringLiteral("inserting an expression image")))
            return false;

        // A few distinct organs and region types, in a shuffled order.
        QVector<int> organIds(organExpressionCount);
        // Ids 1 to 15; a partial Fisher–Yates shuffle picks 1 to 3 distinct ones, each swap
        // drawing from the positions not yet chosen.
        std::iota(organIds.begin(), organIds.end(), 1);
        const int organCount = 1 + int(m_random.bounded(3u));
        for (int k = 0; k < organCount; ++k) {
            std::swap(organIds[k],
                      organIds[k + int(m_random.bounded(quint32(organExpressionCount - k)))]);
            organ.bindValue(0, patternId);
            organ.bindValue(1, organIds.at(k));
            if (!exec(organ, QStringLiteral("inserting a pattern organ")))
                return false;
        }
        // Terms may repeat within a pattern; the id comes from the name's index, so equal names
        // share an id.
        const int termCount = 1 + int(m_random.bounded(3u));
        for (int k = 0; k < termCount; ++k) {
            const int which = int(m_random.bounded(quint32(termNameCount)));
            term.bindValue(0, patternId);
            term.bindValue(1, QStringLiteral("PLANA:%1").arg(which + 1, 7, 10, QLatin1Char('0')));
            term.bindValue(2, QString::fromLatin1(termNames[which]));
            if (!exec(term, QStringLiteral("inserting an annotated term")))
                return false;
        }
        QVector<int> regionTypes(regionTypeCount);
        std::iota(regionTypes.begin(), regionTypes.end(), 1);
        const int regionCount = 1 + int(m_random.bounded(3u));
        // Picks 1 to 3 distinct region types out of the 5 by the same partial shuffle, each with a
        // percentage from 0 to 100.
        for (int k = 0; k < regionCount; ++k) {
            std::swap(regionTypes[k],
                      regionTypes[k + int(m_random.bounded(quint32(regionTypeCount - k)))]);
            regionExpression.bindValue(0, patternId);
            regionExpression.bindValue(1, regionTypes.at(k));
            regionExpression.bindValue(2, int(m_random.bounded(101u)));
            if (!exec(regionExpression, QStringLiteral("inserting a region expression")))
                return false;
        }
        ++m_patternsWritten;
    }
    return true;
}

QByteArray LargeLibraryGenerator::makeDrawing(int targetBytes)
{
    // A non-positive target gives an empty drawing, which the pool still holds and patterns still
    // bind.
    if (targetBytes <= 0)
        return QByteArray();
    // A coverage mask (8-bit gray) the size of a worm canvas: black, with a
    // painted patch of noisy coverage. Noise does not compress, so the patch
    // area sets the file size; one correction pass brings it near the target.
    const int width = 480;
    const int height = 1600;
    const QPoint centre(width / 4 + int(m_random.bounded(quint32(width / 2))),
                        height / 4 + int(m_random.bounded(quint32(height / 2))));
    const quint32 noiseSeed = m_random.generate();
    double area = targetBytes;
    QByteArray bytes;
    for (int pass = 0; pass < 2; ++pass) {
        // An ellipse with semi-axes a and b = 2.5a has area πab = 2.5πa², so this a covers about
        // area pixels. A 100000 target gives a ≈ 113 and b ≈ 282.
        const double a = std::sqrt(area / (2.5 * M_PI));
        const double b = 2.5 * a;
        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(0);
        // Reseeded each pass so both passes draw the same noise and differ only in patch size.
        QRandomGenerator noise(noiseSeed);
        // Rows and columns are limited to the ellipse's bounding box, clipped to the canvas.
        for (int y = qMax(0, int(centre.y() - b)); y < qMin(height, int(centre.y() + b) + 1); ++y) {
            uchar *row = image.scanLine(y);
            const double dy = (y - centre.y()) / b;
            for (int x = qMax(0, int(centre.x() - a)); x < qMin(width, int(centre.x() + a) + 1);
                 ++x) {
                const double dx = (x - centre.x()) / a;
                if (dx * dx + dy * dy <= 1.0)
                    row[x] = uchar(noise.bounded(256u));
            }
        }
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // If the PNG could not be written, the empty result is returned as is.
        if (bytes.isEmpty())
            break;
        // Scales the area by target over actual size: a 100000 target that came out at 125000
        // bytes retries with 80000 pixels. The area is capped at half the canvas, 384000, and the
        // second pass's output is kept whatever its size.
        area = qMin(area * targetBytes / bytes.size(), 0.5 * width * height);
    }
    return bytes;
}

QByteArray LargeLibraryGenerator::makeImage(int targetBytes)
{
    if (targetBytes <= 0)
        return QByteArray();
    // A colour photograph stand-in: noise over a gradient, sized so that the
    // PNG comes near the target.
    const quint32 noiseSeed = m_random.generate();
    // Three bytes per RGB888 pixel, so a 300000-byte target starts at 100000 pixels, a square of
    // side 316.
    double pixels = targetBytes / 3.0;
    QByteArray bytes;
    for (int pass = 0; pass < 2; ++pass) {
        // The square is never smaller than 8 × 8.
        const int side = qMax(8, int(std::sqrt(pixels)));
        QImage image(side, side, QImage::Format_RGB888);
        QRandomGenerator noise(noiseSeed);
        for (int y = 0; y < side; ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < side; ++x) {
                const quint32 n = noise.generate();
                // Red and green follow horizontal and vertical gradients with 6 and 8 bits of
                // noise added, and blue is pure noise, which keeps the PNG hard to compress.
                row[3 * x] = uchar((x * 255 / side + (n & 0x3f)) & 0xff);
                row[3 * x + 1] = uchar((y * 255 / side + ((n >> 8) & 0xff)) & 0xff);
                row[3 * x + 2] = uchar((n >> 16) & 0xff);
            }
        }
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        if (bytes.isEmpty())
            break;
        // As for drawings, the pixel count is scaled by target over actual size, and the second
        // pass's image is returned.
        pixels = pixels * targetBytes / bytes.size();
    }
    return bytes;
}

} // namespace KestrinLab
