#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QHash>

namespace KestrinLab {

class ExpressionPattern;
class OrganExpression;

// An organ marked as expressing in a pattern. A new one refers to the
// registry's organ picture; a loaded or copied one owns an object of its own.
class ExpressionPatternOrgan : public DBElement
{
public:
    ExpressionPatternOrgan(ExpressionPattern *pattern, OrganExpression *organExpression);
    // From the pattern's current child row; an organ picture found in known
    // is copied, not read.
    ExpressionPatternOrgan(ExpressionPattern *pattern, DBElementData &patternData,
                           QHash<int, const OrganExpression *> *known = nullptr);
    ExpressionPatternOrgan(const ExpressionPatternOrgan &other, ExpressionPattern *pattern,
                           bool copyIds);
    ExpressionPatternOrgan &operator=(const ExpressionPatternOrgan &) = delete;
    ~ExpressionPatternOrgan() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    void detach();

    ExpressionPattern *pattern() const { return m_pattern; }
    void setPattern(ExpressionPattern *pattern) { m_pattern = pattern; }
    OrganExpression *organExpression() const { return m_organExpression; }
    // Not owned: the registry's record.
    void setOrganExpression(OrganExpression *organExpression);

    // By the organ pictures' names.
    bool operator==(const ExpressionPatternOrgan &other) const;
    bool operator!=(const ExpressionPatternOrgan &other) const { return !(*this == other); }

private:
    ExpressionPattern *m_pattern;
    OrganExpression *m_organExpression = nullptr;
    bool m_ownsOrganExpression = false;
    DBElementData m_element;
};

} // namespace KestrinLab
