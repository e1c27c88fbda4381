/*
 * Holds one ontology term and its name for an expression pattern, and saves them as a row linked
 * to that pattern. The id, submit and erase work is done by the DBElementData member.
 */
#include "AnnotatedOntologyTerm.h"

#include "ExpressionPattern.h"
#include "Schema.h"

namespace KestrinLab {

AnnotatedOntologyTerm::AnnotatedOntologyTerm(ExpressionPattern *pattern,
                                             const QString &ontologyTerm, const QString &termName)
    : m_pattern(pattern)
    , m_ontologyTerm(ontologyTerm)
    , m_termName(termName)
    , m_element(Schema::AnnotatedOntologyTerm::table)
{ }

AnnotatedOntologyTerm::AnnotatedOntologyTerm(ExpressionPattern *pattern, DBElementData &patternData)
    : m_pattern(pattern)
    , m_element(Schema::AnnotatedOntologyTerm::table, patternData)
{
    // Both values come from the pattern's current child row. Its query is cleared only after both
    // are read.
    m_ontologyTerm = m_element.value(Schema::AnnotatedOntologyTerm::OntologyTerm).toString();
    m_termName = m_element.value(Schema::AnnotatedOntologyTerm::TermName).toString();
    m_element.clearQueries();
}

AnnotatedOntologyTerm::AnnotatedOntologyTerm(const AnnotatedOntologyTerm &other,
                                             ExpressionPattern *pattern, bool copyIds)
    : m_pattern(pattern)
    , m_ontologyTerm(other.m_ontologyTerm)
    , m_termName(other.m_termName)
    , m_element(other.m_element, copyIds)
{ }

int AnnotatedOntologyTerm::id() const
{
    return m_element.id();
}

int AnnotatedOntologyTerm::submit(DB *db)
{
    return m_element.submit(db, {Schema::AnnotatedOntologyTerm::ExpressionPattern, m_pattern},
                            {{Schema::AnnotatedOntologyTerm::OntologyTerm, m_ontologyTerm},
                             {Schema::AnnotatedOntologyTerm::TermName, m_termName}});
}

bool AnnotatedOntologyTerm::erase()
{
    return m_element.erase();
}

// m_pattern is cleared before the pattern is told, so a call back into detach during
// removeAnnotatedTerm returns at once.
void AnnotatedOntologyTerm::detach()
{
    ExpressionPattern *pattern = m_pattern;
    if (!pattern)
        return;
    m_pattern = nullptr;
    pattern->removeAnnotatedTerm(this);
}

bool AnnotatedOntologyTerm::operator==(const AnnotatedOntologyTerm &other) const
{
    // Compares content only; pattern and row id are ignored.
    return m_ontologyTerm == other.m_ontologyTerm && m_termName == other.m_termName;
}

} // namespace KestrinLab
