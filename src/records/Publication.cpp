/*
 * Holds a paper's title, URL and year and saves them as one row through DBElementData. values() is
 * the single list of columns, so submit, needsSubmit and the snapshot taken on load all write or
 * compare the same three fields.
 */
#include "Publication.h"

#include "Schema.h"

#include <QDate>

namespace KestrinLab {

// A new publication starts with the current calendar year and an empty title and URL.
Publication::Publication()
    : m_year(QDate::currentDate().year())
    , m_element(Schema::Publication::table)
{ }

Publication::Publication(int id, DB *db)
    : m_element(Schema::Publication::table, id, db)
{
    m_title = m_element.value(Schema::Publication::Title).toString();
    m_url = m_element.value(Schema::Publication::URL).toString();
    m_year = m_element.value(Schema::Publication::Year).toInt();
    // Records the values as read; needsSubmit compares against them later.
    m_element.setStoredValues(values());
    m_element.clearQueries();
}

Publication::Publication(const Publication &other, bool copyId)
    : m_title(other.m_title)
    , m_url(other.m_url)
    , m_year(other.m_year)
    , m_element(other.m_element, copyId)
{ }

Publication &Publication::operator=(const Publication &other)
{
    copyValues(other);
    // Unlike copyValues, this also takes the other's element data, not only its values.
    m_element = other.m_element;
    return *this;
}

int Publication::id() const
{
    return m_element.id();
}

int Publication::submit(DB *db)
{
    return m_element.submit(db, values());
}

bool Publication::needsSubmit(DB *db) const
{
    return !m_element.isStoredAs(db, values());
}

DBElementData::Values Publication::values() const
{
    return {{Schema::Publication::Title, m_title},
            {Schema::Publication::URL, m_url},
            {Schema::Publication::Year, m_year}};
}

bool Publication::erase()
{
    return m_element.erase();
}

void Publication::copyValues(const Publication &other)
{
    m_title = other.m_title;
    m_url = other.m_url;
    m_year = other.m_year;
}

bool Publication::operator==(const Publication &other) const
{
    return m_title == other.m_title && m_url == other.m_url && m_year == other.m_year;
}

} // namespace KestrinLab
