#pragma once

#include "DBElement.h"
#include "DBElementData.h"

namespace KestrinLab {

class Drug;
class Experiment;

// A drug applied to the worms of an experiment over a span of days.
class ExperimentDrug : public DBElement
{
public:
    // Takes ownership of drug.
    ExperimentDrug(Experiment *experiment, Drug *drug);
    // From the experiment's current child row.
    ExperimentDrug(Experiment *experiment, DBElementData &experimentData);
    ExperimentDrug(const ExperimentDrug &other, Experiment *experiment, bool copyIds);
    ExperimentDrug &operator=(const ExperimentDrug &) = delete;
    ~ExperimentDrug() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    void detach();

    Experiment *experiment() const { return m_experiment; }
    void setExperiment(Experiment *experiment) { m_experiment = experiment; }
    Drug *drug() const { return m_drug; }
    // Takes ownership; the drug replaced is deleted.
    void setDrug(Drug *drug);
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    void setStartTime(double days) { m_startTime = days; }
    void setEndTime(double days) { m_endTime = days; }

private:
    Experiment *m_experiment;
    Drug *m_drug = nullptr;
    double m_startTime = 0;
    double m_endTime = 0;
    DBElementData m_element;
};

} // namespace KestrinLab
