#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QString>

namespace KestrinLab {

// A named lookup row (region, spot organ or line organ type). TypeRegistry
// holds these; saving a record that uses one only writes its id, so the
// lookup row itself is never written.
class LookupType : public DBElement
{
public:
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;

    QString name() const { return m_name; }

protected:
    LookupType(const QString &table, int id, const QString &name);
    LookupType(const QString &table, int id, DB *db);

private:
    QString m_name;
    DBElementData m_element;
};

} // namespace KestrinLab
