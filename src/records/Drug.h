/*
 * Declares a drug record: a name held in memory beside the DBElementData that holds its table, id,
 * library and read faults.
 */
#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QString>

namespace KestrinLab {

// A drug given in an experiment.
class Drug : public DBElement
{
public:
    Drug();
    Drug(int id, DB *db);
    Drug(const Drug &other, bool copyId);

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    bool needsSubmit(DB *db) const override;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

private:
    DBElementData::Values values() const;

    QString m_name;
    DBElementData m_element;
};

} // namespace KestrinLab
