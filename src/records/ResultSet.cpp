/*
 * Keeps one result set with the resultant morphologies it owns. It builds them from child rows,
 * deep-copies them with the set, and deletes them with it. The set writes its own row before its
 * children, so each child can refer to the set's Experiment-linked row. Removed children are
 * handed to the element data rather than deleted here.
 */
#include "ResultSet.h"

#include "Experiment.h"
#include "Morphology.h"
#include "ResultantMorphology.h"
#include "Schema.h"

namespace KestrinLab {

ResultSet::ResultSet(Experiment *experiment)
    : m_experiment(experiment)
    , m_element(Schema::ResultSet::table)
{ }

ResultSet::ResultSet(Experiment *experiment, DBElementData &experimentData)
    : m_experiment(experiment)
    , m_element(Schema::ResultSet::table, experimentData)
{
    m_num = m_element.value(Schema::ResultSet::Num).toInt();
    m_regenPeriod = m_element.value(Schema::ResultSet::RegenPeriod).toDouble();
    // Each nextChild() moves m_element to the next ResultantMorphology row, and the child
    // constructor reads that current row.
    m_element.selectChildren(Schema::ResultantMorphology::table);
    while (m_element.nextChild())
        m_resultantMorphologies << new ResultantMorphology(this, m_element);
    // The child queries are released only once every child has read its row.
    m_element.clearQueries();
}

ResultSet::ResultSet(const ResultSet &other, Experiment *experiment, bool copyIds)
    : m_experiment(experiment)
    , m_num(other.m_num)
    , m_regenPeriod(other.m_regenPeriod)
    , m_element(other.m_element, copyIds)
{
    // Each child is copied with the same copyIds and made to point at this copy, so the two sets
    // never share a child.
    for (ResultantMorphology *resultant : other.m_resultantMorphologies)
        m_resultantMorphologies << new ResultantMorphology(*resultant, this, copyIds);
}

ResultSet::~ResultSet()
{
    qDeleteAll(m_resultantMorphologies);
}

int ResultSet::id() const
{
    return m_element.id();
}

ResultantMorphology *ResultSet::addResultantMorphology(Morphology *morphology)
{
    auto *resultant = new ResultantMorphology(morphology, this);
    m_resultantMorphologies << resultant;
    return resultant;
}

bool ResultSet::removeResultantMorphology(ResultantMorphology *resultantMorphology)
{
    // Returns false for a null pointer or one not in this set, and in that case the element data
    // is left unchanged.
    if (!resultantMorphology || !m_resultantMorphologies.removeOne(resultantMorphology))
        return false;
    resultantMorphology->setResultSet(nullptr);
    // The back-pointer is cleared first, then the child is handed to m_element's removed list
    // instead of being deleted.
    m_element.addRemovedElement(resultantMorphology);
    return true;
}

int ResultSet::submit(DB *db)
{
    if (m_element.refuseIfIncomplete(db))
        return 0;
    // Each step is called before "&& ok" is evaluated, so every step still runs after an earlier
    // one fails. endSubmit then gets the combined result, and 0 is returned on any failure.
    bool ok = m_element.beginSubmit(db);
    ok = m_element.submitFields(
                 {Schema::ResultSet::Experiment, m_experiment},
                 {{Schema::ResultSet::Num, m_num}, {Schema::ResultSet::RegenPeriod, m_regenPeriod}})
            && ok;
    ok = m_element.submitAll(m_resultantMorphologies) && ok;
    if (!m_element.endSubmit(ok))
        return 0;
    return m_element.id();
}

bool ResultSet::erase()
{
    return m_element.erase({}, m_resultantMorphologies);
}

void ResultSet::detach()
{
    Experiment *experiment = m_experiment;
    if (!experiment)
        return;
    // The pointer is cleared before the experiment is told, so a repeated or re-entrant detach
    // stops at the null check.
    m_experiment = nullptr;
    experiment->removeResultSet(this);
}

} // namespace KestrinLab
