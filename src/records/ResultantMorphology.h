#pragma once

#include "DBElement.h"
#include "DBElementData.h"

namespace KestrinLab {

class Morphology;
class ResultSet;

// One morphology seen in a result set and the share of worms showing it.
class ResultantMorphology : public DBElement
{
public:
    // Takes ownership of morphology.
    ResultantMorphology(Morphology *morphology, ResultSet *resultSet);
    // From the result set's current child row.
    ResultantMorphology(ResultSet *resultSet, DBElementData &resultSetData);
    ResultantMorphology(const ResultantMorphology &other, ResultSet *resultSet, bool copyIds);
    ResultantMorphology &operator=(const ResultantMorphology &) = delete;
    ~ResultantMorphology() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    void detach();

    ResultSet *resultSet() const { return m_resultSet; }
    void setResultSet(ResultSet *resultSet) { m_resultSet = resultSet; }
    Morphology *morphology() const { return m_morphology; }
    // Takes ownership; the morphology replaced is deleted.
    void setMorphology(Morphology *morphology);
    double frequency() const { return m_frequency; }
    void setFrequency(double frequency) { m_frequency = frequency; }

private:
    ResultSet *m_resultSet;
    Morphology *m_morphology = nullptr;
    double m_frequency = 0;
    DBElementData m_element;
};

} // namespace KestrinLab
