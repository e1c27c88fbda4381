/*
 * Holds one picture of an expression pattern: the raw stored bytes with a name, a caption, a
 * republishable state and an Evidence pointer borrowed from TypeRegistry. It is built from new
 * bytes, from the pattern's current child row, or as a copy under another pattern. submit writes
 * the pattern link and every field. pixmap decodes the bytes only when asked. operator== compares
 * contents only, never ids or the owning pattern.
 */
#include "ExpressionImage.h"

#include "Evidence.h"
#include "ExpressionPattern.h"
#include "Schema.h"
#include "TypeRegistry.h"
#include "decodePicture.h"

namespace KestrinLab {

ExpressionImage::ExpressionImage(ExpressionPattern *pattern, const QByteArray &bytes)
    : m_pattern(pattern)
    , m_data(bytes)
    , m_element(Schema::ExpressionImage::table)
{ }

ExpressionImage::ExpressionImage(ExpressionPattern *pattern, DBElementData &patternData)
    : m_pattern(pattern)
    , m_element(Schema::ExpressionImage::table, patternData)
{
    m_data = m_element.value(Schema::ExpressionImage::Data).toByteArray();
    m_name = m_element.value(Schema::ExpressionImage::Name).toString();
    // The stored integer is kept as read; nothing here checks it against the three enum values.
    m_republishable = m_element.value(Schema::ExpressionImage::Republishable).toInt();
    // An id the registry does not know reads as no evidence.
    m_evidence = TypeRegistry::instance()->evidence(
            m_element.value(Schema::ExpressionImage::Evidence).toInt());
    m_caption = m_element.value(Schema::ExpressionImage::Caption).toString();
    m_element.clearQueries();
}

// The evidence pointer is shared, not copied, because the registry owns that record.
ExpressionImage::ExpressionImage(const ExpressionImage &other, ExpressionPattern *pattern,
                                 bool copyIds)
    : m_pattern(pattern)
    , m_name(other.m_name)
    , m_caption(other.m_caption)
    , m_republishable(other.m_republishable)
    , m_evidence(other.m_evidence)
    , m_data(other.m_data)
    , m_element(other.m_element, copyIds)
{ }

int ExpressionImage::id() const
{
    return m_element.id();
}

int ExpressionImage::submit(DB *db)
{
    // Evidence types are stored by their own dialog; a pattern only refers
    // to one by id.
    const QVariant evidence = m_evidence ? QVariant(m_evidence->id()) : QVariant(QVariant::Int);
    return m_element.submit(db, {Schema::ExpressionImage::ExpressionPattern, m_pattern},
                            {{Schema::ExpressionImage::Name, m_name},
                             {Schema::ExpressionImage::Caption, m_caption},
                             {Schema::ExpressionImage::Republishable, m_republishable},
                             {Schema::ExpressionImage::Evidence, evidence},
                             {Schema::ExpressionImage::Data, m_data}});
}

bool ExpressionImage::erase()
{
    return m_element.erase();
}

void ExpressionImage::detach()
{
    ExpressionPattern *pattern = m_pattern;
    if (!pattern)
        return;
    m_pattern = nullptr;
    pattern->removeExpressionImage(this);
}

QPixmap ExpressionImage::pixmap(QString *reason) const
{
    // A picture that declares more pixels than the budget is not decoded;
    // the bytes stay as stored.
    return decodePicture(m_data, reason);
}

// Ids and the owning pattern are not compared, so a copy made without ids equals its source.
bool ExpressionImage::operator==(const ExpressionImage &other) const
{
    if (m_name != other.m_name || m_caption != other.m_caption || m_data != other.m_data)
        return false;
    // A null evidence equals only a null evidence. When both are present they are compared by
    // value, so two registry records with equal contents count as the same.
    if (!m_evidence || !other.m_evidence) {
        if (m_evidence != other.m_evidence)
            return false;
    } else if (!(*m_evidence == *other.m_evidence)) {
        return false;
    }
    return m_republishable == other.m_republishable;
}

} // namespace KestrinLab
