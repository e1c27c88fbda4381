/*
 * Builds each organ icon from two OrganMaskPainter masks: the body in a light tone and the organ
 * in red. The organ mask is first thickened by overlaying shifted copies, then drawn over the
 * body. The result is scaled to fit 30 x 80 and centred on a transparent canvas; png encodes it.
 * The painter keeps a reference to the masks, which must outlive it.
 */
#include "OrganIconPainter.h"

#include "OrganMaskPainter.h"

#include <QBuffer>
#include <QPainter>

namespace KestrinLab {

namespace {

const int IconWidth = 30;
const int IconHeight = 80;

// Every pixel that is white in the mask, in the given colour; the rest clear.
QImage tinted(const QImage &mask, const QColor &color)
{
    // Grayscale gives one byte per pixel for the threshold below.
    const QImage gray = mask.convertToFormat(QImage::Format_Grayscale8);
    QImage result(gray.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // Premultiplied to match the result's format; an opaque colour is unchanged by this.
    const QRgb rgb = qPremultiply(color.rgba());
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *in = gray.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            // No partial alpha: edge pixels at half brightness or more take the full colour,
            // darker ones stay clear.
            if (in[x] > 127)
                out[x] = rgb;
        }
    }
    return result;
}

} // namespace

OrganIconPainter::OrganIconPainter(const OrganMaskPainter &masks)
    : masks(masks)
{ }

// An organ not listed gives an empty name.
QString OrganIconPainter::fileName(int organ)
{
    switch (organ) {
    case OrganMaskPainter::Brain:
        return QStringLiteral("brain.png");
    case OrganMaskPainter::Eye:
        return QStringLiteral("eyes.png");
    case OrganMaskPainter::DefinitivePharynx:
        return QStringLiteral("pharynx.png");
    case OrganMaskPainter::VentralNerveCord:
        return QStringLiteral("nervecords.png");
    case OrganMaskPainter::Neoblast:
        return QStringLiteral("neoblasts.png");
    case OrganMaskPainter::DigestiveSystem:
        return QStringLiteral("digestivesystem.png");
    case OrganMaskPainter::AnteriorPrimaryGutBranch:
        return QStringLiteral("anteriorprimarygutbranch.png");
    case OrganMaskPainter::LeftPosteriorPrimaryGutBranch:
        return QStringLiteral("leftposteriorprimarygutbranch.png");
    case OrganMaskPainter::RightPosteriorPrimaryGutBranch:
        return QStringLiteral("rightposteriorprimarygutbranch.png");
    case OrganMaskPainter::ParenchymalCompartment:
        return QStringLiteral("parenchynalCompartment.png");
    case OrganMaskPainter::Auricles:
        return QStringLiteral("auricles.png");
    case OrganMaskPainter::AnteriorSensoryCells:
        return QStringLiteral("anteriorsensorycells.png");
    case OrganMaskPainter::Ovary:
        return QStringLiteral("ovary.png");
    case OrganMaskPainter::Testis:
        return QStringLiteral("testis.png");
    case OrganMaskPainter::Protonephridia:
        return QStringLiteral("flamecells.png");
    }
    return QString();
}

QImage OrganIconPainter::icon(int organ) const
{
    // The masks have the head at the bottom; an icon shows it on top.
    const QImage body
            = tinted(masks.mask(OrganMaskPainter::ParenchymalCompartment), QColor(226, 196, 160))
                      .mirrored(false, true);
    // Thin organs would vanish when scaled down: thicken them first.
    QImage organImage = tinted(masks.mask(organ), QColor(200, 30, 30)).mirrored(false, true);
    // Both masks come from pictures of the same size, so the thickened organ lines up with the
    // body.
    QImage thick(organImage.size(), QImage::Format_ARGB32_Premultiplied);
    thick.fill(Qt::transparent);
    {
        QPainter painter(&thick);
        // Offsets -6, -3, 0, 3 and 6 on each axis give 25 copies, widening the organ by 6 pixels
        // on every side.
        for (int dx = -6; dx <= 6; dx += 3) {
            for (int dy = -6; dy <= 6; dy += 3)
                painter.drawImage(dx, dy, organImage);
        }
    }

    QImage picture(body.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, body);
        // Drawn after the body so that red covers the light tone.
        painter.drawImage(0, 0, thick);
    }
    // The smaller of the two ratios wins: a 300 x 600 picture scales by 0.1 to 30 x 60 and is
    // drawn 10 pixels down.
    const QImage scaled
            = picture.scaled(IconWidth, IconHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage result(IconWidth, IconHeight, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage((IconWidth - scaled.width()) / 2, (IconHeight - scaled.height()) / 2, scaled);
    return result;
}

QByteArray OrganIconPainter::png(int organ) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the finished icon in memory rather than to a file.
    icon(organ).save(&buffer, "PNG");
    return bytes;
}

} // namespace KestrinLab
