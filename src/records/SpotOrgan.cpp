/*
 * Keeps a spot organ's type and rotation in a kind row of its own table, beside the Organ row that
 * the base class handles. The loading constructor resolves the type id through the TypeRegistry
 * singleton. It keeps the raw Rot value in a StoredNumber, so an unedited rotation is written back
 * as the file held it. submit writes the kind row and then the Organ row that names it, inside one
 * begin/end pair; erase removes them in the opposite order.
 */
#include "SpotOrgan.h"

#include "Region.h"
#include "Schema.h"
#include "SpotOrganType.h"
#include "TypeRegistry.h"

namespace KestrinLab {

SpotOrgan::SpotOrgan(SpotOrganType *type, Region *region, const QPointF &position, double rot)
    : Organ(region, position)
    , m_type(type)
    , m_rot(rot)
    , m_kindElement(Schema::SpotOrgan::table)
{ }

SpotOrgan::SpotOrgan(int kindRowId, Region *region, DBElementData &regionData)
    : Organ(region, regionData)
    , m_type(nullptr)
    , m_kindElement(Schema::SpotOrgan::table, kindRowId, region ? region->db() : nullptr)
{
    // An id the registry does not know leaves m_type null, and typeName then gives an empty
    // string.
    m_type = TypeRegistry::instance()->spotOrganType(
            m_kindElement.value(Schema::SpotOrgan::Type).toInt());
    const QVariant rot = m_kindElement.value(Schema::SpotOrgan::Rot);
    m_rot = rot.toDouble();
    m_storedRot = StoredNumber(rot, m_rot);
    m_kindElement.clearQueries();
}

SpotOrgan::SpotOrgan(const SpotOrgan &other, Region *region, bool copyId)
    : Organ(other, region, copyId)
    , m_type(other.m_type)
    , m_rot(other.m_rot)
    , m_storedRot(other.m_storedRot)
    , m_kindElement(other.m_kindElement, copyId)
{ }

int SpotOrgan::id() const
{
    return m_kindElement.id();
}

int SpotOrgan::submit(DB *db)
{
    // The kind row first, so that the Organ row can point to it; both in one
    // level, so that a failed Organ row takes the kind row back.
    const QVariant type = m_type ? QVariant(m_type->id()) : QVariant(QVariant::Int);
    bool ok = m_kindElement.beginSubmit(db);
    ok = m_kindElement.submitFields({{Schema::SpotOrgan::Type, type},
                                     {Schema::SpotOrgan::Rot, m_storedRot.toWrite(m_rot)}})
            && ok;
    const int organRowId = submitOrgan(db, OrganKind::SpotOrgan, m_kindElement.id());
    // A failure of either part returns 0; success returns the Organ row's id, not the kind row id
    // that id() gives.
    if (!m_kindElement.endSubmit(ok && organRowId > 0))
        return 0;
    return organRowId;
}

bool SpotOrgan::erase()
{
    // The Organ row points to the kind row: it goes first.
    if (!eraseOrganRow())
        return false;
    return m_kindElement.erase();
}

QString SpotOrgan::typeName() const
{
    return m_type ? m_type->name() : QString();
}

bool SpotOrgan::isEqual(const Organ &other) const
{
    if (other.kind() != OrganKind::SpotOrgan || !Organ::isEqual(other))
        return false;
    const auto &spot = static_cast<const SpotOrgan &>(other);
    // Two null types match, but a null type never matches a set one.
    const bool sameType
            = (m_type && spot.m_type) ? m_type->id() == spot.m_type->id() : m_type == spot.m_type;
    // Rotations are compared exactly, so a NaN rotation never equals another.
    return sameType && m_rot == spot.m_rot;
}

} // namespace KestrinLab
