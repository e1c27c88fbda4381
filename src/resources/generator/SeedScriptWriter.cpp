/*
 * Produces an SQLite script that creates every table in a fixed order and fills in seed rows:
 * lookup tables, one organ expression picture per organ, and three built-in wild-type
 * morphologies. The table and column definitions are compile-time arrays, and a static_assert
 * checks them against Schema.h. The constructor runs the add* methods, and each one turns values
 * into SQL literals and goes through addRow, which files INSERT statements under their table's
 * name in seedRows. statements() then walks tableDefinitions, putting each CREATE TABLE right
 * before that table's rows, and ends by resetting sqlite_sequence; script() joins the statements
 * into one string.
 */
#include "SeedScriptWriter.h"

#include "Schema.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <QLocale>

namespace KestrinLab {

namespace {

// How a table's name is written in its CREATE TABLE only: in square brackets, in double quotes
// with IF NOT EXISTS, or with no quoting. INSERT statements from addRow bracket every table name
// whatever its form.
enum class NameForm { Bracketed, Quoted, Bare };

// One column as written in CREATE TABLE: its Schema column, SQL type text and constraint text.
struct ColumnDefinition
{
    // matchesSchema checks its position and name, and createStatement writes the name from
    // latin1().
    Schema::Column column;
    const char *type;
    // Null means the column gets only its type, with no constraint text after it.
    const char *constraints;
};

// One table's CREATE TABLE description; columns points at a static array of columnCount entries.
struct TableDefinition
{
    const char *name;
    NameForm form;
    const ColumnDefinition *columns;
    int columnCount;
    // Written after the last column as one more comma-separated item; null means none.
    const char *tableConstraint;
};

// Takes the column array by reference so N, and with it columnCount, always equals the array's
// length and can't drift from it.
template<int N>
constexpr TableDefinition define(const char *name, NameForm form,
                                 const ColumnDefinition (&columns)[N],
                                 const char *tableConstraint = nullptr)
{
    return {name, form, columns, N, tableConstraint};
}

constexpr char NotNullKey[] = "NOT NULL PRIMARY KEY";
// Every column that uses this text points at ManipulationAction. When SQLite enforces foreign
// keys, DEFERRABLE INITIALLY DEFERRED moves the check to commit, so rows that reference each other
// can go in in either order within one transaction.
constexpr char FromAction[]
        = "NOT NULL REFERENCES ManipulationAction(Id) DEFERRABLE INITIALLY DEFERRED";

// Each column array must list its columns in the Schema table's order: matchesSchema requires
// entry c to have position c.
constexpr ColumnDefinition drugColumns[] = {
        {Schema::Drug::Id, "INTEGER", NotNullKey},
        {Schema::Drug::Name, "VARCHAR", "NOT NULL UNIQUE"},
};
constexpr ColumnDefinition lineOrganTypeColumns[] = {
        {Schema::LineOrganType::Id, "INTEGER", NotNullKey},
        {Schema::LineOrganType::Name, "VARCHAR", "NOT NULL UNIQUE"},
};
constexpr ColumnDefinition spotOrganTypeColumns[] = {
        {Schema::SpotOrganType::Id, "INTEGER", NotNullKey},
        {Schema::SpotOrganType::Name, "VARCHAR", "NOT NULL UNIQUE"},
};
// SpotOrgan and LineOrgan may each be NULL here, but the table constraint given in
// tableDefinitions requires at least one of them. addWildTypes sets exactly one on every Organ
// row.
constexpr ColumnDefinition organColumns[] = {
        {Schema::Organ::Id, "INTEGER", NotNullKey},
        {Schema::Organ::Region, "INTEGER", "NOT NULL REFERENCES Region(Id)"},
        {Schema::Organ::VecX, "REAL", "NOT NULL"},
        {Schema::Organ::VecY, "REAL", "NOT NULL"},
        {Schema::Organ::SpotOrgan, "INTEGER", "REFERENCES SpotOrgan(Id)"},
        {Schema::Organ::LineOrgan, "INTEGER", "REFERENCES LineOrgan(Id)"},
};
constexpr ColumnDefinition morphologyActionColumns[] = {
        {Schema::MorphologyAction::Id, "INTEGER", NotNullKey},
        {Schema::MorphologyAction::Morphology, "INTEGER", "NOT NULL REFERENCES Morphology(Id)"},
};
constexpr ColumnDefinition experimentDrugColumns[] = {
        {Schema::ExperimentDrug::Id, "INTEGER", NotNullKey},
        {Schema::ExperimentDrug::Experiment, "INTEGER", "NOT NULL REFERENCES Experiment(Id)"},
        {Schema::ExperimentDrug::Drug, "INTEGER", "NOT NULL REFERENCES Drug(Id)"},
        {Schema::ExperimentDrug::StartTime, "REAL", nullptr},
        {Schema::ExperimentDrug::EndTime, "REAL", nullptr},
};
// The only AUTOINCREMENT column in the script. Because of it SQLite keeps a sqlite_sequence table,
// which statements() rewrites at the end.
constexpr ColumnDefinition regionColumns[] = {
        {Schema::Region::Id, "INTEGER", "NOT NULL PRIMARY KEY AUTOINCREMENT"},
        {Schema::Region::Morphology, "INTEGER",
         "NOT NULL CONSTRAINT FK1 REFERENCES Morphology(Id)"},
        {Schema::Region::Type, "INTEGER", "NOT NULL CONSTRAINT FK2 REFERENCES RegionType(Id)"},
};
// addWildTypes fills Dist, Ratio and Ang with a length, 0.5 and an angle for each of the three
// links of a wild type.
constexpr ColumnDefinition regionsLinkColumns[] = {
        {Schema::RegionsLink::Id, "INTEGER", NotNullKey},
        {Schema::RegionsLink::FromRegion, "INTEGER",
         "NOT NULL CONSTRAINT FK1 REFERENCES Region(Id)"},
        {Schema::RegionsLink::ToRegion, "INTEGER", "NOT NULL CONSTRAINT FK2 REFERENCES Region(Id)"},
        {Schema::RegionsLink::Dist, "REAL", "NOT NULL"},
        {Schema::RegionsLink::Ratio, "REAL", "NOT NULL"},
        {Schema::RegionsLink::Ang, "REAL", "NOT NULL"},
};
// ParamInd is the index of the value within its region; addWildTypes numbers the values from 0.
constexpr ColumnDefinition regionParamColumns[] = {
        {Schema::RegionParam::Id, "INTEGER", NotNullKey},
        {Schema::RegionParam::Region, "INTEGER", "NOT NULL CONSTRAINT FK1 REFERENCES Region(Id)"},
        {Schema::RegionParam::ParamInd, "INTEGER", "NOT NULL"},
        {Schema::RegionParam::Value, "REAL", "NOT NULL"},
};
constexpr ColumnDefinition cropActionAreaPointColumns[] = {
        {Schema::CropActionAreaPoint::Id, "INTEGER", NotNullKey},
        {Schema::CropActionAreaPoint::CropAction, "INTEGER", "NOT NULL REFERENCES CropAction(Id)"},
        {Schema::CropActionAreaPoint::PointInd, "INTEGER", "NOT NULL"},
        {Schema::CropActionAreaPoint::PointX, "REAL", "NOT NULL"},
        {Schema::CropActionAreaPoint::PointY, "REAL", "NOT NULL"},
};
constexpr ColumnDefinition removeActionAreaPointColumns[] = {
        {Schema::RemoveActionAreaPoint::Id, "INTEGER", NotNullKey},
        {Schema::RemoveActionAreaPoint::RemoveAction, "INTEGER",
         "NOT NULL REFERENCES RemoveAction(Id)"},
        {Schema::RemoveActionAreaPoint::PointInd, "INTEGER", "NOT NULL"},
        {Schema::RemoveActionAreaPoint::PointX, "REAL", "NOT NULL"},
        {Schema::RemoveActionAreaPoint::PointY, "REAL", "NOT NULL"},
};
constexpr ColumnDefinition spotOrganColumns[] = {
        {Schema::SpotOrgan::Id, "INTEGER", NotNullKey},
        {Schema::SpotOrgan::Type, "INTEGER", "NOT NULL REFERENCES SpotOrganType(Id)"},
        {Schema::SpotOrgan::Rot, "REAL", "NOT NULL"},
};
// The two ends of a line organ, as two x,y pairs.
constexpr ColumnDefinition lineOrganColumns[] = {
        {Schema::LineOrgan::Id, "INTEGER", NotNullKey},
        {Schema::LineOrgan::Type, "INTEGER", "NOT NULL REFERENCES LineOrganType(Id)"},
        {Schema::LineOrgan::VecEnd1X, "REAL", "NOT NULL"},
        {Schema::LineOrgan::VecEnd1Y, "REAL", "NOT NULL"},
        {Schema::LineOrgan::VecEnd2X, "REAL", "NOT NULL"},
        {Schema::LineOrgan::VecEnd2Y, "REAL", "NOT NULL"},
};
constexpr ColumnDefinition resultSetColumns[] = {
        {Schema::ResultSet::Id, "INTEGER", NotNullKey},
        {Schema::ResultSet::Experiment, "INTEGER", "NOT NULL REFERENCES Experiment(Id)"},
        {Schema::ResultSet::Num, "INTEGER", nullptr},
        {Schema::ResultSet::RegenPeriod, "REAL", nullptr},
};
constexpr ColumnDefinition removeActionColumns[] = {
        {Schema::RemoveAction::Id, "INTEGER", NotNullKey},
        {Schema::RemoveAction::FromAction, "INTEGER", FromAction},
};
constexpr ColumnDefinition cropActionColumns[] = {
        {Schema::CropAction::Id, "INTEGER", NotNullKey},
        {Schema::CropAction::FromAction, "INTEGER", FromAction},
};
constexpr ColumnDefinition joinActionColumns[] = {
        {Schema::JoinAction::Id, "INTEGER", NotNullKey},
        {Schema::JoinAction::FromAction1, "INTEGER", FromAction},
        {Schema::JoinAction::FromAction2, "INTEGER", FromAction},
        {Schema::JoinAction::VectX, "REAL", "NOT NULL"},
        {Schema::JoinAction::VectY, "REAL", "NOT NULL"},
        {Schema::JoinAction::Rot, "REAL", "NOT NULL"},
};
constexpr ColumnDefinition manipulationColumns[] = {
        {Schema::Manipulation::Id, "INTEGER", NotNullKey},
        {Schema::Manipulation::Name, "VARCHAR", "NOT NULL UNIQUE"},
        {Schema::Manipulation::RootAction, "INTEGER", FromAction},
};
constexpr ColumnDefinition publicationColumns[] = {
        {Schema::Publication::Id, "INTEGER", NotNullKey},
        {Schema::Publication::Title, "VARCHAR", "NOT NULL UNIQUE"},
        {Schema::Publication::URL, "VARCHAR", nullptr},
        {Schema::Publication::Year, "INTEGER", nullptr},
};
constexpr ColumnDefinition resultantMorphologyColumns[] = {
        {Schema::ResultantMorphology::Id, "INTEGER", NotNullKey},
        {Schema::ResultantMorphology::ResultSet, "INTEGER", "NOT NULL REFERENCES ResultSet(Id)"},
        {Schema::ResultantMorphology::Morphology, "INTEGER", "NOT NULL REFERENCES Morphology(Id)"},
        {Schema::ResultantMorphology::Frequency, "REAL", "NOT NULL"},
};
constexpr ColumnDefinition regionTypeColumns[] = {
        {Schema::RegionType::Id, "INTEGER", NotNullKey},
        {Schema::RegionType::Name, "VARCHAR", "NOT NULL UNIQUE"},
};
constexpr ColumnDefinition irradiationActionAreaPointColumns[] = {
        {Schema::IrradiationActionAreaPoint::Id, "INTEGER", NotNullKey},
        {Schema::IrradiationActionAreaPoint::IrradiationAction, "INTEGER",
         "NOT NULL REFERENCES IrradiationAction(Id)"},
        {Schema::IrradiationActionAreaPoint::PointInd, "INTEGER", "NOT NULL"},
        {Schema::IrradiationActionAreaPoint::PointX, "REAL", "NOT NULL"},
        {Schema::IrradiationActionAreaPoint::PointY, "REAL", "NOT NULL"},
};
constexpr ColumnDefinition irradiationActionColumns[] = {
        {Schema::IrradiationAction::Id, "INTEGER", NotNullKey},
        {Schema::IrradiationAction::FromAction, "INTEGER", FromAction},
};
// All five references may be NULL here, but the CHECK given in tableDefinitions requires at least
// one to be set.
constexpr ColumnDefinition manipulationActionColumns[] = {
        {Schema::ManipulationAction::Id, "INTEGER", NotNullKey},
        {Schema::ManipulationAction::MorphologyAction, "INTEGER",
         "REFERENCES MorphologyAction(Id) DEFERRABLE INITIALLY DEFERRED"},
        {Schema::ManipulationAction::RemoveAction, "INTEGER",
         "REFERENCES RemoveAction(Id) DEFERRABLE INITIALLY DEFERRED"},
        {Schema::ManipulationAction::CropAction, "INTEGER",
         "REFERENCES CropAction(Id) DEFERRABLE INITIALLY DEFERRED"},
        {Schema::ManipulationAction::JoinAction, "INTEGER",
         "REFERENCES JoinAction(Id) DEFERRABLE INITIALLY DEFERRED"},
        {Schema::ManipulationAction::IrradiationAction, "INTEGER",
         "REFERENCES IrradiationAction(Id) DEFERRABLE INITIALLY DEFERRED"},
};
// The only table without an Id column; addLookupRows writes its single row.
constexpr ColumnDefinition metaColumns[] = {
        {Schema::Meta::DBStructVer, "INTEGER", nullptr},
};
constexpr ColumnDefinition morphologyImageColumns[] = {
        {Schema::MorphologyImage::Id, "INTEGER", NotNullKey},
        {Schema::MorphologyImage::Morphology, "INTEGER", "NOT NULL REFERENCES Morphology(Id)"},
        {Schema::MorphologyImage::Data, "BLOB", "NOT NULL"},
};
// PRIMARY KEY with no NOT NULL, unlike the NotNullKey tables.
constexpr ColumnDefinition expressionColumns[] = {
        {Schema::Expression::Id, "INTEGER", "PRIMARY KEY"},
        {Schema::Expression::ExpressionPattern, "INTEGER",
         "CONSTRAINT FK1 REFERENCES ExpressionPattern(Id)"},
        {Schema::Expression::PosX, "REAL", nullptr},
        {Schema::Expression::PosY, "REAL", nullptr},
        {Schema::Expression::Level, "REAL", nullptr},
};
constexpr ColumnDefinition expressionPatternOrganColumns[] = {
        {Schema::ExpressionPatternOrgan::Id, "INTEGER", "PRIMARY KEY"},
        {Schema::ExpressionPatternOrgan::ExpressionPattern, "INTEGER",
         "REFERENCES ExpressionPattern(Id)"},
        {Schema::ExpressionPatternOrgan::OrganExpression, "INTEGER",
         "REFERENCES OrganExpression(Id)"},
};
constexpr ColumnDefinition experimentGeneColumns[] = {
        {Schema::ExperimentGene::Id, "INTEGER", NotNullKey},
        {Schema::ExperimentGene::Experiment, "INTEGER", "NOT NULL REFERENCES Experiment(Id)"},
        {Schema::ExperimentGene::Gene, "INTEGER", "NOT NULL REFERENCES Gene(Id)"},
};
constexpr ColumnDefinition experimentColumns[] = {
        {Schema::Experiment::Id, "INTEGER", NotNullKey},
        {Schema::Experiment::Name, "VARCHAR", "NOT NULL UNIQUE"},
        {Schema::Experiment::Manipulation, "INTEGER", "NOT NULL REFERENCES Manipulation(Id)"},
        {Schema::Experiment::Publication, "INTEGER", "NOT NULL REFERENCES Publication(Id)"},
};
// Name alone is not unique; the table-level UNIQUE(Name, Species) lets the three rows named "Wild
// type" coexist because each has a different species.
constexpr ColumnDefinition morphologyColumns[] = {
        {Schema::Morphology::Id, "INTEGER", NotNullKey},
        {Schema::Morphology::Name, "VARCHAR", "NOT NULL"},
        {Schema::Morphology::Species, "INTEGER", "REFERENCES Species(Id)"},
};
constexpr ColumnDefinition annotatedOntologyTermColumns[] = {
        {Schema::AnnotatedOntologyTerm::Id, "INTEGER", "PRIMARY KEY"},
        {Schema::AnnotatedOntologyTerm::ExpressionPattern, "INTEGER",
         "REFERENCES ExpressionPattern(Id)"},
        {Schema::AnnotatedOntologyTerm::OntologyTerm, "VARCHAR", nullptr},
        {Schema::AnnotatedOntologyTerm::TermName, "VARCHAR", nullptr},
};
// Data holds the picture bytes given to addOrganPictures, stored as a hex blob literal.
constexpr ColumnDefinition organExpressionColumns[] = {
        {Schema::OrganExpression::Id, "INTEGER", NotNullKey},
        {Schema::OrganExpression::Name, "VARCHAR", "NOT NULL"},
        {Schema::OrganExpression::Data, "BLOB", nullptr},
};
constexpr ColumnDefinition speciesColumns[] = {
        {Schema::Species::Id, "INTEGER", NotNullKey},
        {Schema::Species::Name, "VARCHAR", "NOT NULL UNIQUE"},
        {Schema::Species::UniprotId, "VARCHAR", nullptr},
        {Schema::Species::PlanMineId, "VARCHAR", nullptr},
};
constexpr ColumnDefinition geneColumns[] = {
        {Schema::Gene::Id, "INTEGER", NotNullKey},
        {Schema::Gene::Name, "VARCHAR", "NOT NULL UNIQUE"},
        {Schema::Gene::UniprotId, "VARCHAR", nullptr},
        {Schema::Gene::SmedGD, "VARCHAR", nullptr},
        {Schema::Gene::GenBankId, "VARCHAR", nullptr},
};
constexpr ColumnDefinition evidenceColumns[] = {
        {Schema::Evidence::Id, "INTEGER", "PRIMARY KEY"},
        {Schema::Evidence::Name, "VARCHAR", nullptr},
        {Schema::Evidence::OntologyId, "VARCHAR", nullptr},
};
constexpr ColumnDefinition expressionImageColumns[] = {
        {Schema::ExpressionImage::Id, "INTEGER", "PRIMARY KEY"},
        {Schema::ExpressionImage::Name, "VARCHAR", nullptr},
        {Schema::ExpressionImage::ExpressionPattern, "INTEGER", "REFERENCES ExpressionPattern(Id)"},
        {Schema::ExpressionImage::Caption, "VARCHAR", nullptr},
        {Schema::ExpressionImage::Republishable, "INTEGER", nullptr},
        {Schema::ExpressionImage::Evidence, "INTEGER", "REFERENCES Evidence(Id)"},
        {Schema::ExpressionImage::Data, "BLOB", nullptr},
};
constexpr ColumnDefinition regionExpressionColumns[] = {
        {Schema::RegionExpression::Id, "INTEGER", "PRIMARY KEY"},
        {Schema::RegionExpression::ExpressionPattern, "INTEGER",
         "REFERENCES ExpressionPattern(Id)"},
        {Schema::RegionExpression::RegionType, "INTEGER", "REFERENCES RegionType(Id)"},
        {Schema::RegionExpression::Percentage, "INTEGER", nullptr},
};
// Color is CHAR(7); nothing in this file writes a row to this table.
constexpr ColumnDefinition expressionPatternColumns[] = {
        {Schema::ExpressionPattern::Id, "INTEGER", "PRIMARY KEY"},
        {Schema::ExpressionPattern::Morphology, "INTEGER",
         "CONSTRAINT FK1 REFERENCES Morphology(Id)"},
        {Schema::ExpressionPattern::Gene, "INTEGER", "CONSTRAINT FK2 REFERENCES Gene(Id)"},
        {Schema::ExpressionPattern::Publication, "INTEGER", "REFERENCES Publication(Id)"},
        {Schema::ExpressionPattern::Comment, "VARCHAR", nullptr},
        {Schema::ExpressionPattern::Drawing, "BLOB", nullptr},
        {Schema::ExpressionPattern::Color, "CHAR(7)", nullptr},
};

// In creation order; each table's seed rows follow its CREATE TABLE.
constexpr TableDefinition tableDefinitions[] = {
        define(Schema::Drug::table, NameForm::Bracketed, drugColumns),
        define(Schema::LineOrganType::table, NameForm::Bracketed, lineOrganTypeColumns),
        define(Schema::SpotOrganType::table, NameForm::Bracketed, spotOrganTypeColumns),
        define(Schema::Organ::table, NameForm::Bracketed, organColumns,
               "CHECK((SpotOrgan IS NOT NULL) OR (LineOrgan IS NOT NULL))"),
        define(Schema::MorphologyAction::table, NameForm::Bracketed, morphologyActionColumns),
        define(Schema::ExperimentDrug::table, NameForm::Bare, experimentDrugColumns),
        define(Schema::Region::table, NameForm::Bracketed, regionColumns),
        define(Schema::RegionsLink::table, NameForm::Bracketed, regionsLinkColumns),
        define(Schema::RegionParam::table, NameForm::Bare, regionParamColumns),
        define(Schema::CropActionAreaPoint::table, NameForm::Bare, cropActionAreaPointColumns),
        define(Schema::RemoveActionAreaPoint::table, NameForm::Bare, removeActionAreaPointColumns),
        define(Schema::SpotOrgan::table, NameForm::Bracketed, spotOrganColumns),
        define(Schema::LineOrgan::table, NameForm::Bracketed, lineOrganColumns),
        define(Schema::ResultSet::table, NameForm::Quoted, resultSetColumns),
        define(Schema::RemoveAction::table, NameForm::Bracketed, removeActionColumns),
        define(Schema::CropAction::table, NameForm::Bracketed, cropActionColumns),
        define(Schema::JoinAction::table, NameForm::Bracketed, joinActionColumns),
        define(Schema::Manipulation::table, NameForm::Quoted, manipulationColumns),
        define(Schema::Publication::table, NameForm::Bracketed, publicationColumns),
        define(Schema::ResultantMorphology::table, NameForm::Bracketed, resultantMorphologyColumns),
        define(Schema::RegionType::table, NameForm::Bracketed, regionTypeColumns),
        define(Schema::IrradiationActionAreaPoint::table, NameForm::Bracketed,
               irradiationActionAreaPointColumns),
        define(Schema::IrradiationAction::table, NameForm::Bracketed, irradiationActionColumns),
        define(Schema::ManipulationAction::table, NameForm::Bracketed, manipulationActionColumns,
               "CHECK(( MorphologyAction IS NOT NULL ) OR ( RemoveAction IS NOT NULL ) OR "
               "( CropAction IS NOT NULL ) OR ( JoinAction IS NOT NULL ) OR ( IrradiationAction IS "
               "NOT NULL ))"),
        define(Schema::Meta::table, NameForm::Bracketed, metaColumns),
        define(Schema::MorphologyImage::table, NameForm::Bracketed, morphologyImageColumns),
        define(Schema::Expression::table, NameForm::Bracketed, expressionColumns),
        define(Schema::ExpressionPatternOrgan::table, NameForm::Bracketed,
               expressionPatternOrganColumns),
        define(Schema::ExperimentGene::table, NameForm::Quoted, experimentGeneColumns),
        define(Schema::Experiment::table, NameForm::Bracketed, experimentColumns),
        define(Schema::Morphology::table, NameForm::Bracketed, morphologyColumns,
               "UNIQUE(Name, Species)"),
        define(Schema::AnnotatedOntologyTerm::table, NameForm::Quoted,
               annotatedOntologyTermColumns),
        define(Schema::OrganExpression::table, NameForm::Bracketed, organExpressionColumns),
        define(Schema::Species::table, NameForm::Bracketed, speciesColumns),
        define(Schema::Gene::table, NameForm::Bracketed, geneColumns),
        define(Schema::Evidence::table, NameForm::Bracketed, evidenceColumns),
        define(Schema::ExpressionImage::table, NameForm::Bracketed, expressionImageColumns),
        define(Schema::RegionExpression::table, NameForm::Bracketed, regionExpressionColumns),
        define(Schema::ExpressionPattern::table, NameForm::Bracketed, expressionPatternColumns),
};

// Constant-expression string equality for use in matchesSchema. The loop stops at the end of a or
// at the first differing character, and the result is true only if both strings stop at the same
// character. For "Drug" against "Drugs", the loop ends at a's terminator while b is at 's', so the
// result is false.
constexpr bool sameText(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The script creates the tables and columns of the schema, in its order.
constexpr bool matchesSchema()
{
    // A table missing from either list fails here before any name is compared.
    if (std::size(tableDefinitions) != std::size(Schema::tables))
        return false;
    // Tables are matched by index, so the creation order above must be Schema::tables' order too.
    for (std::size_t t = 0; t < std::size(tableDefinitions); ++t) {
        const TableDefinition &definition = tableDefinitions[t];
        const Schema::Table &table = Schema::tables[t];
        if (!sameText(definition.name, table.name) || definition.columnCount != table.columnCount)
            return false;
        // Column lists are matched by index as well: the same count, each position equal to its
        // index, and each name equal to Schema's name at that index.
        for (int c = 0; c < definition.columnCount; ++c) {
            if (definition.columns[c].column.position != c
                || !sameText(definition.columns[c].column.name, table.columns[c].name))
                return false;
        }
    }
    return true;
}

// Reordering, adding or renaming a table or column on only one side stops the build here rather
// than producing a script that differs from Schema.h.
static_assert(matchesSchema(), "the script's tables and columns follow Schema.h");

// Builds one CREATE TABLE statement. For a bracketed table T with a single REAL column C
// constrained NOT NULL and no table constraint, it returns CREATE TABLE [T] ([C] REAL NOT NULL).
QString createStatement(const TableDefinition &table)
{
    const QString name = QString::fromLatin1(table.name);
    QString sql;
    switch (table.form) {
    case NameForm::Bracketed:
        sql = QStringLiteral("CREATE TABLE [%1] (").arg(name);
        break;
    case NameForm::Quoted:
        // Quoted tables are also the only ones created with IF NOT EXISTS.
        sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (").arg(name);
        break;
    case NameForm::Bare:
        sql = QStringLiteral("CREATE TABLE %1 (").arg(name);
        break;
    }
    QStringList parts;
    for (int i = 0; i < table.columnCount; ++i) {
        const ColumnDefinition &column = table.columns[i];
        // Column names are always bracketed, whatever the table's name form.
        QString part
                = QStringLiteral("[%1] %2").arg(column.column.latin1(), QLatin1String(column.type));
        if (column.constraints)
            part += QLatin1Char(' ') + QLatin1String(column.constraints);
        parts.append(part);
    }
    // The table constraint goes after the columns, inside the same parentheses.
    if (table.tableConstraint)
        parts.append(QLatin1String(table.tableConstraint));
    return sql + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

// One organ in a wild type's head: the Organ row's Id, the SpotOrgan row's Id, the spot type (a
// SpotType value), the position in the head region and the spot's rotation.
struct HeadOrgan
{
    int organ;
    int spotOrgan;
    int type;
    double x;
    double y;
    double rot;
};

// Ids of one built-in wild type; the geometry is the same in the three, up to
// the last digits of the head organs, which were stored differently.
struct WildType
{
    // Morphology Id.
    int morphology;
    // Species Id; 1 to 3 name the rows addLookupRows writes to Species.
    int species;
    // Region Ids, each written with its RegionKind as the region type.
    int trunk, tail, neck, head;
    // RegionsLink Ids for the trunk-to-tail, trunk-to-neck and neck-to-head links.
    int trunkToTail, trunkToNeck, neckToHead;
    // RegionParam Ids, one for each value in the matching *ParamValues array (two, three, two and
    // three).
    int trunkParams[2];
    int tailParams[3];
    int neckParams[2];
    int headParams[3];
    // Organ Ids for the pharynx and the two nerve cords, all in the trunk region.
    int pharynx, leftCord, rightCord;
    // The pharynx's SpotOrgan Id and the cords' LineOrgan Ids.
    int pharynxSpot, leftCordLine, rightCordLine;
    // Two brain lobes and two eyes; entries differ between wild types in order and in the last
    // digits of their values.
    HeadOrgan headOrgans[4];
};

// Equal to the Ids addLookupRows gives the SpotOrganType rows: Eye 1, RBrain 2, Phar. 3, LBrain 4.
enum SpotType { Eye = 1, RBrain = 2, Pharynx = 3, LBrain = 4 };
// Equal to the Ids addLookupRows gives the RegionType rows; the fifth type, Blast., has no value
// here because no wild-type region uses it.
enum RegionKind { Head = 1, Trunk = 2, Tail = 3, Neck = 4 };

// The three wild types have morphology Ids 1, 79 and 92 and species 1, 2 and 3. All their Ids are
// fixed and are written as given.
const WildType wildTypes[] = {
        {1,
         1,
         1257,
         1259,
         1339,
         1340,
         838,
         841,
         842,
         {3363, 3379},
         {3368, 3369, 3370},
         {3380, 3381},
         {3382, 3383, 3384},
         2774,
         2775,
         2776,
         1973,
         799,
         800,
         {{2788, 1983, RBrain, 24.954233225424794, 16.374782421919527, 0},
          {2789, 1984, LBrain, -27.4933867826029, 16.08526421867508, 0},
          {2790, 1985, Eye, 23.7398784354487, 19.0526701863852, 3.14159265359},
          {2791, 1986, Eye, -21.7814629423805, 19.1624416323262, 0}}},
        {79,
         2,
         1324,
         1326,
         1341,
         1342,
         840,
         843,
         844,
         {3385, 3371},
         {3376, 3377, 3378},
         {3386, 3387},
         {3388, 3389, 3390},
         2781,
         2782,
         2783,
         1978,
         801,
         802,
         {{2792, 1987, RBrain, 24.9542332254248, 16.3747824219195, 0},
          {2793, 1988, LBrain, -27.4933867826029, 16.0852642186751, 0},
          {2794, 1989, Eye, -21.781462942380504, 19.162441632326235, 0},
          {2795, 1990, Eye, 23.739878435448666, 19.052670186385214, 3.141592653589793}}},
        {92,
         3,
         1429,
         1430,
         1431,
         1432,
         881,
         882,
         883,
         {3513, 3514},
         {3515, 3516, 3517},
         {3518, 3519},
         {3520, 3521, 3522},
         2882,
         2883,
         2884,
         2053,
         825,
         826,
         {{2885, 2054, RBrain, 24.954233225424794, 16.374782421919527, 0},
          {2886, 2055, LBrain, -27.4933867826029, 16.08526421867508, 0},
          {2887, 2056, Eye, 23.7398784354487, 19.0526701863852, 3.14159265359},
          {2888, 2057, Eye, -21.7814629423805, 19.1624416323262, 0}}},
};

// Parameter values in ParamInd order, shared by all three wild types; their lengths are the counts
// addWildTypes passes to addParams.
const double trunkParamValues[] = {60, 60};
const double tailParamValues[] = {50, 80, 50};
const double neckParamValues[] = {60, 60};
const double headParamValues[] = {60, 80, 60};

// Three halves of pi, and a value a hair above half of pi, as they were stored.
const double trunkToTailAngle = 4.71238898038469;
const double forwardAngle = 1.5707963268026903;
// Written as the SpotOrgan rotation of every pharynx; number() writes it out with the digits given
// here.
const double pharynxRotation = 1.5707963267949;

// OrganExpression names; entry i gets Id i + 1. The order and numbering are the same as
// OrganMaskPainter::Organ, from Brain = 1 to Protonephridia = 15.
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

// Plain decimal text for an integer literal.
QString integer(int value)
{
    return QString::number(value);
}

// The bare SQL NULL keyword, as opposed to text(QString()), which writes an empty quoted string.
const QString Null = QStringLiteral("NULL");

} // namespace

// Each step only adds rows to seedRows. The order of tables in the script comes from statements(),
// so these calls set only the order of rows within a table.
SeedScriptWriter::SeedScriptWriter(const QList<QByteArray> &organPictures)
{
    addLookupRows();
    addOrganPictures(organPictures);
    addWildTypes();
}

// Writes a double as the shortest text that reads back to the same value, for example 0.5 as "0.5"
// and 200 as "200". QString::number ignores the locale, so the decimal point is always a dot. The
// program aborts if the text doesn't convert back to exactly the same value. NaN always fails the
// check because it never compares equal, so a NaN can never reach the script.
QString SeedScriptWriter::number(double value)
{
    const QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    bool ok = false;
    if (text.toDouble(&ok) != value || !ok) {
        std::fprintf(stderr, "number %s does not read back\n", qPrintable(text));
        std::abort();
    }
    return text;
}

// Makes an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'. An empty
// or null QString gives '' and not NULL.
QString SeedScriptWriter::text(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Makes an SQL blob literal from uppercase hex: the bytes 0x0A 0xFF give X'0AFF', and empty data
// gives X''.
QString SeedScriptWriter::blob(const QByteArray &data)
{
    return QStringLiteral("X'") + QString::fromLatin1(data.toHex().toUpper()) + QLatin1Char('\'');
}

// Columns and values are paired by position, and nothing checks that the two lists have the same
// length. Values go in verbatim, so each must already be an SQL literal from integer, number,
// text, blob or Null.
void SeedScriptWriter::addRow(const QString &table, const QStringList &columns,
                              const QStringList &values)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(QLatin1Char('[') + column + QLatin1Char(']'));
    // The first row for a table creates its list; later rows keep their insertion order.
    seedRows[table].append(
            QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                    .arg(table, names.join(QLatin1String(", ")), values.join(QLatin1String(", "))));
}

void SeedScriptWriter::addLookupRows()
{
    // The three lookup tables share their columns.
    const QStringList idName = {Schema::RegionType::Id, Schema::RegionType::Name};
    // Region types get Ids 1 to 5 in this order, the values RegionKind relies on.
    const char *const regionTypes[] = {"Head", "Trunk", "Tail", "Neck", "Blast."};
    // The loop bounds here and below are the array lengths, written out as numbers.
    for (int i = 0; i < 5; ++i)
        addRow(Schema::RegionType::table, idName,
               {integer(i + 1), text(QLatin1String(regionTypes[i]))});
    // Spot types get Ids 1 to 4, the values SpotType relies on.
    const char *const spotTypes[] = {"Eye", "RBrain", "Phar.", "LBrain"};
    for (int i = 0; i < 4; ++i)
        addRow(Schema::SpotOrganType::table, idName,
               {integer(i + 1), text(QLatin1String(spotTypes[i]))});
    // The only line organ type, Id 1, which addWildTypes writes as the type of every nerve cord
    // line.
    addRow(Schema::LineOrganType::table, idName, {integer(1), text(QStringLiteral("VNC"))});

    // Evidence rows 1 to 3; rows 2 and 3 carry evidence ontology codes.
    const QStringList evidence
            = {Schema::Evidence::Id, Schema::Evidence::Name, Schema::Evidence::OntologyId};
    addRow(Schema::Evidence::table, evidence,
           {integer(1), text(QStringLiteral("Unknown")), text(QStringLiteral("unknown"))});
    addRow(Schema::Evidence::table, evidence,
           {integer(2), text(QStringLiteral("spatial pattern of protein expression evidence")),
            text(QStringLiteral("ECO:0000045"))});
    addRow(Schema::Evidence::table, evidence,
           {integer(3), text(QStringLiteral("spatial pattern of transcript expression evidence")),
            text(QStringLiteral("ECO:0000047"))});

    const QStringList species = {Schema::Species::Id, Schema::Species::Name,
                                 Schema::Species::UniprotId, Schema::Species::PlanMineId};
    // Species 1 gets an empty PlanMineId string, while species 3 below gets NULL in both Id
    // columns.
    addRow(Schema::Species::table, species,
           {integer(1), text(QStringLiteral("Dugesia japonica")), text(QStringLiteral("6161")),
            text(QString())});
    addRow(Schema::Species::table, species,
           {integer(2), text(QStringLiteral("Schmidtea mediterranea")),
            text(QStringLiteral("79327")), text(QStringLiteral("2000001"))});
    addRow(Schema::Species::table, species,
           {integer(3), text(QStringLiteral("Dugesia dorotocephala")), Null, Null});

    // Meta's single row, with structure version 1.
    addRow(Schema::Meta::table, {Schema::Meta::DBStructVer}, {integer(1)});
}

// The pictures are matched to organNames by index, so the list must hold exactly one picture per
// name, in the Organ order. Any other count prints the counts and aborts.
void SeedScriptWriter::addOrganPictures(const QList<QByteArray> &organPictures)
{
    const int count = int(sizeof(organNames) / sizeof(organNames[0]));
    if (organPictures.size() != count) {
        std::fprintf(stderr, "expected %d organ pictures, got %d\n", count,
                     int(organPictures.size()));
        std::abort();
    }
    const QStringList columns = {Schema::OrganExpression::Id, Schema::OrganExpression::Name,
                                 Schema::OrganExpression::Data};
    // Picture i becomes OrganExpression row i + 1, with its name and its bytes as a blob.
    for (int i = 0; i < count; ++i) {
        addRow(Schema::OrganExpression::table, columns,
               {integer(i + 1), text(QLatin1String(organNames[i])), blob(organPictures.at(i))});
    }
}

void SeedScriptWriter::addWildTypes()
{
    const QString region = Schema::Region::table;
    const QString link = Schema::RegionsLink::table;
    const QString param = Schema::RegionParam::table;
    const QString organ = Schema::Organ::table;
    const QString spot = Schema::SpotOrgan::table;
    const QString line = Schema::LineOrgan::table;
    const QStringList regionColumns
            = {Schema::Region::Id, Schema::Region::Morphology, Schema::Region::Type};
    const QStringList linkColumns = {Schema::RegionsLink::Id,       Schema::RegionsLink::FromRegion,
                                     Schema::RegionsLink::ToRegion, Schema::RegionsLink::Dist,
                                     Schema::RegionsLink::Ratio,    Schema::RegionsLink::Ang};
    const QStringList paramColumns = {Schema::RegionParam::Id, Schema::RegionParam::Region,
                                      Schema::RegionParam::ParamInd, Schema::RegionParam::Value};
    const QStringList organColumns
            = {Schema::Organ::Id,   Schema::Organ::Region,    Schema::Organ::VecX,
               Schema::Organ::VecY, Schema::Organ::SpotOrgan, Schema::Organ::LineOrgan};
    const QStringList spotColumns
            = {Schema::SpotOrgan::Id, Schema::SpotOrgan::Type, Schema::SpotOrgan::Rot};
    const QStringList lineColumns = {Schema::LineOrgan::Id,       Schema::LineOrgan::Type,
                                     Schema::LineOrgan::VecEnd1X, Schema::LineOrgan::VecEnd1Y,
                                     Schema::LineOrgan::VecEnd2X, Schema::LineOrgan::VecEnd2Y};

    // Writes the same layout for each wild type and changes only the Ids and the head organ
    // values. The Morphology row comes first, then four regions, three links, ten parameters, the
    // trunk organs and then the head organs.
    for (const WildType &w : wildTypes) {
        addRow(Schema::Morphology::table,
               {Schema::Morphology::Id, Schema::Morphology::Name, Schema::Morphology::Species},
               {integer(w.morphology), text(QStringLiteral("Wild type")), integer(w.species)});

        // Each region's type is its RegionKind, which equals the RegionType Ids written in
        // addLookupRows.
        addRow(region, regionColumns, {integer(w.trunk), integer(w.morphology), integer(Trunk)});
        addRow(region, regionColumns, {integer(w.tail), integer(w.morphology), integer(Tail)});
        addRow(region, regionColumns, {integer(w.neck), integer(w.morphology), integer(Neck)});
        addRow(region, regionColumns, {integer(w.head), integer(w.morphology), integer(Head)});

        // The trunk-to-tail link has distance 200 and the three-halves-of-pi angle; the two
        // forward links below have distances 140 and 60 and share forwardAngle. All three have
        // ratio 0.5.
        addRow(link, linkColumns,
               {integer(w.trunkToTail), integer(w.trunk), integer(w.tail), number(200), number(0.5),
                number(trunkToTailAngle)});
        addRow(link, linkColumns,
               {integer(w.trunkToNeck), integer(w.trunk), integer(w.neck), number(140), number(0.5),
                number(forwardAngle)});
        addRow(link, linkColumns,
               {integer(w.neckToHead), integer(w.neck), integer(w.head), number(60), number(0.5),
                number(forwardAngle)});

        // ids[i] becomes the Id of the parameter with index i, so ids and values must both hold at
        // least count entries.
        auto addParams = [&](int regionId, const int *ids, const double *values, int count) {
            for (int i = 0; i < count; ++i)
                addRow(param, paramColumns,
                       {integer(ids[i]), integer(regionId), integer(i), number(values[i])});
        };
        addParams(w.trunk, w.trunkParams, trunkParamValues, 2);
        addParams(w.tail, w.tailParams, tailParamValues, 3);
        addParams(w.neck, w.neckParams, neckParamValues, 2);
        addParams(w.head, w.headParams, headParamValues, 3);

        // The pharynx sits at the trunk's origin and is a spot organ, so its LineOrgan is NULL.
        // That satisfies the Organ CHECK.
        addRow(organ, organColumns,
               {integer(w.pharynx), integer(w.trunk), number(0), number(0), integer(w.pharynxSpot),
                Null});
        // The cords sit at x = -43 and x = 43 in the trunk and are line organs with a NULL
        // SpotOrgan.
        addRow(organ, organColumns,
               {integer(w.leftCord), integer(w.trunk), number(-43), number(0), Null,
                integer(w.leftCordLine)});
        addRow(organ, organColumns,
               {integer(w.rightCord), integer(w.trunk), number(43), number(0), Null,
                integer(w.rightCordLine)});
        // The pharynx's SpotOrgan row, of type Phar. (3).
        addRow(spot, spotColumns,
               {integer(w.pharynxSpot), integer(Pharynx), number(pharynxRotation)});
        // Both cord lines are of line organ type 1 (VNC), and the right one is the left one with
        // each x negated.
        addRow(line, lineColumns,
               {integer(w.leftCordLine), integer(1), number(8), number(176.5), number(36),
                number(-250)});
        addRow(line, lineColumns,
               {integer(w.rightCordLine), integer(1), number(-8), number(176.5), number(-36),
                number(-250)});

        // Each head organ gives an Organ row in the head region and the SpotOrgan row it
        // references, with the type and rotation from the table.
        for (const HeadOrgan &h : w.headOrgans) {
            addRow(organ, organColumns,
                   {integer(h.organ), integer(w.head), number(h.x), number(h.y),
                    integer(h.spotOrgan), Null});
            addRow(spot, spotColumns, {integer(h.spotOrgan), integer(h.type), number(h.rot)});
        }
    }
}

// Each table's seed rows come right after its CREATE TABLE. value() gives an empty list for tables
// with no rows, which then add only their CREATE statement.
QStringList SeedScriptWriter::statements() const
{
    QStringList result;
    for (const TableDefinition &table : tableDefinitions) {
        result.append(createStatement(table));
        result.append(seedRows.value(QLatin1String(table.name)));
    }
    // Regions saved later take Ids above every Id the built-in wild types
    // ever used in the libraries these rows come from.
    result.append(QStringLiteral("DELETE FROM [sqlite_sequence]"));
    result.append(QStringLiteral(
            "INSERT INTO [sqlite_sequence] ([name], [seq]) VALUES ('Region', 1485)"));
    return result;
}

QString SeedScriptWriter::script() const
{
    // Statements are separated by semicolons, and the last one has no semicolon after it.
    return statements().join(QLatin1Char(';'));
}

} // namespace KestrinLab
