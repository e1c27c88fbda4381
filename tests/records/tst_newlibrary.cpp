// A new library: the compiled-in script, the tables it makes, every seed row
// and the organ masks it carries.
#include "DB.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace KestrinLab;

namespace {

// Every table the script creates, in the order its CREATE TABLE statements appear. Its 39 entries
// match the CREATE count that scriptIsOneLineOfStatements expects, and rowCounts_data builds one
// row per entry, so a table added to the script must also be added here, at its script position.
const QStringList tablesInOrder = {
        "Drug",
        "LineOrganType",
        "SpotOrganType",
        "Organ",
        "MorphologyAction",
        "ExperimentDrug",
        "Region",
        "RegionsLink",
        "RegionParam",
        "CropActionAreaPoint",
        "RemoveActionAreaPoint",
        "SpotOrgan",
        "LineOrgan",
        "ResultSet",
        "RemoveAction",
        "CropAction",
        "JoinAction",
        "Manipulation",
        "Publication",
        "ResultantMorphology",
        "RegionType",
        "IrradiationActionAreaPoint",
        "IrradiationAction",
        "ManipulationAction",
        "Meta",
        "MorphologyImage",
        "Expression",
        "ExpressionPatternOrgan",
        "ExperimentGene",
        "Experiment",
        "Morphology",
        "AnnotatedOntologyTerm",
        "OrganExpression",
        "Species",
        "Gene",
        "Evidence",
        "ExpressionImage",
        "RegionExpression",
        "ExpressionPattern",
};

// Pictures must be pure black and white, with white marking the area an organ covers; alpha is
// masked off wherever these are compared.
const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);

// Both sides are masked to RGB, so a pixel counts as white whatever its alpha. That lets the one
// RGBA picture be measured like the RGB ones. Callers keep x and y inside the image.
bool isWhite(const QImage &image, int x, int y)
{
    return (image.pixel(x, y) & 0xffffff) == (White & 0xffffff);
}

// Reads the statements compiled in as a resource. If the resource cannot be opened, the result is
// empty: scriptIsOneLineOfStatements fails on that, while the other script tests then find no
// statements at all.
QString readScript()
{
    QFile file(QStringLiteral(":/newDbStatements"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The table a CREATE TABLE or INSERT INTO statement names, in any quoting.
QString tableOf(const QString &statement)
{
    // The pattern is anchored at the statement start, so a piece with a leading space yields an
    // empty name. Keywords must be upper case with single spaces, and an optional bracket or quote
    // around the name is dropped. For example, CREATE TABLE IF NOT EXISTS "ResultSet" ( gives
    // ResultSet, CREATE TABLE [Drug] ( gives Drug, and INSERT INTO sqlite_sequence gives
    // sqlite_sequence. Any other statement gives an empty string.
    static const QRegularExpression pattern(QStringLiteral(
            "^(?:CREATE TABLE (?:IF NOT EXISTS )?|INSERT INTO )[\\[\"]?(\\w+)[\\]\"]?"));
    return pattern.match(statement).captured(1);
}

// Text for failure messages. Doubles get 17 significant digits, enough to tell apart any two
// distinct doubles, which matters because sameValue compares them exactly.
QString describe(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.userType() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17) + QStringLiteral(" (real)");
    return value.toString() + QStringLiteral(" (") + QString::fromLatin1(value.typeName())
            + QLatin1Char(')');
}

// Compares a stored value with an expected one by storage class too: a text
// "6161" is not the integer 6161, and a real 200 is not the integer 200.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // An invalid expected value, a default QVariant, stands for SQL NULL, and only a null stored
    // value matches it.
    if (!expected.isValid())
        return actual.isNull();
    if (actual.isNull())
        return false;
    // Expected integers are written as int but must come back as LongLong. Any expected type other
    // than the three handled here never matches.
    switch (expected.userType()) {
    case QMetaType::Double:
        // Exact equality, so an expected real literal must equal the stored value bit for bit.
        return actual.userType() == QMetaType::Double && actual.toDouble() == expected.toDouble();
    case QMetaType::Int:
        return actual.userType() == QMetaType::LongLong && actual.toLongLong() == expected.toInt();
    case QMetaType::QString:
        return actual.userType() == QMetaType::QString && actual.toString() == expected.toString();
    default:
        return false;
    }
}

// Colour type and bit depth from the PNG header.
QPair<int, int> pngColourTypeAndDepth(const QByteArray &png)
{
    // A PNG starts with its 8-byte signature, then the IHDR chunk: 4 length bytes, the type IHDR
    // at bytes 12 to 15, width and height at 16 to 23, bit depth at 24 and colour type at 25.
    // Shorter or other data gives {-1, -1}, which fails both header comparisons in organPictures.
    if (png.size() < 26 || !png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR")
        return {-1, -1};
    // Returned as (colour type, depth). The quint8 cast keeps byte values above 127 from turning
    // negative.
    return {quint8(png.at(25)), quint8(png.at(24))};
}

// Mean position of the white pixels, with their number written to *count; the sums are held in 64
// bits. An image with no white pixel gives (0, 0) and a count of 0, so callers check the count
// before trusting the point.
QPointF whiteCentroid(const QImage &image, int *count)
{
    qint64 sx = 0;
    qint64 sy = 0;
    *count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isWhite(image, x, y)) {
                sx += x;
                sy += y;
                ++*count;
            }
        }
    }
    return *count ? QPointF(qreal(sx) / *count, qreal(sy) / *count) : QPointF();
}

} // namespace

// Builds one library in initTestCase and shares it among the tests that only read it. Tests that
// insert or delete build their own library file, so the shared one keeps exactly its seed rows.
class TestNewLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these private slots in declaration order, and each _data slot supplies the rows
    // for the slot of the same name.
    void initTestCase();
    void cleanupTestCase();

    void scriptIsOneLineOfStatements();
    void tablesAreCreatedInOrder();
    void storedDefinitions_data();
    void storedDefinitions();
    void columns_data();
    void columns();
    void rowCounts_data();
    void rowCounts();
    void seedRows_data();
    void seedRows();
    void regionParameters_data();
    void regionParameters();
    void libraryIsConsistent();
    void firstNewRegionTakesId1486();
    void morphologyNamePerSpecies_data();
    void morphologyNamePerSpecies();
    void constraints_data();
    void constraints();

    void organPictures_data();
    void organPictures();
    void organAreaWithin_data();
    void organAreaWithin();
    void marginBandsFollowTheOutline_data();
    void marginBandsFollowTheOutline();
    void neoblastsSpareEyesFrontAndPharynx();
    void windowIcon();

private:
    // Deletes any earlier file at the path first, so every call starts from an empty library.
    bool makeLibrary(DB &library, const QString &fileName);
    // Returns the first row of a query as a list of column values. The list is empty if the query
    // fails or returns no row, and later rows are ignored.
    QVariantList row(const QString &sql);

    // Opened in initTestCase and closed in cleanupTestCase.
    DB db;
    // Raw PNG bytes per OrganExpression Id, kept for the header check, which a decoded QImage can
    // no longer answer.
    QHash<int, QByteArray> pictureData;
    // Decoded pictures per OrganExpression Id. A blob that fails to decode is stored as a null
    // image, which organPictures rejects.
    QHash<int, QImage> pictures;
};

bool TestNewLibrary::makeLibrary(DB &library, const QString &fileName)
{
    // Resolved against the working directory, so the library files are written where the test
    // runs.
    const QString path = QDir::current().absoluteFilePath(fileName);
    QFile::remove(path);
    // create makes the file and createStruct runs the script; if either fails, the function
    // returns false without reopening.
    if (!library.create(path) || !library.createStruct())
        return false;
    // Foreign keys are off after the script; a fresh opening turns them on.
    library.close();
    // Only the Opened result counts as success.
    return library.open(path) == DB::Opened;
}

QVariantList TestNewLibrary::row(const QString &sql)
{
    QSqlQuery query(db.database());
    QVariantList values;
    // next() returning false covers a query that succeeds but yields no row.
    if (!query.exec(sql) || !query.next())
        return values;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        values.append(record.value(i));
    return values;
}

void TestNewLibrary::initTestCase()
{
    // Every test that reads db depends on this; QVERIFY failing here ends the whole test case.
    QVERIFY(makeLibrary(db, QStringLiteral("new.trd")));
    QSqlQuery query(db.database());
    // Pictures are read and decoded once here, so the picture tests share them instead of decoding
    // 15 blobs each.
    QVERIFY(query.exec(QStringLiteral("SELECT Id, Data FROM OrganExpression")));
    while (query.next()) {
        const int id = query.value(0).toInt();
        pictureData.insert(id, query.value(1).toByteArray());
        QImage image;
        image.loadFromData(pictureData.value(id), "PNG");
        pictures.insert(id, image);
    }
    // One picture per seeded OrganExpression row, with Ids 1 to 15.
    QCOMPARE(pictures.size(), 15);
}

void TestNewLibrary::cleanupTestCase()
{
    db.close();
}

void TestNewLibrary::scriptIsOneLineOfStatements()
{
    const QString script = readScript();
    QVERIFY(!script.isEmpty());
    // The whole script must sit on one line, with no newline or carriage return anywhere.
    QVERIFY(!script.contains(QLatin1Char('\n')));
    QVERIFY(!script.contains(QLatin1Char('\r')));

    // Every semicolon counts as a statement end. A semicolon inside a seed value, or one after the
    // last statement, would add a piece and break the counts below; a trailing one would also
    // leave an empty piece, which the loop rejects.
    const QStringList statements = script.split(QLatin1Char(';'));
    // 169 = 39 CREATE + 129 INSERT + 1 DELETE, so every piece must be one of these three kinds and
    // must start exactly at the piece start, with no leading space.
    QCOMPARE(statements.size(), 169);
    int creates = 0;
    int inserts = 0;
    int deletes = 0;
    QString currentTable;
    for (int i = 0; i < statements.size(); ++i) {
        const QString &statement = statements.at(i);
        QVERIFY2(!statement.trimmed().isEmpty(), qPrintable(QString::number(i)));
        if (statement.startsWith(QLatin1String("CREATE TABLE "))) {
            ++creates;
            // Remembered so that each following INSERT can be matched to the most recent CREATE.
            currentTable = tableOf(statement);
        } else if (statement.startsWith(QLatin1String("INSERT INTO "))) {
            ++inserts;
            // Seed rows follow their own table's CREATE TABLE, except the
            // last row, which restarts the Region ids.
            if (i < statements.size() - 1)
                QCOMPARE(tableOf(statement), currentTable);
        } else if (statement.startsWith(QLatin1String("DELETE FROM "))) {
            ++deletes;
            // The only DELETE must be the second-to-last statement, directly before the final
            // INSERT.
            QCOMPARE(i, statements.size() - 2);
        }
    }
    QCOMPARE(creates, 39);
    QCOMPARE(inserts, 129);
    QCOMPARE(deletes, 1);
    // These two checks pin the final pair: statement 167 clears sqlite_sequence and statement 168
    // inserts into it.
    QVERIFY(statements.at(167).contains(QLatin1String("sqlite_sequence")));
    QCOMPARE(tableOf(statements.at(168)), QStringLiteral("sqlite_sequence"));
}

void TestNewLibrary::tablesAreCreatedInOrder()
{
    QStringList created;
    // Uses the same split as above; only pieces starting exactly with "CREATE TABLE " count.
    const QStringList statements = readScript().split(QLatin1Char(';'));
    for (const QString &statement : statements) {
        if (statement.startsWith(QLatin1String("CREATE TABLE ")))
            created.append(tableOf(statement));
    }
    QCOMPARE(created, tablesInOrder);

    QStringList stored;
    QSqlQuery query(db.database());
    // sqlite_master lists what SQLite actually stored. That includes sqlite_sequence, which SQLite
    // creates itself once a table uses AUTOINCREMENT.
    QVERIFY(query.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")));
    while (query.next())
        stored.append(query.value(0).toString());
    QStringList expected = tablesInOrder;
    expected.append(QStringLiteral("sqlite_sequence"));
    // Sorted on the client so the two lists can be compared; for these ASCII names, SQLite's ORDER
    // BY and QStringList::sort give the same order.
    expected.sort();
    QCOMPARE(stored, expected);
}

void TestNewLibrary::storedDefinitions_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("scriptForm");
    QTest::addColumn<QString>("storedForm");

    // SQLite keeps a definition from its name on, so "IF NOT EXISTS" is
    // not stored while the quotes are.
    const QStringList quoted
            = {"ResultSet", "Manipulation", "ExperimentGene", "AnnotatedOntologyTerm"};
    for (const QString &table : quoted) {
        QTest::newRow(qPrintable(table))
                << table << QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (").arg(table)
                << QStringLiteral("CREATE TABLE \"%1\" (").arg(table);
    }
    // Bare names are stored exactly as the script writes them, so both forms are the same text.
    const QStringList bare
            = {"ExperimentDrug", "RegionParam", "CropActionAreaPoint", "RemoveActionAreaPoint"};
    for (const QString &table : bare) {
        const QString form = QStringLiteral("CREATE TABLE %1 (").arg(table);
        QTest::newRow(qPrintable(table)) << table << form << form;
    }
    // Bracketed names keep their brackets in the stored definition as well.
    const QStringList bracketed = {"Drug", "Region", "Morphology", "Meta", "ExpressionPattern"};
    for (const QString &table : bracketed) {
        const QString form = QStringLiteral("CREATE TABLE [%1] (").arg(table);
        QTest::newRow(qPrintable(table)) << table << form << form;
    }
}

void TestNewLibrary::storedDefinitions()
{
    QFETCH(QString, table);
    QFETCH(QString, scriptForm);
    QFETCH(QString, storedForm);

    // Each table must have exactly one CREATE TABLE in the script, and it must start with the
    // expected form.
    int found = 0;
    const QStringList statements = readScript().split(QLatin1Char(';'));
    for (const QString &statement : statements) {
        if (statement.startsWith(QLatin1String("CREATE TABLE ")) && tableOf(statement) == table) {
            QVERIFY2(statement.startsWith(scriptForm), qPrintable(statement.left(80)));
            ++found;
        }
    }
    QCOMPARE(found, 1);

    // Only the prefix of the stored definition is checked; the columns themselves are checked by
    // columns.
    const QVariantList stored
            = row(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' "
                                 "AND name = '%1'")
                          .arg(table));
    // The only selected column is sql, so an empty list means no table of that name was found.
    QCOMPARE(stored.size(), 1);
    QVERIFY2(stored.first().toString().startsWith(storedForm),
             qPrintable(stored.first().toString().left(80)));
}

void TestNewLibrary::columns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");

    // "Name TYPE" per column in order; ! NOT NULL, * primary key,
    // u UNIQUE, ->T reference to T(Id).
    const QString idKey = QStringLiteral("Id INTEGER!*");
    const QString idName = idKey + QStringLiteral(", Name VARCHAR!u");
    // Polygon point columns shared by the three area point tables.
    const QString point = QStringLiteral(", PointInd INTEGER!, PointX REAL!, PointY REAL!");
    QTest::newRow("Drug") << "Drug" << idName;
    QTest::newRow("LineOrganType") << "LineOrganType" << idName;
    QTest::newRow("SpotOrganType") << "SpotOrganType" << idName;
    QTest::newRow("RegionType") << "RegionType" << idName;
    QTest::newRow("Organ") << "Organ"
                           << idKey
                    + ", Region INTEGER!->Region, VecX REAL!, VecY REAL!, "
                      "SpotOrgan INTEGER->SpotOrgan, LineOrgan INTEGER->LineOrgan";
    QTest::newRow("MorphologyAction")
            << "MorphologyAction" << idKey + ", Morphology INTEGER!->Morphology";
    QTest::newRow("ExperimentDrug") << "ExperimentDrug"
                                    << idKey
                    + ", Experiment INTEGER!->Experiment, Drug INTEGER!->Drug, "
                      "StartTime REAL, EndTime REAL";
    QTest::newRow("Region") << "Region"
                            << idKey
                    + ", Morphology INTEGER!->Morphology, Type INTEGER!->RegionType";
    QTest::newRow("RegionsLink") << "RegionsLink"
                                 << idKey
                    + ", FromRegion INTEGER!->Region, ToRegion INTEGER!->Region, "
                      "Dist REAL!, Ratio REAL!, Ang REAL!";
    QTest::newRow("RegionParam") << "RegionParam"
                                 << idKey
                    + ", Region INTEGER!->Region, ParamInd INTEGER!, Value REAL!";
    QTest::newRow("CropActionAreaPoint")
            << "CropActionAreaPoint" << idKey + ", CropAction INTEGER!->CropAction" + point;
    QTest::newRow("RemoveActionAreaPoint")
            << "RemoveActionAreaPoint" << idKey + ", RemoveAction INTEGER!->RemoveAction" + point;
    QTest::newRow("IrradiationActionAreaPoint")
            << "IrradiationActionAreaPoint"
            << idKey + ", IrradiationAction INTEGER!->IrradiationAction" + point;
    QTest::newRow("SpotOrgan") << "SpotOrgan"
                               << idKey + ", Type INTEGER!->SpotOrganType, Rot REAL!";
    QTest::newRow("LineOrgan") << "LineOrgan"
                               << idKey
                    + ", Type INTEGER!->LineOrganType, VecEnd1X REAL!, VecEnd1Y REAL!, "
                      "VecEnd2X REAL!, VecEnd2Y REAL!";
    QTest::newRow("ResultSet") << "ResultSet"
                               << idKey
                    + ", Experiment INTEGER!->Experiment, Num INTEGER, RegenPeriod REAL";
    // Each action table points back to ManipulationAction through a non-null column.
    const QString fromAction = QStringLiteral(" INTEGER!->ManipulationAction");
    QTest::newRow("RemoveAction") << "RemoveAction" << idKey + ", FromAction" + fromAction;
    QTest::newRow("CropAction") << "CropAction" << idKey + ", FromAction" + fromAction;
    QTest::newRow("IrradiationAction")
            << "IrradiationAction" << idKey + ", FromAction" + fromAction;
    QTest::newRow("JoinAction") << "JoinAction"
                                << idKey + ", FromAction1" + fromAction + ", FromAction2"
                    + fromAction + ", VectX REAL!, VectY REAL!, Rot REAL!";
    QTest::newRow("Manipulation") << "Manipulation" << idName + ", RootAction" + fromAction;
    QTest::newRow("Publication") << "Publication"
                                 << idKey + ", Title VARCHAR!u, URL VARCHAR, Year INTEGER";
    QTest::newRow("ResultantMorphology") << "ResultantMorphology"
                                         << idKey
                    + ", ResultSet INTEGER!->ResultSet, "
                      "Morphology INTEGER!->Morphology, Frequency REAL!";
    QTest::newRow("ManipulationAction") << "ManipulationAction"
                                        << idKey
                    + ", MorphologyAction INTEGER->MorphologyAction, "
                      "RemoveAction INTEGER->RemoveAction, "
                      "CropAction INTEGER->CropAction, JoinAction INTEGER->JoinAction, "
                      "IrradiationAction INTEGER->IrradiationAction";
    // Meta has no Id column, only the structure version.
    QTest::newRow("Meta") << "Meta"
                          << "DBStructVer INTEGER";
    QTest::newRow("MorphologyImage")
            << "MorphologyImage" << idKey + ", Morphology INTEGER!->Morphology, Data BLOB!";
    // Tables written as "Id INTEGER*" declare no NOT NULL on Id, so table_info reports notnull 0
    // for them even though Id is the key.
    QTest::newRow("Expression")
            << "Expression"
            << "Id INTEGER*, ExpressionPattern INTEGER->ExpressionPattern, PosX REAL, "
               "PosY REAL, Level REAL";
    QTest::newRow("ExpressionPatternOrgan")
            << "ExpressionPatternOrgan"
            << "Id INTEGER*, ExpressionPattern INTEGER->ExpressionPattern, "
               "OrganExpression INTEGER->OrganExpression";
    QTest::newRow("ExperimentGene")
            << "ExperimentGene" << idKey + ", Experiment INTEGER!->Experiment, Gene INTEGER!->Gene";
    QTest::newRow("Experiment") << "Experiment"
                                << idName
                    + ", Manipulation INTEGER!->Manipulation, "
                      "Publication INTEGER!->Publication";
    // Morphology's Name has no single-column UNIQUE; morphologyNamePerSpecies checks what happens
    // with duplicate names.
    QTest::newRow("Morphology") << "Morphology"
                                << idKey + ", Name VARCHAR!, Species INTEGER->Species";
    QTest::newRow("AnnotatedOntologyTerm")
            << "AnnotatedOntologyTerm"
            << "Id INTEGER*, ExpressionPattern INTEGER->ExpressionPattern, "
               "OntologyTerm VARCHAR, TermName VARCHAR";
    QTest::newRow("OrganExpression") << "OrganExpression" << idKey + ", Name VARCHAR!, Data BLOB";
    QTest::newRow("Species") << "Species" << idName + ", UniprotId VARCHAR, PlanMineId VARCHAR";
    QTest::newRow("Gene") << "Gene"
                          << idName + ", UniprotId VARCHAR, SmedGD VARCHAR, GenBankId VARCHAR";
    QTest::newRow("Evidence") << "Evidence"
                              << "Id INTEGER*, Name VARCHAR, OntologyId VARCHAR";
    QTest::newRow("ExpressionImage")
            << "ExpressionImage"
            << "Id INTEGER*, Name VARCHAR, ExpressionPattern INTEGER->ExpressionPattern, "
               "Caption VARCHAR, Republishable INTEGER, Evidence INTEGER->Evidence, "
               "Data BLOB";
    QTest::newRow("RegionExpression")
            << "RegionExpression"
            << "Id INTEGER*, ExpressionPattern INTEGER->ExpressionPattern, "
               "RegionType INTEGER->RegionType, Percentage INTEGER";
    // Types are compared as declared, so Color must appear as CHAR(7), with its length.
    QTest::newRow("ExpressionPattern")
            << "ExpressionPattern"
            << "Id INTEGER*, Morphology INTEGER->Morphology, Gene INTEGER->Gene, "
               "Publication INTEGER->Publication, Comment VARCHAR, Drawing BLOB, "
               "Color CHAR(7)";
}

void TestNewLibrary::columns()
{
    QFETCH(QString, table);
    QFETCH(QString, expected);

    QHash<QString, QString> references;
    QSqlQuery query(db.database());
    // Every foreign key must target the Id column. references maps each referring column to its
    // target table; a column with two references would keep only the last.
    QVERIFY(query.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table)));
    while (query.next()) {
        QCOMPARE(query.value(QStringLiteral("to")).toString(), QStringLiteral("Id"));
        references.insert(query.value(QStringLiteral("from")).toString(),
                          query.value(QStringLiteral("table")).toString());
    }

    // Single-column unique indexes, from UNIQUE column constraints.
    QSet<QString> unique;
    // Index names are collected first, because running index_info on the same query discards the
    // index_list result.
    QVERIFY(query.exec(QStringLiteral("PRAGMA index_list(%1)").arg(table)));
    QStringList uniqueIndexes;
    while (query.next()) {
        // Origin "u" marks an index made by a UNIQUE constraint rather than by a primary key
        // ("pk") or CREATE INDEX ("c"). Multi-column UNIQUE indexes are dropped by the size check
        // below.
        if (query.value(QStringLiteral("unique")).toInt() == 1
            && query.value(QStringLiteral("origin")).toString() == QLatin1String("u"))
            uniqueIndexes.append(query.value(QStringLiteral("name")).toString());
    }
    for (const QString &index : qAsConst(uniqueIndexes)) {
        QVERIFY(query.exec(QStringLiteral("PRAGMA index_info(%1)").arg(index)));
        QStringList indexColumns;
        while (query.next())
            indexColumns.append(query.value(QStringLiteral("name")).toString());
        if (indexColumns.size() == 1)
            unique.insert(indexColumns.first());
    }

    QStringList columns;
    // table_info lists columns in declaration order, and the expected strings follow that order.
    QVERIFY(query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    while (query.next()) {
        const QString name = query.value(QStringLiteral("name")).toString();
        // For example, Organ's Region column reports type INTEGER, notnull 1 and a reference to
        // Region, which gives "Region INTEGER!->Region".
        QString column = name + QLatin1Char(' ') + query.value(QStringLiteral("type")).toString();
        if (query.value(QStringLiteral("notnull")).toInt())
            column += QLatin1Char('!');
        if (query.value(QStringLiteral("pk")).toInt())
            column += QLatin1Char('*');
        if (unique.contains(name))
            column += QLatin1Char('u');
        if (references.contains(name))
            column += QStringLiteral("->") + references.value(name);
        columns.append(column);
    }
    // The joined string must match exactly, so adding, removing or reordering a column fails here.
    QCOMPARE(columns.join(QLatin1String(", ")), expected);
}

void TestNewLibrary::rowCounts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");

    // Expected row counts per seeded table; they sum to 129, the INSERT count. The larger ones
    // follow from seedRows_data: Region 12 = 3 morphologies × 4 regions, Organ 21 = 3 × 3 trunk
    // organs + 12 head organs, SpotOrgan 15 = 3 pharynx spots + 12 head spots, LineOrgan 6 = 3 × 2
    // cords, and RegionParam 30 = 3 × (2 + 3 + 2 + 3).
    const QHash<QString, int> seeded = {
            {"RegionType", 5},   {"SpotOrganType", 4}, {"LineOrganType", 1},
            {"Evidence", 3},     {"Species", 3},       {"OrganExpression", 15},
            {"Morphology", 3},   {"Region", 12},       {"RegionsLink", 9},
            {"RegionParam", 30}, {"Organ", 21},        {"SpotOrgan", 15},
            {"LineOrgan", 6},    {"Meta", 1},          {"sqlite_sequence", 1},
    };
    QStringList tables = tablesInOrder;
    tables.append(QStringLiteral("sqlite_sequence"));
    // Tables missing from seeded get 0, so every other table must be empty.
    for (const QString &table : qAsConst(tables))
        QTest::newRow(qPrintable(table)) << table << seeded.value(table, 0);
}

void TestNewLibrary::rowCounts()
{
    QFETCH(QString, table);
    QFETCH(int, rows);
    // COUNT(*) returns one row for an existing table, so an empty list means the query itself
    // failed.
    const QVariantList count = row(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    QCOMPARE(count.size(), 1);
    QCOMPARE(count.first().toInt(), rows);
}

void TestNewLibrary::seedRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("id");
    QTest::addColumn<QVariantList>("values");

    // An invalid QVariant, which sameValue reads as "must be NULL".
    const QVariant null;
    // Each value list follows the table's column order, because seedRows selects * for every table
    // except OrganExpression.
    auto add = [](const QByteArray &tag, const char *table, int id, const QVariantList &values) {
        QTest::newRow(tag.constData()) << QString::fromLatin1(table) << id << values;
    };
    // Wraps text as a QString, so sameValue demands a text value rather than a number.
    auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };

    add("region type head", "RegionType", 1, {1, text("Head")});
    add("region type trunk", "RegionType", 2, {2, text("Trunk")});
    add("region type tail", "RegionType", 3, {3, text("Tail")});
    add("region type neck", "RegionType", 4, {4, text("Neck")});
    add("region type blastema", "RegionType", 5, {5, text("Blast.")});
    add("spot type eye", "SpotOrganType", 1, {1, text("Eye")});
    add("spot type right brain", "SpotOrganType", 2, {2, text("RBrain")});
    add("spot type pharynx", "SpotOrganType", 3, {3, text("Phar.")});
    add("spot type left brain", "SpotOrganType", 4, {4, text("LBrain")});
    add("line type", "LineOrganType", 1, {1, text("VNC")});
    add("evidence unknown", "Evidence", 1, {1, text("Unknown"), text("unknown")});
    add("evidence protein", "Evidence", 2,
        {2, text("spatial pattern of protein expression evidence"), text("ECO:0000045")});
    add("evidence transcript", "Evidence", 3,
        {3, text("spatial pattern of transcript expression evidence"), text("ECO:0000047")});
    // The last value must be an empty string, not NULL, while species 3 expects NULL in both id
    // columns.
    add("species empty PlanMine id", "Species", 1,
        {1, text("Dugesia japonica"), text("6161"), text("")});
    add("species with ids", "Species", 2,
        {2, text("Schmidtea mediterranea"), text("79327"), text("2000001")});
    add("species without ids", "Species", 3, {3, text("Dugesia dorotocephala"), null, null});

    // Each seeded morphology is Wild type for one species: ids 1, 79 and 92 for species 1, 2 and
    // 3.
    add("morphology 1", "Morphology", 1, {1, text("Wild type"), 1});
    add("morphology 79", "Morphology", 79, {79, text("Wild type"), 2});
    add("morphology 92", "Morphology", 92, {92, text("Wild type"), 3});

    // Each row holds the morphology id, then the ids of its trunk, tail, neck and head regions.
    // The Type values used below (2, 3, 4, 1) are the seeded RegionType ids with those names.
    const int regions[3][5] = {
            {1, 1257, 1259, 1339, 1340},
            {79, 1324, 1326, 1341, 1342},
            {92, 1429, 1430, 1431, 1432},
    };
    // Link ids per morphology, in the order trunk to tail, trunk to neck, neck to head, and in the
    // same row order as regions.
    const int links[3][3] = {{838, 841, 842}, {840, 843, 844}, {881, 882, 883}};
    for (int m = 0; m < 3; ++m) {
        const int morphology = regions[m][0];
        const int trunk = regions[m][1], tail = regions[m][2], neck = regions[m][3],
                  head = regions[m][4];
        const QByteArray tag = "morphology " + QByteArray::number(morphology);
        add(tag + " trunk", "Region", trunk, {trunk, morphology, 2});
        add(tag + " tail", "Region", tail, {tail, morphology, 3});
        add(tag + " neck", "Region", neck, {neck, morphology, 4});
        add(tag + " head", "Region", head, {head, morphology, 1});
        add(tag + " trunk to tail", "RegionsLink", links[m][0],
            {links[m][0], trunk, tail, 200.0, 0.5, 4.71238898038469});
        // This angle literal differs from the SpotOrgan rotation 1.5707963267949 in its last
        // digits. Comparisons are exact, so each literal must match its own stored row.
        add(tag + " trunk to neck", "RegionsLink", links[m][1],
            {links[m][1], trunk, neck, 140.0, 0.5, 1.5707963268026903});
        add(tag + " neck to head", "RegionsLink", links[m][2],
            {links[m][2], neck, head, 60.0, 0.5, 1.5707963268026903});
    }

    // Trunk organs: pharynx and the two nerve cords.
    const int trunkOrgans[3][7] = {
            {1257, 2774, 2775, 2776, 1973, 799, 800},
            {1324, 2781, 2782, 2783, 1978, 801, 802},
            {1429, 2882, 2883, 2884, 2053, 825, 826},
    };
    // Each row holds the trunk region id, the Organ ids for pharynx, left cord and right cord, the
    // pharynx SpotOrgan id, and then the left and right LineOrgan ids.
    for (const auto &t : trunkOrgans) {
        const QByteArray tag = "trunk " + QByteArray::number(t[0]);
        // Each Organ row references either a SpotOrgan or a LineOrgan and leaves the other NULL;
        // constraints shows that an organ with neither is rejected.
        add(tag + " pharynx", "Organ", t[1], {t[1], t[0], 0.0, 0.0, t[4], null});
        add(tag + " left cord", "Organ", t[2], {t[2], t[0], -43.0, 0.0, null, t[5]});
        add(tag + " right cord", "Organ", t[3], {t[3], t[0], 43.0, 0.0, null, t[6]});
        // Spot type 3 and line type 1 are the seeded types "Phar." and "VNC".
        add(tag + " pharynx spot", "SpotOrgan", t[4], {t[4], 3, 1.5707963267949});
        add(tag + " left cord line", "LineOrgan", t[5], {t[5], 1, 8.0, 176.5, 36.0, -250.0});
        add(tag + " right cord line", "LineOrgan", t[6], {t[6], 1, -8.0, 176.5, -36.0, -250.0});
    }

    // Head organs: the same places in morphologies 1 and 92, stored with
    // other last digits in morphology 79.
    add("1 right brain", "Organ", 2788,
        {2788, 1340, 24.954233225424794, 16.374782421919527, 1983, null});
    add("1 left brain", "Organ", 2789,
        {2789, 1340, -27.4933867826029, 16.08526421867508, 1984, null});
    // The SpotOrgan ids 1983 to 1986 referenced by these Organ rows are the ones seeded just
    // below; only the right eye's spot has a non-zero rotation.
    add("1 right eye", "Organ", 2790, {2790, 1340, 23.7398784354487, 19.0526701863852, 1985, null});
    add("1 left eye", "Organ", 2791, {2791, 1340, -21.7814629423805, 19.1624416323262, 1986, null});
    add("1 right brain spot", "SpotOrgan", 1983, {1983, 2, 0.0});
    add("1 left brain spot", "SpotOrgan", 1984, {1984, 4, 0.0});
    add("1 right eye spot", "SpotOrgan", 1985, {1985, 1, 3.14159265359});
    add("1 left eye spot", "SpotOrgan", 1986, {1986, 1, 0.0});
    add("92 right brain", "Organ", 2885,
        {2885, 1432, 24.954233225424794, 16.374782421919527, 2054, null});
    add("92 left brain", "Organ", 2886,
        {2886, 1432, -27.4933867826029, 16.08526421867508, 2055, null});
    add("92 right eye", "Organ", 2887,
        {2887, 1432, 23.7398784354487, 19.0526701863852, 2056, null});
    add("92 left eye", "Organ", 2888,
        {2888, 1432, -21.7814629423805, 19.1624416323262, 2057, null});
    add("92 right brain spot", "SpotOrgan", 2054, {2054, 2, 0.0});
    add("92 left brain spot", "SpotOrgan", 2055, {2055, 4, 0.0});
    add("92 right eye spot", "SpotOrgan", 2056, {2056, 1, 3.14159265359});
    add("92 left eye spot", "SpotOrgan", 2057, {2057, 1, 0.0});
    // In morphology 79 the left eye has the lower Organ and SpotOrgan ids (2794 and 1989), so its
    // ids run left eye before right eye, unlike in 1 and 92.
    add("79 right brain", "Organ", 2792,
        {2792, 1342, 24.9542332254248, 16.3747824219195, 1987, null});
    add("79 left brain", "Organ", 2793,
        {2793, 1342, -27.4933867826029, 16.0852642186751, 1988, null});
    add("79 left eye", "Organ", 2794,
        {2794, 1342, -21.781462942380504, 19.162441632326235, 1989, null});
    add("79 right eye", "Organ", 2795,
        {2795, 1342, 23.739878435448666, 19.052670186385214, 1990, null});
    add("79 right brain spot", "SpotOrgan", 1987, {1987, 2, 0.0});
    add("79 left brain spot", "SpotOrgan", 1988, {1988, 4, 0.0});
    add("79 left eye spot", "SpotOrgan", 1989, {1989, 1, 0.0});
    add("79 right eye spot", "SpotOrgan", 1990, {1990, 1, 3.141592653589793});

    // Indexed from 0, so organNames[i] is the name of OrganExpression Id i + 1; the picture tests
    // use the same Ids.
    const char *const organNames[] = {
            "Brain",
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
            "Protonephridia",
    };
    // Added directly rather than through add, because the tag is built from the loop index.
    for (int i = 0; i < 15; ++i) {
        QTest::newRow(qPrintable(QStringLiteral("organ expression %1").arg(i + 1)))
                << QStringLiteral("OrganExpression") << i + 1
                << QVariantList({i + 1, text(organNames[i])});
    }
}

void TestNewLibrary::seedRows()
{
    QFETCH(QString, table);
    QFETCH(int, id);
    QFETCH(QVariantList, values);

    // Pictures are checked on their own.
    const QString columns = table == QLatin1String("OrganExpression") ? QStringLiteral("Id, Name")
                                                                      : QStringLiteral("*");
    const QVariantList stored
            = row(QStringLiteral("SELECT %1 FROM %2 WHERE Id = %3").arg(columns, table).arg(id));
    QCOMPARE(stored.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        // The column number in the message is the position among the selected columns.
        QVERIFY2(sameValue(stored.at(i), values.at(i)),
                 qPrintable(QStringLiteral("column %1: stored %2, expected %3")
                                    .arg(i)
                                    .arg(describe(stored.at(i)), describe(values.at(i)))));
    }
}

void TestNewLibrary::regionParameters_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<double>>("values");

    // Trunk and neck regions carry two parameters each, tail and head three each.
    const QList<double> trunk = {60, 60};
    const QList<double> tail = {50, 80, 50};
    const QList<double> neck = {60, 60};
    const QList<double> head = {60, 80, 60};
    // Ids are listed in ParamInd order, not id order; in morphology 79's trunk, 3385 is parameter
    // 0 and 3371 is parameter 1.
    QTest::newRow("1 trunk") << 1257 << QList<int>({3363, 3379}) << trunk;
    QTest::newRow("1 tail") << 1259 << QList<int>({3368, 3369, 3370}) << tail;
    QTest::newRow("1 neck") << 1339 << QList<int>({3380, 3381}) << neck;
    QTest::newRow("1 head") << 1340 << QList<int>({3382, 3383, 3384}) << head;
    QTest::newRow("79 trunk") << 1324 << QList<int>({3385, 3371}) << trunk;
    QTest::newRow("79 tail") << 1326 << QList<int>({3376, 3377, 3378}) << tail;
    QTest::newRow("79 neck") << 1341 << QList<int>({3386, 3387}) << neck;
    QTest::newRow("79 head") << 1342 << QList<int>({3388, 3389, 3390}) << head;
    QTest::newRow("92 trunk") << 1429 << QList<int>({3513, 3514}) << trunk;
    QTest::newRow("92 tail") << 1430 << QList<int>({3515, 3516, 3517}) << tail;
    QTest::newRow("92 neck") << 1431 << QList<int>({3518, 3519}) << neck;
    QTest::newRow("92 head") << 1432 << QList<int>({3520, 3521, 3522}) << head;
}

void TestNewLibrary::regionParameters()
{
    QFETCH(int, region);
    QFETCH(QList<int>, ids);
    QFETCH(QList<double>, values);

    QSqlQuery query(db.database());
    // Ordered by ParamInd so the ids and values line up with the expected lists.
    QVERIFY(query.exec(
            QStringLiteral("SELECT Id, ParamInd, Value FROM RegionParam WHERE Region = %1 "
                           "ORDER BY ParamInd")
                    .arg(region)));
    QList<int> storedIds;
    QList<double> storedValues;
    int index = 0;
    while (query.next()) {
        // ParamInd must run 0, 1, 2 and so on, without gaps or repeats.
        QCOMPARE(query.value(1).toInt(), index++);
        // Values must be stored as real, not integer, even though all are whole numbers; the lists
        // are then compared exactly.
        QCOMPARE(query.value(2).userType(), int(QMetaType::Double));
        storedIds.append(query.value(0).toInt());
        storedValues.append(query.value(2).toDouble());
    }
    QCOMPARE(storedIds, ids);
    QCOMPARE(storedValues, values);
}

void TestNewLibrary::libraryIsConsistent()
{
    // integrity_check answers with a single "ok" row when the file is sound.
    QCOMPARE(row(QStringLiteral("PRAGMA integrity_check")), QVariantList({QStringLiteral("ok")}));
    // foreign_key_check returns one row per violation, so an empty list means every seeded
    // reference resolves.
    QCOMPARE(row(QStringLiteral("PRAGMA foreign_key_check")), QVariantList());
    // Foreign keys are enforced again once the library is reopened.
    QCOMPARE(row(QStringLiteral("PRAGMA foreign_keys")).value(0).toInt(), 1);

    // Meta has a single column and, per rowCounts, a single row, holding structure version 1.
    QCOMPARE(row(QStringLiteral("SELECT * FROM Meta")), QVariantList({1}));
    QCOMPARE(db.structVersion(), 1);
    // The stored 1485 is above the highest seeded Region id, 1432. AUTOINCREMENT hands out one
    // more than the larger of the two, which firstNewRegionTakesId1486 confirms.
    QCOMPARE(row(QStringLiteral("SELECT name, seq FROM sqlite_sequence")),
             QVariantList({QStringLiteral("Region"), 1485}));

    // Only Region counts its ids on.
    QCOMPARE(row(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE sql LIKE "
                                "'%AUTOINCREMENT%'")),
             QVariantList({QStringLiteral("Region")}));
}

void TestNewLibrary::firstNewRegionTakesId1486()
{
    // Uses a separate file, so these inserts leave the shared library untouched.
    DB fresh;
    QVERIFY(makeLibrary(fresh, QStringLiteral("regions.trd")));
    {
        QSqlQuery query(fresh.database());
        // Id is left out so AUTOINCREMENT assigns it: max(1485, 1432) + 1 = 1486, then 1487.
        // Morphologies 1 and 79 and Types 2 and 3 all exist, so the foreign keys pass.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Region (Morphology, Type) VALUES (1, 2)")));
        QCOMPARE(query.lastInsertId().toInt(), 1486);
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Region (Morphology, Type) VALUES (79, 3)")));
        QCOMPARE(query.lastInsertId().toInt(), 1487);
    }
    // The query lives in the inner block, so it is destroyed before the connection closes.
    fresh.close();
}

void TestNewLibrary::morphologyNamePerSpecies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("species");
    QTest::addColumn<QList<bool>>("saved");

    // A null QVariant of type Int, which binds as SQL NULL.
    const QVariant noSpecies(QVariant::Int);
    // Each list gives the expected exec result for each attempt; Wild type rows already exist for
    // species 1, 2 and 3.
    QTest::newRow("wild type again for species 1")
            << "Wild type" << QVariant(1) << QList<bool>({false});
    QTest::newRow("wild type again for species 3")
            << "Wild type" << QVariant(3) << QList<bool>({false});
    QTest::newRow("wild type for a new species")
            << "Wild type" << QVariant(4) << QList<bool>({true, false});
    // Both NULL-species rows save, since SQLite treats NULLs as distinct in UNIQUE checks.
    QTest::newRow("wild type twice without species")
            << "Wild type" << noSpecies << QList<bool>({true, true});
    // A new name for a seeded species saves once and its repeat is refused, so the duplicate check
    // covers name and species together.
    QTest::newRow("other name for species 1")
            << "Regenerating" << QVariant(1) << QList<bool>({true, false});
}

void TestNewLibrary::morphologyNamePerSpecies()
{
    QFETCH(QString, name);
    QFETCH(QVariant, species);
    QFETCH(QList<bool>, saved);

    DB fresh;
    QVERIFY(makeLibrary(fresh, QStringLiteral("morphologies.trd")));
    {
        QSqlQuery query(fresh.database());
        // Species 4 is added first so that inserts naming it meet the foreign key; it exists only
        // in this file.
        QVERIFY(query.exec(
                QStringLiteral("INSERT INTO Species (Id, Name) VALUES (4, 'Girardia tigrina')")));
        // Prepared once, then re-executed with fresh bindings for each attempt.
        QVERIFY(query.prepare(
                QStringLiteral("INSERT INTO Morphology (Name, Species) VALUES (?, ?)")));
        for (int attempt = 0; attempt < saved.size(); ++attempt) {
            query.bindValue(0, name);
            query.bindValue(1, species);
            QCOMPARE(query.exec(), saved.at(attempt));
        }
    }
    fresh.close();
}

void TestNewLibrary::constraints_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("committed");

    // References between actions are checked only at commit.
    QTest::newRow("remove action, dangling")
            << "INSERT INTO RemoveAction (Id, FromAction) VALUES (1, 77)" << true << false;
    QTest::newRow("crop action, dangling")
            << "INSERT INTO CropAction (Id, FromAction) VALUES (1, 77)" << true << false;
    QTest::newRow("irradiation action, dangling")
            << "INSERT INTO IrradiationAction (Id, FromAction) VALUES (1, 77)" << true << false;
    QTest::newRow("join action, dangling")
            << "INSERT INTO JoinAction (Id, FromAction1, FromAction2, VectX, VectY, Rot) VALUES "
               "(1, 77, 78, 0, 0, 0)"
            << true << false;
    QTest::newRow("manipulation, dangling root")
            << "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Cut', 77)" << true
            << false;
    QTest::newRow("manipulation action, dangling kind row")
            << "INSERT INTO ManipulationAction (Id, CropAction) VALUES (1, 77)" << true << false;
    // Refused by the statement itself; the commit of the then-empty transaction succeeds.
    QTest::newRow("manipulation action of no kind")
            << "INSERT INTO ManipulationAction (Id) VALUES (1)" << false << true;
    QTest::newRow("organ of no kind")
            << "INSERT INTO Organ (Id, Region, VecX, VecY) VALUES (1, 1257, 0, 0)" << false << true;
    // Region 9999 is not seeded, and this reference fails at once, unlike the action references
    // above.
    QTest::newRow("organ in a missing region")
            << "INSERT INTO Organ (Id, Region, VecX, VecY, SpotOrgan) VALUES (1, 9999, 0, 0, 1973)"
            << false << true;
    // RegionType holds only ids 1 to 5.
    QTest::newRow("region of a missing type")
            << "INSERT INTO Region (Morphology, Type) VALUES (1, 9)" << false << true;
    // Organ Id 1 is free, and Region 1257 and SpotOrgan 1973 are seed rows, so both steps succeed.
    QTest::newRow("organ in a seed region")
            << "INSERT INTO Organ (Id, Region, VecX, VecY, SpotOrgan) VALUES (1, 1257, 0, 0, 1973)"
            << true << true;
    // Region 1340 is morphology 1's head, referenced by four seeded Organ rows and a RegionsLink
    // row, so the delete is refused.
    QTest::newRow("deleting a region in use")
            << "DELETE FROM Region WHERE Id = 1340" << false << true;
}

void TestNewLibrary::constraints()
{
    QFETCH(QString, statement);
    QFETCH(bool, accepted);
    QFETCH(bool, committed);

    DB fresh;
    // Each row rebuilds constraints.trd from scratch, so earlier rows leave nothing behind.
    QVERIFY(makeLibrary(fresh, QStringLiteral("constraints.trd")));
    {
        QSqlDatabase connection = fresh.database();
        // An explicit transaction separates what the statement itself refuses from what is refused
        // only at commit.
        QVERIFY(connection.transaction());
        QSqlQuery query(connection);
        QCOMPARE(query.exec(statement), accepted);
        // Releases the statement so that none stays active on the connection at commit.
        query.clear();
        QCOMPARE(connection.commit(), committed);
        // A failed commit leaves the transaction open, and the rollback ends it before the file is
        // closed.
        if (!committed)
            QVERIFY(connection.rollback());
    }
    fresh.close();
}

void TestNewLibrary::organPictures_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("alpha");
    // Where the white area's centre lies, as a fraction of the height
    // counted from the top (the tail); the head is at the bottom.
    QTest::addColumn<qreal>("fromTop");
    QTest::addColumn<qreal>("toTop");
    // -1 on the worm's (and picture's) left, 1 on its right, 0 both sides.
    QTest::addColumn<int>("side");

    // Ids are OrganExpression Ids, and only id 12 has an alpha channel. For example, a centre at y
    // = 900 in a 1150-pixel picture gives 0.78, inside the brain's range of 0.75 to 1.0.
    QTest::newRow("brain") << 1 << false << 0.75 << 1.0 << 0;
    QTest::newRow("eye") << 2 << false << 0.8 << 1.0 << 0;
    QTest::newRow("pharynx") << 3 << false << 0.3 << 0.7 << 0;
    QTest::newRow("nerve cords") << 4 << false << 0.3 << 0.7 << 0;
    QTest::newRow("neoblasts") << 5 << false << 0.2 << 0.8 << 0;
    QTest::newRow("digestive system") << 6 << false << 0.25 << 0.75 << 0;
    QTest::newRow("anterior gut branch") << 7 << false << 0.5 << 0.9 << 0;
    QTest::newRow("left posterior gut branch") << 8 << false << 0.1 << 0.55 << -1;
    QTest::newRow("right posterior gut branch") << 9 << false << 0.1 << 0.55 << 1;
    QTest::newRow("parenchyma") << 10 << false << 0.3 << 0.7 << 0;
    QTest::newRow("auricles") << 11 << false << 0.8 << 1.0 << 0;
    QTest::newRow("anterior sensory cells") << 12 << true << 0.8 << 1.0 << 0;
    QTest::newRow("ovary") << 13 << false << 0.65 << 0.9 << 0;
    QTest::newRow("testis") << 14 << false << 0.15 << 0.75 << 0;
    QTest::newRow("protonephridia") << 15 << false << 0.2 << 0.8 << 0;
}

void TestNewLibrary::organPictures()
{
    QFETCH(int, id);
    QFETCH(bool, alpha);
    QFETCH(qreal, fromTop);
    QFETCH(qreal, toTop);
    QFETCH(int, side);

    const QByteArray data = pictureData.value(id);
    const QPair<int, int> header = pngColourTypeAndDepth(data);
    // PNG colour type 6 is RGB with alpha and 2 is plain RGB; both must use 8 bits per sample.
    QCOMPARE(header.first, alpha ? 6 : 2); // RGBA : RGB
    QCOMPARE(header.second, 8);

    const QImage image = pictures.value(id);
    QVERIFY(!image.isNull());
    QCOMPARE(image.hasAlphaChannel(), alpha);
    // All pictures must be of about one size; organAreaWithin further needs pairs to match
    // exactly.
    QVERIFY2(image.width() >= 240 && image.width() <= 344,
             qPrintable(QString::number(image.width())));
    QVERIFY2(image.height() >= 1120 && image.height() <= 1182,
             qPrintable(QString::number(image.height())));

    // Any pixel that is not pure black or white, alpha ignored, counts as grey and fails the test.
    int grey = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xffffff;
            if (pixel != (Black & 0xffffff) && pixel != (White & 0xffffff))
                ++grey;
        }
    }
    QCOMPARE(grey, 0);
    // The outermost rows and columns must hold no white, so no organ touches the picture edge.
    for (int x = 0; x < image.width(); ++x)
        QVERIFY(!isWhite(image, x, 0) && !isWhite(image, x, image.height() - 1));
    for (int y = 0; y < image.height(); ++y)
        QVERIFY(!isWhite(image, 0, y) && !isWhite(image, image.width() - 1, y));

    int white = 0;
    const QPointF centre = whiteCentroid(image, &white);
    QVERIFY(white > 0);
    // The centre's height as a fraction measured from the top.
    const qreal down = centre.y() / image.height();
    QVERIFY2(down >= fromTop && down <= toTop, qPrintable(QString::number(down)));

    int left = 0;
    // Integer division means that for an odd width the middle column counts as right: a width of
    // 241 puts columns 0 to 119 on the left and 120 to 240 on the right.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() / 2; ++x)
            left += isWhite(image, x, y);
    }
    const qreal leftShare = qreal(left) / white;
    // Left-sided organs need over 90% of their white on the left, right-sided ones under 10%, and
    // centred ones between 30% and 70%.
    if (side < 0)
        QVERIFY2(leftShare > 0.9, qPrintable(QString::number(leftShare)));
    else if (side > 0)
        QVERIFY2(leftShare < 0.1, qPrintable(QString::number(leftShare)));
    else
        QVERIFY2(leftShare > 0.3 && leftShare < 0.7, qPrintable(QString::number(leftShare)));
}

void TestNewLibrary::organAreaWithin_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("whole");

    // Id 10, the parenchymal compartment, serves as the body outline.
    const int body = 10;
    const char *const inner[] = {"brain",
                                 "eye",
                                 "pharynx",
                                 "nerve cords",
                                 "neoblasts",
                                 "digestive system",
                                 "anterior gut branch",
                                 "left gut branch",
                                 "right gut branch"};
    // Ids 1 to 9 take their row names from inner[id - 1].
    for (int id = 1; id <= 9; ++id)
        QTest::newRow(qPrintable(QStringLiteral("%1 in body").arg(QLatin1String(inner[id - 1]))))
                << id << body;
    // Ids 12 and 15 are left out here; marginBandsFollowTheOutline checks them against the body
    // instead.
    QTest::newRow("auricles in body") << 11 << body;
    QTest::newRow("ovary in body") << 13 << body;
    QTest::newRow("testis in body") << 14 << body;
    // The three gut branches must also lie within the digestive system, Id 6.
    QTest::newRow("anterior branch in gut") << 7 << 6;
    QTest::newRow("left branch in gut") << 8 << 6;
    QTest::newRow("right branch in gut") << 9 << 6;
}

void TestNewLibrary::organAreaWithin()
{
    QFETCH(int, part);
    QFETCH(int, whole);

    const QImage inner = pictures.value(part);
    const QImage outer = pictures.value(whole);
    // The two pictures are overlaid pixel for pixel, so their sizes must be equal.
    QCOMPARE(inner.size(), outer.size());
    int outside = 0;
    for (int y = 0; y < inner.height(); ++y) {
        for (int x = 0; x < inner.width(); ++x)
            outside += isWhite(inner, x, y) && !isWhite(outer, x, y);
    }
    QCOMPARE(outside, 0);
}

void TestNewLibrary::marginBandsFollowTheOutline_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("anterior sensory cells") << 12;
    QTest::newRow("protonephridia") << 15;
}

void TestNewLibrary::marginBandsFollowTheOutline()
{
    QFETCH(int, id);

    // Nearly every white pixel lies close to the body edge.
    const int reach = 24;
    const QImage band = pictures.value(id);
    const QImage body = pictures.value(10);
    QCOMPARE(band.size(), body.size());
    // Anything beyond the image counts as outside the body, so a search that runs off the picture
    // ends there.
    auto outsideBody = [&](int x, int y) {
        return x < 0 || y < 0 || x >= body.width() || y >= body.height() || !isWhite(body, x, y);
    };
    int white = 0;
    int nearEdge = 0;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) {
            if (!isWhite(band, x, y))
                continue;
            ++white;
            // Searches at most reach pixels along the four axis directions only, not diagonals. d
            // = 0 tests the pixel itself, so a band pixel already outside the body counts as near
            // the edge.
            for (int d = 0; d <= reach; ++d) {
                if (outsideBody(x - d, y) || outsideBody(x + d, y) || outsideBody(x, y - d)
                    || outsideBody(x, y + d)) {
                    ++nearEdge;
                    break;
                }
            }
        }
    }
    QVERIFY(white > 0);
    // At least 95% must pass: with 1000 white pixels, nearEdge must reach 950.
    QVERIFY2(nearEdge >= 0.95 * white,
             qPrintable(QStringLiteral("%1 of %2").arg(nearEdge).arg(white)));
}

void TestNewLibrary::neoblastsSpareEyesFrontAndPharynx()
{
    const QImage neoblasts = pictures.value(5);
    const QImage eyes = pictures.value(2);
    const QImage pharynx = pictures.value(3);
    int eyeCount = 0;
    // The mean row of all white eye pixels, both eyes together, serves as the dividing row.
    const qreal eyeRow = whiteCentroid(eyes, &eyeCount).y();
    QVERIFY(eyeCount > 0);

    int inPharynx = 0;
    int beforeEyes = 0;
    for (int y = 0; y < neoblasts.height(); ++y) {
        for (int x = 0; x < neoblasts.width(); ++x) {
            if (!isWhite(neoblasts, x, y))
                continue;
            // Any neoblast pixel that is also white in the pharynx picture counts against the
            // test.
            inPharynx += isWhite(pharynx, x, y);
            beforeEyes += y > eyeRow; // the head points down
        }
    }
    QCOMPARE(inPharynx, 0);
    // No neoblast pixel may lie past the eyes' mean row toward the head, nor overlap the pharynx.
    QCOMPARE(beforeEyes, 0);
}

void TestNewLibrary::windowIcon()
{
    // Loaded from the compiled-in resources; a null image means the resource could not be read or
    // decoded.
    QImage icon(QStringLiteral(":/Images/quadrupleHeadBrown32.png"));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon.hasAlphaChannel());
    // Two opposite corners must be fully transparent.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(31, 31)), 0);

    // Mostly brown: red above green above blue where it is opaque.
    int opaque = 0;
    int brown = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            // Partly transparent pixels are skipped, so only fully opaque ones are judged.
            if (qAlpha(pixel) < 255)
                continue;
            ++opaque;
            brown += qRed(pixel) > qGreen(pixel) && qGreen(pixel) > qBlue(pixel);
        }
    }
    // More than 100 of the 1024 pixels must be opaque, and brown ones must be more than half of
    // those: with 400 opaque, at least 201 must be brown.
    QVERIFY(opaque > 100);
    QVERIFY2(brown > opaque / 2, qPrintable(QStringLiteral("%1 of %2").arg(brown).arg(opaque)));
}

TARVEL_TEST_MAIN(TestNewLibrary)
#include "tst_newlibrary.moc"
