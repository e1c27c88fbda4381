/*
 * Node of a line organ: builds its two end handles as children and, when dragged, shifts both
 * stored ends by the opposite of its own move so the ends stay put in the region.
 */
#include "MGLineOrgan.h"

#include "LineOrgan.h"
#include "MGLineOrganEnd.h"
#include "MorphoGraphView.h"

namespace KestrinLab {

MGLineOrgan::MGLineOrgan(LineOrgan *organ, MGRegion *regionNode, MorphoGraphView *view)
    : MGOrgan(organ, regionNode, view)
{
    m_end1 = new MGLineOrganEnd(this, 1);
    m_end2 = new MGLineOrganEnd(this, 2);
    updateHandles();
}

void MGLineOrgan::updateHandles()
{
    m_end1->updatePosition();
    m_end2->updatePosition();
}

LineOrgan *MGLineOrgan::lineOrgan() const
{
    return static_cast<LineOrgan *>(m_organ);
}

QPointF MGLineOrgan::userMove(const QPointF &proposed)
{
    LineOrgan *line = lineOrgan();
    const QPointF before = line->position();
    const QPointF p = moveOrgan(proposed);
    // moveOrgan may change the proposal, so the move is read back from the organ instead of taken
    // from proposed.
    const QPointF change = line->position() - before;
    line->setEnd1(line->end1() - change);
    line->setEnd2(line->end2() - change);
    updateHandles();
    // Told once, when the position and both ends are written.
    if (m_view)
        m_view->graphItemEdited(this);
    return p;
}

} // namespace KestrinLab
