#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QList>
#include <QString>

namespace KestrinLab {

class Drug;
class ExperimentDrug;
class ExperimentGene;
class Gene;
class Manipulation;
class Publication;
class ResultSet;

// A manipulation performed on worms as a publication reports it, with the
// drugs and genes applied and the result sets observed. The experiment owns
// its copies of the manipulation and publication and every child below it.
class Experiment : public DBElement
{
public:
    Experiment();
    Experiment(int id, DB *db);
    Experiment(const Experiment &other, bool copyIds);
    Experiment &operator=(const Experiment &) = delete;
    ~Experiment() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    DB *db() const { return m_element.db(); }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Manipulation *manipulation() const { return m_manipulation; }
    Publication *publication() const { return m_publication; }
    // Take ownership; the object replaced is deleted.
    void setManipulation(Manipulation *manipulation);
    void setPublication(Publication *publication);

    QList<ExperimentGene *> genes() const { return m_genes; }
    QList<ExperimentDrug *> drugs() const { return m_drugs; }
    QList<ResultSet *> resultSets() const { return m_resultSets; }

    // Take ownership of the drug or gene given.
    ExperimentDrug *newDrug(Drug *drug);
    ExperimentGene *newGene(Gene *gene);
    ResultSet *newResultSet();
    // A copy without ids: new rows at the next save.
    ResultSet *copyResultSet(ResultSet *resultSet);

    // The child leaves its list and is erased at the next save; false when
    // it is not one of this experiment's.
    bool removeDrug(ExperimentDrug *drug);
    bool removeGene(ExperimentGene *gene);
    bool removeResultSet(ResultSet *resultSet);

private:
    QString m_name;
    Manipulation *m_manipulation = nullptr;
    Publication *m_publication = nullptr;
    QList<ExperimentGene *> m_genes;
    QList<ExperimentDrug *> m_drugs;
    QList<ResultSet *> m_resultSets;
    DBElementData m_element;
};

} // namespace KestrinLab
