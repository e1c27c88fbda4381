/*
 * Reads, copies, compares and saves a gene's name and its three outside identifiers as one stored
 * row. values() is the one list of columns, used both to save and to record what was stored at
 * load. needsSubmit compares the current fields against that recorded snapshot.
 */
#include "Gene.h"

#include "Schema.h"

namespace KestrinLab {

Gene::Gene()
    : m_element(Schema::Gene::table)
{ }

Gene::Gene(int id, DB *db)
    : m_element(Schema::Gene::table, id, db)
{
    m_name = m_element.value(Schema::Gene::Name).toString();
    m_uniprotId = m_element.value(Schema::Gene::UniprotId).toString();
    m_smedGD = m_element.value(Schema::Gene::SmedGD).toString();
    m_genBankId = m_element.value(Schema::Gene::GenBankId).toString();
    // Records the loaded values as stored, so needsSubmit stays false until a setter changes a
    // field.
    m_element.setStoredValues(values());
    m_element.clearQueries();
}

// copyId is handed to the element data's copy, which decides whether the copy keeps other's id.
Gene::Gene(const Gene &other, bool copyId)
    : m_name(other.m_name)
    , m_uniprotId(other.m_uniprotId)
    , m_smedGD(other.m_smedGD)
    , m_genBankId(other.m_genBankId)
    , m_element(other.m_element, copyId)
{ }

Gene &Gene::operator=(const Gene &other)
{
    copyValues(other);
    // Unlike copyValues, assignment also takes other's element data, so the id and library change
    // as well.
    m_element = other.m_element;
    return *this;
}

int Gene::id() const
{
    return m_element.id();
}

int Gene::submit(DB *db)
{
    return m_element.submit(db, values());
}

bool Gene::needsSubmit(DB *db) const
{
    // Any change to one of the four texts, e.g. a name changed and then changed back, is judged
    // only by the values now held.
    return !m_element.isStoredAs(db, values());
}

DBElementData::Values Gene::values() const
{
    return {{Schema::Gene::Name, m_name},
            {Schema::Gene::UniprotId, m_uniprotId},
            {Schema::Gene::SmedGD, m_smedGD},
            {Schema::Gene::GenBankId, m_genBankId}};
}

bool Gene::erase()
{
    return m_element.erase();
}

void Gene::copyValues(const Gene &other)
{
    m_name = other.m_name;
    m_uniprotId = other.m_uniprotId;
    m_smedGD = other.m_smedGD;
    m_genBankId = other.m_genBankId;
}

bool Gene::operator==(const Gene &other) const
{
    // A null and an empty text are the same value.
    return m_name == other.m_name && m_uniprotId == other.m_uniprotId && m_smedGD == other.m_smedGD
            && m_genBankId == other.m_genBankId;
}

} // namespace KestrinLab
