/*
 * Keeps a species' three texts (name, UniprotId, PlanMineId) in its own fields and mirrors them
 * into a DBElementData row of the species table. The id constructor reads the texts from that row
 * and then marks them as the stored values. submit and needsSubmit pass the current texts to the
 * element through values(), so a setter's edit reaches the row only through these calls.
 */
#include "Species.h"

#include "Schema.h"

namespace KestrinLab {

Species::Species()
    : m_element(Schema::Species::table)
{ }

Species::Species(int id, DB *db)
    : m_element(Schema::Species::table, id, db)
{
    m_name = m_element.value(Schema::Species::Name).toString();
    m_uniprotId = m_element.value(Schema::Species::UniprotId).toString();
    m_planMineId = m_element.value(Schema::Species::PlanMineId).toString();
    // Marking the texts just read as stored gives needsSubmit a baseline to compare later edits
    // against.
    m_element.setStoredValues(values());
    m_element.clearQueries();
}

Species::Species(const Species &other, bool copyId)
    : m_name(other.m_name)
    , m_uniprotId(other.m_uniprotId)
    , m_planMineId(other.m_planMineId)
    , m_element(other.m_element, copyId)
{ }

Species &Species::operator=(const Species &other)
{
    copyValues(other);
    m_element = other.m_element;
    return *this;
}

int Species::id() const
{
    return m_element.id();
}

int Species::submit(DB *db)
{
    return m_element.submit(db, values());
}

bool Species::needsSubmit(DB *db) const
{
    return !m_element.isStoredAs(db, values());
}

bool Species::erase()
{
    return m_element.erase();
}

bool Species::isBlank() const
{
    // A record with an id is never blank, even when all three texts are empty.
    return m_element.id() <= 0 && m_name.isEmpty() && m_uniprotId.isEmpty()
            && m_planMineId.isEmpty();
}

DBElementData::Values Species::values() const
{
    return {{Schema::Species::Name, m_name},
            {Schema::Species::UniprotId, m_uniprotId},
            {Schema::Species::PlanMineId, m_planMineId}};
}

void Species::copyValues(const Species &other)
{
    m_name = other.m_name;
    m_uniprotId = other.m_uniprotId;
    m_planMineId = other.m_planMineId;
}

bool Species::operator==(const Species &other) const
{
    // The id and element are left out, so an unsaved copy equals the stored species it was copied
    // from.
    return m_name == other.m_name && m_uniprotId == other.m_uniprotId
            && m_planMineId == other.m_planMineId;
}

} // namespace KestrinLab
