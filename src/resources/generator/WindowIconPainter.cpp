/*
 * Draws the window icon on a 32-unit grid scaled to the requested side, and encodes it as PNG.
 * png() paints through icon() and saves the image into an in-memory buffer. icon() paints the body
 * first, then the necks, heads, eye whites and pupils, each layer over the one before.
 */
#include "WindowIconPainter.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

namespace KestrinLab {

QImage WindowIconPainter::icon(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    const QColor brown(139, 90, 43);
    const QColor rim(92, 56, 24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is on a 32 by 32 grid; side 64 gives a factor of 2, so the head at
    // (27, 8) lands at (54, 16).
    painter.scale(side / 32.0, side / 32.0);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(brown);

    // Body and tail, pointing down.
    QPainterPath body(QPointF(16, 31));
    body.cubicTo(QPointF(11, 26), QPointF(10.5, 18), QPointF(12, 14));
    body.lineTo(20, 14);
    body.cubicTo(QPointF(21.5, 18), QPointF(21, 26), QPointF(16, 31));
    painter.drawPath(body);

    // Four necks fanning out of the front of the trunk, each with a head.
    const QPointF heads[] = {{5, 8}, {12, 4.5}, {20, 4.5}, {27, 8}};
    // The necks run from one point on the trunk to each head centre and are drawn before the
    // heads, so each head covers its neck's round end.
    painter.setPen(QPen(brown, 3.2, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF &head : heads)
        painter.drawLine(QPointF(16, 15), head);
    // The brush is still brown, so each head is a brown ellipse with a thin rim outline.
    painter.setPen(QPen(rim, 0.8));
    for (const QPointF &head : heads)
        painter.drawEllipse(head, 3.4, 3.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const QPointF &head : heads) {
        painter.drawEllipse(head + QPointF(-1.2, -0.6), 0.95, 0.95);
        painter.drawEllipse(head + QPointF(1.2, -0.6), 0.95, 0.95);
    }
    // The pupils share the centres of the whites but are smaller, so a white ring stays around
    // each.
    painter.setBrush(Qt::black);
    for (const QPointF &head : heads) {
        painter.drawEllipse(head + QPointF(-1.2, -0.6), 0.5, 0.5);
        painter.drawEllipse(head + QPointF(1.2, -0.6), 0.5, 0.5);
    }
    return image;
}

QByteArray WindowIconPainter::png(int side)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    icon(side).save(&buffer, "PNG");
    return data;
}

} // namespace KestrinLab
