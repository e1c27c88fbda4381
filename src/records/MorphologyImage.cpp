/*
 * One stored picture of a morphology: the raw bytes are kept and saved as stored, with a reference
 * to the owning morphology, and decoded to a pixmap only when asked. An image is made from new
 * bytes, read from the morphology's current child row, or copied for another morphology.
 */
#include "MorphologyImage.h"

#include "Morphology.h"
#include "Schema.h"
#include "decodePicture.h"

namespace KestrinLab {

MorphologyImage::MorphologyImage(Morphology *morphology, const QByteArray &bytes)
    : m_morphology(morphology)
    , m_data(bytes)
    , m_element(Schema::MorphologyImage::table)
{ }

MorphologyImage::MorphologyImage(Morphology *morphology, DBElementData &morphologyData)
    : m_morphology(morphology)
    , m_element(Schema::MorphologyImage::table, morphologyData)
{
    // The Data column is read from the row the morphology's child query is on.
    m_data = m_element.value(Schema::MorphologyImage::Data).toByteArray();
    m_element.clearQueries();
}

MorphologyImage::MorphologyImage(const MorphologyImage &other, Morphology *morphology, bool copyId)
    : m_morphology(morphology)
    , m_data(other.m_data)
    , m_element(other.m_element, copyId)
{ }

int MorphologyImage::id() const
{
    return m_element.id();
}

int MorphologyImage::submit(DB *db)
{
    return m_element.submit(db, {Schema::MorphologyImage::Morphology, m_morphology},
                            {{Schema::MorphologyImage::Data, m_data}});
}

bool MorphologyImage::erase()
{
    return m_element.erase();
}

QPixmap MorphologyImage::pixmap(QString *reason) const
{
    // A picture that declares more pixels than the budget is not decoded;
    // the bytes stay as stored.
    return decodePicture(m_data, reason);
}

void MorphologyImage::detach()
{
    Morphology *morphology = m_morphology;
    if (!morphology)
        return;
    // removeImage passes a callback that calls detach on this image again; clearing the back
    // pointer first makes that second call return at once.
    m_morphology = nullptr;
    morphology->removeImage(this);
}

} // namespace KestrinLab
