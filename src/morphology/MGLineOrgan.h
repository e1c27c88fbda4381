#pragma once

#include "MGOrgan.h"

namespace KestrinLab {

class LineOrgan;
class MGLineOrganEnd;

// The node of a line organ with a handle for each of its two ends. Moving
// the node keeps the ends where they are in the region.
class MGLineOrgan : public MGOrgan
{
public:
    enum { Type = UserType + 4 };

    MGLineOrgan(LineOrgan *organ, MGRegion *regionNode, MorphoGraphView *view);

    int type() const override { return Type; }
    void updateHandles() override;

    LineOrgan *lineOrgan() const;
    MGLineOrganEnd *end1() const { return m_end1; }
    MGLineOrganEnd *end2() const { return m_end2; }
    bool isPositioning() const { return m_positioning; }

protected:
    QPointF userMove(const QPointF &proposed) override;

private:
    MGLineOrganEnd *m_end1;
    MGLineOrganEnd *m_end2;
};

} // namespace KestrinLab
