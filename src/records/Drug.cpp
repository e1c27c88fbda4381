#include "Drug.h"

namespace KestrinLab {

Drug::Drug()
    : m_element(QStringLiteral("Drug"))
{
}

Drug::Drug(int id, DB *db)
    : m_element(QStringLiteral("Drug"), id, db)
{
    m_name = m_element.value(1).toString();
    m_element.setStoredValues(values());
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
    return m_element.submit(db, values());
}

bool Drug::needsSubmit(DB *db) const
{
    return !m_element.isStoredAs(db, values());
}

DBElementData::Values Drug::values() const
{
    return {{QStringLiteral("Name"), m_name}};
}

bool Drug::erase()
{
    return m_element.erase();
}

} // namespace KestrinLab
