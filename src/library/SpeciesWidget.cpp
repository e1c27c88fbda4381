/*
 * Sets up the generic record list for species and supplies the species-specific steps. New, copy
 * and edit each ask for a name through askUniqueName against the species name column; a name still
 * empty afterwards ends the step with nothing saved. The base list reaches copy, edit and delete
 * through the overrides in the header, and three search actions pass fixed argument pairs to
 * search.
 */
#include "SpeciesWidget.h"

#include "Schema.h"
#include "Species.h"
#include "askUniqueName.h"

#include <QPushButton>

namespace KestrinLab {

namespace {

RecordListWidget::Kind speciesKind()
{
    RecordListWidget::Kind kind;
    kind.table = Schema::Species::table;
    kind.eleName = QStringLiteral("species");
    kind.eleNameP = QStringLiteral("species");
    // The morphology column that refers to a species, the use the in-use message below speaks of.
    kind.references = {{Schema::Morphology::table, Schema::Morphology::Species}};
    kind.inUseTitle = QStringLiteral("Species in use");
    kind.inUseBefore = QStringLiteral("The species ");
    kind.inUseAfter = QStringLiteral(
            " cannot be deleted because it is used in morphologies included in the database.");
    kind.deleteQuestion = QStringLiteral(
            "This action will completely delete the selected species from the database! Are you "
            "sure?");
    return kind;
}

} // namespace

SpeciesWidget::SpeciesWidget(DB *db, QWidget *parent)
    : RecordListWidget(db, speciesKind(), parent)
{
    connect(newButton, &QPushButton::clicked, this, &SpeciesWidget::newSpecies);
    searchMorphologiesAct
            = addSearchAction(tr("Search morphologies"), [this] { searchMorphologies(); });
    searchGenesAct = addSearchAction(tr("Search genes"), [this] { searchGenes(); });
    searchPublicationsAct
            = addSearchAction(tr("Search publications"), [this] { searchPublications(); });
}

void SpeciesWidget::newSpecies()
{
    // Left empty, so the question starts blank; still empty afterwards means nothing is saved.
    QString name;
    askUniqueName(db, questionParent(), tr("New species"), Schema::Species::table,
                  Schema::Species::Name, name);
    if (name.isEmpty())
        return;
    Species species;
    species.setName(name);
    saveRecord(&species);
    updateModel(0);
}

int SpeciesWidget::copySpecies(int id)
{
    const Species source(id, db);
    // Proposed default, such as "X - copy" for a species named X; the user may change it.
    QString name = source.name() + QStringLiteral(" - copy");
    askUniqueName(db, questionParent(), tr("Copy species"), Schema::Species::table,
                  Schema::Species::Name, name);
    if (name.isEmpty())
        return 0;
    // Only the name is set on the new record; its id from saveRecord is returned, or 0 when the
    // question ended empty.
    Species copy;
    copy.setName(name);
    return saveRecord(&copy);
}

void SpeciesWidget::editSpecies(int id)
{
    Species species(id, db);
    QString name = species.name();
    askUniqueName(db, questionParent(), tr("Edit species"), Schema::Species::table,
                  Schema::Species::Name, name);
    if (name.isEmpty())
        return;
    species.setName(name);
    saveRecord(&species);
}

void SpeciesWidget::deleteSpecies(int id)
{
    Species species(id, db);
    eraseRecord(&species, species.name());
}

void SpeciesWidget::searchMorphologies()
{
    search(1, 11);
}

void SpeciesWidget::searchGenes()
{
    search(2, 1);
}

void SpeciesWidget::searchPublications()
{
    search(4, 3);
}

} // namespace KestrinLab
