#pragma once

#include <QByteArray>
#include <QImage>

namespace KestrinLab {

// Paints the brain-lobe symbols the worm drawing places over a head: a
// translucent lobe whose nerve stem leaves towards the trunk. The left lobe
// is the mirror image of the right one.
class BrainLobePainter
{
public:
    enum Side { Right, Left };
    static QImage lobe(Side side);
    static QByteArray png(Side side);
};

} // namespace KestrinLab
