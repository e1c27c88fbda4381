// Smoke checks of the body-plan and pattern records against a new library.

#include "Angles.h"
#include "AnnotatedOntologyTerm.h"
#include "DB.h"
#include "Evidence.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternOrgan.h"
#include "Gene.h"
#include "LineOrgan.h"
#include "Morphology.h"
#include "MorphologyImage.h"
#include "Publication.h"
#include "Region.h"
#include "RegionExpression.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "Species.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <cmath>
#include <memory>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Runs a one-value query on the test's connection and returns the first column of the first row as
// an int. It returns -1 when the query fails or yields no row, so a comparison against an expected
// count fails instead of quietly matching 0.
int count(DB &db, const QString &sql)
{
    QSqlQuery q(db.database());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Collects parameter values in the order region->params() keeps them, so a whole parameter list
// can be checked in one QCOMPARE.
QList<double> paramValues(const Region *region)
{
    QList<double> values;
    for (const RegionParam *param : region->params())
        values << param->value();
    return values;
}

// True only when each parameter's paramInd equals its position, i.e. indices run 0, 1, 2 … with no
// gap or repeat. An empty list counts as in order.
bool indicesInOrder(const Region *region)
{
    const QList<RegionParam *> params = region->params();
    for (int i = 0; i < params.size(); ++i) {
        if (params.at(i)->paramInd() != i)
            return false;
    }
    return true;
}

// Encodes a 4x4 image of one colour as PNG into memory, giving image bytes for records without
// touching the disk.
QByteArray pngBytes(const QColor &color)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns the first region whose type has the given id, skipping regions that have no type, or
// nullptr when none matches. Tests use it so they need not rely on the order of loaded regions.
Region *regionOfType(const Morphology &morphology, int typeId)
{
    for (Region *region : morphology.regions()) {
        if (region->type() && region->type()->id() == typeId)
            return region;
    }
    return nullptr;
}

} // namespace

// Each test runs against a fresh copy of the test library and a type registry loaded from it. Some
// tests edit the library file directly or open a second library.
class tst_RecordsSmoke : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void angles();
    void wildTypeLoads();
    void unchangedSaveOnlyUpdates();
    void copyWithoutIdsInserts();
    void linkOrderAndParams();
    void turningLinks();
    void linkGeometry();
    void detachRegion();
    void morphologyWithoutSpecies();
    void builtInWildType();
    void patternRoundTrip();
    void patternSharesItsMorphology();
    void saveIntoAnotherLibrary();
    void damagedRowsLoadSafely();

private:
    // Created in init and deleted in cleanup. damagedRowsLoadSafely closes and reopens it around a
    // direct edit of the file.
    DB *db = nullptr;
    QString path;
};

// The library must be open before TypeRegistry::load, because registry lookups such as
// regionType(2) or evidence(3) come from it.
void tst_RecordsSmoke::init()
{
    path = TestLibrary::create(QStringLiteral("smoke.trd"));
    QVERIFY(!path.isEmpty());
    db = new DB;
    QCOMPARE(db->open(path), int(DB::Opened));
    QVERIFY(TypeRegistry::instance()->load(db));
}

void tst_RecordsSmoke::cleanup()
{
    // The registry is a process-wide singleton, so it is cleared before the next init loads it
    // from a new library. The connection is closed and deleted before the file is removed.
    TypeRegistry::instance()->clear();
    if (db) {
        db->close();
        delete db;
        db = nullptr;
    }
    QFile::remove(path);
}

// opposite adds pi below pi and subtracts it above: 1.0 gives 1+pi, 4.0 gives 4-pi. angleDiff goes
// across the wrap, so 0.1 and 2pi-0.1 differ by 0.2, not 2pi-0.2. -1e-18 plus 2pi rounds to
// exactly 2pi in a double, so normalizedAngle must return 0.0 to stay inside [0, 2pi).
void tst_RecordsSmoke::angles()
{
    QCOMPARE(opposite(1.0), 1.0 + M_PI);
    QCOMPARE(opposite(4.0), 4.0 - M_PI);
    QVERIFY(qAbs(angleDiff(0.1, 2 * M_PI - 0.1) - 0.2) < 1e-12);
    QCOMPARE(normalizedAngle(-1e-18), 0.0);
    QVERIFY(normalizedAngle(-1e-18) < 2 * M_PI);
}

void tst_RecordsSmoke::wildTypeLoads()
{
    Morphology wildType(1, db, false);
    QCOMPARE(wildType.name(), QStringLiteral("Wild type"));
    QVERIFY(wildType.species());
    QCOMPARE(wildType.species()->name(), QStringLiteral("Dugesia japonica"));
    // The fixture's wild type has 4 regions, 3 links (trunk–neck, trunk–tail, neck–head), 10
    // parameters and 7 organs.
    QCOMPARE(wildType.regions().size(), 4);
    QCOMPARE(wildType.links().size(), 3);
    int params = 0;
    int organs = 0;
    for (const Region *region : wildType.regions()) {
        params += region->params().size();
        organs += region->organs().size();
    }
    QCOMPARE(params, 10);
    QCOMPARE(organs, 7);
    // Images and patterns are not read when the morphology loads. The checks at the end show that
    // asking for them reads them.
    QVERIFY(!wildType.imagesLoaded());
    QVERIFY(!wildType.patternsLoaded());

    const Region *trunk = regionOfType(wildType, 2);
    const Region *tail = regionOfType(wildType, 3);
    const Region *head = regionOfType(wildType, 1);
    QVERIFY(trunk && tail && head);
    QCOMPARE(trunk->id(), 1257);
    // Parameter counts follow the links: trunk and neck have two links and two parameters each,
    // while tail and head have one link and three parameters each. That makes 2+2+3+3 = 10.
    QCOMPARE(paramValues(trunk), (QList<double> {60, 60}));
    QCOMPARE(paramValues(tail), (QList<double> {50, 80, 50}));
    QCOMPARE(paramValues(head), (QList<double> {60, 80, 60}));
    // Trunk links sorted by angle: neck (pi/2) before tail (3 pi/2).
    QCOMPARE(trunk->links().size(), 2);
    QCOMPARE(trunk->links().at(0)->id(), 841);
    QCOMPARE(trunk->links().at(1)->id(), 838);
    // The link toward the tail points at 3pi/2 from the trunk, about 4.71238898038469, and halves
    // its 200 length.
    const RegionsLink *toTail = trunk->linkTo(tail);
    QVERIFY(toTail);
    QCOMPARE(toTail->dist(), 200.0);
    QCOMPARE(toTail->ratio(), 0.5);
    QCOMPARE(toTail->ang(), 4.71238898038469);

    QCOMPARE(trunk->organs().size(), 3);
    // The first trunk organ is a SpotOrgan and the second a LineOrgan. The dynamic_cast checks the
    // kind as well as the values, and a rotation of about 1.5707963267949 is pi/2.
    const auto *pharynx = dynamic_cast<const SpotOrgan *>(trunk->organs().at(0));
    QVERIFY(pharynx);
    QCOMPARE(pharynx->id(), 1973);
    QCOMPARE(pharynx->organId(), 2774);
    QCOMPARE(pharynx->typeName(), QStringLiteral("Phar."));
    QCOMPARE(pharynx->rot(), 1.5707963267949);
    const auto *leftCord = dynamic_cast<const LineOrgan *>(trunk->organs().at(1));
    QVERIFY(leftCord);
    QCOMPARE(leftCord->position(), QPointF(-43, 0));
    QCOMPARE(leftCord->end1(), QPointF(8, 176.5));
    QCOMPARE(leftCord->end2(), QPointF(36, -250));
    QCOMPARE(head->organs().size(), 4);

    // Asking for the image count or the pattern list reads them and sets the loaded flags, even
    // when there are none.
    QCOMPARE(wildType.nImages(), 0);
    QVERIFY(wildType.imagesLoaded());
    QCOMPARE(wildType.expressionPatterns().size(), 0);
    QVERIFY(wildType.patternsLoaded());
}

void tst_RecordsSmoke::unchangedSaveOnlyUpdates()
{
    // Submitting the morphology just as it was loaded must only rewrite rows: no INSERT, no DELETE
    // and no Species update. submit returns the morphology id.
    Morphology wildType(1, db, false);
    StatementTrace trace(db);
    QCOMPARE(wildType.submit(db), 1);
    const QStringList writes = trace.writes();
    QVERIFY(!writes.isEmpty());
    int updates = 0;
    for (const QString &statement : writes) {
        // Transaction brackets are skipped so that only real row writes are counted.
        if (statement.startsWith(QLatin1String("BEGIN"))
            || statement.startsWith(QLatin1String("COMMIT")))
            continue;
        QVERIFY2(statement.startsWith(QLatin1String("UPDATE ")), qPrintable(statement));
        QVERIFY2(!statement.startsWith(QLatin1String("UPDATE Species")), qPrintable(statement));
        ++updates;
    }
    // Morphology, 4 regions, 10 parameters, 7 organs with 7 kind rows, 3 links.
    QCOMPARE(updates, 1 + 4 + 10 + 14 + 3);
    // A second load, with true as the third argument, compares equal to the one that was saved.
    Morphology again(1, db, true);
    QVERIFY(again == wildType);
}

void tst_RecordsSmoke::copyWithoutIdsInserts()
{
    // A copy made with false carries no ids, so submit inserts new rows. The species keeps id 1,
    // so no Species row is added and the new Morphology row refers to species 1.
    Morphology wildType(1, db, false);
    Morphology copy(wildType, false);
    QVERIFY(copy.imagesLoaded());
    QCOMPARE(copy.id(), 0);
    QCOMPARE(copy.species()->id(), 1);
    QVERIFY(copy == wildType);
    copy.setName(QStringLiteral("Wild type - copy"));
    const int regionsBefore = count(*db, "SELECT COUNT(*) FROM Region");
    const int speciesBefore = count(*db, "SELECT COUNT(*) FROM Species");
    const int id = copy.submit(db);
    QVERIFY(id > 1);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Region"), regionsBefore + 4);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Species"), speciesBefore);
    QCOMPARE(count(*db, QStringLiteral("SELECT Species FROM Morphology WHERE Id = %1").arg(id)), 1);
    // submit writes the new ids back into the copy's regions. In this library the first inserted
    // Region row gets 1486.
    QCOMPARE(copy.regions().first()->id(), 1486);

    Morphology stored(id, db, false);
    QCOMPARE(stored.regions().size(), 4);
    QCOMPARE(stored.links().size(), 3);
    QVERIFY(!(stored == wildType)); // the name differs
    stored.setName(wildType.name());
    QVERIFY(stored == wildType);
    // Equality compares link values exactly: a ratio off by 1e-9 already makes them unequal.
    stored.links().first()->setRatio(stored.links().first()->ratio() + 1e-9);
    QVERIFY(!(stored == wildType));

    // Erasing the copy removes its 4 Region rows and brings the Organ table back to the library's
    // 21 rows.
    QVERIFY(copy.erase());
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Region"), regionsBefore);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Organ"), 21);
}

void tst_RecordsSmoke::linkOrderAndParams()
{
    TypeRegistry *registry = TypeRegistry::instance();
    // A type-2 region with no links has four parameters. One link leaves three, and from two links
    // on there is one parameter per link.
    Morphology morphology;
    Region *a = morphology.addRegion(registry->regionType(2));
    // As this test shows, turning b's four parameters 10..13 into three by linking at 3pi/2 drops
    // index 3. floor((3pi/2) / (pi/2)) = 3.
    QCOMPARE(a->params().size(), 4);

    Region *b = morphology.addRegion(registry->regionType(1));
    for (int i = 0; i < 4; ++i)
        b->setParamValue(i, 10 + i);
    morphology.addLink(b, a, 100, 3 * M_PI / 2, 0.5);
    // Quarter 3 went.
    QCOMPARE(paramValues(b), (QList<double> {10, 11, 12}));
    Region *c = morphology.addRegion(registry->regionType(3));
    morphology.addLink(b, c, 100, M_PI / 2, 0.5);
    // floor((pi/2) / pi) = 0 went.
    QCOMPARE(paramValues(b), (QList<double> {11, 12}));
    QVERIFY(indicesInOrder(b));

    // Links at 0.5, 2.0 and 4.0 with parameters A, B, C.
    Morphology plan;
    Region *hub = plan.addRegion(registry->regionType(2));
    QList<Region *> ends;
    for (int i = 0; i < 6; ++i)
        ends << plan.addRegion(registry->regionType(3));
    plan.addLink(hub, ends[0], 100, 0.5, 0.5);
    plan.addLink(hub, ends[1], 100, 2.0, 0.5);
    plan.addLink(hub, ends[2], 100, 4.0, 0.5);
    QCOMPARE(hub->params().size(), 3);
    hub->setParamValue(0, 1);
    hub->setParamValue(1, 2);
    hub->setParamValue(2, 3);
    // The link at 3.0 sorts between 2.0 and 4.0, so it lands at index 2. Its new parameter comes
    // in at the same place with the value 60 while the others keep theirs.
    RegionsLink *at3 = plan.addLink(hub, ends[3], 100, 3.0, 0.5);
    QCOMPARE(paramValues(hub), (QList<double> {1, 2, 60, 3}));
    QCOMPARE(hub->links().at(2), at3);
    // Removing the link drops exactly its parameter and renumbers the rest.
    QVERIFY(plan.removeLink(at3));
    QCOMPARE(paramValues(hub), (QList<double> {1, 2, 3}));
    QVERIFY(indicesInOrder(hub));
    // takeLink of a link the hub no longer holds reports failure.
    QVERIFY(!hub->takeLink(at3));
    // A link at 5.0 sorts last, so its parameter, again 60, is appended.
    plan.addLink(hub, ends[4], 100, 5.0, 0.5);
    QCOMPARE(paramValues(hub), (QList<double> {1, 2, 3, 60}));

    // An equal angle goes after the existing link.
    RegionsLink *again = plan.addLink(hub, ends[5], 100, 2.0, 0.5);
    QCOMPARE(hub->links().at(2), again);

    // Taking links out down to none gives four parameters again.
    while (!hub->links().isEmpty())
        hub->links().first()->detach();
    QCOMPARE(hub->params().size(), 4);
    QVERIFY(indicesInOrder(hub));
}

// setAngle re-sorts the hub's links and moves the parameters as this test shows.
void tst_RecordsSmoke::turningLinks()
{
    TypeRegistry *registry = TypeRegistry::instance();
    {
        Morphology plan;
        Region *hub = plan.addRegion(registry->regionType(2));
        Region *e1 = plan.addRegion(registry->regionType(3));
        Region *e2 = plan.addRegion(registry->regionType(3));
        Region *e3 = plan.addRegion(registry->regionType(3));
        plan.addLink(hub, e1, 100, 1.0, 0.5);
        plan.addLink(hub, e2, 100, 3.0, 0.5);
        RegionsLink *turned = plan.addLink(hub, e3, 100, 6.2, 0.5);
        hub->setParamValue(0, 1);
        hub->setParamValue(1, 2);
        hub->setParamValue(2, 3);
        // Turning the link at 6.2 to 0.1 makes it first, and its parameter (3) moves to the front:
        // {1,2,3} becomes {3,1,2}.
        turned->setAngle(0.1, hub);
        QCOMPARE(hub->links().indexOf(turned), 0);
        QCOMPARE(paramValues(hub), (QList<double> {3, 1, 2}));
        QVERIFY(indicesInOrder(hub));
    }
    {
        Morphology plan;
        Region *hub = plan.addRegion(registry->regionType(2));
        Region *e1 = plan.addRegion(registry->regionType(3));
        Region *e2 = plan.addRegion(registry->regionType(3));
        Region *e3 = plan.addRegion(registry->regionType(3));
        plan.addLink(hub, e1, 100, 1.0, 0.5);
        RegionsLink *turned = plan.addLink(hub, e2, 100, 2.0, 0.5);
        plan.addLink(hub, e3, 100, 3.0, 0.5);
        hub->setParamValue(0, 1);
        hub->setParamValue(1, 2);
        hub->setParamValue(2, 3);
        // Turning the link at 2.0 to 3.5 moves it past 3.0 to index 2, yet the values stay
        // {1,2,3}.
        turned->setAngle(3.5, hub);
        QCOMPARE(hub->links().indexOf(turned), 2);
        QCOMPARE(paramValues(hub), (QList<double> {1, 2, 3}));
    }
}

void tst_RecordsSmoke::linkGeometry()
{
    TypeRegistry *registry = TypeRegistry::instance();
    Morphology plan;
    Region *a = plan.addRegion(registry->regionType(2));
    Region *b = plan.addRegion(registry->regionType(3));
    // The link from a to b is 200 long and a is at ratio 0.25, so distFrom(a) = 200*0.25 = 50 and
    // distFrom(b) = 150. Seen from b the angle is the opposite one, 1+pi.
    RegionsLink *link = plan.addLink(a, b, 200, 1.0, 0.25);
    QCOMPARE(link->angleFrom(b), 1.0 + M_PI);
    QCOMPARE(link->distFrom(a), 50.0);
    QCOMPARE(link->distFrom(b), 150.0);
    QCOMPARE(link->otherRegion(a), b);
    // An angle given from b is stored as seen from a: 4.0 from b is kept as 4.0-pi.
    link->setAngle(4.0, b);
    QCOMPARE(link->ang(), 4.0 - M_PI);
    // A tiny negative angle is normalized on the way in and stored as 0.0.
    RegionsLink *wrapped
            = plan.addLink(a, plan.addRegion(registry->regionType(1)), 10, -1e-18, 0.5);
    QCOMPARE(wrapped->ang(), 0.0);
    // A link from a region to itself is refused and addLink returns nullptr.
    QCOMPARE(plan.addLink(a, a, 10, 1.0, 0.5), nullptr);
}

void tst_RecordsSmoke::detachRegion()
{
    Morphology wildType(1, db, false);
    Region *trunk = regionOfType(wildType, 2);
    Region *tail = regionOfType(wildType, 3);
    Region *neck = regionOfType(wildType, 4);
    QCOMPARE(tail->params().size(), 3);
    // Detaching the trunk removes its two links, which leaves only neck–head. The tail, now
    // without links, goes back to four parameters, and the neck, down to one link, to three.
    trunk->detach();
    QCOMPARE(wildType.regions().size(), 3);
    QCOMPARE(wildType.links().size(), 1);
    QCOMPARE(tail->links().size(), 0);
    QCOMPARE(tail->params().size(), 4);
    QCOMPARE(neck->links().size(), 1);
    QCOMPARE(neck->params().size(), 3);
    QVERIFY(trunk->morphology() == nullptr);
    // Its organs stay with it; detaching one does nothing.
    trunk->organs().first()->detach();
    QCOMPARE(trunk->organs().size(), 3);

    // Saving deletes the detached trunk's rows along with its organs and their SpotOrgan rows, and
    // stores the tail's four parameters. Reloading gives an equal morphology.
    QCOMPARE(wildType.submit(db), 1);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Region WHERE Morphology = 1"), 3);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Organ WHERE Region = 1257"), 0);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM SpotOrgan WHERE Id = 1973"), 0);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM RegionParam WHERE Region = 1259"), 4);
    Morphology stored(1, db, false);
    QVERIFY(stored == wildType);
}

void tst_RecordsSmoke::morphologyWithoutSpecies()
{
    // A morphology with no species is saved with a NULL Species column, and no Species row is
    // created.
    TypeRegistry *registry = TypeRegistry::instance();
    const int speciesBefore = count(*db, "SELECT COUNT(*) FROM Species");
    Morphology plan;
    plan.setName(QStringLiteral("No species"));
    Region *a = plan.addRegion(registry->regionType(2));
    Region *b = plan.addRegion(registry->regionType(3));
    plan.addLink(a, b, 100, 1.0, 0.5);
    StatementTrace trace(db);
    const int id = plan.submit(db);
    QVERIFY(id > 0);
    QStringList kinds;
    // section(' ', 0, 2) keeps the first three words, so "INSERT INTO Region" and "INSERT INTO
    // RegionParam" are counted apart.
    for (const QString &statement : trace.writes())
        kinds << statement.section(QLatin1Char(' '), 0, 2);
    // Each of the two regions has one link and so three parameters: 2*3 = 6 parameter rows.
    QCOMPARE(kinds.count(QStringLiteral("INSERT INTO RegionParam")), 6);
    QCOMPARE(kinds.count(QStringLiteral("INSERT INTO Region")), 2);
    QCOMPARE(kinds.count(QStringLiteral("INSERT INTO RegionsLink")), 1);
    QCOMPARE(count(*db,
                   QStringLiteral(
                           "SELECT COUNT(*) FROM Morphology WHERE Id = %1 AND Species IS NULL")
                           .arg(id)),
             1);

    // Loaded back it holds an empty species; saving again stores no row.
    for (int round = 0; round < 2; ++round) {
        Morphology loaded(id, db, false);
        QVERIFY(loaded.species());
        QCOMPARE(loaded.species()->id(), 0);
        QCOMPARE(loaded.submit(db), id);
    }
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Species"), speciesBefore);
    QCOMPARE(count(*db,
                   QStringLiteral(
                           "SELECT COUNT(*) FROM Morphology WHERE Id = %1 AND Species IS NULL")
                           .arg(id)),
             1);
}

void tst_RecordsSmoke::builtInWildType()
{
    // wildTypeMorphology loads morphology 1 when it exists. The unique_ptr shows that the caller
    // owns what it returns.
    std::unique_ptr<Morphology> first(TypeRegistry::instance()->wildTypeMorphology(db));
    QCOMPARE(first->id(), 1);
    QCOMPARE(first->regions().size(), 4);
    QVERIFY(!first->imagesLoaded());

    // createWildTypeMorphology builds an unsaved worm with id 0: head, trunk and tail, with two
    // links and the same parameter values as the library's worm.
    std::unique_ptr<Morphology> built(TypeRegistry::instance()->createWildTypeMorphology());
    QCOMPARE(built->id(), 0);
    QCOMPARE(built->regions().size(), 3);
    QCOMPARE(built->links().size(), 2);
    QCOMPARE(paramValues(built->regions().at(0)), (QList<double> {60, 80, 60}));
    QCOMPARE(paramValues(built->regions().at(1)), (QList<double> {60, 60}));
    QCOMPARE(paramValues(built->regions().at(2)), (QList<double> {50, 80, 50}));
    QCOMPARE(built->regions().at(0)->organs().size(), 4);
    QCOMPARE(built->regions().at(1)->organs().size(), 3);

    // Without morphology 1 the built-in worm is saved once and reused.
    first->erase();
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Morphology WHERE Id = 1"), 0);
    const int before = count(*db, "SELECT COUNT(*) FROM Morphology");
    std::unique_ptr<Morphology> saved(TypeRegistry::instance()->wildTypeMorphology(db));
    QVERIFY(saved->id() > 92);
    QCOMPARE(saved->regions().size(), 3);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Morphology"), before + 1);
    std::unique_ptr<Morphology> reused(TypeRegistry::instance()->wildTypeMorphology(db));
    QCOMPARE(reused->id(), saved->id());
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Morphology"), before + 1);
    QVERIFY(*reused == *saved);
}

void tst_RecordsSmoke::patternRoundTrip()
{
    TypeRegistry *registry = TypeRegistry::instance();
    Morphology wildType(1, db, false);
    // Gene and publication are submitted first so that the pattern can refer to stored ids.
    auto *gene = new Gene;
    gene->setName(QStringLiteral("smed-wnt1"));
    auto *publication = new Publication;
    publication->setTitle(QStringLiteral("A paper"));
    QVERIFY(gene->submit(db) > 0);
    QVERIFY(publication->submit(db) > 0);

    ExpressionPattern pattern(&wildType);
    pattern.setGene(gene);
    pattern.setPublication(publication);
    pattern.setComment(QStringLiteral("posterior"));
    QPixmap drawing(8, 8);
    drawing.fill(Qt::white);
    pattern.setDrawing(drawing);
    pattern.addOrgan(registry->organExpression(3));
    auto *image = new ExpressionImage(&pattern, pngBytes(Qt::blue));
    image->setName(QStringLiteral("fig 1"));
    image->setEvidence(registry->evidence(2));
    image->setRepublishable(2);
    pattern.addExpressionImage(image);
    pattern.addAnnotatedTerm(QStringLiteral("PLANA:0000001"), QStringLiteral("head"));
    pattern.addRegionExpression(registry->regionType(3), 80);
    const int evidenceRows = count(*db, "SELECT COUNT(*) FROM Evidence");

    StatementTrace trace(db);
    // Saving the pattern must not rewrite the gene or evidence rows it refers to, and must add no
    // Evidence row.
    const int id = pattern.submit(db);
    QVERIFY(id > 0);
    for (const QString &statement : trace.writes()) {
        QVERIFY2(!statement.contains(QLatin1String("Gene SET")), qPrintable(statement));
        QVERIFY2(!statement.contains(QLatin1String("Evidence SET")), qPrintable(statement));
    }
    // The pattern gets colour '#00ff00' without setColor ever being called, and is stored against
    // morphology 1.
    QCOMPARE(count(*db,
                   QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern WHERE Id = %1 AND Color "
                                  "= '#00ff00' AND Morphology = 1")
                           .arg(id)),
             1);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Evidence"), evidenceRows);

    // Loaded by id alone, the pattern reads its own morphology 1, whose images and patterns are
    // still unread.
    ExpressionPattern loaded(id, db);
    QVERIFY(loaded.morphology());
    QCOMPARE(loaded.morphology()->id(), 1);
    QVERIFY(!loaded.morphology()->patternsLoaded());
    QVERIFY(!loaded.morphology()->imagesLoaded());
    QVERIFY(loaded.hasDrawing());
    QCOMPARE(loaded.organs().size(), 1);
    QCOMPARE(loaded.images().size(), 1);
    QCOMPARE(loaded.images().first()->evidence(), registry->evidence(2));
    QCOMPARE(loaded.regionExpressions().first()->regionType(), registry->regionType(3));
    QVERIFY(loaded == pattern);

    // Given a morphology, the loaded pattern uses that object instead of loading one.
    ExpressionPattern onGiven(id, db, &wildType);
    QCOMPARE(onGiven.morphology(), &wildType);
    QVERIFY(onGiven == pattern);

    // Differing only in colour they are equal; the order of terms counts.
    loaded.setColor(Qt::red);
    QVERIFY(loaded == pattern);
    loaded.addAnnotatedTerm(QStringLiteral("PLANA:2"), QStringLiteral("tail"));
    pattern.addAnnotatedTerm(QStringLiteral("PLANA:2"), QStringLiteral("tail"));
    QVERIFY(loaded == pattern);
    // removeAnnotatedTerm takes only the pattern's own term objects. An equal term from another
    // pattern is not removed.
    QVERIFY(!loaded.removeAnnotatedTerm(pattern.annotatedTerms().first()));

    // A copy without ids still points to the same gene row, so saving it adds no Gene row.
    ExpressionPattern copy(loaded, loaded.morphology(), false);
    QCOMPARE(copy.id(), 0);
    QCOMPARE(copy.gene()->id(), gene->id());
    const int copyId = copy.submit(db);
    QVERIFY(copyId > id);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Gene"), 1);
    QCOMPARE(count(*db,
                   QStringLiteral(
                           "SELECT COUNT(*) FROM ExpressionImage WHERE ExpressionPattern = %1")
                           .arg(copyId)),
             1);

    // The morphology lists both patterns once asked.
    Morphology reloaded(1, db, false);
    // A fresh load lists both stored patterns, and each one points back to that morphology object.
    QCOMPARE(reloaded.expressionPatterns().size(), 2);
    QVERIFY(reloaded.expressionPatterns().first()->morphology() == &reloaded);

    // Removing an image and saving deletes its row.
    const int imageId = copy.images().first()->id();
    // Detaching the image takes it out of the pattern, and the next submit deletes its row.
    copy.images().first()->detach();
    QCOMPARE(copy.images().size(), 0);
    QCOMPARE(copy.submit(db), copyId);
    QCOMPARE(count(*db,
                   QStringLiteral("SELECT COUNT(*) FROM ExpressionImage WHERE Id = %1")
                           .arg(imageId)),
             0);
    QVERIFY(copy.erase());
    QCOMPARE(count(*db,
                   QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern WHERE Id = %1")
                           .arg(copyId)),
             0);

    // The morphology's erase takes its patterns along.
    Morphology withPatterns(1, db, false);
    QVERIFY(withPatterns.erase());
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM ExpressionPattern"), 0);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM Morphology WHERE Id = 1"), 0);
}

// A pattern loaded without a given morphology owns one that other patterns can share. It lives as
// long as any pattern still holds it.
void tst_RecordsSmoke::patternSharesItsMorphology()
{
    Morphology wildType(1, db, false);
    ExpressionPattern first(&wildType);
    first.setComment(QStringLiteral("first"));
    const int id = first.submit(db);
    QVERIFY(id > 0);

    auto *loaded = new ExpressionPattern(id, db);
    QVERIFY(loaded->sharedMorphology());
    ExpressionPattern target;
    // Assignment shares the morphology object instead of loading a second one.
    target = *loaded;
    QCOMPARE(target.id(), id);
    Morphology *shared = loaded->morphology();
    QCOMPARE(target.morphology(), shared);
    // After the loaded pattern is deleted, its morphology is still reachable through target.
    delete loaded;
    // Still alive: the assigned pattern shares it.
    QCOMPARE(target.morphology()->regions().size(), 4);
    ExpressionPattern replaced;
    replaced.replaceContents(target);
    QCOMPARE(replaced.morphology(), shared);
    // Moving target to another morphology does not affect replaced, which still holds the shared
    // one.
    target.setMorphology(&wildType);
    QCOMPARE(replaced.morphology()->name(), QStringLiteral("Wild type"));
    ExpressionPattern copied(replaced, replaced.morphology(), true);
    // The copy made with true keeps the morphology alive after replaced lets go of it.
    replaced.setMorphology(nullptr);
    QCOMPARE(copied.morphology()->links().size(), 3);
}

void tst_RecordsSmoke::saveIntoAnotherLibrary()
{
    TypeRegistry *registry = TypeRegistry::instance();
    Morphology wildType(1, db, false);
    // The image, pattern, image evidence and organ are added before saving, so all of them are
    // written by the morphology's submit.
    wildType.addImage(pngBytes(Qt::green));
    ExpressionPattern *pattern = new ExpressionPattern(&wildType);
    pattern->addRegionExpression(registry->regionType(2), 50);
    auto *image = new ExpressionImage(pattern, QByteArray());
    image->setEvidence(registry->evidence(3));
    pattern->addExpressionImage(image);
    pattern->addOrgan(registry->organExpression(1));
    wildType.addExpressionPattern(pattern);
    QCOMPARE(wildType.submit(db), 1);
    // An image made from empty bytes reports a 100-pixel-wide pixmap after the save.
    QVERIFY(image->pixmap().width() == 100);

    const QString otherPath = TestLibrary::create(QStringLiteral("other.trd"));
    DB other;
    QCOMPARE(other.open(otherPath), int(DB::Opened));
    // Lookup rows are counted first, so the check below can show the import matched existing rows
    // instead of adding new ones.
    const int lookupRows = count(other, "SELECT COUNT(*) FROM Evidence")
            + count(other, "SELECT COUNT(*) FROM OrganExpression")
            + count(other, "SELECT COUNT(*) FROM RegionType");

    // Loaded with images and patterns unread, the morphology still brings its image and its
    // pattern along when saved into the other library.
    Morphology lazy(1, db, false);
    lazy.setName(QStringLiteral("Imported"));
    // The other library has a species of that name already.
    lazy.setSpecies(nullptr);
    const int newId = lazy.submit(&other);
    QVERIFY(newId > 0);
    QCOMPARE(count(other,
                   QStringLiteral("SELECT COUNT(*) FROM MorphologyImage WHERE Morphology = %1")
                           .arg(newId)),
             1);
    QCOMPARE(count(other,
                   QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = %1")
                           .arg(newId)),
             1);
    QCOMPARE(count(other, "SELECT COUNT(*) FROM Evidence")
                     + count(other, "SELECT COUNT(*) FROM OrganExpression")
                     + count(other, "SELECT COUNT(*) FROM RegionType"),
             lookupRows);
    // The source library is untouched.
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM MorphologyImage WHERE Morphology = 1"), 1);

    // A save into its own library with the patterns unread leaves them alone.
    Morphology unread(1, db, false);
    // Saving into its own library with patterns unread keeps the stored pattern and does not read
    // the patterns.
    QCOMPARE(unread.submit(db), 1);
    QCOMPARE(count(*db, "SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = 1"), 1);
    QVERIFY(!unread.patternsLoaded());
    other.close();
    QFile::remove(otherPath);
}

void tst_RecordsSmoke::damagedRowsLoadSafely()
{
    // The library is closed while the file is edited directly, then reopened and the registry
    // reloaded, so the objects see only the edited rows.
    db->close();
    QString error;
    // A link of morphology 1 pointing to a region of morphology 79, a region
    // with a parameter too many, an organ of neither kind, unknown types.
    QVERIFY2(TestLibrary::exec(
                     path,
                     "PRAGMA ignore_check_constraints = ON;"
                     "INSERT INTO RegionsLink (Id, FromRegion, ToRegion, Dist, Ratio, Ang) VALUES "
                     "(5000, 1257, 1324, 10, 0.5, 1.0);"
                     "INSERT INTO RegionParam (Region, ParamInd, Value) VALUES (1259, 3, 7);"
                     "INSERT INTO Organ (Region, VecX, VecY, SpotOrgan, LineOrgan) VALUES (1340, "
                     "0, 0, NULL, NULL);"
                     "UPDATE Region SET Type = 77 WHERE Id = 1339;"
                     "UPDATE SpotOrgan SET Type = 99 WHERE Id = 1983;",
                     &error),
             qPrintable(error));
    QCOMPARE(db->open(path), int(DB::Opened));
    QVERIFY(TypeRegistry::instance()->load(db));

    Morphology damaged(1, db, false);
    // The link into another morphology's region is not loaded: there are still 3 links, and the
    // trunk keeps 2.
    QCOMPARE(damaged.links().size(), 3);
    Region *trunk = nullptr;
    Region *tail = nullptr;
    Region *neck = nullptr;
    Region *head = nullptr;
    for (Region *region : damaged.regions()) {
        if (region->id() == 1257)
            trunk = region;
        else if (region->id() == 1259)
            tail = region;
        else if (region->id() == 1339)
            neck = region;
        else if (region->id() == 1340)
            head = region;
    }
    QVERIFY(trunk && tail && neck && head);
    QCOMPARE(trunk->links().size(), 2);
    QCOMPARE(tail->params().size(), 4); // loaded as stored
    // The organ of neither kind is skipped, so the head keeps its 4 organs. The neck, with unknown
    // type 77, loads with a null type.
    QCOMPARE(head->organs().size(), 4);
    QVERIFY(neck->type() == nullptr);
    Morphology copy(damaged, false);
    QVERIFY(copy == damaged);
    // The copied trunk (type 2) differs from the neck, which has no type.
    QVERIFY(!(*regionOfType(copy, 2) == *neck));
    bool unknownSpot = false;
    // A spot organ of unknown type 99 reports an empty type name.
    for (const Organ *organ : head->organs())
        unknownSpot = unknownSpot || organ->typeName().isEmpty();
    QVERIFY(unknownSpot);

    // Adjusting fits the count first and never leaves the list.
    tail->links().first()->setAngle(0.3, tail);
    QCOMPARE(tail->params().size(), 4); // one link: turning changes nothing
    Region *extra = damaged.addRegion(TypeRegistry::instance()->regionType(5));
    // A second link makes the count two, one per link, with indices renumbered. Detaching it
    // leaves one link and three parameters.
    damaged.addLink(tail, extra, 20, 6.0, 0.5);
    QCOMPARE(tail->params().size(), 2);
    QVERIFY(indicesInOrder(tail));
    tail->links().last()->detach();
    QCOMPARE(tail->params().size(), 3);
}

TARVEL_TEST_MAIN(tst_RecordsSmoke)
#include "tst_records_smoke.moc"
