#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QSize>

class QPainter;

namespace KestrinLab {

// Paints the black-and-white masks of the organ expressions offered for
// annotation: one worm outline, head at the bottom, the organ's area white.
// The worm is seen from its back and mirrored top to bottom only, so its left
// side is on the picture's left, as in the morphology views.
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

    static QSize size();
    // RGB, except the sensory cells, which carry an (opaque) alpha channel.
    QImage mask(int organ) const;
    QByteArray png(int organ) const;

private:
    // Worm coordinates: x to the picture's right, s from the head tip back.
    static qreal halfWidth(qreal s);
    static QPainterPath outline();

    void paintOrgan(QPainter &painter, int organ) const;
    void paintGut(QPainter &painter, bool primaryAnterior, bool left, bool right,
                  bool secondary) const;
    void paintScattered(QPainter &painter) const;
    void paintTestes(QPainter &painter) const;
    void paintProtonephridia(QPainter &painter) const;

    QPainterPath body;
    QImage bodyMask;
};

} // namespace KestrinLab
