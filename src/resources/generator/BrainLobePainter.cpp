#include "BrainLobePainter.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

namespace KestrinLab {

namespace {

// Drawn at 60 x 100 scene units; twice that in pixels keeps it sharp when zoomed.
const int Width = 120;
const int Height = 200;

} // namespace

QImage BrainLobePainter::lobe(Side side)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // The picture's top is the front of the head (the view flips it back).
    QPainterPath path;
    path.moveTo(60, 18);
    path.cubicTo(96, 14, 112, 52, 104, 86);
    path.cubicTo(98, 112, 80, 124, 70, 140);
    path.cubicTo(64, 152, 62, 170, 64, 192);
    path.lineTo(52, 192);
    path.cubicTo(50, 168, 48, 150, 40, 136);
    path.cubicTo(26, 114, 14, 92, 18, 64);
    path.cubicTo(22, 36, 38, 20, 60, 18);
    path.closeSubpath();

    painter.setPen(QPen(QColor(120, 60, 40, 220), 3));
    painter.setBrush(QColor(214, 140, 110, 170));
    painter.drawPath(path);
    // Folds of the lobe.
    painter.setPen(QPen(QColor(120, 60, 40, 150), 2));
    painter.drawArc(QRectF(34, 40, 52, 40), 200 * 16, 140 * 16);
    painter.drawArc(QRectF(30, 66, 56, 40), 200 * 16, 140 * 16);
    painter.end();

    return side == Right ? image : image.mirrored(true, false);
}

QByteArray BrainLobePainter::png(Side side)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    lobe(side).save(&buffer, "PNG");
    return bytes;
}

} // namespace KestrinLab
