#pragma once

#include "DBElement.h"
#include "DBElementData.h"
#include "StoredNumber.h"

#include <QPointF>
#include <QString>

namespace KestrinLab {

class Region;

// The kind of an organ, which is also the column of the Organ table that
// points to the organ's kind row.
enum class OrganKind : int { SpotOrgan = 4, LineOrgan = 5 };

// An organ placed in a region. The base owns the Organ row (position and
// the pointer to the kind row); the kinds own their kind row. id() of a kind
// is its kind row's id, while submit() returns the Organ row's id.
class Organ : public DBElement
{
public:
    Organ &operator=(const Organ &) = delete;
    ~Organ() override;

    // The Organ row's id; the kinds give their kind row's.
    int id() const override;
    int submit(DB *db) override = 0;
    // The plain erase of the Organ row.
    bool erase() override;
    virtual QString typeName() const = 0;
    // Positions within 1e-12.
    virtual bool isEqual(const Organ &other) const;
    virtual OrganKind kind() const = 0;

    int organId() const { return m_element.id(); }
    // Saves the Organ row; the column named by kind holds kindRowId, the
    // other NULL. Returns the Organ row's id.
    int submitOrgan(DB *db, int kind, int kindRowId);
    int submitOrgan(DB *db, OrganKind kind, int kindRowId)
    {
        return submitOrgan(db, static_cast<int>(kind), kindRowId);
    }
    void detach();

    Region *region() const { return m_region; }
    void setRegion(Region *region) { m_region = region; }
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position) { m_position = position; }
    DB *db() const { return m_element.db(); }

protected:
    Organ(Region *region, const QPointF &position);
    // From the region's current child row (an Organ row).
    Organ(Region *region, DBElementData &regionData);
    Organ(const Organ &other, Region *region, bool copyId);

    bool eraseOrganRow() { return m_element.erase(); }

private:
    Region *m_region;
    QPointF m_position;
    // VecX and VecY as the row holds them.
    StoredNumber m_storedX;
    StoredNumber m_storedY;
    DBElementData m_element;
};

} // namespace KestrinLab
