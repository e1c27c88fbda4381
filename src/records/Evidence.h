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

    QString name() const { return m_name; }
    QString ontologyId() const { return m_ontologyId; }
    void setName(const QString &name) { m_name = name; }
    void setOntologyId(const QString &ontologyId) { m_ontologyId = ontologyId; }
    // Takes the values of another evidence type; the id stays.
    void copyValues(const Evidence &other);

    bool operator==(const Evidence &other) const;
    bool operator!=(const Evidence &other) const { return !(*this == other); }

private:
    DBElementData::Values values() const;

    QString m_name;
    QString m_ontologyId;
    DBElementData m_element;
};

} // namespace KestrinLab
