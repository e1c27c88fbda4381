#include "OrganExpression.h"

#include "Schema.h"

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
{
}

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

QPixmap OrganExpression::pixmap() const
{
    QPixmap picture;
    if (m_data.isEmpty() || !picture.loadFromData(m_data)) {
        picture = QPixmap(100, 100);
        picture.fill(Qt::red);
    }
    return picture;
}

} // namespace KestrinLab
