#include "AnnotatedOntologyTerm.h"

#include "ExpressionPattern.h"

namespace KestrinLab {

AnnotatedOntologyTerm::AnnotatedOntologyTerm(ExpressionPattern *pattern,
                                             const QString &ontologyTerm,
                                             const QString &termName)
    : m_pattern(pattern)
    , m_ontologyTerm(ontologyTerm)
    , m_termName(termName)
    , data(QStringLiteral("AnnotatedOntologyTerm"))
{
}

AnnotatedOntologyTerm::AnnotatedOntologyTerm(ExpressionPattern *pattern,
                                             DBElementData &patternData)
    : m_pattern(pattern)
    , data(QStringLiteral("AnnotatedOntologyTerm"), patternData)
{
    m_ontologyTerm = data.value(2).toString();
    m_termName = data.value(3).toString();
    data.clearQueries();
}

AnnotatedOntologyTerm::AnnotatedOntologyTerm(const AnnotatedOntologyTerm &other,
                                             ExpressionPattern *pattern, bool copyIds)
    : m_pattern(pattern)
    , m_ontologyTerm(other.m_ontologyTerm)
    , m_termName(other.m_termName)
    , data(other.data, copyIds)
{
}

int AnnotatedOntologyTerm::id() const
{
    return data.id();
}

int AnnotatedOntologyTerm::submit(DB *db)
{
    return data.submit(db, {QStringLiteral("ExpressionPattern"), m_pattern},
                       {{QStringLiteral("OntologyTerm"), m_ontologyTerm},
                        {QStringLiteral("TermName"), m_termName}});
}

bool AnnotatedOntologyTerm::erase()
{
    return data.erase();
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
