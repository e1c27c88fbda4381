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
    Gene &operator=(const Gene &other);

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    bool needsSubmit(DB *db) const override;
    DB *db() const { return data.db(); }

    QString getName() const { return Name; }
    QString getUniprotId() const { return UniprotId; }
    QString getSmedGD() const { return SmedGD; }
    QString getGenBankId() const { return GenBankId; }
    void setName(const QString &value) { Name = value; }
    void setUniprotId(const QString &value) { UniprotId = value; }
    void setSmedGD(const QString &value) { SmedGD = value; }
    void setGenBankId(const QString &value) { GenBankId = value; }

    // Takes the other's values; the id and library stay.
    void copyValues(const Gene &other);
    bool operator==(const Gene &other) const;
    bool operator!=(const Gene &other) const { return !(*this == other); }

private:
    DBElementData::Values values() const;

    QString Name;
    QString UniprotId;
    QString SmedGD;
    QString GenBankId;
    DBElementData data;
};

} // namespace KestrinLab
