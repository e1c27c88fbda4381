#pragma once

#include "Organ.h"

namespace KestrinLab {

class LineOrganType;

// An organ drawn as a line: a ventral nerve cord. The ends are relative to
// the organ's position.
class LineOrgan : public Organ
{
public:
    LineOrgan(LineOrganType *type, Region *region, const QPointF &position, const QPointF &end1,
              const QPointF &end2);
    // The kind row by id; the Organ row from the region's current child row.
    LineOrgan(int kindRowId, Region *region, DBElementData &regionData);
    LineOrgan(const LineOrgan &other, Region *region, bool copyId);

    LineOrgan &operator=(const LineOrgan &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    QString typeName() const override;
    bool isEqual(const Organ &other) const override;
    OrganKind kind() const override { return OrganKind::LineOrgan; }

    LineOrganType *type() const { return m_type; }
    void setType(LineOrganType *type) { m_type = type; }
    QPointF end1() const { return m_end1; }
    QPointF end2() const { return m_end2; }
    void setEnd1(const QPointF &end) { m_end1 = end; }
    void setEnd2(const QPointF &end) { m_end2 = end; }

private:
    LineOrganType *m_type;
    QPointF m_end1;
    QPointF m_end2;
    // The end vectors as the row holds them: end 1 x, y, end 2 x, y.
    StoredNumber m_storedEnds[4];
    DBElementData m_kindElement;
};

} // namespace KestrinLab
