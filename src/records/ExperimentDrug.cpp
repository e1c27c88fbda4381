/*
 * Links a drug to an experiment over a span of days given by start and end times. It is built new
 * from a Drug it takes ownership of, from the experiment's current child row, or as a copy placed
 * under another experiment. submit writes the link to the parent experiment, the drug reference
 * and the two times. detach clears the back pointer and then asks the experiment to take this
 * child out of its list.
 */
#include "ExperimentDrug.h"

#include "Drug.h"
#include "Experiment.h"
#include "Schema.h"

namespace KestrinLab {

ExperimentDrug::ExperimentDrug(Experiment *experiment, Drug *drug)
    : m_experiment(experiment)
    , m_drug(drug)
    , m_element(Schema::ExperimentDrug::table)
{ }

ExperimentDrug::ExperimentDrug(Experiment *experiment, DBElementData &experimentData)
    : m_experiment(experiment)
    , m_element(Schema::ExperimentDrug::table, experimentData)
{
    // All values are read before clearQueries; a drug id of 0 or less leaves m_drug null.
    m_startTime = m_element.value(Schema::ExperimentDrug::StartTime).toDouble();
    m_endTime = m_element.value(Schema::ExperimentDrug::EndTime).toDouble();
    const int drugId = m_element.value(Schema::ExperimentDrug::Drug).toInt();
    m_element.clearQueries();
    if (drugId > 0)
        m_drug = new Drug(drugId, m_element.db());
}

ExperimentDrug::ExperimentDrug(const ExperimentDrug &other, Experiment *experiment, bool copyIds)
    : m_experiment(experiment)
    , m_startTime(other.m_startTime)
    , m_endTime(other.m_endTime)
    , m_element(other.m_element, copyIds)
{
    // The drug copy keeps its ids (true) whatever copyIds says, so the copy still names the same
    // drug row.
    if (other.m_drug)
        m_drug = new Drug(*other.m_drug, true);
}

ExperimentDrug::~ExperimentDrug()
{
    delete m_drug;
}

int ExperimentDrug::id() const
{
    return m_element.id();
}

void ExperimentDrug::setDrug(Drug *drug)
{
    // Without this guard, passing the current drug again would delete it and leave m_drug
    // dangling.
    if (drug == m_drug)
        return;
    delete m_drug;
    m_drug = drug;
}

int ExperimentDrug::submit(DB *db)
{
    // The experiment is the parent link, the drug is the reference column, and the two times are
    // plain values.
    return m_element.submit(db, {Schema::ExperimentDrug::Experiment, m_experiment},
                            {{Schema::ExperimentDrug::Drug, m_drug}},
                            {{Schema::ExperimentDrug::StartTime, m_startTime},
                             {Schema::ExperimentDrug::EndTime, m_endTime}});
}

bool ExperimentDrug::erase()
{
    return m_element.erase();
}

void ExperimentDrug::detach()
{
    // After the pointer is cleared, a second detach returns at the null check; removeDrug also
    // clears the pointer through takeOut.
    Experiment *experiment = m_experiment;
    if (!experiment)
        return;
    m_experiment = nullptr;
    experiment->removeDrug(this);
}

} // namespace KestrinLab
