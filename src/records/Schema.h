/*
 * Describes every table of the library at compile time. Each table namespace holds its name and
 * its Column constants, Table::of turns a column array into a Table whose count is deduced, and
 * the tables array gathers them all for findTable. Two static_asserts check the array when the
 * code is built. Adding a table without changing the count, or listing a column whose position
 * differs from its index, stops compilation.
 */
#pragma once

#include <iterator>

#include <QLatin1String>
#include <QString>

namespace KestrinLab {

// The names of the library's tables and columns, one namespace per table with
// its columns in the order the table declares them: `Schema::Gene::table`,
// `Schema::Gene::Name`. Records read their rows by these columns, inserts
// write them in this order and the new-library script is checked against it.
namespace Schema {

// A column's name and its position in the table's rows, counted from 0.
struct Column
{
    // The name exactly as the table spells it; it is compared as Latin-1.
    const char *name;
    // Must equal the column's index in its table's columns array, which positionsInOrder checks.
    int position;

    // Allows implicit conversion, so a Column can be passed wherever a QString is taken; each
    // conversion builds a new string from the name.
    operator QString() const { return QLatin1String(name); }
    // Wraps the same characters without building a QString, for comparisons.
    QLatin1String latin1() const { return QLatin1String(name); }
};

struct Table
{
    // Points to the table namespace's own name array, which lives for the whole program.
    const char *name;
    // Points to the first element of the namespace's columns array, which is not copied.
    const Column *columns;
    // Set only through of(), from the array's length.
    int columnCount;

    // N is deduced from the array's type, so columnCount cannot drift from the number of columns
    // listed. Passing a pointer instead of an array does not compile.
    template<int N>
    static constexpr Table of(const char *name, const Column (&columns)[N])
    {
        // Aggregate initialisation in member order: name, columns, count.
        return {name, columns, N};
    }
};

namespace Drug {
// Drug, LineOrganType and SpotOrganType share the same two columns, Id then Name, but each
// namespace declares its own Column objects. Being inline constexpr, each name and column has one
// definition across every file that includes this header.
inline constexpr char table[] = "Drug";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column columns[] = {Id, Name};
} // namespace Drug

namespace LineOrganType {
inline constexpr char table[] = "LineOrganType";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column columns[] = {Id, Name};
} // namespace LineOrganType

namespace SpotOrganType {
inline constexpr char table[] = "SpotOrganType";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column columns[] = {Id, Name};
} // namespace SpotOrganType

namespace Organ {
// Inside this namespace the column Region hides the namespace Schema::Region, so an unqualified
// Region here means the column. Code elsewhere writes Schema::Region::table for the table.
inline constexpr char table[] = "Organ";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Region {"Region", 1};
inline constexpr Column VecX {"VecX", 2};
inline constexpr Column VecY {"VecY", 3};
inline constexpr Column SpotOrgan {"SpotOrgan", 4};
inline constexpr Column LineOrgan {"LineOrgan", 5};
// The array holds copies of the Column values, and its order must match their positions or the
// build fails.
inline constexpr Column columns[] = {Id, Region, VecX, VecY, SpotOrgan, LineOrgan};
} // namespace Organ

namespace MorphologyAction {
// Only an Id and the Morphology column it belongs to.
inline constexpr char table[] = "MorphologyAction";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Morphology {"Morphology", 1};
inline constexpr Column columns[] = {Id, Morphology};
} // namespace MorphologyAction

namespace ExperimentDrug {
// StartTime and EndTime sit at positions 3 and 4, after the Experiment and Drug columns.
inline constexpr char table[] = "ExperimentDrug";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Experiment {"Experiment", 1};
inline constexpr Column Drug {"Drug", 2};
inline constexpr Column StartTime {"StartTime", 3};
inline constexpr Column EndTime {"EndTime", 4};
inline constexpr Column columns[] = {Id, Experiment, Drug, StartTime, EndTime};
} // namespace ExperimentDrug

namespace Region {
// The column Morphology here hides Schema::Morphology in the same way Organ::Region does.
inline constexpr char table[] = "Region";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Morphology {"Morphology", 1};
inline constexpr Column Type {"Type", 2};
inline constexpr Column columns[] = {Id, Morphology, Type};
} // namespace Region

namespace RegionsLink {
// The stored order is Dist, Ratio, Ang, which differs from the order of the link class's dist, ang
// and ratio fields, so rows must be read by column and not by that field order.
inline constexpr char table[] = "RegionsLink";
inline constexpr Column Id {"Id", 0};
inline constexpr Column FromRegion {"FromRegion", 1};
inline constexpr Column ToRegion {"ToRegion", 2};
inline constexpr Column Dist {"Dist", 3};
inline constexpr Column Ratio {"Ratio", 4};
inline constexpr Column Ang {"Ang", 5};
inline constexpr Column columns[] = {Id, FromRegion, ToRegion, Dist, Ratio, Ang};
} // namespace RegionsLink

namespace RegionParam {
// ParamInd comes before Value, so each row reads as region, index, value.
inline constexpr char table[] = "RegionParam";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Region {"Region", 1};
inline constexpr Column ParamInd {"ParamInd", 2};
inline constexpr Column Value {"Value", 3};
inline constexpr Column columns[] = {Id, Region, ParamInd, Value};
} // namespace RegionParam

namespace CropActionAreaPoint {
// The three area-point tables differ only in their second column, which is named after their
// action table. PointInd, PointX and PointY take positions 2 to 4 in each of them.
inline constexpr char table[] = "CropActionAreaPoint";
inline constexpr Column Id {"Id", 0};
inline constexpr Column CropAction {"CropAction", 1};
inline constexpr Column PointInd {"PointInd", 2};
inline constexpr Column PointX {"PointX", 3};
inline constexpr Column PointY {"PointY", 4};
inline constexpr Column columns[] = {Id, CropAction, PointInd, PointX, PointY};
} // namespace CropActionAreaPoint

namespace RemoveActionAreaPoint {
inline constexpr char table[] = "RemoveActionAreaPoint";
inline constexpr Column Id {"Id", 0};
inline constexpr Column RemoveAction {"RemoveAction", 1};
inline constexpr Column PointInd {"PointInd", 2};
inline constexpr Column PointX {"PointX", 3};
inline constexpr Column PointY {"PointY", 4};
inline constexpr Column columns[] = {Id, RemoveAction, PointInd, PointX, PointY};
} // namespace RemoveActionAreaPoint

namespace SpotOrgan {
// Type at 1, then Rot at 2.
inline constexpr char table[] = "SpotOrgan";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Type {"Type", 1};
inline constexpr Column Rot {"Rot", 2};
inline constexpr Column columns[] = {Id, Type, Rot};
} // namespace SpotOrgan

namespace LineOrgan {
// Holds two end points as four columns, with X before Y for each end.
inline constexpr char table[] = "LineOrgan";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Type {"Type", 1};
inline constexpr Column VecEnd1X {"VecEnd1X", 2};
inline constexpr Column VecEnd1Y {"VecEnd1Y", 3};
inline constexpr Column VecEnd2X {"VecEnd2X", 4};
inline constexpr Column VecEnd2Y {"VecEnd2Y", 5};
inline constexpr Column columns[] = {Id, Type, VecEnd1X, VecEnd1Y, VecEnd2X, VecEnd2Y};
} // namespace LineOrgan

namespace ResultSet {
// ResultSet::submit writes Experiment, Num and RegenPeriod through these columns, and its row
// constructor reads Num and RegenPeriod back by them.
inline constexpr char table[] = "ResultSet";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Experiment {"Experiment", 1};
inline constexpr Column Num {"Num", 2};
inline constexpr Column RegenPeriod {"RegenPeriod", 3};
inline constexpr Column columns[] = {Id, Experiment, Num, RegenPeriod};
} // namespace ResultSet

namespace RemoveAction {
// RemoveAction, CropAction and IrradiationAction each hold only Id and FromAction.
inline constexpr char table[] = "RemoveAction";
inline constexpr Column Id {"Id", 0};
inline constexpr Column FromAction {"FromAction", 1};
inline constexpr Column columns[] = {Id, FromAction};
} // namespace RemoveAction

namespace CropAction {
inline constexpr char table[] = "CropAction";
inline constexpr Column Id {"Id", 0};
inline constexpr Column FromAction {"FromAction", 1};
inline constexpr Column columns[] = {Id, FromAction};
} // namespace CropAction

namespace JoinAction {
// Has two source columns, FromAction1 and FromAction2, followed by VectX, VectY and Rot at
// positions 3 to 5.
inline constexpr char table[] = "JoinAction";
inline constexpr Column Id {"Id", 0};
inline constexpr Column FromAction1 {"FromAction1", 1};
inline constexpr Column FromAction2 {"FromAction2", 2};
inline constexpr Column VectX {"VectX", 3};
inline constexpr Column VectY {"VectY", 4};
inline constexpr Column Rot {"Rot", 5};
inline constexpr Column columns[] = {Id, FromAction1, FromAction2, VectX, VectY, Rot};
} // namespace JoinAction

namespace Manipulation {
// RootAction comes after Name, at position 2.
inline constexpr char table[] = "Manipulation";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column RootAction {"RootAction", 2};
inline constexpr Column columns[] = {Id, Name, RootAction};
} // namespace Manipulation

namespace Publication {
// URL is spelled in capitals and must be matched exactly, because findTable and the column names
// are compared case-sensitively.
inline constexpr char table[] = "Publication";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Title {"Title", 1};
inline constexpr Column URL {"URL", 2};
inline constexpr Column Year {"Year", 3};
inline constexpr Column columns[] = {Id, Title, URL, Year};
} // namespace Publication

namespace ResultantMorphology {
// ResultantMorphology::submit writes these three columns. When it has no morphology id above 0, it
// stores a null Int in Morphology.
inline constexpr char table[] = "ResultantMorphology";
inline constexpr Column Id {"Id", 0};
inline constexpr Column ResultSet {"ResultSet", 1};
inline constexpr Column Morphology {"Morphology", 2};
inline constexpr Column Frequency {"Frequency", 3};
inline constexpr Column columns[] = {Id, ResultSet, Morphology, Frequency};
} // namespace ResultantMorphology

namespace RegionType {
// Uses the same Id and Name pair as the other name-only tables.
inline constexpr char table[] = "RegionType";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column columns[] = {Id, Name};
} // namespace RegionType

namespace IrradiationActionAreaPoint {
inline constexpr char table[] = "IrradiationActionAreaPoint";
inline constexpr Column Id {"Id", 0};
inline constexpr Column IrradiationAction {"IrradiationAction", 1};
inline constexpr Column PointInd {"PointInd", 2};
inline constexpr Column PointX {"PointX", 3};
inline constexpr Column PointY {"PointY", 4};
inline constexpr Column columns[] = {Id, IrradiationAction, PointInd, PointX, PointY};
} // namespace IrradiationActionAreaPoint

namespace IrradiationAction {
// Has the same shape as RemoveAction and CropAction.
inline constexpr char table[] = "IrradiationAction";
inline constexpr Column Id {"Id", 0};
inline constexpr Column FromAction {"FromAction", 1};
inline constexpr Column columns[] = {Id, FromAction};
} // namespace IrradiationAction

namespace ManipulationAction {
// After Id come five columns, each named after one action table.
inline constexpr char table[] = "ManipulationAction";
inline constexpr Column Id {"Id", 0};
inline constexpr Column MorphologyAction {"MorphologyAction", 1};
inline constexpr Column RemoveAction {"RemoveAction", 2};
inline constexpr Column CropAction {"CropAction", 3};
inline constexpr Column JoinAction {"JoinAction", 4};
inline constexpr Column IrradiationAction {"IrradiationAction", 5};
inline constexpr Column columns[]
        = {Id, MorphologyAction, RemoveAction, CropAction, JoinAction, IrradiationAction};
} // namespace ManipulationAction

namespace Meta {
// The only table without an Id column: DBStructVer is at position 0. Code that expects Id at
// position 0 must not be applied to this table.
inline constexpr char table[] = "Meta";
inline constexpr Column DBStructVer {"DBStructVer", 0};
inline constexpr Column columns[] = {DBStructVer};
} // namespace Meta

namespace MorphologyImage {
// Data comes last, at position 2.
inline constexpr char table[] = "MorphologyImage";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Morphology {"Morphology", 1};
inline constexpr Column Data {"Data", 2};
inline constexpr Column columns[] = {Id, Morphology, Data};
} // namespace MorphologyImage

namespace Expression {
// Each row holds PosX, PosY and Level, in that order.
inline constexpr char table[] = "Expression";
inline constexpr Column Id {"Id", 0};
inline constexpr Column ExpressionPattern {"ExpressionPattern", 1};
inline constexpr Column PosX {"PosX", 2};
inline constexpr Column PosY {"PosY", 3};
inline constexpr Column Level {"Level", 4};
inline constexpr Column columns[] = {Id, ExpressionPattern, PosX, PosY, Level};
} // namespace Expression

namespace ExpressionPatternOrgan {
// Has two columns after Id, ExpressionPattern and OrganExpression.
inline constexpr char table[] = "ExpressionPatternOrgan";
inline constexpr Column Id {"Id", 0};
inline constexpr Column ExpressionPattern {"ExpressionPattern", 1};
inline constexpr Column OrganExpression {"OrganExpression", 2};
inline constexpr Column columns[] = {Id, ExpressionPattern, OrganExpression};
} // namespace ExpressionPatternOrgan

namespace ExperimentGene {
// Each row holds Experiment and Gene.
inline constexpr char table[] = "ExperimentGene";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Experiment {"Experiment", 1};
inline constexpr Column Gene {"Gene", 2};
inline constexpr Column columns[] = {Id, Experiment, Gene};
} // namespace ExperimentGene

namespace Experiment {
// Manipulation and Publication follow Name.
inline constexpr char table[] = "Experiment";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column Manipulation {"Manipulation", 2};
inline constexpr Column Publication {"Publication", 3};
inline constexpr Column columns[] = {Id, Name, Manipulation, Publication};
} // namespace Experiment

namespace Morphology {
// Species sits at position 2.
inline constexpr char table[] = "Morphology";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column Species {"Species", 2};
inline constexpr Column columns[] = {Id, Name, Species};
} // namespace Morphology

namespace AnnotatedOntologyTerm {
inline constexpr char table[] = "AnnotatedOntologyTerm";
inline constexpr Column Id {"Id", 0};
inline constexpr Column ExpressionPattern {"ExpressionPattern", 1};
inline constexpr Column OntologyTerm {"OntologyTerm", 2};
inline constexpr Column TermName {"TermName", 3};
inline constexpr Column columns[] = {Id, ExpressionPattern, OntologyTerm, TermName};
} // namespace AnnotatedOntologyTerm

namespace OrganExpression {
inline constexpr char table[] = "OrganExpression";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column Data {"Data", 2};
inline constexpr Column columns[] = {Id, Name, Data};
} // namespace OrganExpression

namespace Species {
// UniprotId appears in both Species and Gene, at position 2, as separate Column objects. A Column
// carries no table, so the type system does not catch one being used for the other.
inline constexpr char table[] = "Species";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column UniprotId {"UniprotId", 2};
inline constexpr Column PlanMineId {"PlanMineId", 3};
inline constexpr Column columns[] = {Id, Name, UniprotId, PlanMineId};
} // namespace Species

namespace Gene {
// Has five columns, and GenBankId is last, at position 4.
inline constexpr char table[] = "Gene";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column UniprotId {"UniprotId", 2};
inline constexpr Column SmedGD {"SmedGD", 3};
inline constexpr Column GenBankId {"GenBankId", 4};
inline constexpr Column columns[] = {Id, Name, UniprotId, SmedGD, GenBankId};
} // namespace Gene

namespace Evidence {
// OntologyId comes after Name.
inline constexpr char table[] = "Evidence";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column OntologyId {"OntologyId", 2};
inline constexpr Column columns[] = {Id, Name, OntologyId};
} // namespace Evidence

namespace ExpressionImage {
// Has seven columns, with Data last at position 6. Evidence comes before Data, at position 5.
inline constexpr char table[] = "ExpressionImage";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Name {"Name", 1};
inline constexpr Column ExpressionPattern {"ExpressionPattern", 2};
inline constexpr Column Caption {"Caption", 3};
inline constexpr Column Republishable {"Republishable", 4};
inline constexpr Column Evidence {"Evidence", 5};
inline constexpr Column Data {"Data", 6};
inline constexpr Column columns[]
        = {Id, Name, ExpressionPattern, Caption, Republishable, Evidence, Data};
} // namespace ExpressionImage

namespace RegionExpression {
// Percentage is the last column, at position 3.
inline constexpr char table[] = "RegionExpression";
inline constexpr Column Id {"Id", 0};
inline constexpr Column ExpressionPattern {"ExpressionPattern", 1};
inline constexpr Column RegionType {"RegionType", 2};
inline constexpr Column Percentage {"Percentage", 3};
inline constexpr Column columns[] = {Id, ExpressionPattern, RegionType, Percentage};
} // namespace RegionExpression

namespace ExpressionPattern {
// Has seven columns. Color is last, at position 6.
inline constexpr char table[] = "ExpressionPattern";
inline constexpr Column Id {"Id", 0};
inline constexpr Column Morphology {"Morphology", 1};
inline constexpr Column Gene {"Gene", 2};
inline constexpr Column Publication {"Publication", 3};
inline constexpr Column Comment {"Comment", 4};
inline constexpr Column Drawing {"Drawing", 5};
inline constexpr Column Color {"Color", 6};
inline constexpr Column columns[] = {Id, Morphology, Gene, Publication, Comment, Drawing, Color};
} // namespace ExpressionPattern

// Every table, in the order the new-library script creates them.
inline constexpr Table tables[] = {
        Table::of(Drug::table, Drug::columns),
        Table::of(LineOrganType::table, LineOrganType::columns),
        Table::of(SpotOrganType::table, SpotOrganType::columns),
        Table::of(Organ::table, Organ::columns),
        Table::of(MorphologyAction::table, MorphologyAction::columns),
        Table::of(ExperimentDrug::table, ExperimentDrug::columns),
        Table::of(Region::table, Region::columns),
        Table::of(RegionsLink::table, RegionsLink::columns),
        Table::of(RegionParam::table, RegionParam::columns),
        Table::of(CropActionAreaPoint::table, CropActionAreaPoint::columns),
        Table::of(RemoveActionAreaPoint::table, RemoveActionAreaPoint::columns),
        Table::of(SpotOrgan::table, SpotOrgan::columns),
        Table::of(LineOrgan::table, LineOrgan::columns),
        Table::of(ResultSet::table, ResultSet::columns),
        Table::of(RemoveAction::table, RemoveAction::columns),
        Table::of(CropAction::table, CropAction::columns),
        Table::of(JoinAction::table, JoinAction::columns),
        Table::of(Manipulation::table, Manipulation::columns),
        Table::of(Publication::table, Publication::columns),
        Table::of(ResultantMorphology::table, ResultantMorphology::columns),
        Table::of(RegionType::table, RegionType::columns),
        Table::of(IrradiationActionAreaPoint::table, IrradiationActionAreaPoint::columns),
        Table::of(IrradiationAction::table, IrradiationAction::columns),
        Table::of(ManipulationAction::table, ManipulationAction::columns),
        Table::of(Meta::table, Meta::columns),
        Table::of(MorphologyImage::table, MorphologyImage::columns),
        Table::of(Expression::table, Expression::columns),
        Table::of(ExpressionPatternOrgan::table, ExpressionPatternOrgan::columns),
        Table::of(ExperimentGene::table, ExperimentGene::columns),
        Table::of(Experiment::table, Experiment::columns),
        Table::of(Morphology::table, Morphology::columns),
        Table::of(AnnotatedOntologyTerm::table, AnnotatedOntologyTerm::columns),
        Table::of(OrganExpression::table, OrganExpression::columns),
        Table::of(Species::table, Species::columns),
        Table::of(Gene::table, Gene::columns),
        Table::of(Evidence::table, Evidence::columns),
        Table::of(ExpressionImage::table, ExpressionImage::columns),
        Table::of(RegionExpression::table, RegionExpression::columns),
        Table::of(ExpressionPattern::table, ExpressionPattern::columns),
};

// Returns false at the first column whose position is not its index. For Organ, VecX must hold 2
// because it is the third entry.
constexpr bool positionsInOrder(const Table &table)
{
    // A table with a columnCount of 0 passes.
    for (int i = 0; i < table.columnCount; ++i) {
        if (table.columns[i].position != i)
            return false;
    }
    return true;
}

// Runs at compile time over the whole array, so the check costs nothing when the program runs.
constexpr bool positionsInOrder()
{
    // Stops at the first table whose columns are out of order.
    for (const Table &table : tables) {
        if (!positionsInOrder(table))
            return false;
    }
    return true;
}

// Adding or removing a table without changing this count fails the build, which makes such a
// change deliberate.
static_assert(std::size(tables) == 39, "a new library has 39 tables");
// Because this fails compilation, a read or insert by position can rely on each Column's position
// matching its place in the columns array.
static_assert(positionsInOrder(), "columns are listed in the order of their positions");

// The table of that name; null for a name the library does not know.
const Table *findTable(const QString &name);

} // namespace Schema

} // namespace KestrinLab
