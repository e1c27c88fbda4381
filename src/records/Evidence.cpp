#include "Evidence.h"

#include "TypeRegistry.h"

namespace KestrinLab {

Evidence::Evidence()
    : data(QStringLiteral("Evidence"))
{
}

Evidence::Evidence(int id, DB *db)
    : data(QStringLiteral("Evidence"), id, db)
{
    Name = data.value(1).toString();
    OntologyId = data.value(2).toString();
    data.clearQueries();
}

Evidence::Evidence(const Evidence &other, bool copyId)
    : Name(other.Name)
    , OntologyId(other.OntologyId)
    , data(other.data, copyId)
{
}

int Evidence::id() const
{
    return data.id();
}

int Evidence::submit(DB *db)
{
    const int stored = data.submit(db, {{QStringLiteral("Name"), Name},
                                        {QStringLiteral("OntologyId"), OntologyId}});
    if (stored > 0)
        TypeRegistry::instance()->evidenceStored(this, db);
    return stored;
}

bool Evidence::erase()
{
    return data.erase();
}

void Evidence::copyValues(const Evidence &other)
{
    Name = other.Name;
    OntologyId = other.OntologyId;
}

bool Evidence::operator==(const Evidence &other) const
{
    return Name == other.Name && OntologyId == other.OntologyId;
}

} // namespace KestrinLab
