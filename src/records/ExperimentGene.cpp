/*
 * Links a gene to an experiment and owns the Gene record it names. It is built new, from the
 * experiment's current child row, or as a copy under another experiment. submit writes only the
 * parent link and the gene reference. detach clears the back pointer before asking the experiment
 * to remove this child.
 */
#include "ExperimentGene.h"

#include "Experiment.h"
#include "Gene.h"
#include "Schema.h"

namespace KestrinLab {

ExperimentGene::ExperimentGene(Experiment *experiment, Gene *gene)
    : m_experiment(experiment)
    , m_gene(gene)
    , m_element(Schema::ExperimentGene::table)
{ }

ExperimentGene::ExperimentGene(Experiment *experiment, DBElementData &experimentData)
    : m_experiment(experiment)
    , m_element(Schema::ExperimentGene::table, experimentData)
{
    // The gene id is read before clearQueries; an id of 0 or less leaves m_gene null.
    const int geneId = m_element.value(Schema::ExperimentGene::Gene).toInt();
    m_element.clearQueries();
    if (geneId > 0)
        m_gene = new Gene(geneId, m_element.db());
}

ExperimentGene::ExperimentGene(const ExperimentGene &other, Experiment *experiment, bool copyIds)
    : m_experiment(experiment)
    , m_element(other.m_element, copyIds)
{
    // Copied with ids kept (true), so the copy still names the same gene row.
    if (other.m_gene)
        m_gene = new Gene(*other.m_gene, true);
}

ExperimentGene::~ExperimentGene()
{
    delete m_gene;
}

int ExperimentGene::id() const
{
    return m_element.id();
}

void ExperimentGene::setGene(Gene *gene)
{
    // Without this guard, passing the current gene again would delete it.
    if (gene == m_gene)
        return;
    delete m_gene;
    m_gene = gene;
}

int ExperimentGene::submit(DB *db)
{
    // The empty last argument means this row has no plain values beyond the link and the
    // reference.
    return m_element.submit(db, {Schema::ExperimentGene::Experiment, m_experiment},
                            {{Schema::ExperimentGene::Gene, m_gene}}, {});
}

bool ExperimentGene::erase()
{
    return m_element.erase();
}

void ExperimentGene::detach()
{
    // Once the pointer is cleared, a second detach stops at the null check.
    Experiment *experiment = m_experiment;
    if (!experiment)
        return;
    m_experiment = nullptr;
    experiment->removeGene(this);
}

} // namespace KestrinLab
