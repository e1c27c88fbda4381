#include "ExperimentDrug.h"

#include "Drug.h"
#include "Experiment.h"

namespace KestrinLab {

ExperimentDrug::ExperimentDrug(Experiment *experiment, Drug *drug)
    : m_experiment(experiment)
    , m_drug(drug)
    , m_element(QStringLiteral("ExperimentDrug"))
{ }

ExperimentDrug::ExperimentDrug(Experiment *experiment, DBElementData &experimentData)
    : m_experiment(experiment)
    , m_element(QStringLiteral("ExperimentDrug"), experimentData)
{
    m_startTime = m_element.value(3).toDouble();
    m_endTime = m_element.value(4).toDouble();
    const int drugId = m_element.value(2).toInt();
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
    if (drug == m_drug)
        return;
    delete m_drug;
    m_drug = drug;
}

int ExperimentDrug::submit(DB *db)
{
    return m_element.submit(
            db, {QStringLiteral("Experiment"), m_experiment}, {{QStringLiteral("Drug"), m_drug}},
            {{QStringLiteral("StartTime"), m_startTime}, {QStringLiteral("EndTime"), m_endTime}});
}

bool ExperimentDrug::erase()
{
    return m_element.erase();
}

void ExperimentDrug::detach()
{
    Experiment *experiment = m_experiment;
    if (!experiment)
        return;
    m_experiment = nullptr;
    experiment->removeDrug(this);
}

} // namespace KestrinLab
