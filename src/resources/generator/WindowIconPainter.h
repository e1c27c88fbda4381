#pragma once

#include <QByteArray>
#include <QImage>

namespace KestrinLab {

// Paints the window icon: a brown planarian with four heads on a transparent
// ground.
class WindowIconPainter
{
public:
    static QImage icon(int side = 32);
    static QByteArray png(int side = 32);
};

} // namespace KestrinLab
