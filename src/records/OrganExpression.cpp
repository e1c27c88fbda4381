#include "OrganExpression.h"

namespace KestrinLab {

OrganExpression::OrganExpression(int id, DB *db)
    : data(QStringLiteral("OrganExpression"), id, db)
{
    Name = data.value(1).toString();
    Data = data.value(2).toByteArray();
    data.clearQueries();
}

OrganExpression::OrganExpression(const OrganExpression &other, bool copyId)
    : Name(other.Name)
    , data(other.data, copyId)
{
}

int OrganExpression::id() const
{
    return data.id();
}

int OrganExpression::submit(DB *)
{
    return data.id();
}

bool OrganExpression::erase()
{
    return data.erase();
}

QPixmap OrganExpression::pixmap() const
{
    QPixmap picture;
    if (Data.isEmpty() || !picture.loadFromData(Data)) {
        picture = QPixmap(100, 100);
        picture.fill(Qt::red);
    }
    return picture;
}

} // namespace KestrinLab
