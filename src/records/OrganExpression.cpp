#include "OrganExpression.h"

#include "Schema.h"
#include "decodePicture.h"

namespace KestrinLab {

OrganExpression::OrganExpression(int id, DB *db)
    : m_element(Schema::OrganExpression::table, id, db)
{
    m_name = m_element.value(Schema::OrganExpression::Name).toString();
    m_data = m_element.value(Schema::OrganExpression::Data).toByteArray();
    m_element.clearQueries();
}

OrganExpression::OrganExpression(const OrganExpression &other, bool copyId)
    : m_name(other.m_name)
    , m_element(other.m_element, copyId)
{ }

int OrganExpression::id() const
{
    return m_element.id();
}

int OrganExpression::submit(DB *)
{
    return m_element.id();
}

bool OrganExpression::erase()
{
    return m_element.erase();
}

QPixmap OrganExpression::pixmap(QString *reason) const
{
    // A picture that declares more pixels than the budget is not decoded;
    // the bytes stay as stored.
    return decodePicture(m_data, reason);
}

} // namespace KestrinLab
