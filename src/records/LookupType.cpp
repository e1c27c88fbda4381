/*
 * Implements read-only lookup rows. The name is either given or read from the shared Name column,
 * submit writes nothing and only returns the id that referencing records store, and erase always
 * refuses.
 */
#include "LookupType.h"

#include "Schema.h"

namespace KestrinLab {

// The lookup tables read here share their first two columns.
static_assert(Schema::RegionType::Name.position == Schema::SpotOrganType::Name.position
                      && Schema::RegionType::Name.position == Schema::LineOrganType::Name.position,
              "lookup names share a column");

LookupType::LookupType(const QString &table, int id, const QString &name)
    : m_name(name)
    , m_element(table, id, nullptr)
{ }

LookupType::LookupType(const QString &table, int id, DB *db)
    : m_element(table, id, db)
{
    m_name = m_element.value(Schema::RegionType::Name).toString();
    // The name is the only value read, so the queries are dropped right away.
    m_element.clearQueries();
}

int LookupType::id() const
{
    return m_element.id();
}

int LookupType::submit(DB *)
{
    return m_element.id();
}

bool LookupType::erase()
{
    return false;
}

} // namespace KestrinLab
