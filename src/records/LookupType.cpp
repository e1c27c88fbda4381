#include "LookupType.h"

namespace KestrinLab {

LookupType::LookupType(const QString &table, int id, const QString &name)
    : Name(name)
    , data(table, id, nullptr)
{
}

LookupType::LookupType(const QString &table, int id, DB *db)
    : data(table, id, db)
{
    Name = data.value(1).toString();
    data.clearQueries();
}

int LookupType::id() const
{
    return data.id();
}

int LookupType::submit(DB *)
{
    return data.id();
}

bool LookupType::erase()
{
    return false;
}

} // namespace KestrinLab
