/*
 * Checks the Drug, Gene and Publication records against a small fixture library: loading, copying
 * with and without id, value equality, assignment, copyValues, erasing, saving into a second
 * library, updating a row that has vanished, and saving inside the caller's transaction. Each
 * check is written once as a member template, and the Kind traits tell it the table, the unique
 * column, the members as text and how to change the key. The DISPATCH macro picks the template
 * instance from the data row's kind string. init builds a.trd and fills it with fixtureRows, and
 * openOther builds b.trd only for the tests that need it. Error reports are checked by counting
 * the store's lines in the process log out.log before and after each step.
 */
#include "DB.h"
#include "Drug.h"
#include "Gene.h"
#include "Publication.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"

#include <QDate>
#include <QFile>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// What the tests need to know of each record class: its table, the column
// that must be unique, and its members as text in column order.
template<typename R>
struct Kind;

// A drug has a single member, its unique name.
template<>
struct Kind<Drug>
{
    static QString table() { return QStringLiteral("Drug"); }
    static QString key() { return QStringLiteral("Name"); }
    static QStringList members(const Drug &r) { return {r.name()}; }
    static void setKey(Drug &r, const QString &value) { r.setName(value); }
};

// Gene members come in column order. NULL columns read back as empty strings.
template<>
struct Kind<Gene>
{
    static QString table() { return QStringLiteral("Gene"); }
    static QString key() { return QStringLiteral("Name"); }
    static QStringList members(const Gene &r)
    {
        return {r.name(), r.uniprotId(), r.smedGD(), r.genBankId()};
    }
    static void setKey(Gene &r, const QString &value) { r.setName(value); }
};

// The year is turned into text, so a NULL or missing year shows up as "0".
template<>
struct Kind<Publication>
{
    static QString table() { return QStringLiteral("Publication"); }
    static QString key() { return QStringLiteral("Title"); }
    static QStringList members(const Publication &r)
    {
        return {r.title(), r.url(), QString::number(r.year())};
    }
    static void setKey(Publication &r, const QString &value) { r.setTitle(value); }
};

// Rows 1 and 2 of each table; row 2 refers to nothing and holds NULLs.
const char *const fixtureRows
        = "INSERT INTO Drug (Id, Name) VALUES (1, 'nocodazole'), (2, 'colchicine');"
          "INSERT INTO Gene (Id, Name, UniprotId, SmedGD, GenBankId) VALUES "
          "(1, 'wnt-1', 'Q9U5', 'SMED_00001', 'AB000001'), (2, 'hox', NULL, NULL, NULL),"
          "(3, 'β-catenin-1', 'Ü7', '', 'X1');"
          "INSERT INTO Publication (Id, Title, URL, Year) VALUES "
          "(1, 'Regeneration', 'http://a', 2011), (2, 'Polarity', NULL, NULL);";

// The log is one per process and stays open: tests look at the record
// store's lines they add.
QStringList logEntries()
{
    // The file is read fresh on each call. A missing log gives an empty list, and other log lines
    // are dropped, so only the store's entries are compared.
    QFile file(QStringLiteral("out.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .filter(QStringLiteral("DBElementData:"));
}

int count(DB &db, const QString &table)
{
    // Counts through the record store's own connection, unlike rowExists, which reads the file by
    // path.
    return db.count(table);
}

bool rowExists(const QString &path, const QString &table, int id)
{
    // Reads the file directly, so the result does not depend on what the DB object has cached.
    return !TestLibrary::column(
                    path, QStringLiteral("SELECT Id FROM %1 WHERE Id = %2").arg(table).arg(id))
                    .isEmpty();
}

// An INSERT of one Gene or Publication row with the given column values.
QString insertStatement(const QString &kind, int id, const QVariantList &values)
{
    // Any kind other than Gene gets the Publication columns, so only Gene and Publication rows can
    // be built. values must follow the column order after Id.
    const QString columns = kind == QLatin1String("Gene")
            ? QStringLiteral("Id, Name, UniprotId, SmedGD, GenBankId")
            : QStringLiteral("Id, Title, URL, Year");
    // Each value goes through TestLibrary::literal, which is how a null QVariant is handed to SQL
    // alongside text and numbers.
    QStringList texts {QString::number(id)};
    for (const QVariant &value : values)
        texts << TestLibrary::literal(value);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
            .arg(kind, columns, texts.join(QStringLiteral(", ")));
}

} // namespace

// Each *_data slot fills rows with a kind, and the matching slot forwards to its template through
// DISPATCH or an if on the kind.
class TestReferenceRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadReadsEveryColumn_data();
    void loadReadsEveryColumn();
    void newPublicationHasCurrentYear();
    void copyWithoutIdIsANewRow_data();
    void copyWithoutIdIsANewRow();
    void copyWithIdUpdatesSameRow_data();
    void copyWithIdUpdatesSameRow();
    void equalityComparesValuesOnly_data();
    void equalityComparesValuesOnly();
    void assignmentTakesStoredRow_data();
    void assignmentTakesStoredRow();
    void copyValuesKeepsIdAndLibrary_data();
    void copyValuesKeepsIdAndLibrary();
    void eraseOfUnstoredRecordRunsNothing_data();
    void eraseOfUnstoredRecordRunsNothing();
    void eraseDeletesRow_data();
    void eraseDeletesRow();
    void eraseOfReferredRecordFails_data();
    void eraseOfReferredRecordFails();
    void saveIntoOtherLibraryInserts_data();
    void saveIntoOtherLibraryInserts();
    void updateOfVanishedRowFails_data();
    void updateOfVanishedRowFails();
    void saveInCallersTransactionCommitsOnce();

private:
    template<typename R>
    void loadReadsEveryColumnOf(int id, const QStringList &expected);
    template<typename R>
    void copyWithoutIdIsANewRowOf();
    template<typename R>
    void copyWithIdUpdatesSameRowOf();
    template<typename R>
    void equalityComparesValuesOnlyOf(const QString &kind, int member, const QVariant &first,
                                      const QVariant &second, bool equal);
    template<typename R>
    void assignmentTakesStoredRowOf(bool otherLibrary);
    template<typename R>
    void copyValuesKeepsIdAndLibraryOf();
    template<typename R>
    void eraseOfUnstoredRecordRunsNothingOf(const QString &state);
    template<typename R>
    void eraseDeletesRowOf();
    template<typename R>
    void eraseOfReferredRecordFailsOf(const QString &referrer);
    template<typename R>
    void saveIntoOtherLibraryInsertsOf();
    template<typename R>
    void updateOfVanishedRowFailsOf();

    // A second library whose rows of each table carry other ids and values.
    void openOther();

    QString path;
    DB *db = nullptr;
    // The second library stays unopened and other stays null unless a test calls openOther.
    QString otherPath;
    DB *other = nullptr;
};

// Runs check<R> args for the record class named by kind.
#define DISPATCH(kind, check, args) \
    do { \
        if (kind == QLatin1String("Drug")) \
            check<Drug> args; \
        else if (kind == QLatin1String("Gene")) \
            check<Gene> args; \
        else \
            check<Publication> args; \
    } while (false)

void TestReferenceRecords::init()
{
    // The fixture rows are executed on the file before the DB object opens it, so every record
    // sees them from its first query.
    path = TestLibrary::create(QStringLiteral("a.trd"));
    QVERIFY(!path.isEmpty());
    QString error;
    QVERIFY2(TestLibrary::exec(path, QString::fromUtf8(fixtureRows), &error), qPrintable(error));
    db = new DB;
    QCOMPARE(db->open(path), int(DB::Opened));
}

void TestReferenceRecords::cleanup()
{
    // Deleting a null pointer does nothing, so cleanup also works for tests that never opened the
    // second library.
    delete db;
    db = nullptr;
    delete other;
    other = nullptr;
}

void TestReferenceRecords::openOther()
{
    // Ids 4 and 5 are taken in every table, so the next row inserted into this library gets id 6.
    otherPath = TestLibrary::create(QStringLiteral("b.trd"));
    QVERIFY(!otherPath.isEmpty());
    QVERIFY(TestLibrary::exec(
            otherPath,
            QStringLiteral("INSERT INTO Drug (Id, Name) VALUES (4, 'b-drug'), (5, 'b-drug-2');"
                           "INSERT INTO Gene (Id, Name, UniprotId) VALUES (4, 'b-gene', 'P1'), (5, "
                           "'piwi-1', 'P2');"
                           "INSERT INTO Publication (Id, Title, Year) VALUES (4, 'b-paper', 1999), "
                           "(5, 'Stem cells', 2005);")));
    other = new DB;
    QCOMPARE(other->open(otherPath), int(DB::Opened));
}

void TestReferenceRecords::loadReadsEveryColumn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("drug") << "Drug" << 1 << QStringList {"nocodazole"};
    QTest::newRow("gene") << "Gene" << 1 << QStringList {"wnt-1", "Q9U5", "SMED_00001", "AB000001"};
    // NULL text columns load as empty strings, and a NULL year loads as 0.
    QTest::newRow("gene with NULL columns") << "Gene" << 2 << QStringList {"hox", "", "", ""};
    QTest::newRow("gene with other letters")
            << "Gene" << 3
            << QStringList {QString::fromUtf8("β-catenin-1"), QString::fromUtf8("Ü7"), "", "X1"};
    QTest::newRow("publication") << "Publication" << 1
                                 << QStringList {"Regeneration", "http://a", "2011"};
    QTest::newRow("publication with NULL columns")
            << "Publication" << 2 << QStringList {"Polarity", "", "0"};
    // A missing row loads as empty members. The record still reports the id it was asked for, 99.
    QTest::newRow("missing drug") << "Drug" << 99 << QStringList {""};
    QTest::newRow("missing gene") << "Gene" << 99 << QStringList {"", "", "", ""};
    QTest::newRow("missing publication") << "Publication" << 99 << QStringList {"", "", "0"};
}

void TestReferenceRecords::loadReadsEveryColumn()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(QStringList, expected);
    DISPATCH(kind, loadReadsEveryColumnOf, (id, expected));
}

template<typename R>
void TestReferenceRecords::loadReadsEveryColumnOf(int id, const QStringList &expected)
{
    // The record is loaded from db and checked member by member against the expected texts, and
    // for keeping the id it was given.
    const R record(id, db);
    QCOMPARE(Kind<R>::members(record), expected);
    QCOMPARE(record.id(), id);
}

void TestReferenceRecords::newPublicationHasCurrentYear()
{
    Publication publication;
    // A new Publication starts with the current year. Saved, it must be stored with SQLite type
    // integer, not text.
    const int year = QDate::currentDate().year();
    QCOMPARE(publication.year(), year);
    publication.setTitle(QStringLiteral("New"));
    const int id = publication.submit(db);
    QVERIFY(id > 0);
    QCOMPARE(Publication(id, db).year(), year);
    QCOMPARE(TestLibrary::column(
                     path,
                     QStringLiteral("SELECT typeof(Year) FROM Publication WHERE Id = %1").arg(id)),
             QVariantList {QStringLiteral("integer")});
}

void TestReferenceRecords::copyWithoutIdIsANewRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("drug") << "Drug";
    QTest::newRow("gene") << "Gene";
    QTest::newRow("publication") << "Publication";
}

void TestReferenceRecords::copyWithoutIdIsANewRow()
{
    QFETCH(QString, kind);
    DISPATCH(kind, copyWithoutIdIsANewRowOf, ());
}

template<typename R>
void TestReferenceRecords::copyWithoutIdIsANewRowOf()
{
    using K = Kind<R>;
    // A copy made with false has id 0 but the original's values, so its unique key clashes with
    // row 1.
    const R original(1, db);
    R copy(original, false);
    QCOMPARE(copy.id(), 0);
    QCOMPARE(K::members(copy), K::members(original));
    const int rows = count(*db, K::table());
    const int logged = logEntries().size();

    // Same unique value as the original: the insert is refused and undone.
    QCOMPARE(copy.submit(db), 0);
    QCOMPARE(copy.id(), 0);
    QCOMPARE(count(*db, K::table()), rows);
    const QStringList added = logEntries().mid(logged);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.first().contains(
                     QStringLiteral(
                             "DBElementData:endSubmit: error: UNIQUE constraint failed: %1.%2")
                             .arg(K::table(), K::key())),
             qPrintable(added.first()));

    // After a new key the insert succeeds and the copy takes the new id. Row 1 is unchanged, and
    // success adds nothing to the log.
    K::setKey(copy, QStringLiteral("renamed copy"));
    const int id = copy.submit(db);
    QVERIFY(id > 0);
    QVERIFY(id != original.id());
    QCOMPARE(copy.id(), id);
    QCOMPARE(count(*db, K::table()), rows + 1);
    QCOMPARE(K::members(R(id, db)), K::members(copy));
    QCOMPARE(K::members(R(1, db)), K::members(original));
    QCOMPARE(logEntries().size(), logged + 1);
}

void TestReferenceRecords::copyWithIdUpdatesSameRow_data()
{
    copyWithoutIdIsANewRow_data();
}

void TestReferenceRecords::copyWithIdUpdatesSameRow()
{
    QFETCH(QString, kind);
    DISPATCH(kind, copyWithIdUpdatesSameRowOf, ());
}

template<typename R>
void TestReferenceRecords::copyWithIdUpdatesSameRowOf()
{
    using K = Kind<R>;
    const R original(1, db);
    const QStringList untouched = K::members(R(2, db));
    // A copy made with true keeps id 1, so submit updates that row in place. It adds no row and
    // leaves row 2 alone.
    R copy(original, true);
    QCOMPARE(copy.id(), 1);
    const int rows = count(*db, K::table());
    K::setKey(copy, QStringLiteral("renamed"));
    QCOMPARE(copy.submit(db), 1);
    QCOMPARE(count(*db, K::table()), rows);
    QCOMPARE(K::members(R(1, db)), K::members(copy));
    QCOMPARE(K::members(R(2, db)), untouched);
}

void TestReferenceRecords::equalityComparesValuesOnly_data()
{
    QTest::addColumn<QString>("kind");
    // member indexes the base value list: 0 is Name or Title, and so on.
    QTest::addColumn<int>("member"); // -1: none differs
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<bool>("equal");

    const QVariant null;
    auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };
    QTest::newRow("gene, same values") << "Gene" << -1 << null << null << true;
    // Names compare case-sensitively, and a trailing blank counts as a difference.
    QTest::newRow("gene, Name") << "Gene" << 0 << text("sox-1") << text("sox-2") << false;
    QTest::newRow("gene, Name in other case")
            << "Gene" << 0 << text("sox-1") << text("SOX-1") << false;
    QTest::newRow("gene, UniprotId") << "Gene" << 1 << text("Q1") << text("Q2") << false;
    QTest::newRow("gene, SmedGD") << "Gene" << 2 << text("S1") << text("S2") << false;
    QTest::newRow("gene, GenBankId") << "Gene" << 3 << text("B1") << text("B2") << false;
    QTest::newRow("gene, trailing blank") << "Gene" << 2 << text("S1") << text("S1 ") << false;
    QTest::newRow("gene, UniprotId set and NULL") << "Gene" << 1 << text("Q1") << null << false;
    // NULL and an empty string compare equal in either order, while NULL against a set value does
    // not.
    QTest::newRow("gene, UniprotId NULL and empty") << "Gene" << 1 << null << text("") << true;
    QTest::newRow("gene, SmedGD NULL and empty") << "Gene" << 2 << null << text("") << true;
    QTest::newRow("gene, GenBankId NULL and empty") << "Gene" << 3 << text("") << null << true;
    QTest::newRow("publication, same values") << "Publication" << -1 << null << null << true;
    QTest::newRow("publication, Title") << "Publication" << 0 << text("T1") << text("T2") << false;
    QTest::newRow("publication, URL")
            << "Publication" << 1 << text("http://a") << text("http://b") << false;
    QTest::newRow("publication, Year")
            << "Publication" << 2 << QVariant(2011) << QVariant(2012) << false;
    QTest::newRow("publication, URL NULL and empty")
            << "Publication" << 1 << null << text("") << true;
}

void TestReferenceRecords::equalityComparesValuesOnly()
{
    QFETCH(QString, kind);
    QFETCH(int, member);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(bool, equal);
    if (kind == QLatin1String("Gene"))
        equalityComparesValuesOnlyOf<Gene>(kind, member, first, second, equal);
    else
        equalityComparesValuesOnlyOf<Publication>(kind, member, first, second, equal);
}

template<typename R>
void TestReferenceRecords::equalityComparesValuesOnlyOf(const QString &kind, int member,
                                                        const QVariant &first,
                                                        const QVariant &second, bool equal)
{
    openOther();
    // Only the chosen member differs between the two rows. The rest keep the base values.
    QVariantList base = kind == QLatin1String("Gene") ? QVariantList {"gene", "U", "S", "B"}
                                                      : QVariantList {"paper", "http://u", 2011};
    QVariantList values = base;
    if (member >= 0) {
        base[member] = first;
        values[member] = second;
    }
    // Different ids in different libraries.
    QString error;
    // The rows sit in different libraries with ids 10 and 20, so equal can only mean equal values.
    // Both directions of == and != are checked.
    QVERIFY2(TestLibrary::exec(path, insertStatement(kind, 10, base), &error), qPrintable(error));
    QVERIFY2(TestLibrary::exec(otherPath, insertStatement(kind, 20, values), &error),
             qPrintable(error));

    const R a(10, db);
    const R b(20, other);
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void TestReferenceRecords::assignmentTakesStoredRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("otherLibrary");

    QTest::newRow("gene of the same library") << "Gene" << false;
    QTest::newRow("gene of another library") << "Gene" << true;
    QTest::newRow("publication of the same library") << "Publication" << false;
    QTest::newRow("publication of another library") << "Publication" << true;
}

void TestReferenceRecords::assignmentTakesStoredRow()
{
    QFETCH(QString, kind);
    QFETCH(bool, otherLibrary);
    if (kind == QLatin1String("Gene"))
        assignmentTakesStoredRowOf<Gene>(otherLibrary);
    else
        assignmentTakesStoredRowOf<Publication>(otherLibrary);
}

template<typename R>
void TestReferenceRecords::assignmentTakesStoredRowOf(bool otherLibrary)
{
    using K = Kind<R>;
    if (otherLibrary)
        openOther();
    // The other library's row 5 comes from openOther, and this library's row 1 from the fixture.
    DB *sourceDb = otherLibrary ? other : db;
    const int sourceId = otherLibrary ? 5 : 1;
    const R source(sourceId, sourceDb);
    R target(2, db);
    const QStringList targetRow = K::members(target);
    const int rows = count(*db, K::table());
    const int sourceRows = count(*sourceDb, K::table());

    // Assignment takes the source's id and library, not just its values. The next submit then
    // updates the source row, and the former row 2 keeps its values.
    target = source;
    QVERIFY(target == source);
    QCOMPARE(target.id(), sourceId);
    QCOMPARE(target.db(), sourceDb);
    K::setKey(target, QStringLiteral("assigned"));
    // Saving back to the source library returns the source id and adds no row there.
    QCOMPARE(target.submit(sourceDb), sourceId);

    QCOMPARE(K::members(R(sourceId, sourceDb)), K::members(target));
    QCOMPARE(count(*sourceDb, K::table()), sourceRows);
    QCOMPARE(K::members(R(2, db)), targetRow);
    QCOMPARE(count(*db, K::table()), rows);
}

void TestReferenceRecords::copyValuesKeepsIdAndLibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("gene") << "Gene";
    QTest::newRow("publication") << "Publication";
}

void TestReferenceRecords::copyValuesKeepsIdAndLibrary()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("Gene"))
        copyValuesKeepsIdAndLibraryOf<Gene>();
    else
        copyValuesKeepsIdAndLibraryOf<Publication>();
}

template<typename R>
void TestReferenceRecords::copyValuesKeepsIdAndLibraryOf()
{
    using K = Kind<R>;
    openOther();
    const R imported(5, other);
    const QStringList importedRow = K::members(imported);
    R target(1, db);
    const int rows = count(*db, K::table());
    const int otherRows = count(*other, K::table());

    // copyValues takes only the values. The target keeps id 1 and its library, so submit updates
    // row 1 with the imported values. The imported row in the other library stays as it was.
    target.copyValues(imported);
    QCOMPARE(target.id(), 1);
    QCOMPARE(target.db(), db);
    QCOMPARE(target.submit(db), 1);

    QCOMPARE(K::members(R(1, db)), importedRow);
    QCOMPARE(count(*db, K::table()), rows);
    QCOMPARE(K::members(R(5, other)), importedRow);
    QCOMPARE(count(*other, K::table()), otherRows);
}

void TestReferenceRecords::eraseOfUnstoredRecordRunsNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("state");
    // Each kind is tried as a new record, as a copy without id, and as a record that was already
    // erased.
    for (const char *kind : {"Drug", "Gene", "Publication"}) {
        for (const char *state : {"new", "copy without id", "erased before"})
            QTest::addRow("%s, %s", kind, state) << kind << state;
    }
}

void TestReferenceRecords::eraseOfUnstoredRecordRunsNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, state);
    DISPATCH(kind, eraseOfUnstoredRecordRunsNothingOf, (state));
}

template<typename R>
void TestReferenceRecords::eraseOfUnstoredRecordRunsNothingOf(const QString &state)
{
    using K = Kind<R>;
    QScopedPointer<R> record;
    if (state == QLatin1String("new")) {
        record.reset(new R);
    } else if (state == QLatin1String("copy without id")) {
        // A copy of row 1 made without id has nothing stored to delete.
        record.reset(new R(R(1, db), false));
    } else {
        record.reset(new R(2, db));
        // The first erase deletes row 2 and clears the id. The erase under test then has nothing
        // left to delete.
        QVERIFY(record->erase());
    }
    const int rows = count(*db, K::table());
    const int logged = logEntries().size();

    StatementTrace trace(db);
    // An erase with nothing stored succeeds without running any statement or writing to the log.
    QVERIFY(record->erase());
    QCOMPARE(trace.statements(), QStringList());
    QCOMPARE(record->id(), 0);
    QCOMPARE(count(*db, K::table()), rows);
    QCOMPARE(logEntries().size(), logged);
}

void TestReferenceRecords::eraseDeletesRow_data()
{
    copyWithoutIdIsANewRow_data();
}

void TestReferenceRecords::eraseDeletesRow()
{
    QFETCH(QString, kind);
    DISPATCH(kind, eraseDeletesRowOf, ());
}

template<typename R>
void TestReferenceRecords::eraseDeletesRowOf()
{
    using K = Kind<R>;
    // Row 2 holds NULLs and is referred to by nothing, so it can be deleted.
    R record(2, db);
    const int rows = count(*db, K::table());

    StatementTrace trace(db);
    QVERIFY(record.erase());
    // The erase opens no transaction of its own.
    QCOMPARE(trace.writes(),
             QStringList {QStringLiteral("DELETE FROM %1 WHERE Id=2").arg(K::table())});
    // A successful erase clears the id. Row 1 must survive, which shows the DELETE touched only Id
    // 2.
    QCOMPARE(record.id(), 0);
    QCOMPARE(count(*db, K::table()), rows - 1);
    QVERIFY(!rowExists(path, K::table(), 2));
    QVERIFY(rowExists(path, K::table(), 1));
}

void TestReferenceRecords::eraseOfReferredRecordFails_data()
{
    QTest::addColumn<QString>("kind");
    // Each statement makes a row refer to record 1, so erasing that record runs into the
    // reference.
    QTest::addColumn<QString>("referrer"); // inserted with references unchecked

    QTest::newRow("gene of a pattern")
            << "Gene"
            << "INSERT INTO ExpressionPattern (Morphology, Gene) VALUES (1, 1);";
    QTest::newRow("gene of an experiment")
            << "Gene"
            << "INSERT INTO ExperimentGene (Experiment, Gene) VALUES (1, 1);";
    QTest::newRow("publication of a pattern")
            << "Publication"
            << "INSERT INTO ExpressionPattern (Morphology, Publication) VALUES (1, 1);";
    QTest::newRow("publication of an experiment")
            << "Publication"
            << "INSERT INTO Experiment (Name, Manipulation, Publication) VALUES ('e', 1, 1);";
    QTest::newRow("drug of an experiment")
            << "Drug"
            << "INSERT INTO ExperimentDrug (Experiment, Drug) VALUES (1, 1);";
}

void TestReferenceRecords::eraseOfReferredRecordFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, referrer);
    DISPATCH(kind, eraseOfReferredRecordFailsOf, (referrer));
}

template<typename R>
void TestReferenceRecords::eraseOfReferredRecordFailsOf(const QString &referrer)
{
    using K = Kind<R>;
    QString error;
    // The referring row is written to the file before the record is loaded through db.
    QVERIFY2(TestLibrary::exec(path, referrer, &error), qPrintable(error));
    R record(1, db);
    const QStringList stored = K::members(record);
    const int logged = logEntries().size();

    // The failed erase keeps the id and the row. depth() of 0 shows that no transaction is left
    // open.
    QVERIFY(!record.erase());
    QCOMPARE(record.id(), 1);
    QVERIFY(rowExists(path, K::table(), 1));
    QCOMPARE(K::members(R(1, db)), stored);
    QCOMPARE(db->depth(), 0);
    // The plain erase leaves reporting to its caller.
    QCOMPARE(logEntries().size(), logged);
}

void TestReferenceRecords::saveIntoOtherLibraryInserts_data()
{
    copyWithoutIdIsANewRow_data();
}

void TestReferenceRecords::saveIntoOtherLibraryInserts()
{
    QFETCH(QString, kind);
    DISPATCH(kind, saveIntoOtherLibraryInsertsOf, ());
}

template<typename R>
void TestReferenceRecords::saveIntoOtherLibraryInsertsOf()
{
    using K = Kind<R>;
    openOther();
    // Row 1 of the source library is saved into the other library, where the next free id is 6.
    R record(1, db);
    const QStringList values = K::members(record);
    const QByteArray source = TestLibrary::bytes(path);
    const int otherRows = count(*other, K::table());
    const QStringList otherRow = K::members(R(4, other));

    StatementTrace sourceTrace(db);
    const int id = record.submit(other);
    QCOMPARE(id, 6);
    QCOMPARE(record.id(), 6);
    QCOMPARE(count(*other, K::table()), otherRows + 1);
    // The new row carries the source values, and the other library's row 4 keeps its own.
    QCOMPARE(K::members(R(6, other)), values);
    QCOMPARE(K::members(R(4, other)), otherRow);

    // From now on it is that library's row.
    K::setKey(record, QStringLiteral("moved"));
    // Once saved there, the record belongs to the other library: a second submit updates row 6
    // instead of inserting again.
    QCOMPARE(record.submit(other), 6);
    QCOMPARE(count(*other, K::table()), otherRows + 1);
    QCOMPARE(K::members(R(6, other)).first(), QStringLiteral("moved"));

    // The source library sees no statement at all, and its file is byte for byte the same.
    QCOMPARE(sourceTrace.statements(), QStringList());
    QCOMPARE(TestLibrary::bytes(path), source);
}

void TestReferenceRecords::updateOfVanishedRowFails_data()
{
    copyWithoutIdIsANewRow_data();
}

void TestReferenceRecords::updateOfVanishedRowFails()
{
    QFETCH(QString, kind);
    DISPATCH(kind, updateOfVanishedRowFailsOf, ());
}

template<typename R>
void TestReferenceRecords::updateOfVanishedRowFailsOf()
{
    using K = Kind<R>;
    // The record is loaded first, then its row is deleted behind the store's back through the
    // file.
    R record(2, db);
    QVERIFY(TestLibrary::exec(path,
                              QStringLiteral("DELETE FROM %1 WHERE Id = 2;").arg(K::table())));
    const int rows = count(*db, K::table());
    const int logged = logEntries().size();

    K::setKey(record, QStringLiteral("changed"));
    // Updating the vanished row returns 0. It does not insert the row again, and it writes exactly
    // one error line to the log.
    QCOMPARE(record.submit(db), 0);
    QCOMPARE(count(*db, K::table()), rows);
    QVERIFY(!rowExists(path, K::table(), 2));
    const QStringList added = logEntries().mid(logged);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.first().contains(QLatin1String("DBElementData:endSubmit: error: ")),
             qPrintable(added.first()));
}

void TestReferenceRecords::saveInCallersTransactionCommitsOnce()
{
    Drug drug;
    drug.setName(QStringLiteral("praziquantel"));
    Gene gene(1, db);
    gene.setSmedGD(QStringLiteral("SMED_99999"));
    Publication publication;
    publication.setTitle(QStringLiteral("Pattern"));

    StatementTrace trace(db);
    // Saves made inside a transaction opened by the caller join it: there is one BEGIN, three row
    // writes and one COMMIT, five writes in all.
    QVERIFY(db->beginTransaction());
    QVERIFY(drug.submit(db) > 0);
    QCOMPARE(gene.submit(db), 1);
    QVERIFY(publication.submit(db) > 0);
    QVERIFY(db->endTransaction());

    const QStringList writes = trace.writes();
    QCOMPARE(writes.size(), 5);
    QCOMPARE(writes.first(), QStringLiteral("BEGIN TRANSACTION;"));
    QVERIFY(writes.at(1).startsWith(QLatin1String("INSERT INTO Drug ")));
    QVERIFY(writes.at(2).startsWith(QLatin1String("UPDATE Gene SET ")));
    QVERIFY(writes.at(3).startsWith(QLatin1String("INSERT INTO Publication ")));
    QCOMPARE(writes.last(), QStringLiteral("COMMIT;"));
    // After the COMMIT the gene's change is readable through db.
    QCOMPARE(Gene(1, db).smedGD(), QStringLiteral("SMED_99999"));
}

TARVEL_TEST_MAIN(TestReferenceRecords)
#include "tst_referencerecords.moc"
