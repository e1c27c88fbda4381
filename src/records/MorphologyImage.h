#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace KestrinLab {

class Morphology;

// A picture of a worm: the image file's bytes as read.
class MorphologyImage : public DBElement
{
public:
    MorphologyImage(Morphology *morphology, const QByteArray &bytes);
    // From the morphology's current child row.
    MorphologyImage(Morphology *morphology, DBElementData &morphologyData);
    MorphologyImage(const MorphologyImage &other, Morphology *morphology, bool copyId);

    MorphologyImage &operator=(const MorphologyImage &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;

    // The decoded picture; a red 100 x 100 square when it is refused or
    // cannot be decoded, with the sentence that says why in `reason` (empty
    // for a picture that decodes).
    QPixmap pixmap(QString *reason = nullptr) const;
    void detach();

    QByteArray data() const { return m_data; }
    void setData(const QByteArray &bytes) { m_data = bytes; }
    Morphology *morphology() const { return m_morphology; }
    void setMorphology(Morphology *morphology) { m_morphology = morphology; }

    bool operator==(const MorphologyImage &other) const { return m_data == other.m_data; }
    bool operator!=(const MorphologyImage &other) const { return !(*this == other); }

private:
    Morphology *m_morphology;
    QByteArray m_data;
    DBElementData m_element;
};

} // namespace KestrinLab
