/*
 * Links one expression pattern to one organ picture and keeps that link as one stored row. A new
 * organ points at a picture it does not own. An organ read from the pattern's child row, or copied
 * from another organ, holds a picture object of its own, and the destructor frees only such owned
 * pictures. Saving writes just the picture's id and the parent pattern, so the picture's own row
 * is never written from here.
 */
#include "ExpressionPatternOrgan.h"

#include "ExpressionPattern.h"
#include "OrganExpression.h"
#include "Schema.h"
#include "readReference.h"

namespace KestrinLab {

ExpressionPatternOrgan::ExpressionPatternOrgan(ExpressionPattern *pattern,
                                               OrganExpression *organExpression)
    : m_pattern(pattern)
    , m_organExpression(organExpression)
    , m_element(Schema::ExpressionPatternOrgan::table)
{ }

ExpressionPatternOrgan::ExpressionPatternOrgan(ExpressionPattern *pattern,
                                               DBElementData &patternData,
                                               QHash<int, const OrganExpression *> *known)
    : m_pattern(pattern)
    , m_element(Schema::ExpressionPatternOrgan::table, patternData)
{
    const int organExpressionId
            = m_element.idValue(Schema::ExpressionPatternOrgan::OrganExpression);
    // An id of zero or less means the column names no picture: the organ then keeps a null
    // picture, and submit writes a null id back.
    if (organExpressionId > 0) {
        m_organExpression = readReference(organExpressionId, m_element.db(), known);
        // Whatever readReference returns, the organ owns it from here on, including a picture
        // taken from known.
        m_ownsOrganExpression = true;
    }
    m_element.clearQueries();
}

ExpressionPatternOrgan::ExpressionPatternOrgan(const ExpressionPatternOrgan &other,
                                               ExpressionPattern *pattern, bool copyIds)
    : m_pattern(pattern)
    , m_element(other.m_element, copyIds)
{
    if (other.m_organExpression) {
        // The copy always gets a fresh picture, even when other only borrows the registry's one,
        // so destroying either organ leaves the other's pointer valid.
        m_organExpression = new OrganExpression(*other.m_organExpression, true);
        m_ownsOrganExpression = true;
    }
}

ExpressionPatternOrgan::~ExpressionPatternOrgan()
{
    if (m_ownsOrganExpression)
        delete m_organExpression;
}

int ExpressionPatternOrgan::id() const
{
    return m_element.id();
}

int ExpressionPatternOrgan::submit(DB *db)
{
    // Organ pictures come with the library: only the id is written.
    const QVariant organExpression
            = m_organExpression ? QVariant(m_organExpression->id()) : QVariant(QVariant::Int);
    return m_element.submit(db, {Schema::ExpressionPatternOrgan::ExpressionPattern, m_pattern},
                            {{Schema::ExpressionPatternOrgan::OrganExpression, organExpression}});
}

bool ExpressionPatternOrgan::erase()
{
    return m_element.erase();
}

void ExpressionPatternOrgan::detach()
{
    // m_pattern is cleared before removeOrgan, so a second detach, including one reached from
    // inside removeOrgan, returns at the null check.
    ExpressionPattern *pattern = m_pattern;
    if (!pattern)
        return;
    m_pattern = nullptr;
    pattern->removeOrgan(this);
}

void ExpressionPatternOrgan::setOrganExpression(OrganExpression *organExpression)
{
    // Passing the picture already held returns here, so an owned picture is not deleted while it
    // is still in use.
    if (organExpression == m_organExpression)
        return;
    if (m_ownsOrganExpression)
        delete m_organExpression;
    m_organExpression = organExpression;
    // The new picture is never owned, so it is not deleted by this organ.
    m_ownsOrganExpression = false;
}

bool ExpressionPatternOrgan::operator==(const ExpressionPatternOrgan &other) const
{
    // Two organs without a picture are equal, and one with and one without are not. Otherwise only
    // names are compared, so two distinct picture objects with the same name count as equal.
    if (!m_organExpression || !other.m_organExpression)
        return m_organExpression == other.m_organExpression;
    return m_organExpression->name() == other.m_organExpression->name();
}

} // namespace KestrinLab
