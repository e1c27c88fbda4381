#pragma once

#include <QGraphicsPathItem>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>

namespace KestrinLab {

class Morphology;
class Organ;
class Region;

// A whole worm drawn from its record: one outline per region, joined along
// the links, filled flat or shaded, with optional organ symbols on top. The
// record is only read while the constructor runs; for a changed record the
// caller builds a new item.
class MorphologyItem : public QGraphicsPathItem
{
public:
    MorphologyItem(Morphology *morphology, QGraphicsItem *parent, bool flat, bool organSymbols);
    ~MorphologyItem() override;

    // The region outlines only; organ symbols and bands that stick out are
    // left out.
    QRectF boundingRect() const override;

    // Moves the drawing so that the centre of the regions' rectangle is the
    // item's origin.
    void centerOnBoundingRect();

    // How many regions and organs were left out because a value they are
    // drawn from is not finite or lies far outside any worm. The record
    // keeps those values.
    int leftOut() const { return m_leftOutRegions + m_leftOutOrgans; }
    int leftOutRegions() const { return m_leftOutRegions; }
    int leftOutOrgans() const { return m_leftOutOrgans; }

private:
    QGraphicsPathItem *createRegionItem(Region *region, int speciesId);
    void layOutRegions(const QList<Region *> &regions);
    void centerOnRegions();
    void moveParts(const QPointF &offset);
    void updateShape();
    void createOrganSymbol(Organ *organ, QGraphicsPathItem *regionItem);

    QHash<Region *, QGraphicsPathItem *> regionItems;
    // The same outlines in the morphology's region order, so that the shape
    // is built the same way every time.
    QList<QGraphicsPathItem *> regionOutlines;
    QList<QGraphicsPathItem *> lineOrganItems;
    bool flat;
    bool organSymbols;
    int m_leftOutRegions = 0;
    int m_leftOutOrgans = 0;
};

} // namespace KestrinLab
