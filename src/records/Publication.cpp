#include "Publication.h"

#include <QDate>

namespace KestrinLab {

Publication::Publication()
    : Year(QDate::currentDate().year())
    , data(QStringLiteral("Publication"))
{
}

Publication::Publication(int id, DB *db)
    : data(QStringLiteral("Publication"), id, db)
{
    Title = data.value(1).toString();
    URL = data.value(2).toString();
    Year = data.value(3).toInt();
    data.setStoredValues(values());
    data.clearQueries();
}

Publication::Publication(const Publication &other, bool copyId)
    : Title(other.Title)
    , URL(other.URL)
    , Year(other.Year)
    , data(other.data, copyId)
{
}

Publication &Publication::operator=(const Publication &other)
{
    copyValues(other);
    data = other.data;
    return *this;
}

int Publication::id() const
{
    return data.id();
}

int Publication::submit(DB *db)
{
    return data.submit(db, values());
}

bool Publication::needsSubmit(DB *db) const
{
    return !data.isStoredAs(db, values());
}

DBElementData::Values Publication::values() const
{
    return {{QStringLiteral("Title"), Title},
            {QStringLiteral("URL"), URL},
            {QStringLiteral("Year"), Year}};
}

bool Publication::erase()
{
    return data.erase();
}

void Publication::copyValues(const Publication &other)
{
    Title = other.Title;
    URL = other.URL;
    Year = other.Year;
}

bool Publication::operator==(const Publication &other) const
{
    return Title == other.Title && URL == other.URL && Year == other.Year;
}

} // namespace KestrinLab
