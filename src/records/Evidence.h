#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QString>

namespace KestrinLab {

// An evidence (assay) type of pattern images. Unlike the other lookup types
// it is created and edited by the curator, so saving stores its row.
class Evidence : public DBElement
{
public:
    Evidence();
    Evidence(int id, DB *db);
    Evidence(const Evidence &other, bool copyId);
    // Takes the other's values and becomes the same stored row.
    Evidence &operator=(const Evidence &other);

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    bool needsSubmit(DB *db) const override;

    QString getName() const { return Name; }
    QString getOntologyId() const { return OntologyId; }
    void setName(const QString &name) { Name = name; }
    void setOntologyId(const QString &ontologyId) { OntologyId = ontologyId; }
    // Takes the values of another evidence type; the id stays.
    void copyValues(const Evidence &other);

    bool operator==(const Evidence &other) const;
    bool operator!=(const Evidence &other) const { return !(*this == other); }

private:
    DBElementData::Values values() const;

    QString Name;
    QString OntologyId;
    DBElementData data;
};

} // namespace KestrinLab
