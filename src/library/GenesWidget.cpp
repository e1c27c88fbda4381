/*
 * Gives the generic record list its gene behaviour. geneKind describes the gene table, the texts
 * the list shows, and the tables whose rows hold a gene id, and the constructor hands that
 * description to RecordListWidget. The new, copy, edit and delete slots each build or load a Gene,
 * run GeneForm or askUniqueName on it, and pass the result to the base class's saveRecord or
 * eraseRecord. Three search actions call the base search with fixed argument pairs.
 */
#include "GenesWidget.h"

#include "Gene.h"
#include "GeneForm.h"
#include "Schema.h"
#include "askUniqueName.h"

#include <QPushButton>

namespace KestrinLab {

namespace {

RecordListWidget::Kind geneKind()
{
    RecordListWidget::Kind kind;
    kind.table = Schema::Gene::table;
    kind.eleName = QStringLiteral("gene");
    kind.eleNameP = QStringLiteral("genes");
    // Each pair is a table and the column in it that holds a gene id: ExpressionPattern.Gene and
    // ExperimentGene.Gene.
    kind.references = {{Schema::ExpressionPattern::table, Schema::ExpressionPattern::Gene},
                       {Schema::ExperimentGene::table, Schema::ExperimentGene::Gene}};
    kind.inUseTitle = QStringLiteral("Gene in use");
    kind.inUseBefore = QStringLiteral("The Gene ");
    kind.inUseAfter
            = QStringLiteral(" cannot be deleted because it is part of an expression pattern.");
    kind.deleteQuestion = QStringLiteral("This action will completely delete the selected Genes "
                                         "from the database! Are you sure?");
    return kind;
}

} // namespace

GenesWidget::GenesWidget(DB *db, QWidget *parent)
    : RecordListWidget(db, geneKind(), parent)
{
    connect(newButton, &QPushButton::clicked, this, &GenesWidget::newGene);
    searchMorphologiesAct
            = addSearchAction(tr("Search morphologies"), [this] { searchMorphologies(); });
    searchSpeciesAct = addSearchAction(tr("Search species"), [this] { searchSpecies(); });
    searchPublicationsAct
            = addSearchAction(tr("Search publications"), [this] { searchPublications(); });
}

void GenesWidget::newGene()
{
    Gene gene;
    GeneForm form(&gene, db, this);
    // A cancelled form returns before saving, so nothing reaches the database and the list is not
    // refreshed.
    if (form.exec() != QDialog::Accepted)
        return;
    saveRecord(&gene);
    updateModel(0);
}

int GenesWidget::copyGene(int id)
{
    const Gene source(id, db);
    // The suggestion is the source's name with " - copy" appended; askUniqueName receives it by
    // reference and may change it.
    QString name = source.name() + QStringLiteral(" - copy");
    askUniqueName(db, questionParent(), tr("Copy Gene"), Schema::Gene::table, Schema::Gene::Name,
                  name);
    // An empty name after the question means no copy: 0 is returned and nothing is saved.
    if (name.isEmpty())
        return 0;
    // Only the name is carried over; every other field of the copy is that of a newly built Gene.
    Gene copy;
    copy.setName(name);
    return saveRecord(&copy);
}

void GenesWidget::editGene(int id)
{
    Gene gene(id, db);
    GeneForm form(&gene, db, this);
    if (form.exec() == QDialog::Accepted)
        saveRecord(&gene);
}

void GenesWidget::deleteGene(int id)
{
    Gene gene(id, db);
    eraseRecord(&gene, gene.name());
}

// The three searches differ only in the fixed pair of arguments they pass to the base search.
void GenesWidget::searchMorphologies()
{
    search(1, 10);
}

void GenesWidget::searchSpecies()
{
    search(3, 1);
}

void GenesWidget::searchPublications()
{
    search(4, 2);
}

} // namespace KestrinLab
