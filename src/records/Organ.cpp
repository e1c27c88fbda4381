/*
 * Base for placed organs: it keeps the owning region, the position and the Organ row, and the spot
 * and line kinds build on it. When a row is read, each coordinate is kept both as a double and as
 * a StoredNumber made from the read value. On save, submitOrgan passes the current coordinates
 * through those StoredNumbers and writes the kind row id that the subclass supplies.
 */
#include "Organ.h"

#include "Region.h"
#include "Schema.h"

#include <QtMath>

namespace KestrinLab {

Organ::Organ(Region *region, const QPointF &position)
    : m_region(region)
    , m_position(position)
    , m_element(Schema::Organ::table)
{ }

Organ::Organ(Region *region, DBElementData &regionData)
    : m_region(region)
    , m_element(Schema::Organ::table, regionData)
{
    const QVariant x = m_element.value(Schema::Organ::VecX);
    const QVariant y = m_element.value(Schema::Organ::VecY);
    m_position = QPointF(x.toDouble(), y.toDouble());
    m_storedX = StoredNumber(x, m_position.x());
    m_storedY = StoredNumber(y, m_position.y());
    m_element.clearQueries();
}

Organ::Organ(const Organ &other, Region *region, bool copyId)
    : m_region(region)
    , m_position(other.m_position)
    , m_storedX(other.m_storedX)
    , m_storedY(other.m_storedY)
    , m_element(other.m_element, copyId)
{ }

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
    // Each axis may differ by up to 1e-12. So (1.0, 2.0) equals (1.0 + 5e-13, 2.0), while a gap of
    // 2e-12 on either axis makes them unequal.
    return qAbs(m_position.x() - other.m_position.x()) <= 1e-12
            && qAbs(m_position.y() - other.m_position.y()) <= 1e-12;
}

int Organ::submitOrgan(DB *db, int kind, int kindRowId)
{
    // A null Int variant goes into whichever kind column does not match. Kind 4 fills SpotOrgan,
    // kind 5 fills LineOrgan, and any other value leaves both NULL.
    const QVariant none(QVariant::Int);
    return m_element.submit(db, {Schema::Organ::Region, m_region},
                            {{Schema::Organ::VecX, m_storedX.toWrite(m_position.x())},
                             {Schema::Organ::VecY, m_storedY.toWrite(m_position.y())},
                             {Schema::Organ::SpotOrgan,
                              kind == int(OrganKind::SpotOrgan) ? QVariant(kindRowId) : none},
                             {Schema::Organ::LineOrgan,
                              kind == int(OrganKind::LineOrgan) ? QVariant(kindRowId) : none}});
}

void Organ::detach()
{
    // Organs of a detached region stay with it and are erased with it.
    Region *region = m_region;
    if (!region || !region->morphology())
        return;
    // The pointer is cleared before removeOrgan is called, whose callback clears it as well, so
    // the organ never keeps naming a region that has let it go.
    m_region = nullptr;
    region->removeOrgan(this);
}

} // namespace KestrinLab
