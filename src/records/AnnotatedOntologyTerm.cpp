#include "AnnotatedOntologyTerm.h"

#include "ExpressionPattern.h"

namespace KestrinLab {

AnnotatedOntologyTerm::AnnotatedOntologyTerm(ExpressionPattern *pattern,
                                             const QString &ontologyTerm,
                                             const QString &termName)
    : m_pattern(pattern)
    , m_ontologyTerm(ontologyTerm)
    , m_termName(termName)
    , m_element(QStringLiteral("AnnotatedOntologyTerm"))
{
}

AnnotatedOntologyTerm::AnnotatedOntologyTerm(ExpressionPattern *pattern,
                                             DBElementData &patternData)
    : m_pattern(pattern)
    , m_element(QStringLiteral("AnnotatedOntologyTerm"), patternData)
{
    m_ontologyTerm = m_element.value(2).toString();
    m_termName = m_element.value(3).toString();
    m_element.clearQueries();
}

AnnotatedOntologyTerm::AnnotatedOntologyTerm(const AnnotatedOntologyTerm &other,
                                             ExpressionPattern *pattern, bool copyIds)
    : m_pattern(pattern)
    , m_ontologyTerm(other.m_ontologyTerm)
    , m_termName(other.m_termName)
    , m_element(other.m_element, copyIds)
{
}

int AnnotatedOntologyTerm::id() const
{
    return m_element.id();
}

int AnnotatedOntologyTerm::submit(DB *db)
{
    return m_element.submit(db, {QStringLiteral("ExpressionPattern"), m_pattern},
                       {{QStringLiteral("OntologyTerm"), m_ontologyTerm},
                        {QStringLiteral("TermName"), m_termName}});
}

bool AnnotatedOntologyTerm::erase()
{
    return m_element.erase();
}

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
    return m_ontologyTerm == other.m_ontologyTerm && m_termName == other.m_termName;
}

} // namespace KestrinLab
