#include "OrganMaskPainter.h"

#include <cmath>

#include <QBuffer>
#include <QPainter>
#include <QPolygonF>

namespace KestrinLab {

namespace {

const int PictureWidth = 300;
const int PictureHeight = 1150;
const qreal CenterX = PictureWidth / 2.0;
const qreal HeadTipY = 1125;
const qreal Length = 1100;

// Pharynx: its root at the gut junction, its free end pointing back.
const qreal PharynxStart = 520;
const qreal PharynxEnd = 730;
const qreal PharynxHalfWidth = 18;
const qreal GutJunction = 535;

// Half widths of the body without the auricles, from the head tip back.
const qreal profile[][2] = {
        {0, 0},    {4, 24},   {12, 42},   {30, 60},   {60, 74},   {100, 80},
        {150, 76}, {190, 80}, {260, 96},  {400, 110}, {600, 114}, {760, 108},
        {880, 92}, {970, 68}, {1040, 40}, {1080, 18}, {1100, 0},
};
const int profileSize = int(sizeof(profile) / sizeof(profile[0]));

const qreal AuricleAt = 78;
const qreal AuricleHeight = 26;
const qreal AuricleSpread = 14;

// Fixed-seed xorshift, so that every build paints the same dots.
qreal nextScatter(quint32 &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xffffff) / qreal(0x1000000);
}

qreal tangent(int i)
{
    const int before = qMax(0, i - 1);
    const int after = qMin(profileSize - 1, i + 1);
    return (profile[after][1] - profile[before][1]) / (profile[after][0] - profile[before][0]);
}

qreal baseHalfWidth(qreal s)
{
    if (s <= 0 || s >= Length)
        return 0;
    int i = 0;
    while (i < profileSize - 2 && profile[i + 1][0] < s)
        ++i;
    const qreal s0 = profile[i][0];
    const qreal h = profile[i + 1][0] - s0;
    const qreal t = (s - s0) / h;
    const qreal t2 = t * t;
    const qreal t3 = t2 * t;
    const qreal w = (2 * t3 - 3 * t2 + 1) * profile[i][1] + (t3 - 2 * t2 + t) * h * tangent(i)
            + (-2 * t3 + 3 * t2) * profile[i + 1][1] + (t3 - t2) * h * tangent(i + 1);
    return qMax<qreal>(0, w);
}

QTransform wormToPicture()
{
    return QTransform(1, 0, 0, -1, CenterX, HeadTipY);
}

QImage blackPicture()
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

} // namespace

OrganMaskPainter::OrganMaskPainter()
    : body(outline())
    , bodyMask(blackPicture())
{
    QPainter painter(&bodyMask);
    painter.setTransform(wormToPicture());
    painter.fillPath(body, Qt::white);
}

QSize OrganMaskPainter::size()
{
    return QSize(PictureWidth, PictureHeight);
}

qreal OrganMaskPainter::halfWidth(qreal s)
{
    const qreal d = (s - AuricleAt) / AuricleSpread;
    const qreal auricle = s > 0 && s < 2 * AuricleAt ? AuricleHeight * std::exp(-d * d / 2) : 0;
    return baseHalfWidth(s) + auricle;
}

QPainterPath OrganMaskPainter::outline()
{
    QPolygonF polygon;
    for (int s = 0; s <= int(Length); ++s)
        polygon << QPointF(halfWidth(s), s);
    for (int s = int(Length) - 1; s > 0; --s)
        polygon << QPointF(-halfWidth(s), s);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

QImage OrganMaskPainter::mask(int organ) const
{
    QImage image = blackPicture();
    {
        QPainter painter(&image);
        painter.setTransform(wormToPicture());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        paintOrgan(painter, organ);
    }
    // Nothing of an organ may stray outside the body.
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const QRgb *inside = reinterpret_cast<const QRgb *>(bodyMask.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] &= inside[x];
    }
    if (organ == AnteriorSensoryCells)
        return image.convertToFormat(QImage::Format_ARGB32);
    return image.convertToFormat(QImage::Format_RGB888);
}

QByteArray OrganMaskPainter::png(int organ) const
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    mask(organ).save(&buffer, "PNG", 0);
    return data;
}

void OrganMaskPainter::paintOrgan(QPainter &painter, int organ) const
{
    switch (organ) {
    case Brain:
        for (int side : {-1, 1}) {
            painter.save();
            painter.translate(side * 22, 150);
            painter.rotate(side * 6);
            painter.drawEllipse(QPointF(0, 0), 17, 50);
            painter.restore();
        }
        painter.drawRect(QRectF(-24, 118, 48, 18));
        break;
    case Eye:
        for (int side : {-1, 1})
            painter.drawEllipse(QPointF(side * 28, 98), 8, 10);
        break;
    case DefinitivePharynx:
        painter.drawRoundedRect(QRectF(-PharynxHalfWidth, PharynxStart, 2 * PharynxHalfWidth,
                                       PharynxEnd - PharynxStart),
                                PharynxHalfWidth, PharynxHalfWidth);
        break;
    case VentralNerveCord:
        painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        for (int side : {-1, 1}) {
            QPolygonF cord;
            for (qreal s = 115; s <= Length - 45; s += 5)
                cord << QPointF(side * qMax<qreal>(9, 0.4 * halfWidth(s)), s);
            painter.drawPolyline(cord);
        }
        break;
    case Neoblast:
        paintScattered(painter);
        break;
    case DigestiveSystem:
        paintGut(painter, true, true, true, true);
        break;
    case AnteriorPrimaryGutBranch:
        paintGut(painter, true, false, false, false);
        break;
    case LeftPosteriorPrimaryGutBranch:
        paintGut(painter, false, true, false, false);
        break;
    case RightPosteriorPrimaryGutBranch:
        paintGut(painter, false, false, true, false);
        break;
    case ParenchymalCompartment:
        painter.drawPath(body);
        break;
    case Auricles:
        // The lobes standing out of the head's sides, with a little of the
        // margin in front of and behind them.
        for (int side : {-1, 1}) {
            QPolygonF lobe;
            for (qreal s = AuricleAt - 2.5 * AuricleSpread; s <= AuricleAt + 2.5 * AuricleSpread;
                 s += 2)
                lobe << QPointF(side * (baseHalfWidth(s) - 10), s);
            for (qreal s = AuricleAt + 2.5 * AuricleSpread; s >= AuricleAt - 2.5 * AuricleSpread;
                 s -= 2)
                lobe << QPointF(side * (halfWidth(s) + 4), s);
            painter.drawPolygon(lobe);
        }
        break;
    case AnteriorSensoryCells:
        // A band inside the head margin: the outer half of a wide stroke.
        painter.setClipRect(
                QRectF(-PictureWidth, -20, 2 * PictureWidth, 20 + AuricleAt + 2.5 * AuricleSpread));
        painter.strokePath(body, QPen(Qt::white, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
    case Ovary:
        for (int side : {-1, 1})
            painter.drawEllipse(QPointF(side * 26, 236), 8, 8);
        break;
    case Testis:
        paintTestes(painter);
        break;
    case Protonephridia:
        paintProtonephridia(painter);
        break;
    default:
        break;
    }
}

void OrganMaskPainter::paintGut(QPainter &painter, bool primaryAnterior, bool left, bool right,
                                bool secondary) const
{
    painter.setBrush(Qt::NoBrush);
    const QPen primary(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen diverticulum(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    auto branchX = [](qreal s) { return 0.42 * halfWidth(s); };

    if (primaryAnterior) {
        painter.setPen(primary);
        painter.drawLine(QPointF(0, 175), QPointF(0, GutJunction));
        if (secondary) {
            painter.setPen(diverticulum);
            for (qreal s = 195; s < GutJunction - 15; s += 38) {
                for (int side : {-1, 1})
                    painter.drawLine(QPointF(0, s),
                                     QPointF(side * (halfWidth(s - 20) - 16), s - 20));
            }
        }
    }
    for (int side : {-1, 1}) {
        if ((side < 0 && !left) || (side > 0 && !right))
            continue;
        // Round the pharynx from the junction, then run back along the side.
        QPainterPath branch(QPointF(0, GutJunction));
        branch.cubicTo(QPointF(side * 30, GutJunction + 5), QPointF(side * branchX(600), 575),
                       QPointF(side * branchX(600), 600));
        for (qreal s = 610; s <= Length - 60; s += 10)
            branch.lineTo(side * branchX(s), s);
        painter.setPen(primary);
        painter.drawPath(branch);
        if (!secondary)
            continue;
        painter.setPen(diverticulum);
        for (qreal s = 620; s < Length - 80; s += 38) {
            painter.drawLine(QPointF(side * branchX(s), s),
                             QPointF(side * (halfWidth(s + 8) - 16), s + 8));
            if (s > PharynxEnd + 20)
                painter.drawLine(QPointF(side * branchX(s), s), QPointF(side * 6, s + 12));
        }
    }
}

void OrganMaskPainter::paintScattered(QPainter &painter) const
{
    // Stem cells fill the body behind the eyes, but not the pharynx.
    quint32 scatter = 0x2545f491;
    int placed = 0;
    for (int tries = 0; tries < 20000 && placed < 900; ++tries) {
        const qreal s = 118 + nextScatter(scatter) * (Length - 135);
        const qreal x = (2 * nextScatter(scatter) - 1) * (halfWidth(s) - 6);
        if (std::abs(x) < PharynxHalfWidth + 8 && s > PharynxStart - 8 && s < PharynxEnd + 8)
            continue;
        painter.drawEllipse(QPointF(x, s), 2.5, 2.5);
        ++placed;
    }
}

void OrganMaskPainter::paintTestes(QPainter &painter) const
{
    // Two rows of follicles on each side of the back, from behind the
    // ovaries to the tail.
    quint32 scatter = 0x1b873593;
    for (qreal s = 280; s < 930; s += 24) {
        for (int side : {-1, 1}) {
            for (int row = 0; row < 2; ++row) {
                const qreal at = s + row * 12 + (nextScatter(scatter) - 0.5) * 8;
                const qreal x = 48 + row * 24 + (nextScatter(scatter) - 0.5) * 8;
                if (x + 7 < halfWidth(at) - 10)
                    painter.drawEllipse(QPointF(side * x, at), 6, 6);
            }
        }
    }
}

void OrganMaskPainter::paintProtonephridia(QPainter &painter) const
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    for (int side : {-1, 1}) {
        QPolygonF canal;
        for (qreal s = 60; s <= Length - 40; s += 4)
            canal << QPointF(side * (halfWidth(s) - 9), s);
        painter.drawPolyline(canal);
        for (qreal s = 80; s < Length - 60; s += 40)
            painter.drawLine(QPointF(side * (halfWidth(s) - 9), s),
                             QPointF(side * (halfWidth(s) - 20), s + 10));
    }
}

} // namespace KestrinLab
