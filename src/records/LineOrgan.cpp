/*
 * Implements the line organ record: a type from the registry plus two end vectors, saved as a
 * LineOrgan kind row tied to the shared Organ row. Loading reads the type id and the four end
 * columns, and keeps each raw value in a StoredNumber beside its parsed double. submit writes the
 * kind row and then the Organ row that points to it, within one begin/end pair. isEqual compares
 * the kind, the base fields, the type id and the ends within a small tolerance.
 */
#include "LineOrgan.h"

#include "LineOrganType.h"
#include "Region.h"
#include "Schema.h"
#include "TypeRegistry.h"

#include <QtMath>

namespace KestrinLab {

namespace {

// An absolute tolerance per coordinate: 1.0 and 1.0 + 5e-13 count as equal, while 1.0 and 1.0 +
// 1e-11 do not.
bool near(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) <= 1e-12 && qAbs(a.y() - b.y()) <= 1e-12;
}

} // namespace

LineOrgan::LineOrgan(LineOrganType *type, Region *region, const QPointF &position,
                     const QPointF &end1, const QPointF &end2)
    : Organ(region, position)
    , m_type(type)
    , m_end1(end1)
    , m_end2(end2)
    , m_kindElement(Schema::LineOrgan::table)
{ }

LineOrgan::LineOrgan(int kindRowId, Region *region, DBElementData &regionData)
    : Organ(region, regionData)
    , m_type(nullptr)
    , m_kindElement(Schema::LineOrgan::table, kindRowId, region ? region->db() : nullptr)
{
    m_type = TypeRegistry::instance()->lineOrganType(
            m_kindElement.value(Schema::LineOrgan::Type).toInt());
    const QVariant ends[4] = {m_kindElement.value(Schema::LineOrgan::VecEnd1X),
                              m_kindElement.value(Schema::LineOrgan::VecEnd1Y),
                              m_kindElement.value(Schema::LineOrgan::VecEnd2X),
                              m_kindElement.value(Schema::LineOrgan::VecEnd2Y)};
    m_end1 = QPointF(ends[0].toDouble(), ends[1].toDouble());
    m_end2 = QPointF(ends[2].toDouble(), ends[3].toDouble());
    // The slots follow the order x1, y1, x2, y2; submit passes each current coordinate through the
    // slot of the same index.
    m_storedEnds[0] = StoredNumber(ends[0], m_end1.x());
    m_storedEnds[1] = StoredNumber(ends[1], m_end1.y());
    m_storedEnds[2] = StoredNumber(ends[2], m_end2.x());
    m_storedEnds[3] = StoredNumber(ends[3], m_end2.y());
    // Cleared only after every column has been read.
    m_kindElement.clearQueries();
}

LineOrgan::LineOrgan(const LineOrgan &other, Region *region, bool copyId)
    : Organ(other, region, copyId)
    , m_type(other.m_type)
    , m_end1(other.m_end1)
    , m_end2(other.m_end2)
    , m_kindElement(other.m_kindElement, copyId)
{
    for (int i = 0; i < 4; ++i)
        m_storedEnds[i] = other.m_storedEnds[i];
}

int LineOrgan::id() const
{
    return m_kindElement.id();
}

int LineOrgan::submit(DB *db)
{
    // Kind row and Organ row in one level, the kind row first.
    const QVariant type = m_type ? QVariant(m_type->id()) : QVariant(QVariant::Int);
    bool ok = m_kindElement.beginSubmit(db);
    // Fields are written even when beginSubmit failed; that failure is kept in ok.
    ok = m_kindElement.submitFields(
                 {{Schema::LineOrgan::Type, type},
                  {Schema::LineOrgan::VecEnd1X, m_storedEnds[0].toWrite(m_end1.x())},
                  {Schema::LineOrgan::VecEnd1Y, m_storedEnds[1].toWrite(m_end1.y())},
                  {Schema::LineOrgan::VecEnd2X, m_storedEnds[2].toWrite(m_end2.x())},
                  {Schema::LineOrgan::VecEnd2Y, m_storedEnds[3].toWrite(m_end2.y())}})
            && ok;
    // The Organ row needs the kind row's id, so the kind row must be submitted first.
    const int organRowId = submitOrgan(db, OrganKind::LineOrgan, m_kindElement.id());
    // Any failed step, or an Organ row id of 0 or less, ends the save as failed, and 0 is
    // returned.
    if (!m_kindElement.endSubmit(ok && organRowId > 0))
        return 0;
    return organRowId;
}

bool LineOrgan::erase()
{
    // The Organ row is erased before the kind row; if that fails, the kind row stays.
    if (!eraseOrganRow())
        return false;
    return m_kindElement.erase();
}

QString LineOrgan::typeName() const
{
    return m_type ? m_type->name() : QString();
}

bool LineOrgan::isEqual(const Organ &other) const
{
    if (other.kind() != OrganKind::LineOrgan || !Organ::isEqual(other))
        return false;
    const auto &line = static_cast<const LineOrgan &>(other);
    // Types match by id when both are set; otherwise they match only when both are null.
    const bool sameType
            = (m_type && line.m_type) ? m_type->id() == line.m_type->id() : m_type == line.m_type;
    return sameType && near(m_end1, line.m_end1) && near(m_end2, line.m_end2);
}

} // namespace KestrinLab
