#include "OrganMaskPainter.h"

#include "LineOrgan.h"
#include "LineOrganType.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "Region.h"
#include "RegionType.h"
#include "Species.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QBuffer>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QPainter>
#include <QPolygonF>

namespace KestrinLab {

namespace {

// The brain lobes reach back from the lobe organs, under the eyes.
const qreal LobeBack = 10;
const qreal LobeHalfLength = 30;

// Fixed-seed xorshift, so that every build paints the same dots.
qreal nextScatter(quint32 &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xffffff) / qreal(0x1000000);
}

void setParams(Region *region, std::initializer_list<double> values)
{
    int index = 0;
    for (double value : values)
        region->setParamValue(index++, value);
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "tarvel_resgen: %s\n", what);
    std::abort();
}

} // namespace

OrganMaskPainter::OrganMaskPainter()
{
    measureWildType();
    bodyMask = blackPicture();
    {
        QPainter painter(&bodyMask);
        painter.setTransform(wormToPicture);
        for (const QPainterPath &outline : qAsConst(regionOutlines))
            painter.fillPath(outline, Qt::white);
    }
    measureWidths();
}

// Morphology 1 of the seed rows, built in memory: the generator writes the
// script that a library would be made from, so it has no library to read.
void OrganMaskPainter::measureWildType()
{
    RegionType headType(1, QStringLiteral("Head"));
    RegionType trunkType(2, QStringLiteral("Trunk"));
    RegionType tailType(3, QStringLiteral("Tail"));
    RegionType neckType(4, QStringLiteral("Neck"));
    SpotOrganType eyeType(1, QStringLiteral("Eye"));
    SpotOrganType rightBrainType(2, QStringLiteral("RBrain"));
    SpotOrganType pharynxType(3, QStringLiteral("Phar."));
    SpotOrganType leftBrainType(4, QStringLiteral("LBrain"));
    LineOrganType cordType(1, QStringLiteral("VNC"));

    Morphology worm;
    // Only the id counts: species 1 gives the head its auricles.
    worm.setSpecies(new Species(1, nullptr));
    Region *trunk = worm.addRegion(&trunkType);
    Region *tail = worm.addRegion(&tailType);
    Region *neck = worm.addRegion(&neckType);
    Region *head = worm.addRegion(&headType);
    const double forward = 1.5707963268026903;
    worm.addLink(trunk, tail, 200, 4.71238898038469, 0.5);
    worm.addLink(trunk, neck, 140, forward, 0.5);
    worm.addLink(neck, head, 60, forward, 0.5);
    setParams(trunk, {60, 60});
    setParams(tail, {50, 80, 50});
    setParams(neck, {60, 60});
    setParams(head, {60, 80, 60});

    trunk->addSpotOrgan(&pharynxType, QPointF(0, 0), 1.5707963267949);
    const LineOrgan *leftCord
            = trunk->addLineOrgan(&cordType, QPointF(-43, 0), QPointF(8, 176.5), QPointF(36, -250));
    const LineOrgan *rightCord = trunk->addLineOrgan(&cordType, QPointF(43, 0), QPointF(-8, 176.5),
                                                     QPointF(-36, -250));
    const SpotOrgan *rightLobe = head->addSpotOrgan(
            &rightBrainType, QPointF(24.954233225424794, 16.374782421919527), 0);
    const SpotOrgan *leftLobe
            = head->addSpotOrgan(&leftBrainType, QPointF(-27.4933867826029, 16.08526421867508), 0);
    head->addSpotOrgan(&eyeType, QPointF(23.7398784354487, 19.0526701863852), 3.14159265359);
    head->addSpotOrgan(&eyeType, QPointF(-21.7814629423805, 19.1624416323262), 0);

    // As the pattern view shows it: shaded, without organ symbols. Its
    // path-item children are then the region outlines, in region order.
    const MorphologyItem drawing(&worm, nullptr, false, false);
    QList<const QGraphicsPathItem *> outlines;
    for (const QGraphicsItem *child : drawing.childItems()) {
        if (child->type() == QGraphicsPathItem::Type)
            outlines << static_cast<const QGraphicsPathItem *>(child);
    }
    const QList<Region *> regions = worm.regions();
    if (outlines.size() != regions.size())
        fail("the wild type's drawing has not one outline per region");

    QPointF trunkCentre;
    for (int i = 0; i < regions.size(); ++i) {
        const QGraphicsPathItem *outline = outlines.at(i);
        regionOutlines << outline->path().translated(outline->pos());
        if (regions.at(i) == trunk)
            trunkCentre = outline->pos();
        if (regions.at(i) == head)
            headCentre = outline->pos();
        // The symbols the drawing places: eyes and the pharynx.
        for (const QGraphicsItem *symbol : outline->childItems()) {
            if (symbol->type() == QGraphicsEllipseItem::Type)
                eyes << symbol->mapToItem(&drawing, symbol->shape());
            else if (symbol->type() == QGraphicsPathItem::Type)
                pharynx = symbol->mapToItem(&drawing,
                                            static_cast<const QGraphicsPathItem *>(symbol)->path());
        }
    }
    if (eyes.size() != 2 || pharynx.isEmpty())
        fail("the wild type's drawing lacks its eyes or its pharynx");

    body = QPainterPath();
    for (const QPainterPath &outline : qAsConst(regionOutlines))
        body = body.united(outline);
    tailTip = body.boundingRect().top();
    headTip = body.boundingRect().bottom();

    brainLobes << headCentre + leftLobe->position() << headCentre + rightLobe->position();
    // The band of a cord runs from one end through the organ's position to
    // the other.
    for (const LineOrgan *cord : {leftCord, rightCord}) {
        const QPointF at = trunkCentre + cord->position();
        QPainterPath line(at + cord->end1());
        line.quadTo(at - (cord->end1() + cord->end2()) / 2, at + cord->end2());
        nerveCords << line;
    }
    // The open end of the pharynx faces the head: its root.
    const QRectF pharynxRect = pharynx.boundingRect();
    pharynxRoot = QPointF(pharynxRect.center().x(), pharynxRect.bottom());
    pharynxTip = QPointF(pharynxRect.center().x(), pharynxRect.top());

    // The pattern canvas of this drawing is int(4 w) by int(4 h) pixels for
    // the rectangle of its shape; a picture is drawn into it at twice its
    // size from the top row, centred across. One pixel more on each side
    // keeps the outline off the picture's edges.
    const QRectF frame = drawing.shape().boundingRect();
    const QSize canvas(int(frame.width() * 4), int(frame.height() * 4));
    pictureSize = QSize(canvas.width() / 2 + 2, canvas.height() / 2 + 2);
    const int left = (canvas.width() - 2 * pictureSize.width()) / 2;
    wormToPicture = QTransform::fromTranslate(-left / 2.0, 0);
    wormToPicture.scale(2, 2);
    wormToPicture.translate(-frame.left(), -frame.top());
}

void OrganMaskPainter::measureWidths()
{
    const qreal middle = wormToPicture.map(QPointF(0, 0)).x();
    rowHalfWidths = QVector<qreal>(bodyMask.height(), 0);
    for (int y = 0; y < bodyMask.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(bodyMask.constScanLine(y));
        qreal widest = 0;
        for (int x = 0; x < bodyMask.width(); ++x) {
            if ((line[x] & 0xffffff) == 0xffffff)
                widest = std::max(widest, std::abs(x + 0.5 - middle));
        }
        rowHalfWidths[y] = widest / 2;
    }
}

qreal OrganMaskPainter::halfWidth(qreal y) const
{
    const int row = int(std::floor(wormToPicture.map(QPointF(0, y)).y()));
    return row >= 0 && row < rowHalfWidths.size() ? rowHalfWidths.at(row) : 0;
}

QImage OrganMaskPainter::blackPicture() const
{
    QImage image(pictureSize, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

QImage OrganMaskPainter::mask(int organ) const
{
    QImage image = blackPicture();
    {
        QPainter painter(&image);
        painter.setTransform(wormToPicture);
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
        paintBrain(painter);
        break;
    case Eye:
        for (const QPainterPath &eye : eyes)
            painter.drawPath(eye);
        break;
    case DefinitivePharynx:
        painter.drawPath(pharynx);
        break;
    case VentralNerveCord:
        // As wide as the drawing's bands.
        painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        for (const QPainterPath &cord : nerveCords)
            painter.drawPath(cord);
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
        // The same fills as the body itself.
        for (const QPainterPath &outline : regionOutlines)
            painter.drawPath(outline);
        break;
    case Auricles:
        paintAuricles(painter);
        break;
    case AnteriorSensoryCells:
        // A band inside the margin of the head: the inner half of a wide
        // stroke along the outline, the outer half cut by the body.
        painter.setClipRect(
                QRectF(QPointF(-1000, headCentre.y() - 10), QPointF(1000, headTip + 10)));
        painter.strokePath(body, QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
    case Ovary: {
        // A pair just behind the brain, inside the nerve cords.
        const qreal y = brainRear() - 12;
        for (int side : {-1, 1})
            painter.drawEllipse(QPointF(side * 20, y), 4, 4);
        break;
    }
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

qreal OrganMaskPainter::brainRear() const
{
    return std::min(brainLobes.at(0).y(), brainLobes.at(1).y()) - LobeBack - LobeHalfLength;
}

void OrganMaskPainter::paintBrain(QPainter &painter) const
{
    // Two lobes under the eyes reaching back from the lobe organs, their
    // fronts turned out a little, and the commissure between them.
    for (int i = 0; i < 2; ++i) {
        const int side = i == 0 ? -1 : 1;
        painter.save();
        painter.translate(brainLobes.at(i) + QPointF(0, -LobeBack));
        painter.rotate(-side * 8);
        painter.drawEllipse(QPointF(0, 0), 13, LobeHalfLength);
        painter.restore();
    }
    const QPointF left = brainLobes.at(0);
    const QPointF right = brainLobes.at(1);
    const qreal y = (left.y() + right.y()) / 2 - LobeBack;
    painter.drawRect(QRectF(QPointF(left.x(), y - 8), QPointF(right.x(), y + 4)));
}

void OrganMaskPainter::paintGut(QPainter &painter, bool primaryAnterior, bool left, bool right,
                                bool secondary) const
{
    painter.setBrush(Qt::NoBrush);
    const QPen primary(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen diverticulum(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const qreal junction = pharynxRoot.y();
    const qreal front = brainRear();
    auto branchX = [this](qreal y) { return 0.5 * halfWidth(y); };

    if (primaryAnterior) {
        // From the pharynx root forward along the midline to the brain.
        painter.setPen(primary);
        painter.drawLine(QPointF(0, junction), QPointF(0, front));
        if (secondary) {
            painter.setPen(diverticulum);
            for (qreal y = junction + 10; y < front - 5; y += 19) {
                for (int side : {-1, 1})
                    painter.drawLine(QPointF(0, y),
                                     QPointF(side * (halfWidth(y + 10) - 8), y + 10));
            }
        }
    }
    const qreal back = tailTip + 35;
    for (int side : {-1, 1}) {
        if ((side < 0 && !left) || (side > 0 && !right))
            continue;
        // Out from the root around the pharynx, then back along the side.
        const qreal turn = junction - 20;
        QPainterPath branch(QPointF(0, junction));
        branch.cubicTo(QPointF(side * 15, junction + 2),
                       QPointF(side * branchX(turn), junction - 8),
                       QPointF(side * branchX(turn), turn));
        for (qreal y = turn - 5; y >= back; y -= 5)
            branch.lineTo(side * branchX(y), y);
        painter.setPen(primary);
        painter.drawPath(branch);
        if (!secondary)
            continue;
        painter.setPen(diverticulum);
        for (qreal y = turn - 10; y > back + 15; y -= 19) {
            painter.drawLine(QPointF(side * branchX(y), y),
                             QPointF(side * (halfWidth(y - 4) - 8), y - 4));
            // Behind the pharynx the branches also reach in to the midline.
            if (y < pharynxTip.y() - 10)
                painter.drawLine(QPointF(side * branchX(y), y), QPointF(side * 3, y - 6));
        }
    }
}

void OrganMaskPainter::paintScattered(QPainter &painter) const
{
    // Stem cells fill the body behind the eyes, but not the pharynx.
    qreal eyesRear = headTip;
    for (const QPainterPath &eye : eyes)
        eyesRear = std::min(eyesRear, eye.boundingRect().top());
    const qreal front = eyesRear - 4;
    const qreal back = tailTip + 6;
    const QRectF spared = pharynx.boundingRect().adjusted(-4, -4, 4, 4);
    quint32 scatter = 0x2545f491;
    int placed = 0;
    for (int tries = 0; tries < 20000 && placed < 900; ++tries) {
        const qreal y = back + nextScatter(scatter) * (front - back);
        const qreal x = (2 * nextScatter(scatter) - 1) * (halfWidth(y) - 3);
        if (spared.contains(x, y))
            continue;
        painter.drawEllipse(QPointF(x, y), 1.25, 1.25);
        ++placed;
    }
}

void OrganMaskPainter::paintAuricles(QPainter &painter) const
{
    // The lobes of the head that stand out beyond the neck, with a little of
    // the margin behind them; the body cuts them to the outline.
    for (int side : {-1, 1})
        painter.drawRect(
                QRectF(QPointF(side * 50, headCentre.y() + 2), QPointF(side * 200, headTip))
                        .normalized());
}

void OrganMaskPainter::paintTestes(QPainter &painter) const
{
    // Two rows of follicles on each side of the back, from behind the
    // ovaries to the tail.
    quint32 scatter = 0x1b873593;
    for (qreal y = brainRear() - 28; y > tailTip + 60; y -= 12) {
        for (int side : {-1, 1}) {
            for (int row = 0; row < 2; ++row) {
                const qreal at = y - row * 6 + (nextScatter(scatter) - 0.5) * 4;
                const qreal x = 24 + row * 12 + (nextScatter(scatter) - 0.5) * 4;
                if (x + 3.5 < halfWidth(at) - 5)
                    painter.drawEllipse(QPointF(side * x, at), 3, 3);
            }
        }
    }
}

void OrganMaskPainter::paintProtonephridia(QPainter &painter) const
{
    // A canal along each margin with short branches in.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    for (int side : {-1, 1}) {
        QPolygonF canal;
        for (qreal y = tailTip + 20; y <= headTip - 30; y += 2) {
            if (halfWidth(y) > 12)
                canal << QPointF(side * (halfWidth(y) - 4.5), y);
        }
        painter.drawPolyline(canal);
        for (qreal y = tailTip + 30; y < headTip - 40; y += 20) {
            if (halfWidth(y) > 16)
                painter.drawLine(QPointF(side * (halfWidth(y) - 4.5), y),
                                 QPointF(side * (halfWidth(y) - 10), y - 5));
        }
    }
}

} // namespace KestrinLab
