#pragma once

#include "DBElement.h"
#include "DBElementData.h"

namespace KestrinLab {

class Experiment;
class Gene;

// A gene targeted in an experiment.
class ExperimentGene : public DBElement
{
public:
    // Takes ownership of gene.
    ExperimentGene(Experiment *experiment, Gene *gene);
    // From the experiment's current child row.
    ExperimentGene(Experiment *experiment, DBElementData &experimentData);
    ExperimentGene(const ExperimentGene &other, Experiment *experiment, bool copyIds);
    ExperimentGene &operator=(const ExperimentGene &) = delete;
    ~ExperimentGene() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    void detach();

    Experiment *experiment() const { return m_experiment; }
    void setExperiment(Experiment *experiment) { m_experiment = experiment; }
    Gene *gene() const { return m_gene; }
    // Takes ownership; the gene replaced is deleted.
    void setGene(Gene *gene);

private:
    Experiment *m_experiment;
    Gene *m_gene = nullptr;
    DBElementData m_element;
};

} // namespace KestrinLab
