/*
 * Gives a spot organ node its rotation lever as a child. The lever is placed at construction and
 * re-placed by updateHandles after the organ's rotation is changed elsewhere.
 */
#include "MGSpotOrgan.h"

#include "MGSpotOrganLever.h"
#include "SpotOrgan.h"

namespace KestrinLab {

MGSpotOrgan::MGSpotOrgan(SpotOrgan *organ, MGRegion *regionNode, MorphoGraphView *view)
    : MGOrgan(organ, regionNode, view)
{
    m_rotationLever = new MGSpotOrganLever(this);
    m_rotationLever->updatePosition();
}

void MGSpotOrgan::updateHandles()
{
    m_rotationLever->updatePosition();
}

SpotOrgan *MGSpotOrgan::spotOrgan() const
{
    return static_cast<SpotOrgan *>(m_organ);
}

} // namespace KestrinLab
