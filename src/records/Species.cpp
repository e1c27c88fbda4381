#include "Species.h"

namespace KestrinLab {

Species::Species()
    : m_element(QStringLiteral("Species"))
{
}

Species::Species(int id, DB *db)
    : m_element(QStringLiteral("Species"), id, db)
{
    m_name = m_element.value(1).toString();
    m_uniprotId = m_element.value(2).toString();
    m_planMineId = m_element.value(3).toString();
    m_element.setStoredValues(values());
    m_element.clearQueries();
}

Species::Species(const Species &other, bool copyId)
    : m_name(other.m_name)
    , m_uniprotId(other.m_uniprotId)
    , m_planMineId(other.m_planMineId)
    , m_element(other.m_element, copyId)
{
}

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
    return m_element.id() <= 0 && m_name.isEmpty() && m_uniprotId.isEmpty() && m_planMineId.isEmpty();
}

DBElementData::Values Species::values() const
{
    return {{QStringLiteral("Name"), m_name},
            {QStringLiteral("UniprotId"), m_uniprotId},
            {QStringLiteral("PlanMineId"), m_planMineId}};
}

void Species::copyValues(const Species &other)
{
    m_name = other.m_name;
    m_uniprotId = other.m_uniprotId;
    m_planMineId = other.m_planMineId;
}

bool Species::operator==(const Species &other) const
{
    return m_name == other.m_name && m_uniprotId == other.m_uniprotId
            && m_planMineId == other.m_planMineId;
}

} // namespace KestrinLab
