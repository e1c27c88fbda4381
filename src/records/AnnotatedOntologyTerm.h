/*
 * Declares a record that ties one anatomy ontology term, with its name, to an expression pattern
 * and stores it through DBElementData. Copies are made only through the constructor that names a
 * new pattern; assignment is deleted.
 */
#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QString>

namespace KestrinLab {

class ExpressionPattern;

// A term of the anatomy ontology that annotates a pattern.
class AnnotatedOntologyTerm : public DBElement
{
public:
    AnnotatedOntologyTerm(ExpressionPattern *pattern, const QString &ontologyTerm,
                          const QString &termName);
    // From the pattern's current child row.
    AnnotatedOntologyTerm(ExpressionPattern *pattern, DBElementData &patternData);
    // copyIds is passed on to the row data and decides whether the copy keeps the source's row
    // ids.
    AnnotatedOntologyTerm(const AnnotatedOntologyTerm &other, ExpressionPattern *pattern,
                          bool copyIds);

    AnnotatedOntologyTerm &operator=(const AnnotatedOntologyTerm &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    void detach();

    ExpressionPattern *pattern() const { return m_pattern; }
    // Changes only the pointer; neither the old nor the new pattern's list of terms is touched.
    void setPattern(ExpressionPattern *pattern) { m_pattern = pattern; }
    QString ontologyTerm() const { return m_ontologyTerm; }
    void setOntologyTerm(const QString &term) { m_ontologyTerm = term; }
    QString termName() const { return m_termName; }
    void setTermName(const QString &name) { m_termName = name; }

    bool operator==(const AnnotatedOntologyTerm &other) const;
    bool operator!=(const AnnotatedOntologyTerm &other) const { return !(*this == other); }

private:
    ExpressionPattern *m_pattern;
    QString m_ontologyTerm;
    QString m_termName;
    DBElementData m_element;
};

} // namespace KestrinLab
