#include "Evidence.h"

#include "DB.h"
#include "TypeRegistry.h"

#include <memory>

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
    data.setStoredValues(values());
    data.clearQueries();
}

Evidence::Evidence(const Evidence &other, bool copyId)
    : Name(other.Name)
    , OntologyId(other.OntologyId)
    , data(other.data, copyId)
{
}

Evidence &Evidence::operator=(const Evidence &other)
{
    copyValues(other);
    data = other.data;
    return *this;
}

int Evidence::id() const
{
    return data.id();
}

int Evidence::submit(DB *db)
{
    const int stored = data.submit(db, values());
    if (stored > 0) {
        // The registry learns of the row only once it is committed.
        const auto snapshot = std::make_shared<Evidence>(*this, true);
        db->afterCommit([snapshot, db] { TypeRegistry::instance()->evidenceStored(*snapshot, db); });
    }
    return stored;
}

bool Evidence::needsSubmit(DB *db) const
{
    return !data.isStoredAs(db, values());
}

DBElementData::Values Evidence::values() const
{
    return {{QStringLiteral("Name"), Name}, {QStringLiteral("OntologyId"), OntologyId}};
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
