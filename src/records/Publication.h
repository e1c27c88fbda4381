/*
 * Declares the Publication record. Title, URL and year are plain members written through its
 * DBElementData, and the private values() builds the column list that the element data saves and
 * compares.
 */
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
    // Takes the other's values and its element data as well.
    Publication &operator=(const Publication &other);

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    bool needsSubmit(DB *db) const override;
    DB *db() const { return m_element.db(); }

    QString title() const { return m_title; }
    QString url() const { return m_url; }
    qint32 year() const { return m_year; }
    void setTitle(const QString &value) { m_title = value; }
    void setURL(const QString &value) { m_url = value; }
    void setYear(qint32 value) { m_year = value; }

    // Takes the other's values; the id and library stay.
    void copyValues(const Publication &other);
    // Compares title, URL and year only; ids and databases are not looked at.
    bool operator==(const Publication &other) const;
    bool operator!=(const Publication &other) const { return !(*this == other); }

private:
    DBElementData::Values values() const;

    QString m_title;
    QString m_url;
    // Set to the current year by the default constructor.
    qint32 m_year;
    DBElementData m_element;
};

} // namespace KestrinLab
