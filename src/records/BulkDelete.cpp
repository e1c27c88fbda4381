/*
 * Empties whole groups of record tables with DB::clearTables. Each table is named explicitly, in
 * an order where rows that refer to others are deleted before the rows they refer to.
 */
#include "BulkDelete.h"

#include "DB.h"
#include "Schema.h"

namespace KestrinLab {

bool BulkDelete::clearExperiments(DB *db)
{
    return db->clearTables({Schema::ExperimentDrug::table, Schema::ExperimentGene::table,
                            Schema::ResultantMorphology::table, Schema::ResultSet::table,
                            Schema::Experiment::table});
}

bool BulkDelete::clearManipulations(DB *db)
{
    // The manipulation rows and the area point tables are cleared with foreign key checks on,
    // before the action tables they refer to.
    const bool cleared = db->clearTables(
            {Schema::Manipulation::table, Schema::RemoveActionAreaPoint::table,
             Schema::CropActionAreaPoint::table, Schema::IrradiationActionAreaPoint::table});
    // The action tables point at one another.
    const bool actionsCleared = db->clearTablesWithoutFK(
            {Schema::ManipulationAction::table, Schema::MorphologyAction::table,
             Schema::RemoveAction::table, Schema::CropAction::table, Schema::JoinAction::table,
             Schema::IrradiationAction::table});
    // Both steps run even when the first one fails; the result is false when either did.
    return cleared && actionsCleared;
}

bool BulkDelete::clearMorphologies(DB *db)
{
    return db->clearTables({Schema::Organ::table, Schema::LineOrgan::table,
                            Schema::SpotOrgan::table, Schema::RegionsLink::table,
                            Schema::RegionParam::table, Schema::MorphologyImage::table,
                            Schema::Region::table, Schema::ExpressionPatternOrgan::table,
                            Schema::ExpressionImage::table, Schema::RegionExpression::table,
                            Schema::AnnotatedOntologyTerm::table, Schema::ExpressionPattern::table,
                            Schema::Morphology::table});
}

} // namespace KestrinLab
