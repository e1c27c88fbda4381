/*
 * Loads a drug's name from its row and saves or erases it through the owned DBElementData.
 */
#include "Drug.h"

#include "Schema.h"

namespace KestrinLab {

Drug::Drug()
    : m_element(Schema::Drug::table)
{
}

Drug::Drug(int id, DB *db)
    : m_element(Schema::Drug::table, id, db)
{
    m_name = m_element.value(Schema::Drug::Name).toString();
    // Ends the load, so faults met reading the name become the record's own.
    m_element.clearQueries();
}

Drug::Drug(const Drug &other, bool copyId)
    : m_name(other.m_name)
    , m_element(other.m_element, copyId)
{
}

int Drug::id() const
{
    return m_element.id();
}

int Drug::submit(DB *db)
{
    return m_element.submit(db, {{Schema::Drug::Name, m_name}});
}

bool Drug::erase()
{
    return m_element.erase();
}

} // namespace KestrinLab
