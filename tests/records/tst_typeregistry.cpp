/*
 * Tests TypeRegistry, a single object per process that holds the lookup records: region, spot
 * organ and line organ types, evidences and organ pictures. It checks the registry's built-in
 * defaults, what load reads and what it replaces, and lookup by id around gaps and out-of-range
 * ids. It also checks how evidence saves keep the registry in step with the file, and that lookup
 * records and their referrers write no lookup rows. Each test makes its own library with
 * TestLibrary, opens it in a DB on the stack and loads the registry from it. cleanup puts the
 * defaults back, and registry lists are compared with the file as lists of id and name pairs.
 */
#include "DB.h"
#include "Evidence.h"
#include "Gene.h"
#include "LineOrganType.h"
#include "OrganExpression.h"
#include "RegionType.h"
#include "SpotOrganType.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <functional>

#include <QImage>
#include <QPixmap>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

// Picks a lookup record out of the registry, or makes a copy of one.
using LookupSource = std::function<DBElement *(TypeRegistry *)>;
Q_DECLARE_METATYPE(LookupSource)

namespace {

// An id and name pair, the form in which registry lists and file rows are compared. operator== and
// the QTest::toString specialization below let QCOMPARE compare lists of them and print both sides
// on failure.
struct Row
{
    int id;
    QString name;
    bool operator==(const Row &other) const { return id == other.id && name == other.name; }
};

} // namespace

namespace QTest {
// Prints a Row as "(id, name)". The string is copied with qstrdup because QTest takes the buffer
// and frees it.
template<>
char *toString(const Row &row)
{
    return qstrdup(qPrintable(QStringLiteral("(%1, %2)").arg(row.id).arg(row.name)));
}
} // namespace QTest

namespace {

// Turns any list of records with id() and name() into Rows, keeping the list's order.
template<typename T>
QList<Row> rows(const QList<T *> &list)
{
    QList<Row> result;
    for (const T *record : list)
        result << Row {record->id(), record->name()};
    return result;
}

// The rows of a lookup table as the file holds them, in row order.
QList<Row> fileRows(const QString &path, const QString &table)
{
    // Ids and names come from two queries with no ORDER BY and are paired by position. The loop
    // stops at the shorter of the two lists.
    const QVariantList ids
            = TestLibrary::column(path, QStringLiteral("SELECT Id FROM %1").arg(table));
    const QVariantList names
            = TestLibrary::column(path, QStringLiteral("SELECT Name FROM %1").arg(table));
    QList<Row> result;
    for (int i = 0; i < ids.size() && i < names.size(); ++i)
        result << Row {ids.at(i).toInt(), names.at(i).toString()};
    return result;
}

// Numbers the names from 1 in order. For example, {"Head", "Trunk"} gives (1, Head) and (2,
// Trunk), which is how default and seeded ids are expected to run.
QList<Row> numbered(const QStringList &names)
{
    QList<Row> result;
    for (int i = 0; i < names.size(); ++i)
        result << Row {i + 1, names.at(i)};
    return result;
}

QStringList ontologyIds(const QList<Evidence *> &list)
{
    QStringList result;
    for (const Evidence *evidence : list)
        result << evidence->ontologyId();
    return result;
}

// Joins Name and OntologyId with '|' so that one compare checks both. When the query yields no
// value the result is a null string.
QString evidenceRow(const QString &path, int id)
{
    const QVariantList row = TestLibrary::column(
            path,
            QStringLiteral("SELECT Name || '|' || OntologyId FROM Evidence WHERE Id = %1").arg(id));
    return row.isEmpty() ? QString() : row.first().toString();
}

// Gives the table's row count, or -1 when the query yields no value.
int count(const QString &path, const QString &table)
{
    const QVariantList row
            = TestLibrary::column(path, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return row.isEmpty() ? -1 : row.first().toInt();
}

// The tables behind the registry's five lists. They are emptied, counted or damaged one by one.
const QStringList lookupTables {QStringLiteral("RegionType"), QStringLiteral("SpotOrganType"),
                                QStringLiteral("LineOrganType"), QStringLiteral("Evidence"),
                                QStringLiteral("OrganExpression")};

// The names of the fifteen organ pictures in a new library, in id order, so numbered() gives them
// ids 1 to 15.
const QStringList organNames {"Brain",
                              "Eye",
                              "Definitive Pharynx",
                              "Ventral Nerve Cord",
                              "Neoblast",
                              "Digestive System",
                              "Anterior Primary Gut Branch",
                              "Left Posterior Primary Gut Branch",
                              "Right Posterior Primary Gut Branch",
                              "Parenchymal Compartment",
                              "Auricles",
                              "Anterior Sensory Cells",
                              "Ovary",
                              "Testis",
                              "Protonephridia"};

// True only if every pixel is pure red once converted to RGB32, which drops alpha. A pixmap with
// no pixels also gives true.
bool allRed(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 0, 0))
                return false;
        }
    }
    return true;
}

// A row of one table that refers to a lookup record, saved the way records
// save their references.
class LookupUser : public DBElement
{
public:
    // Holds the lookup record by pointer only and never deletes it. Here the registry, or the
    // test's own copy, keeps it alive.
    LookupUser(const QString &table, const QString &column, DBElement *lookup)
        : column(column)
        , lookup(lookup)
        , data(table)
    { }
    int id() const override { return data.id(); }
    // Saves a new row whose only value is the lookup record, passed as a DBElement for column, and
    // whose second list is empty. The test then checks which statements this causes.
    int submit(DB *db) override { return data.submit(db, {{column, lookup}}, {}); }
    bool erase() override { return data.erase(); }

    QString column;
    DBElement *lookup;
    DBElementData data;
};

} // namespace

class TestTypeRegistry : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // First: the registry is one per process.
    void defaultsBeforeAnyLoad();

    void loadReadsLibraryRows();
    void loadingAgainMakesNewObjects();
    void secondLibraryReplacesEveryList();
    void lookupById_data();
    void lookupById();
    void emptyLookupTablesGiveEmptyLists();
    void undecodablePictureIsRed_data();
    void undecodablePictureIsRed();
    void seedPicturesDecodeToMaskSize();
    void newEvidenceIsStoredAndRegistered();
    void editedEvidenceUpdatesRegistryInPlace_data();
    void editedEvidenceUpdatesRegistryInPlace();
    void evidenceOfAnotherLibraryStaysOut();
    void evidenceOfUndoneSaveStaysOut_data();
    void evidenceOfUndoneSaveStaysOut();
    void lookupRecordsWriteNothing_data();
    void lookupRecordsWriteNothing();
    void savingAReferrerWritesNoLookupRow_data();
    void savingAReferrerWritesNoLookupRow();
    void damagedLibraryFailsToLoad_data();
    void damagedLibraryFailsToLoad();
};

void TestTypeRegistry::cleanup()
{
    // The registry must not keep a DB of a finished test.
    TypeRegistry::instance()->buildDefaults();
}

// The defaults number their records from 1. spotOrganType(2) finds Brain, and regionType(4) lies
// past the three default region types, so it gives null.
void TestTypeRegistry::defaultsBeforeAnyLoad()
{
    const TypeRegistry *registry = TypeRegistry::instance();
    QCOMPARE(rows(registry->regionTypes()), numbered({"Head", "Trunk", "Tail"}));
    QCOMPARE(rows(registry->spotOrganTypes()), numbered({"Eye", "Brain", "Phar."}));
    QCOMPARE(rows(registry->lineOrganTypes()), numbered({"VNC"}));
    QVERIFY(registry->evidences().isEmpty());
    QVERIFY(registry->organExpressions().isEmpty());
    QCOMPARE(registry->spotOrganType(2)->name(), QStringLiteral("Brain"));
    QVERIFY(!registry->regionType(4));
}

void TestTypeRegistry::loadReadsLibraryRows()
{
    const QString path = TestLibrary::create("a.trd");
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));

    // The library's rows replace the defaults: there are five region types, spot type 2 is RBrain,
    // and a fourth spot type is LBrain.
    QCOMPARE(rows(registry->regionTypes()), numbered({"Head", "Trunk", "Tail", "Neck", "Blast."}));
    QCOMPARE(rows(registry->spotOrganTypes()), numbered({"Eye", "RBrain", "Phar.", "LBrain"}));
    QCOMPARE(registry->spotOrganTypes().at(1)->name(), QStringLiteral("RBrain"));
    QCOMPARE(rows(registry->lineOrganTypes()), numbered({"VNC"}));
    QCOMPARE(rows(registry->evidences()),
             numbered({"Unknown", "spatial pattern of protein expression evidence",
                       "spatial pattern of transcript expression evidence"}));
    QCOMPARE(ontologyIds(registry->evidences()),
             (QStringList {"unknown", "ECO:0000045", "ECO:0000047"}));
    QCOMPARE(rows(registry->organExpressions()), numbered(organNames));
    // Every seeded organ picture row holds data, and a failure message names the organ whose data
    // is empty.
    for (const OrganExpression *organ : registry->organExpressions())
        QVERIFY2(!organ->data().isEmpty(), qPrintable(organ->name()));
}

void TestTypeRegistry::loadingAgainMakesNewObjects()
{
    const QString path = TestLibrary::create("a.trd");
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    const QList<Row> regions = rows(registry->regionTypes());
    const QList<Row> spots = rows(registry->spotOrganTypes());
    const QList<Row> lines = rows(registry->lineOrganTypes());
    const QList<Row> evidences = rows(registry->evidences());
    const QList<Row> organs = rows(registry->organExpressions());
    // An object kept over the load would keep this change.
    registry->evidences().at(0)->setName(QStringLiteral("changed in memory"));

    // After the reload the first evidence has its file name again. So load made a new object
    // instead of keeping the one renamed in memory.
    QVERIFY(registry->load(&db));
    QCOMPARE(rows(registry->regionTypes()), regions);
    QCOMPARE(rows(registry->spotOrganTypes()), spots);
    QCOMPARE(rows(registry->lineOrganTypes()), lines);
    QCOMPARE(rows(registry->evidences()), evidences);
    QCOMPARE(rows(registry->organExpressions()), organs);
}

void TestTypeRegistry::secondLibraryReplacesEveryList()
{
    const QString first = TestLibrary::create("a.trd");
    const QString second = TestLibrary::create("b.trd");
    // The second library differs in each table. A region type is renamed and one added, a spot
    // type is removed and one renamed, and a line type is added. Evidences are cut to one renamed
    // row, and organ pictures are cut to three with one renamed.
    QVERIFY(TestLibrary::exec(
            second,
            QStringLiteral("UPDATE RegionType SET Name = 'Blastema' WHERE Id = 5;"
                           "INSERT INTO RegionType (Id, Name) VALUES (6, 'Pharynx region');"
                           "DELETE FROM SpotOrganType WHERE Id = 4;"
                           "UPDATE SpotOrganType SET Name = 'Brain' WHERE Id = 2;"
                           "INSERT INTO LineOrganType (Id, Name) VALUES (2, 'Gut');"
                           "DELETE FROM Evidence WHERE Id > 1;"
                           "UPDATE Evidence SET Name = 'None', OntologyId = 'ECO:0000000';"
                           "DELETE FROM OrganExpression WHERE Id > 3;"
                           "UPDATE OrganExpression SET Name = 'Head organ' WHERE Id = 2;")));
    DB a;
    DB b;
    QCOMPARE(a.open(first), int(DB::Opened));
    QCOMPARE(b.open(second), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&a));
    // After loading a and then b, nothing of a may remain: each list must equal b's rows as the
    // file holds them.
    QVERIFY(registry->load(&b));

    QCOMPARE(rows(registry->regionTypes()), fileRows(second, "RegionType"));
    QCOMPARE(rows(registry->spotOrganTypes()), fileRows(second, "SpotOrganType"));
    QCOMPARE(rows(registry->lineOrganTypes()), fileRows(second, "LineOrganType"));
    QCOMPARE(rows(registry->evidences()), fileRows(second, "Evidence"));
    QCOMPARE(ontologyIds(registry->evidences()), QStringList {"ECO:0000000"});
    QCOMPARE(rows(registry->organExpressions()), fileRows(second, "OrganExpression"));
    // Six region types are the five seeded plus the one inserted. Three organ pictures are left
    // after those with Id > 3 were deleted.
    QCOMPARE(registry->regionTypes().size(), 6);
    QCOMPARE(registry->organExpressions().size(), 3);
}

void TestTypeRegistry::lookupById_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name"); // null: no record

    // The library has no region type 2: later ids are not at position id - 1.
    QTest::newRow("region 1") << "region" << 1 << "Head";
    QTest::newRow("region in a gap") << "region" << 2 << QString();
    QTest::newRow("region after a gap") << "region" << 3 << "Tail";
    QTest::newRow("region last") << "region" << 5 << "Blast.";
    QTest::newRow("region past the end") << "region" << 6 << QString();
    QTest::newRow("region 0") << "region" << 0 << QString();
    QTest::newRow("region -1") << "region" << -1 << QString();
    // The int limits must give null, like any other id that no record has.
    QTest::newRow("region minimum") << "region" << std::numeric_limits<int>::min() << QString();
    QTest::newRow("spot 4") << "spot" << 4 << "LBrain";
    QTest::newRow("spot 5") << "spot" << 5 << QString();
    QTest::newRow("spot 0") << "spot" << 0 << QString();
    QTest::newRow("spot -2") << "spot" << -2 << QString();
    QTest::newRow("line 1") << "line" << 1 << "VNC";
    QTest::newRow("line 2") << "line" << 2 << QString();
    QTest::newRow("line 0") << "line" << 0 << QString();
    QTest::newRow("line -1") << "line" << -1 << QString();
    QTest::newRow("evidence 3") << "evidence" << 3
                                << "spatial pattern of transcript expression evidence";
    QTest::newRow("evidence 4") << "evidence" << 4 << QString();
    QTest::newRow("evidence 0") << "evidence" << 0 << QString();
    QTest::newRow("evidence -3") << "evidence" << -3 << QString();
    QTest::newRow("organ 15") << "organ" << 15 << "Protonephridia";
    QTest::newRow("organ 16") << "organ" << 16 << QString();
    QTest::newRow("organ 0") << "organ" << 0 << QString();
    QTest::newRow("organ -1") << "organ" << -1 << QString();
    QTest::newRow("organ maximum") << "organ" << std::numeric_limits<int>::max() << QString();
}

void TestTypeRegistry::lookupById()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(QString, name);

    const QString path = TestLibrary::create("a.trd");
    // Deleting region type 2 leaves ids 1, 3, 4 and 5 at list positions 0 to 3. Id 3 is found at
    // position 1, and id 5 at position 3.
    QVERIFY(TestLibrary::exec(path, QStringLiteral("DELETE FROM RegionType WHERE Id = 2;")));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));

    // record stays null when the lookup finds nothing, and found stays a null string.
    DBElement *record = nullptr;
    QString found;
    if (kind == "region") {
        RegionType *type = registry->regionType(id);
        record = type;
        found = type ? type->name() : QString();
    } else if (kind == "spot") {
        SpotOrganType *type = registry->spotOrganType(id);
        record = type;
        found = type ? type->name() : QString();
    } else if (kind == "line") {
        LineOrganType *type = registry->lineOrganType(id);
        record = type;
        found = type ? type->name() : QString();
    } else if (kind == "evidence") {
        Evidence *evidence = registry->evidence(id);
        record = evidence;
        found = evidence ? evidence->name() : QString();
    } else {
        OrganExpression *organ = registry->organExpression(id);
        record = organ;
        found = organ ? organ->name() : QString();
    }
    // A null expected name means no record may be found for the id.
    if (name.isNull()) {
        QVERIFY(!record);
        return;
    }
    QVERIFY(record);
    // The record found must carry the id asked for, and not only the right name.
    QCOMPARE(record->id(), id);
    QCOMPARE(found, name);
}

void TestTypeRegistry::emptyLookupTablesGiveEmptyLists()
{
    const QString path = TestLibrary::create("a.trd");
    // All five lookup tables are emptied, yet load still succeeds and every list is empty. Lookups
    // by the first id then give null.
    for (const QString &table : lookupTables)
        QVERIFY(TestLibrary::exec(path, QStringLiteral("DELETE FROM %1;").arg(table)));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    QVERIFY(registry->regionTypes().isEmpty());
    QVERIFY(registry->spotOrganTypes().isEmpty());
    QVERIFY(registry->lineOrganTypes().isEmpty());
    QVERIFY(registry->evidences().isEmpty());
    QVERIFY(registry->organExpressions().isEmpty());
    QVERIFY(!registry->regionType(1));
    QVERIFY(!registry->organExpression(1));
}

void TestTypeRegistry::undecodablePictureIsRed_data()
{
    QTest::addColumn<QString>("data"); // an SQL expression

    QTest::newRow("null") << "NULL";
    QTest::newRow("empty") << "X''";
    QTest::newRow("text") << "'not a picture'";
    QTest::newRow("bytes") << "X'00FF00FF1234'";
    // The PNG signature and the start of its header, cut off.
    QTest::newRow("cut picture") << "substr(Data, 1, 40)";
}

void TestTypeRegistry::undecodablePictureIsRed()
{
    QFETCH(QString, data);

    const QString path = TestLibrary::create("a.trd");
    // Only organ 4's Data is replaced by the row's SQL expression. The cut picture case takes the
    // first 40 bytes of the data that row already holds.
    QVERIFY(TestLibrary::exec(
            path, QStringLiteral("UPDATE OrganExpression SET Data = %1 WHERE Id = 4;").arg(data)));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));

    // Loaded straight from the library by id, without going through the registry.
    const OrganExpression organ(4, &db);
    QCOMPARE(organ.name(), QStringLiteral("Ventral Nerve Cord"));
    const QPixmap picture = organ.pixmap();
    // Data that cannot be decoded gives a 100 by 100 picture that is all red.
    QCOMPARE(picture.size(), QSize(100, 100));
    QVERIFY(allRed(picture));
}

void TestTypeRegistry::seedPicturesDecodeToMaskSize()
{
    const QString path = TestLibrary::create("a.trd");
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    // The stored data and the registry's pictures are paired by index, so the test expects both in
    // the same row order.
    const QVariantList stored
            = TestLibrary::column(path, QStringLiteral("SELECT Data FROM OrganExpression"));
    QCOMPARE(stored.size(), 15);

    for (int i = 0; i < 15; ++i) {
        const OrganExpression *organ = registry->organExpressions().at(i);
        const QImage mask = QImage::fromData(stored.at(i).toByteArray());
        QVERIFY(!mask.isNull());
        const QPixmap picture = organ->pixmap();
        QCOMPARE(picture.size(), mask.size());
        QVERIFY2(picture.width() >= 240 && picture.width() <= 344, qPrintable(organ->name()));
        QVERIFY2(picture.height() >= 1120 && picture.height() <= 1182, qPrintable(organ->name()));
        // The picture is the decoded mask at its own size, not the red one made for data that
        // cannot be decoded.
        QVERIFY(!allRed(picture));
    }
}

void TestTypeRegistry::newEvidenceIsStoredAndRegistered()
{
    const QString path = TestLibrary::create("a.trd");
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    // Held so the checks below can show that adding an evidence leaves the objects already
    // registered as they were.
    Evidence *before = registry->evidence(2);
    QVERIFY(before);

    int id = 0;
    {
        // The saved object is destroyed at the end of the block, before the registry is asked
        // about it. Its id must be above the three seeded evidences.
        Evidence created;
        created.setName(QStringLiteral("in situ hybridization evidence"));
        created.setOntologyId(QStringLiteral("ECO:0000049"));
        id = created.submit(&db);
        QVERIFY(id > 3);
        QCOMPARE(created.id(), id);
    }

    QCOMPARE(evidenceRow(path, id), QStringLiteral("in situ hybridization evidence|ECO:0000049"));
    // The registry keeps an object of its own: the saved one is gone by now.
    Evidence *registered = registry->evidence(id);
    QVERIFY(registered);
    QCOMPARE(registered->id(), id);
    QCOMPARE(registered->name(), QStringLiteral("in situ hybridization evidence"));
    QCOMPARE(registered->ontologyId(), QStringLiteral("ECO:0000049"));
    // Three seeded evidences plus the new one.
    QCOMPARE(registry->evidences().size(), 4);
    // The same pointer as before, so the registry added to its list and left the existing objects
    // in place.
    QCOMPARE(registry->evidence(2), before);
    QCOMPARE(before->name(), QStringLiteral("spatial pattern of protein expression evidence"));
    QCOMPARE(before->ontologyId(), QStringLiteral("ECO:0000045"));
}

void TestTypeRegistry::editedEvidenceUpdatesRegistryInPlace_data()
{
    QTest::addColumn<QString>("source");

    // Evidence 3 is edited three ways: through a copy loaded from the file, through a copy of the
    // registry's object that keeps its id, and through the registry's object itself.
    QTest::newRow("loaded copy") << "loaded";
    QTest::newRow("copy with id") << "copy";
    QTest::newRow("registry object") << "registry";
}

void TestTypeRegistry::editedEvidenceUpdatesRegistryInPlace()
{
    QFETCH(QString, source);

    const QString path = TestLibrary::create("a.trd");
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    Evidence *held = registry->evidence(3);
    const QList<Evidence *> list = registry->evidences();

    QScopedPointer<Evidence> owned;
    Evidence *edited = held;
    // owned stays empty in the registry case, so there edited is the registry's object. The true
    // passed to the copy keeps the id, so its save updates row 3.
    if (source == "loaded")
        owned.reset(new Evidence(3, &db));
    else if (source == "copy")
        owned.reset(new Evidence(*held, true));
    // Whichever object was chosen, edited points at it, and the same two setters and submit
    // follow.
    if (owned)
        edited = owned.data();
    edited->setName(QStringLiteral("RNA in situ"));
    edited->setOntologyId(QStringLiteral("ECO:0000046"));
    QCOMPARE(edited->submit(&db), 3);
    // The copy is destroyed before the checks, so only the registry's own object can still show
    // the edit.
    owned.reset();

    QCOMPARE(evidenceRow(path, 3), QStringLiteral("RNA in situ|ECO:0000046"));
    // Still three rows, so the edit updated row 3 and did not insert a new one.
    QCOMPARE(count(path, "Evidence"), 3);
    // The list holds the same pointers in the same order, and the held object itself now carries
    // the new values.
    QCOMPARE(registry->evidences(), list);
    QCOMPARE(held->name(), QStringLiteral("RNA in situ"));
    QCOMPARE(held->ontologyId(), QStringLiteral("ECO:0000046"));
    QCOMPARE(held->id(), 3);
}

void TestTypeRegistry::evidenceOfAnotherLibraryStaysOut()
{
    const QString first = TestLibrary::create("a.trd");
    const QString second = TestLibrary::create("b.trd");
    DB a;
    DB b;
    QCOMPARE(a.open(first), int(DB::Opened));
    QCOMPARE(b.open(second), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&a));
    const QList<Evidence *> list = registry->evidences();

    Evidence created;
    created.setName(QStringLiteral("imported"));
    created.setOntologyId(QStringLiteral("ECO:0000001"));
    // b.trd starts with the same three evidences, so the new one gets id 4 there.
    const int createdId = created.submit(&b);
    QCOMPARE(createdId, 4);
    Evidence edited(1, &b);
    edited.setName(QStringLiteral("edited elsewhere"));
    QCOMPARE(edited.submit(&b), 1);
    // An evidence of the open library saved into another one is a new row there.
    Evidence moved(2, &a);
    // An evidence read from a and saved into b becomes a new row in b, taking id 5 after the 4
    // above.
    const int movedId = moved.submit(&b);
    QCOMPARE(movedId, 5);

    QCOMPARE(evidenceRow(second, 4), QStringLiteral("imported|ECO:0000001"));
    // Row 1 keeps its OntologyId of unknown, because only the name was set.
    QCOMPARE(evidenceRow(second, 1), QStringLiteral("edited elsewhere|unknown"));
    QCOMPARE(count(first, "Evidence"), 3);
    // The registry, loaded from a, gains nothing from saves into b. Ids 4 and 5 are absent, and
    // ids 1 and 2 keep the names that a holds.
    QCOMPARE(registry->evidences(), list);
    QVERIFY(!registry->evidence(4));
    QVERIFY(!registry->evidence(5));
    QCOMPARE(registry->evidence(1)->name(), QStringLiteral("Unknown"));
    QCOMPARE(registry->evidence(2)->name(),
             QStringLiteral("spatial pattern of protein expression evidence"));
}

void TestTypeRegistry::evidenceOfUndoneSaveStaysOut_data()
{
    QTest::addColumn<int>("id"); // 0: a new evidence type

    QTest::newRow("new evidence") << 0;
    QTest::newRow("edit through a loaded copy") << 3;
}

void TestTypeRegistry::evidenceOfUndoneSaveStaysOut()
{
    QFETCH(int, id);

    const QString path = TestLibrary::create("a.trd");
    // The gene is added before the file opens, so the gene of the same name saved below is
    // expected to fail with 0.
    QVERIFY(TestLibrary::exec(path, QStringLiteral("INSERT INTO Gene (Name) VALUES ('wnt-1');")));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    const QList<Row> before = rows(registry->evidences());

    // A caller's transaction that fails after the evidence was saved in it.
    QVERIFY(db.beginTransaction());
    QScopedPointer<Evidence> evidence(id ? new Evidence(id, &db) : new Evidence);
    evidence->setName(QStringLiteral("undone"));
    // The evidence is saved inside the caller's transaction that was begun above, and it succeeds
    // there.
    QVERIFY(evidence->submit(&db) > 0);
    Gene duplicate;
    duplicate.setName(QStringLiteral("wnt-1"));
    // The duplicate gene's save returns 0 inside the same transaction.
    QCOMPARE(duplicate.submit(&db), 0);
    // endTransaction returns false after the gene's failure, and the evidence save has to be
    // undone with everything else.
    QVERIFY(!db.endTransaction());

    // The file's evidence rows are the same as before the transaction began.
    QCOMPARE(fileRows(path, "Evidence"), before);
    // The registry holds what the file holds.
    QCOMPARE(rows(registry->evidences()), before);
}

void TestTypeRegistry::lookupRecordsWriteNothing_data()
{
    QTest::addColumn<LookupSource>("source");
    QTest::addColumn<bool>("copy"); // else the registry's own object
    QTest::addColumn<int>("id");

    // Registry objects are saved as they are. Copies are made with new, and the test owns them.
    QTest::newRow("region type") << LookupSource([](TypeRegistry *r) -> DBElement * {
        return r->regionType(4);
    }) << false << 4;
    QTest::newRow("spot organ type")
            << LookupSource([](TypeRegistry *r) -> DBElement * { return r->spotOrganType(2); })
            << false << 2;
    QTest::newRow("line organ type")
            << LookupSource([](TypeRegistry *r) -> DBElement * { return r->lineOrganType(1); })
            << false << 1;
    QTest::newRow("organ picture")
            << LookupSource([](TypeRegistry *r) -> DBElement * { return r->organExpression(7); })
            << false << 7;
    // Pattern organs keep copies of the pictures; with the id they keep the row.
    QTest::newRow("organ picture copy") << LookupSource([](TypeRegistry *r) -> DBElement * {
        return new OrganExpression(*r->organExpression(7), true);
    }) << true << 7;
    // Without the id the copy's save returns 0, and it still writes nothing.
    QTest::newRow("organ picture copy without id")
            << LookupSource([](TypeRegistry *r) -> DBElement * {
                   return new OrganExpression(*r->organExpression(7), false);
               })
            << true << 0;
}

void TestTypeRegistry::lookupRecordsWriteNothing()
{
    QFETCH(LookupSource, source);
    QFETCH(bool, copy);
    QFETCH(int, id);

    const QString path = TestLibrary::create("a.trd");
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    DBElement *record = source(registry);
    QVERIFY(record);
    // Only copies are deleted at the end, and the registry keeps its own objects.
    QScopedPointer<DBElement> owned(copy ? record : nullptr);
    // The whole file's bytes are taken before the save, so that any change at all to the file can
    // be seen.
    const QByteArray before = TestLibrary::bytes(path);

    StatementTrace trace(&db);
    // submit returns the record's id, which is 0 for the copy without one. The trace must hold no
    // statement at all, read or write.
    QCOMPARE(record->submit(&db), id);
    QCOMPARE(trace.statements(), QStringList());
    QCOMPARE(TestLibrary::bytes(path), before);
}

void TestTypeRegistry::savingAReferrerWritesNoLookupRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<LookupSource>("source");
    QTest::addColumn<int>("id");

    // Each referrer table has a lookup column. RegionExpression.RegionType points at region type
    // 5, and ExpressionPatternOrgan.OrganExpression points at organ picture 12.
    QTest::newRow("region share") << "RegionExpression"
                                  << "RegionType"
                                  << LookupSource([](TypeRegistry *r) -> DBElement * {
                                         return r->regionType(5);
                                     })
                                  << 5;
    QTest::newRow("pattern organ")
            << "ExpressionPatternOrgan"
            << "OrganExpression"
            << LookupSource([](TypeRegistry *r) -> DBElement * { return r->organExpression(12); })
            << 12;
}

void TestTypeRegistry::savingAReferrerWritesNoLookupRow()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(LookupSource, source);
    QFETCH(int, id);

    const QString path = TestLibrary::create("a.trd");
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    QVERIFY(registry->load(&db));
    // Each lookup table's row count before the save, compared with its count after.
    QHash<QString, int> counts;
    for (const QString &lookup : lookupTables)
        counts.insert(lookup, count(path, lookup));

    LookupUser user(table, column, source(registry));
    StatementTrace trace(&db);
    const int userId = user.submit(&db);
    QVERIFY(userId > 0);

    const QStringList writes = trace.writes();
    // Exactly three writes: the begin of a transaction, one INSERT into the referrer table, and
    // the commit. So no statement writes a lookup row.
    QCOMPARE(writes.size(), 3);
    QCOMPARE(writes.first(), QStringLiteral("BEGIN TRANSACTION;"));
    QVERIFY2(writes.at(1).startsWith(QStringLiteral("INSERT INTO %1 ").arg(table)),
             qPrintable(writes.at(1)));
    QCOMPARE(writes.last(), QStringLiteral("COMMIT;"));
    for (const QString &lookup : lookupTables)
        QCOMPARE(count(path, lookup), counts.value(lookup));
    const QVariantList stored = TestLibrary::column(
            path, QStringLiteral("SELECT %1 FROM %2 WHERE Id = %3").arg(column, table).arg(userId));
    // The referrer row stores the lookup's id as an integer, which comes back as a qlonglong.
    QCOMPARE(stored, QVariantList {qlonglong(id)});
}

void TestTypeRegistry::damagedLibraryFailsToLoad_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("dropped"); // else its pages are overwritten

    for (const QString &table : lookupTables) {
        // Two rows per lookup table: one where the table is dropped, and one where
        // createWithDamagedTable overwrites its pages.
        QTest::addRow("%s dropped", qPrintable(table)) << table << true;
        QTest::addRow("%s damaged", qPrintable(table)) << table << false;
    }
}

void TestTypeRegistry::damagedLibraryFailsToLoad()
{
    QFETCH(QString, table);
    QFETCH(bool, dropped);

    QString path;
    if (dropped) {
        path = TestLibrary::create("a.trd");
        QVERIFY(TestLibrary::exec(path, QStringLiteral("DROP TABLE %1;").arg(table)));
    } else {
        path = TestLibrary::createWithDamagedTable("a.trd", table);
    }
    QVERIFY(!path.isEmpty());
    DB db;
    // The file still opens, and the damage only shows when load reads the table.
    QCOMPARE(db.open(path), int(DB::Opened));
    TypeRegistry *registry = TypeRegistry::instance();
    // load must return false for any one dropped or damaged lookup table.
    QVERIFY(!registry->load(&db));
    // What could not be read gives no records, and asking for them is safe.
    QVERIFY(!registry->regionType(0));
    // The results are not checked. These calls only have to return, whatever the registry kept
    // from the failed load.
    registry->regionType(1);
    registry->evidence(1);
    registry->organExpression(1);
}

TARVEL_TEST_MAIN(TestTypeRegistry)
#include "tst_typeregistry.moc"
