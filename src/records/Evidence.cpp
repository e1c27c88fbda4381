/*
 * Reads an evidence type's name and ontology id, records them as the row's stored values and saves
 * them through DBElementData. Referring records skip the save while the values match what the same
 * library holds, and a committed save is reported to the type registry.
 */
#include "Evidence.h"

#include "DB.h"
#include "Schema.h"
#include "TypeRegistry.h"

#include <memory>

namespace KestrinLab {

Evidence::Evidence()
    : m_element(Schema::Evidence::table)
{ }

Evidence::Evidence(int id, DB *db)
    : m_element(Schema::Evidence::table, id, db)
{
    m_name = m_element.value(Schema::Evidence::Name).toString();
    m_ontologyId = m_element.value(Schema::Evidence::OntologyId).toString();
    // Must come before clearQueries: stored values count as known only while the row query is on a
    // found row, so a missing id stays unknown.
    m_element.setStoredValues(values());
    m_element.clearQueries();
}

Evidence::Evidence(const Evidence &other, bool copyId)
    : m_name(other.m_name)
    , m_ontologyId(other.m_ontologyId)
    , m_element(other.m_element, copyId)
{ }

Evidence &Evidence::operator=(const Evidence &other)
{
    copyValues(other);
    m_element = other.m_element;
    return *this;
}

int Evidence::id() const
{
    return m_element.id();
}

int Evidence::submit(DB *db)
{
    const int stored = m_element.submit(db, values());
    if (stored > 0) {
        // The registry learns of the row only once it is committed.
        const auto snapshot = std::make_shared<Evidence>(*this, true);
        db->afterCommit(
                [snapshot, db] { TypeRegistry::instance()->evidenceStored(*snapshot, db); });
    }
    return stored;
}

bool Evidence::needsSubmit(DB *db) const
{
    // Any difference from what was last read or committed, another library, or an unsettled id
    // change makes a referring record save this one first.
    return !m_element.isStoredAs(db, values());
}

DBElementData::Values Evidence::values() const
{
    return {{Schema::Evidence::Name, m_name}, {Schema::Evidence::OntologyId, m_ontologyId}};
}

bool Evidence::erase()
{
    return m_element.erase();
}

void Evidence::copyValues(const Evidence &other)
{
    m_name = other.m_name;
    m_ontologyId = other.m_ontologyId;
}

bool Evidence::operator==(const Evidence &other) const
{
    return m_name == other.m_name && m_ontologyId == other.m_ontologyId;
}

} // namespace KestrinLab
