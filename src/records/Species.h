#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QString>

namespace KestrinLab {

// The species of a morphology, with its identifiers in outside databases.
class Species : public DBElement
{
public:
    Species();
    Species(int id, DB *db);
    Species(const Species &other, bool copyId);
    // Takes the other's values and becomes the same stored row.
    Species &operator=(const Species &other);

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    bool needsSubmit(DB *db) const override;
    DB *db() const { return m_element.db(); }

    // Not stored and without any value: a morphology writes no species.
    bool isBlank() const;

    QString name() const { return m_name; }
    QString uniprotId() const { return m_uniprotId; }
    QString planMineId() const { return m_planMineId; }
    void setName(const QString &value) { m_name = value; }
    void setUniprotId(const QString &value) { m_uniprotId = value; }
    void setPlanMineId(const QString &value) { m_planMineId = value; }

    // Takes the other's values; the id and library stay.
    void copyValues(const Species &other);
    bool operator==(const Species &other) const;
    bool operator!=(const Species &other) const { return !(*this == other); }

private:
    DBElementData::Values values() const;

    QString m_name;
    QString m_uniprotId;
    QString m_planMineId;
    DBElementData m_element;
};

} // namespace KestrinLab
