#include "Gene.h"

namespace KestrinLab {

Gene::Gene()
    : data(QStringLiteral("Gene"))
{
}

Gene::Gene(int id, DB *db)
    : data(QStringLiteral("Gene"), id, db)
{
    Name = data.value(1).toString();
    UniprotId = data.value(2).toString();
    SmedGD = data.value(3).toString();
    GenBankId = data.value(4).toString();
    data.setStoredValues(values());
    data.clearQueries();
}

Gene::Gene(const Gene &other, bool copyId)
    : Name(other.Name)
    , UniprotId(other.UniprotId)
    , SmedGD(other.SmedGD)
    , GenBankId(other.GenBankId)
    , data(other.data, copyId)
{
}

Gene &Gene::operator=(const Gene &other)
{
    copyValues(other);
    data = other.data;
    return *this;
}

int Gene::id() const
{
    return data.id();
}

int Gene::submit(DB *db)
{
    return data.submit(db, values());
}

bool Gene::needsSubmit(DB *db) const
{
    return !data.isStoredAs(db, values());
}

DBElementData::Values Gene::values() const
{
    return {{QStringLiteral("Name"), Name},
            {QStringLiteral("UniprotId"), UniprotId},
            {QStringLiteral("SmedGD"), SmedGD},
            {QStringLiteral("GenBankId"), GenBankId}};
}

bool Gene::erase()
{
    return data.erase();
}

void Gene::copyValues(const Gene &other)
{
    Name = other.Name;
    UniprotId = other.UniprotId;
    SmedGD = other.SmedGD;
    GenBankId = other.GenBankId;
}

bool Gene::operator==(const Gene &other) const
{
    // A null and an empty text are the same value.
    return Name == other.Name && UniprotId == other.UniprotId && SmedGD == other.SmedGD
            && GenBankId == other.GenBankId;
}

} // namespace KestrinLab
