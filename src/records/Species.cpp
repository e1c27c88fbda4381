#include "Species.h"

namespace KestrinLab {

Species::Species()
    : data(QStringLiteral("Species"))
{
}

Species::Species(int id, DB *db)
    : data(QStringLiteral("Species"), id, db)
{
    m_name = data.value(1).toString();
    m_uniprotId = data.value(2).toString();
    m_planMineId = data.value(3).toString();
    data.setStoredValues(values());
    data.clearQueries();
}

Species::Species(const Species &other, bool copyId)
    : m_name(other.m_name)
    , m_uniprotId(other.m_uniprotId)
    , m_planMineId(other.m_planMineId)
    , data(other.data, copyId)
{
}

Species &Species::operator=(const Species &other)
{
    copyValues(other);
    data = other.data;
    return *this;
}

int Species::id() const
{
    return data.id();
}

int Species::submit(DB *db)
{
    return data.submit(db, values());
}

bool Species::needsSubmit(DB *db) const
{
    return !data.isStoredAs(db, values());
}

bool Species::erase()
{
    return data.erase();
}

bool Species::isBlank() const
{
    return data.id() <= 0 && m_name.isEmpty() && m_uniprotId.isEmpty() && m_planMineId.isEmpty();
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
