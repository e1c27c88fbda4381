#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QString>

namespace KestrinLab {

// The paper a pattern or an experiment comes from.
class Publication : public DBElement
{
public:
    Publication();
    Publication(int id, DB *db);
    Publication(const Publication &other, bool copyId);
    Publication &operator=(const Publication &other);

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    bool needsSubmit(DB *db) const override;
    DB *db() const { return data.db(); }

    QString getTitle() const { return Title; }
    QString getURL() const { return URL; }
    qint32 getYear() const { return Year; }
    void setTitle(const QString &value) { Title = value; }
    void setURL(const QString &value) { URL = value; }
    void setYear(qint32 value) { Year = value; }

    // Takes the other's values; the id and library stay.
    void copyValues(const Publication &other);
    bool operator==(const Publication &other) const;
    bool operator!=(const Publication &other) const { return !(*this == other); }

private:
    DBElementData::Values values() const;

    QString Title;
    QString URL;
    qint32 Year;
    DBElementData data;
};

} // namespace KestrinLab
