#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace KestrinLab {

// An organ picture offered for expression annotation: a black mask of the
// whole worm with the organ's area in white.
class OrganExpression : public DBElement
{
public:
    OrganExpression(int id, DB *db);
    OrganExpression(const OrganExpression &other, bool copyId);

    int id() const override;
    // Organ pictures come with the library: patterns refer to them by id,
    // so saving writes nothing and gives the id.
    int submit(DB *db) override;
    bool erase() override;

    QString name() const { return m_name; }
    QByteArray data() const { return m_data; }
    // The decoded picture; a red 100 x 100 square when it is refused or
    // cannot be decoded, with the sentence that says why in `reason` (empty
    // for a picture that decodes).
    QPixmap pixmap(QString *reason = nullptr) const;

private:
    QString m_name;
    QByteArray m_data;
    DBElementData m_element;
};

} // namespace KestrinLab
