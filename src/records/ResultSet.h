/*
 * Declares the result-set record. It has a parent experiment pointer, two values stored in its
 * row, and a list of resultant morphologies that it owns and deletes. Children are added with
 * addResultantMorphology and leave through removeResultantMorphology or their own detach.
 */
#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QList>

namespace KestrinLab {

class Experiment;
class Morphology;
class ResultantMorphology;

// The worms observed after one regeneration period and the morphologies
// they showed.
class ResultSet : public DBElement
{
public:
    explicit ResultSet(Experiment *experiment);
    // From the experiment's current child row.
    ResultSet(Experiment *experiment, DBElementData &experimentData);
    // copyIds is passed to the element data and to every copied child alike.
    ResultSet(const ResultSet &other, Experiment *experiment, bool copyIds);
    ResultSet &operator=(const ResultSet &) = delete;
    ~ResultSet() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    // Unlinks the set from its experiment; if it has none, nothing happens.
    void detach();

    Experiment *experiment() const { return m_experiment; }
    void setExperiment(Experiment *experiment) { m_experiment = experiment; }
    qint32 num() const { return m_num; }
    void setNum(qint32 num) { m_num = num; }
    double regenPeriod() const { return m_regenPeriod; }
    void setRegenPeriod(double days) { m_regenPeriod = days; }

    // Returns a copy of the list, but the pointers in it stay owned by the set.
    QList<ResultantMorphology *> resultantMorphologies() const { return m_resultantMorphologies; }
    // Frequency 0; takes ownership of morphology.
    ResultantMorphology *addResultantMorphology(Morphology *morphology);
    bool removeResultantMorphology(ResultantMorphology *resultantMorphology);

private:
    // Has no default value, but every constructor sets it, possibly to null.
    Experiment *m_experiment;
    // Written to and read from the Num column.
    qint32 m_num = 0;
    // Written to and read from the RegenPeriod column.
    double m_regenPeriod = 0;
    QList<ResultantMorphology *> m_resultantMorphologies;
    DBElementData m_element;
};

} // namespace KestrinLab
