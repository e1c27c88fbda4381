#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace KestrinLab {

class OrganMaskPainter;

// Paints the tool-bar icons of the organ expressions from their masks: the
// worm's body in a light tone with the organ in red, head up, 30 x 80 pixels.
class OrganIconPainter
{
public:
    explicit OrganIconPainter(const OrganMaskPainter &masks);

    // The icon's file name under "Images/organ icons/".
    static QString fileName(int organ);
    QImage icon(int organ) const;
    QByteArray png(int organ) const;

private:
    const OrganMaskPainter &masks;
};

} // namespace KestrinLab
