#include "Organ.h"

#include "Region.h"

#include <QtMath>

namespace KestrinLab {

Organ::Organ(Region *region, const QPointF &position)
    : m_region(region)
    , m_position(position)
    , m_element(QStringLiteral("Organ"))
{
}

Organ::Organ(Region *region, DBElementData &regionData)
    : m_region(region)
    , m_element(QStringLiteral("Organ"), regionData)
{
    m_position = QPointF(m_element.value(2).toDouble(), m_element.value(3).toDouble());
    m_element.clearQueries();
}

Organ::Organ(const Organ &other, Region *region, bool copyId)
    : m_region(region)
    , m_position(other.m_position)
    , m_element(other.m_element, copyId)
{
}

Organ::~Organ() = default;

int Organ::id() const
{
    return m_element.id();
}

bool Organ::erase()
{
    return m_element.erase();
}

bool Organ::isEqual(const Organ &other) const
{
    return qAbs(m_position.x() - other.m_position.x()) <= 1e-12
            && qAbs(m_position.y() - other.m_position.y()) <= 1e-12;
}

int Organ::submitOrgan(DB *db, int kind, int kindRowId)
{
    const QVariant none(QVariant::Int);
    return m_element.submit(db, {QStringLiteral("Region"), m_region},
                       {{QStringLiteral("VecX"), m_position.x()},
                        {QStringLiteral("VecY"), m_position.y()},
                        {QStringLiteral("SpotOrgan"),
                         kind == int(OrganKind::SpotOrgan) ? QVariant(kindRowId) : none},
                        {QStringLiteral("LineOrgan"),
                         kind == int(OrganKind::LineOrgan) ? QVariant(kindRowId) : none}});
}

void Organ::detach()
{
    // Organs of a detached region stay with it and are erased with it.
    Region *region = m_region;
    if (!region || !region->morphology())
        return;
    m_region = nullptr;
    region->removeOrgan(this);
}

} // namespace KestrinLab
