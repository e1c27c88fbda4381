#include "ResultantMorphology.h"

#include "DB.h"
#include "Morphology.h"
#include "ResultSet.h"
#include "Schema.h"

namespace KestrinLab {

namespace {

bool isStoredIn(const Morphology *morphology, DB *db)
{
    return morphology && db && morphology->id() > 0 && morphology->db() == db;
}

} // namespace

ResultantMorphology::ResultantMorphology(Morphology *morphology, ResultSet *resultSet)
    : m_resultSet(resultSet)
    , m_morphology(morphology)
    , m_element(Schema::ResultantMorphology::table)
{ }

ResultantMorphology::ResultantMorphology(ResultSet *resultSet, DBElementData &resultSetData)
    : m_resultSet(resultSet)
    , m_element(Schema::ResultantMorphology::table, resultSetData)
{
    const int morphologyId = m_element.value(Schema::ResultantMorphology::Morphology).toInt();
    m_frequency = m_element.value(Schema::ResultantMorphology::Frequency).toDouble();
    m_element.clearQueries();
    if (morphologyId > 0)
        m_morphology = new Morphology(morphologyId, m_element.db(), false);
}

ResultantMorphology::ResultantMorphology(const ResultantMorphology &other, ResultSet *resultSet,
                                         bool copyIds)
    : m_resultSet(resultSet)
    , m_frequency(other.m_frequency)
    , m_element(other.m_element, copyIds)
{
    // The same stored morphology, read again by id: a copy would read and
    // carry all its patterns.
    const Morphology *source = other.m_morphology;
    if (isStoredIn(source, source ? source->db() : nullptr))
        m_morphology = new Morphology(source->id(), source->db(), false);
    else if (source)
        m_morphology = new Morphology(*source, true);
}

ResultantMorphology::~ResultantMorphology()
{
    delete m_morphology;
}

int ResultantMorphology::id() const
{
    return m_element.id();
}

void ResultantMorphology::setMorphology(Morphology *morphology)
{
    if (morphology == m_morphology)
        return;
    delete m_morphology;
    m_morphology = morphology;
}

int ResultantMorphology::submit(DB *db)
{
    if (m_element.refuseIfIncomplete(db))
        return 0;
    bool ok = m_element.beginSubmit(db);
    // Morphologies changed in a card's dialog are saved there; one stored in
    // this library is written by id, so its regions and patterns stay as they are.
    int morphologyId = 0;
    if (m_morphology)
        morphologyId = isStoredIn(m_morphology, db) ? m_morphology->id() : m_morphology->submit(db);
    ok = ok && (!m_morphology || morphologyId > 0);
    ok = m_element.submitFields(
                 {Schema::ResultantMorphology::ResultSet, m_resultSet},
                 {{Schema::ResultantMorphology::Morphology,
                   morphologyId > 0 ? QVariant(morphologyId) : QVariant(QVariant::Int)},
                  {Schema::ResultantMorphology::Frequency, m_frequency}})
            && ok;
    if (!m_element.endSubmit(ok))
        return 0;
    return m_element.id();
}

bool ResultantMorphology::erase()
{
    // The morphology is a record of its own: its rows stay.
    return m_element.erase();
}

void ResultantMorphology::detach()
{
    ResultSet *resultSet = m_resultSet;
    if (!resultSet)
        return;
    m_resultSet = nullptr;
    resultSet->removeResultantMorphology(this);
}

} // namespace KestrinLab
