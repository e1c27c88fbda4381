#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSize>
#include <QTransform>
#include <QVector>

class QPainter;

namespace KestrinLab {

// Paints the black-and-white masks of the organ expressions offered for
// annotation over the built-in wild type (morphology 1) as the worm drawing
// draws it: each picture covers the rectangle of the drawing's shape at two
// pixels per unit, which is how the pattern canvas lays the pictures over
// the worm. So the tail is in the top row, the head at the bottom, and the
// worm's left side on the picture's left. The organ's area is white.
class OrganMaskPainter
{
public:
    enum Organ {
        Brain = 1,
        Eye,
        DefinitivePharynx,
        VentralNerveCord,
        Neoblast,
        DigestiveSystem,
        AnteriorPrimaryGutBranch,
        LeftPosteriorPrimaryGutBranch,
        RightPosteriorPrimaryGutBranch,
        ParenchymalCompartment,
        Auricles,
        AnteriorSensoryCells,
        Ovary,
        Testis,
        Protonephridia,
        OrganCount = Protonephridia
    };

    OrganMaskPainter();

    QSize size() const { return pictureSize; }
    // RGB, except the sensory cells, which carry an (opaque) alpha channel.
    QImage mask(int organ) const;
    QByteArray png(int organ) const;

private:
    // Worm coordinates below are the drawing's: units, x to the worm's
    // right, y towards the head.
    void measureWildType();
    void measureWidths();
    // Half the body's width at y, from the painted outline.
    qreal halfWidth(qreal y) const;
    QImage blackPicture() const;
    // Where the brain lobes end towards the tail.
    qreal brainRear() const;

    void paintOrgan(QPainter &painter, int organ) const;
    void paintBrain(QPainter &painter) const;
    void paintGut(QPainter &painter, bool primaryAnterior, bool left, bool right,
                  bool secondary) const;
    void paintScattered(QPainter &painter) const;
    void paintAuricles(QPainter &painter) const;
    void paintTestes(QPainter &painter) const;
    void paintProtonephridia(QPainter &painter) const;

    QSize pictureSize;
    QTransform wormToPicture;
    QList<QPainterPath> regionOutlines;
    QPainterPath body;
    QImage bodyMask;
    QVector<qreal> rowHalfWidths;

    qreal tailTip = 0;
    qreal headTip = 0;
    QPointF headCentre;
    QList<QPainterPath> eyes;
    // Left lobe first.
    QList<QPointF> brainLobes;
    QPainterPath pharynx;
    QPointF pharynxRoot;
    QPointF pharynxTip;
    // The centre lines of the left and the right cord.
    QList<QPainterPath> nerveCords;
};

} // namespace KestrinLab
