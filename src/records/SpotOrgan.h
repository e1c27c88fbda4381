#pragma once

#include "Organ.h"

namespace KestrinLab {

class SpotOrganType;

// An organ drawn as a rotated symbol at a point: eye, brain lobe, pharynx.
class SpotOrgan : public Organ
{
public:
    SpotOrgan(SpotOrganType *type, Region *region, const QPointF &position, double rot);
    // The kind row by id; the Organ row from the region's current child row.
    SpotOrgan(int kindRowId, Region *region, DBElementData &regionData);
    SpotOrgan(const SpotOrgan &other, Region *region, bool copyId);

    SpotOrgan &operator=(const SpotOrgan &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    QString typeName() const override;
    bool isEqual(const Organ &other) const override;
    OrganKind kind() const override { return OrganKind::SpotOrgan; }

    SpotOrganType *type() const { return m_type; }
    void setType(SpotOrganType *type) { m_type = type; }
    double rot() const { return m_rot; }
    void setRot(double rot) { m_rot = rot; }

private:
    SpotOrganType *m_type;
    double m_rot = 0.0;
    StoredNumber m_storedRot;
    DBElementData m_kindElement;
};

} // namespace KestrinLab
