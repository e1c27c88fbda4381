/*
 * Declares the gene record: four texts held as plain fields, with saving, erasing and change
 * detection left to DBElementData. Setters only change fields, and a change shows when needsSubmit
 * compares them with the values stored.
 */
#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QString>

namespace KestrinLab {

// The gene whose expression a pattern shows, with its identifiers in
// outside databases.
class Gene : public DBElement
{
public:
    Gene();
    Gene(int id, DB *db);
    Gene(const Gene &other, bool copyId);
    // Copies the id and library too, where copyValues keeps this gene's own.
    Gene &operator=(const Gene &other);

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    bool needsSubmit(DB *db) const override;
    DB *db() const { return m_element.db(); }

    QString name() const { return m_name; }
    QString uniprotId() const { return m_uniprotId; }
    QString smedGD() const { return m_smedGD; }
    QString genBankId() const { return m_genBankId; }
    // Marks nothing as changed; needsSubmit finds the change by comparing values.
    void setName(const QString &value) { m_name = value; }
    void setUniprotId(const QString &value) { m_uniprotId = value; }
    void setSmedGD(const QString &value) { m_smedGD = value; }
    void setGenBankId(const QString &value) { m_genBankId = value; }

    // Takes the other's values; the id and library stay.
    void copyValues(const Gene &other);
    bool operator==(const Gene &other) const;
    bool operator!=(const Gene &other) const { return !(*this == other); }

private:
    DBElementData::Values values() const;

    QString m_name;
    QString m_uniprotId;
    QString m_smedGD;
    QString m_genBankId;
    DBElementData m_element;
};

} // namespace KestrinLab
