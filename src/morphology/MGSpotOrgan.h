#pragma once

#include "MGOrgan.h"

namespace KestrinLab {

class MGSpotOrganLever;
class SpotOrgan;

// The node of a spot organ, with a lever on its rim for the rotation.
class MGSpotOrgan : public MGOrgan
{
public:
    enum { Type = UserType + 3 };

    MGSpotOrgan(SpotOrgan *organ, MGRegion *regionNode, MorphoGraphView *view);

    int type() const override { return Type; }
    void updateHandles() override;

    SpotOrgan *spotOrgan() const;
    MGSpotOrganLever *rotationLever() const { return m_rotationLever; }
    bool isPositioning() const { return m_positioning; }

private:
    MGSpotOrganLever *m_rotationLever;
};

} // namespace KestrinLab
