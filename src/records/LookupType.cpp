#include "LookupType.h"

namespace KestrinLab {

LookupType::LookupType(const QString &table, int id, const QString &name)
    : m_name(name)
    , m_element(table, id, nullptr)
{
}

LookupType::LookupType(const QString &table, int id, DB *db)
    : m_element(table, id, db)
{
    m_name = m_element.value(1).toString();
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
