#include "Drug.h"

namespace KestrinLab {

Drug::Drug()
    : data(QStringLiteral("Drug"))
{
}

Drug::Drug(int id, DB *db)
    : data(QStringLiteral("Drug"), id, db)
{
    Name = data.value(1).toString();
    data.clearQueries();
}

Drug::Drug(const Drug &other, bool copyId)
    : Name(other.Name)
    , data(other.data, copyId)
{
}

int Drug::id() const
{
    return data.id();
}

int Drug::submit(DB *db)
{
    return data.submit(db, {{QStringLiteral("Name"), Name}});
}

bool Drug::erase()
{
    return data.erase();
}

} // namespace KestrinLab
