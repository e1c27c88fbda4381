/*
 * Draws a worm from a Morphology as a path item whose children are one outline item per region
 * plus the organ symbols. Each region's outline is built in its own coordinates from its
 * parameters and links, with the waists chosen so that the outlines of linked regions meet.
 * RegionLayout then places the region items, and the group is shifted so that their mean position
 * is the origin. Organ symbols come last: spot symbols as children of their region item, nerve
 * cord bands as children of the worm so that later shifts move them too. The worm's own path is
 * the union of the placed outlines, and it clips every child. Flat mode fills regions with plain
 * type colours; otherwise they get black outlines and radial shading. Undrawable regions and
 * organs are counted instead of drawn.
 */
#include "MorphologyItem.h"

#include "DrawingGeometry.h"
#include "LeftOutGeometry.h"
#include "LineOrgan.h"
#include "LineOrganType.h"
#include "Morphology.h"
#include "Region.h"
#include "RegionLayout.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "Species.h"
#include "SpotOrgan.h"
#include "SpotOrganType.h"
#include "TypeIds.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>
#include <QRadialGradient>

namespace KestrinLab {

namespace {

// Ids of the seed rows that the drawing tells apart.

const double Pi = M_PI;

// The two points where a region's outline meets the waist of one link, relative to the region's
// centre, together with the angles t1 and t2 they lie at.
struct SidePoints
{
    QPointF p1;
    QPointF p2;
    double t1 = 0.0;
    double t2 = 0.0;
};

// Unit vector at the given angle: 0 gives (1, 0), and Pi / 2 gives (0, 1).
QPointF direction(double angle)
{
    return QPointF(std::cos(angle), std::sin(angle));
}

QPointF unitVector(const QPointF &v)
{
    const double length = std::hypot(v.x(), v.y());
    // Written as a negated comparison so that a NaN length also gives the zero point; callers then
    // add nothing instead of dividing by a near-zero length.
    if (!(length > 0.0001))
        return QPointF();
    return v / length;
}

QPointF perpendicular(const QPointF &v)
{
    // A quarter turn counter-clockwise: (1, 0) becomes (0, 1).
    return QPointF(-v.y(), v.x());
}

bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A number that is no number in a file edited by other means must not reach
// the painter: such a path is left empty.
QPainterPath finitePath(const QPainterPath &path)
{
    // The control points of curves are elements too, so they are checked as well.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return QPainterPath();
    }
    return path;
}

double positiveAngle(const QPointF &v)
{
    // Moves atan2's range from (-Pi, Pi] into [0, 2 Pi): (0, -1) gives 3 Pi / 2 rather than -Pi /
    // 2.
    const double angle = std::atan2(v.y(), v.x());
    return angle < 0 ? angle + 2 * Pi : angle;
}

// A file edited by other means may hold fewer parameters than the links call
// for: the missing ones take the value of a new parameter.
double param(const Region *region, int index)
{
    const QList<RegionParam *> params = region->params();
    // A null entry falls back the same way as a missing one.
    if (index < 0 || index >= params.size() || !params.at(index))
        return RegionParam::defaultValue;
    return params.at(index)->value();
}

// A region without a type is drawn as one of a type without colours of its own.
int typeId(const Region *region)
{
    return region->type() ? region->type()->id() : 0;
}

// Plain fills for flat drawings; ids outside the listed types are yellow, as is a region without a
// type.
QColor flatColour(int type)
{
    switch (type) {
    case RegionTypeId::Head:
        return QColor(255, 0, 0);
    case RegionTypeId::Trunk:
        return QColor(160, 160, 164);
    case RegionTypeId::Tail:
        return QColor(0, 0, 255);
    case RegionTypeId::Neck:
        return QColor(0, 128, 128);
    case RegionTypeId::Blastema:
        return QColor(253, 245, 230);
    default:
        return QColor(255, 255, 0);
    }
}

QColor innerColour(int type)
{
    // Ids from Head to Blastema inclusive, compared as numbers, get the grey centre.
    return type >= RegionTypeId::Head && type <= RegionTypeId::Blastema ? QColor(160, 160, 164)
                                                                        : QColor(255, 255, 0);
}

QColor outerColour(int type)
{
    return type == RegionTypeId::Blastema ? QColor(253, 245, 230) : QColor(130, 98, 83);
}

// With several links, each side point sits midway in angle between this link and a neighbour, at
// the radius of the parameter for that gap; parameter i belongs to the gap after link i. For links
// at 0, 2 Pi / 3 and 4 Pi / 3 with e = 0, t1 = midAngle(4 Pi / 3, 0) = 5 Pi / 3 at radius param 2,
// and t2 = Pi / 3 at radius param 0. A lone link, or one not in the list, gets sides at right
// angles to it: param 2 clockwise and param 0 counter-clockwise.
SidePoints sidePoints(const Region *region, const RegionsLink *link)
{
    const QList<RegionsLink *> links = region->links();
    const int n = links.size();
    // The list holds non-const pointers, so indexOf needs the cast; -1 means the link is not among
    // the region's own.
    const int e = links.indexOf(const_cast<RegionsLink *>(link));
    const double a = link->angleFrom(region);
    SidePoints side;
    if (n < 2 || e < 0) {
        side.t1 = a - Pi / 2;
        side.t2 = a + Pi / 2;
        side.p1 = param(region, 2) * direction(side.t1);
        side.p2 = param(region, 0) * direction(side.t2);
        return side;
    }
    const int previous = e == 0 ? n - 1 : e - 1;
    // The links wrap around, so the next link after the last one is the first.
    const int next = (e + 1) % n;
    side.t1 = midAngle(links.at(previous)->angleFrom(region), a);
    side.t2 = midAngle(a, links.at(next)->angleFrom(region));
    side.p1 = param(region, previous) * direction(side.t1);
    side.p2 = param(region, e) * direction(side.t2);
    return side;
}

// From the side point P1 of the link over the waist to its side point P2.
// Seen from the other region the same waist comes out, so outlines meet.
void appendLinkSegment(QPainterPath &path, const Region *region, const RegionsLink *link)
{
    // Seen from this region, the other region sits dist away along the link's angle, so its side
    // points are shifted there as q1 and q2. The crossed pairings, own.p1 with q2 and own.p2 with
    // q1, match the two sides of the same waist. r moves each side point that fraction of the way
    // toward the other region: r = 0.5 puts j1 halfway to q2. The middle curve bends toward m,
    // which lies distFrom along the link. h, a quarter of distFrom, sets how far the handles
    // reach.
    const SidePoints own = sidePoints(region, link);
    const Region *other = link->otherRegion(region);
    if (!other) {
        // Without a second region there is no waist, so the side is closed with a straight line.
        path.lineTo(own.p2);
        return;
    }
    const double a = link->angleFrom(region);
    const SidePoints far = sidePoints(other, link);
    const QPointF shift = link->dist() * direction(a);
    const QPointF q1 = far.p1 + shift;
    const QPointF q2 = far.p2 + shift;
    const double r = link->ratioFrom(region);
    const double j = link->distFrom(region);
    const double h = 0.25 * j;
    const QPointF j1 = own.p1 + r * (q2 - own.p1);
    const QPointF j2 = own.p2 + r * (q1 - own.p2);
    const QPointF m = j * direction(a);
    path.cubicTo(own.p1 + h * direction(own.t1 + Pi / 2), j1 + h * unitVector(own.p1 - j1), j1);
    path.quadTo(m, j2);
    path.cubicTo(j2 + h * unitVector(own.p2 - j2), own.p2 + h * direction(own.t2 - Pi / 2), own.p2);
}

// Builds the rounded far end of a region with a single link. It runs from a0 (param 0, a quarter
// turn counter-clockwise of the link) through a1 (param 1, opposite the link) to a2 (param 2,
// clockwise of the link). With a = 0 and all parameters 1, a0 = (0, 1), a1 = (-1, 0) and a2 = (0,
// -1), and the plain cap's controls are (-1, 1) and (-1, -1). Heads of two built-in species get
// shapes of their own.
void appendEndCap(QPainterPath &path, const Region *region, const RegionsLink *link, int speciesId)
{
    const double a = link->angleFrom(region);
    const double p0 = param(region, 0);
    const double p1 = param(region, 1);
    const double p2 = param(region, 2);
    const QPointF a0 = p0 * direction(a + Pi / 2);
    const QPointF a1 = p1 * direction(a + Pi);
    const QPointF a2 = p2 * direction(a + 3 * Pi / 2);
    // (x, y) stands for x along the side from A2 to A0 and y away from the link.
    const double t = -((a - Pi) - Pi / 2);
    auto local = [t](double x, double y) { return rotatePoint(QPointF(x, y), t); };

    // Start of the closed outline; the link segment that follows ends back here.
    path.moveTo(a0);
    const bool head = typeId(region) == RegionTypeId::Head;
    if (head && speciesId == BuiltInSpeciesId::DugesiaJaponica) {
        path.cubicTo(a0 + local(0, 0.25 * p1), a0 + local(p0, 0.125 * p1),
                     a0 + local(-p0 / 3, 0.875 * p1));
        path.quadTo(a1 + local(0, 0.375 * p1), a2 + local(p2 / 3, 0.875 * p1));
        path.cubicTo(a2 + local(-p2, 0.125 * p1), a2 + local(0, 0.25 * p1), a2);
    } else if (head && speciesId == BuiltInSpeciesId::DugesiaDorotocephala) {
        path.cubicTo(a0 + local(0, 0.25 * p1), a0 + local(p0, 0.25 * p1),
                     a0 + local(-p0 / 12, 0.5 * p1));
        path.quadTo(a1 + local(0, 1.25 * p1), a2 + local(p2 / 12, 0.5 * p1));
        path.cubicTo(a2 + local(-p2, 0.25 * p1), a2 + local(0, 0.25 * p1), a2);
    } else {
        path.quadTo(a0 + a1, a1);
        path.quadTo(a1 + a2, a2);
    }
}

QPainterPath outlinePath(const Region *region, int speciesId)
{
    QPainterPath path;
    const QList<RegionsLink *> links = region->links();
    // A region without links is an ellipse reaching param 0 to the right, param 2 to the left,
    // param 1 down (+y) and param 3 up; parameters 1, 1, 1, 1 give a circle of radius 1.
    if (links.isEmpty()) {
        const double p0 = param(region, 0);
        const double p1 = param(region, 1);
        const double p2 = param(region, 2);
        const double p3 = param(region, 3);
        path.addEllipse(QRectF(-p2, -p3, p2 + p0, p3 + p1));
        return path;
    }
    if (links.size() == 1) {
        // The lone link's p1 lies where the cap ends (a2) and its p2 where the cap began (a0), so
        // the cap and the segment join into one loop.
        appendEndCap(path, region, links.first(), speciesId);
        appendLinkSegment(path, region, links.first());
    } else {
        // Each segment ends at its link's p2. That point is the next link's p1, because both lie
        // on the same mid angle with the same parameter. The segments therefore chain, and the
        // last one ends at the start.
        path.moveTo(sidePoints(region, links.first()).p1);
        for (const RegionsLink *link : links)
            appendLinkSegment(path, region, link);
    }
    path.closeSubpath();
    return path;
}

// The gradient is centred on the region's origin, or, for a single link, at distFrom along that
// link. It spreads 1.5 times (one link or none) or 2 times the largest parameter or link distance.
// reach starts at 0, so negative values do not shrink it. A non-finite radius or centre falls back
// to a zero-radius gradient at the origin.
QBrush shading(const Region *region)
{
    const QList<RegionsLink *> links = region->links();
    QPointF centre;
    if (links.size() == 1)
        centre = links.first()->distFrom(region) * direction(links.first()->angleFrom(region));
    double reach = 0.0;
    for (const RegionParam *param : region->params()) {
        if (param)
            reach = std::max(reach, param->value());
    }
    for (const RegionsLink *link : links)
        reach = std::max(reach, link->distFrom(region));
    double radius = links.size() < 2 ? 1.5 * reach : 2 * reach;
    if (!std::isfinite(radius) || !isFinite(centre)) {
        radius = 0;
        centre = QPointF();
    }

    QRadialGradient gradient(centre, radius, centre);
    const int type = typeId(region);
    gradient.setColorAt(0, innerColour(type));
    gradient.setColorAt(1, outerColour(type));
    return QBrush(gradient);
}

QPixmap lobePicture(const QString &resource)
{
    // Every worm with symbols draws two lobes: scale the picture once.
    const QString key = QStringLiteral("MorphologyItem:") + resource;
    // A resource that fails to load is cached as a null pixmap too; the cache may drop entries,
    // after which the picture is loaded again.
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap(resource);
    if (!picture.isNull())
        picture = picture.scaled(60, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmapCache::insert(key, picture);
    return picture;
}

QPainterPath pharynxPath()
{
    // A U shape open to the right: from (60, 20) left to (0, 20), round the curve to (0, -20),
    // then right to (60, -20).
    QPainterPath path(QPointF(60, 20));
    path.lineTo(0, 20);
    path.cubicTo(QPointF(-30, 20), QPointF(-30, -20), QPointF(0, -20));
    path.lineTo(60, -20);
    // Moves the centre of the shape's bounds to the origin, so the organ's position is the middle
    // of the shape.
    path.translate(-path.boundingRect().center());
    return path;
}

// Builds a band from end1 to end2, both measured from the organ's position. s is 4 units along the
// angle halfway counter-clockwise from end1's direction to end2's, and each end is widened by 4
// units across its own direction. For end1 = (100, 0) and end2 = (0, 100): s is about (2.83,
// 2.83), s1 = (100, 4), s2 = (4, 100), s3 = (-4, 100) and s4 = (100, -4). An end at the origin
// gets no widening, as unitVector gives zero.
QPainterPath nerveCordBand(const QPointF &end1, const QPointF &end2)
{
    const QPointF s = 4 * direction(midAngle(positiveAngle(end1), positiveAngle(end2)));
    const QPointF side1 = 4 * perpendicular(unitVector(end1));
    const QPointF side2 = 4 * perpendicular(unitVector(end2));
    const QPointF s1 = end1 + side1;
    const QPointF s2 = end2 - side2;
    const QPointF s3 = end2 + side2;
    const QPointF s4 = end1 - side1;
    // Each control point makes its curve pass through s or -s.
    QPainterPath path(s1);
    // A quadratic's midpoint is (s1 + 2 c + s2) / 4, which with this control point c comes to s.
    path.quadTo(2 * s - (s1 + s2) / 2, s2);
    path.lineTo(s3);
    path.quadTo(-2 * s - (s3 + s4) / 2, s4);
    path.lineTo(s1);
    return path;
}

} // namespace

// The order matters: outlines are laid out and centred before organs are added, because band
// positions are taken from their region item's position when the band is created. A null
// morphology leaves an empty item.
MorphologyItem::MorphologyItem(Morphology *morphology, QGraphicsItem *parent, bool flat,
                               bool organSymbols)
    : QGraphicsPathItem(parent)
    , flat(flat)
    , organSymbols(organSymbols)
{
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    // Without flat, the worm keeps the default pen, so the union outline is stroked; it is not
    // filled in either mode.
    if (flat)
        setPen(Qt::NoPen);
    setBrush(Qt::NoBrush);
    if (!morphology)
        return;

    const Species *species = morphology->species();
    const int speciesId = species ? species->id() : 0;
    QList<Region *> regions;
    for (Region *region : morphology->regions()) {
        // A region listed twice gets a single item.
        if (!region || regionItems.contains(region))
            continue;
        const bool drawn = LeftOutGeometry::drawable(region);
        if (!drawn)
            ++m_leftOutRegions;
        // Undrawable regions still get an empty item, so the layout and the organ loop find an
        // item for every region.
        QGraphicsPathItem *item = createRegionItem(region, drawn ? speciesId : -1);
        regionItems.insert(region, item);
        regionOutlines << item;
        regions << region;
    }
    // Layout comes first, because centring averages the positions it sets.
    layOutRegions(regions);
    centerOnRegions();
    for (Region *region : regions) {
        QGraphicsPathItem *regionItem = regionItems.value(region);
        for (Organ *organ : region->organs()) {
            if (!organ)
                continue;
            // Organs of an undrawable region are still judged and may get symbols, which its empty
            // outline then clips away.
            if (LeftOutGeometry::soundOrgan(organ))
                createOrganSymbol(organ, regionItem);
            else
                ++m_leftOutOrgans;
        }
    }
}

MorphologyItem::~MorphologyItem() = default;

// Only the region outlines count, at their positions; bands and symbols do not enlarge it, and it
// is empty when there are no regions.
QRectF MorphologyItem::boundingRect() const
{
    QRectF rect;
    for (const QGraphicsPathItem *item : regionOutlines)
        rect |= item->boundingRect().translated(item->pos());
    return rect;
}

// Each outline counts as a box of its own size centred on its position, not where its path
// actually lies; the middle of those boxes is moved to the origin.
void MorphologyItem::centerOnBoundingRect()
{
    if (regionOutlines.isEmpty())
        return;
    QRectF united;
    for (const QGraphicsPathItem *item : regionOutlines) {
        QRectF rect = item->boundingRect();
        rect.moveCenter(item->pos());
        united |= rect;
    }
    moveParts(-united.center());
    updateShape();
}

QGraphicsPathItem *MorphologyItem::createRegionItem(Region *region, int speciesId)
{
    // A species id of -1 marks a region whose values cannot be drawn: it keeps
    // its place among the others, without an outline.
    auto *item = new QGraphicsPathItem(
            speciesId < 0 ? QPainterPath() : finitePath(outlinePath(region, speciesId)), this);
    // Behind the nerve cord bands, which are siblings at z 5.
    item->setZValue(-5);
    // Spot symbols are cut off at the region's own outline.
    item->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    if (speciesId < 0) {
        item->setPen(Qt::NoPen);
        item->setBrush(Qt::NoBrush);
    } else if (flat) {
        item->setPen(Qt::NoPen);
        item->setBrush(flatColour(typeId(region)));
    } else {
        item->setPen(QPen(Qt::black, 1));
        item->setBrush(shading(region));
    }
    return item;
}

// RegionLayout calls back with a place for each region; the callback moves that region's item
// there and returns the rectangle it then covers. Every region passed must have an item in
// regionItems.
void MorphologyItem::layOutRegions(const QList<Region *> &regions)
{
    RegionLayout::layOut(regions, [this](Region *region, const QPointF &at) {
        QGraphicsPathItem *item = regionItems.value(region);
        item->setPos(at);
        return item->boundingRect().translated(at);
    });
}

// Moves the mean of the outline positions to the origin: items at (0, 0) and (100, 0) shift by
// (-50, 0). The shape is rebuilt even when there are no regions, which leaves it empty.
void MorphologyItem::centerOnRegions()
{
    if (!regionOutlines.isEmpty()) {
        QPointF sum;
        for (const QGraphicsPathItem *item : regionOutlines)
            sum += item->pos();
        moveParts(-sum / regionOutlines.size());
    }
    updateShape();
}

void MorphologyItem::moveParts(const QPointF &offset)
{
    // The bounding rectangle follows the outlines' positions.
    prepareGeometryChange();
    for (QGraphicsPathItem *item : qAsConst(regionOutlines))
        item->setPos(item->pos() + offset);
    // Bands are children of the worm rather than of a region, so they have to be moved along.
    for (QGraphicsPathItem *band : qAsConst(lineOrganItems))
        band->setPos(band->pos() + offset);
}

// The union of the outlines in worm coordinates becomes this item's path and therefore the clip
// for every child, so it must be rebuilt after outlines move.
void MorphologyItem::updateShape()
{
    QPainterPath worm;
    for (const QGraphicsPathItem *item : qAsConst(regionOutlines))
        worm.addPath(item->path().translated(item->pos()));
    setPath(worm);
}

void MorphologyItem::createOrganSymbol(Organ *organ, QGraphicsPathItem *regionItem)
{
    // An organ at no number's place has no place in the drawing.
    if (!isFinite(organ->position()))
        return;
    // Spot positions are in their region's coordinates, since spots become children of the region
    // item; a band is placed at the region's position plus the organ's.
    if (organ->kind() == OrganKind::LineOrgan) {
        const auto *line = static_cast<const LineOrgan *>(organ);
        // Only nerve cords are drawn, and only when organ symbols are on.
        if (!organSymbols || !line->type() || line->type()->id() != LineOrganTypeId::NerveCord
            || !isFinite(line->end1()) || !isFinite(line->end2()))
            return;
        // A child of the worm, not of the region, so that centring moves it.
        auto *band = new QGraphicsPathItem(nerveCordBand(line->end1(), line->end2()), this);
        band->setPos(regionItem->pos() + organ->position());
        // Above the region outlines at -5.
        band->setZValue(5);
        band->setPen(Qt::NoPen);
        band->setBrush(Qt::darkMagenta);
        lineOrganItems << band;
        return;
    }

    const auto *spot = static_cast<const SpotOrgan *>(organ);
    // A spot without a type, or with a non-finite turn, is left out.
    if (!spot->type() || !std::isfinite(spot->rot()))
        return;
    QGraphicsItem *symbol = nullptr;
    switch (spot->type()->id()) {
    case SpotOrganTypeId::Eye: {
        // A 15 by 30 ellipse centred on the organ. It is white when symbols are off, and outside
        // flat mode it gets a pupil shifted 3.75 toward +x.
        auto *eye = new QGraphicsEllipseItem(-7.5, -15, 15, 30, regionItem);
        eye->setZValue(2);
        eye->setPen(Qt::NoPen);
        eye->setBrush(organSymbols ? Qt::black : Qt::white);
        if (!flat) {
            auto *pupil = new QGraphicsEllipseItem(-3.75, -7.5, 7.5, 15, eye);
            pupil->setPos(3.75, 0);
            pupil->setZValue(2);
            pupil->setBrush(Qt::black);
        }
        symbol = eye;
        break;
    }
    case SpotOrganTypeId::RightBrain:
    case SpotOrganTypeId::LeftBrain: {
        // Brain lobes appear only when organ symbols are on.
        if (!organSymbols)
            return;
        const QString resource = spot->type()->id() == SpotOrganTypeId::RightBrain
                ? QStringLiteral(":/Organs/rightLobeBrain.png")
                : QStringLiteral(":/Organs/leftLobeBrain.png");
        auto *lobe = new QGraphicsPixmapItem(lobePicture(resource), regionItem);
        // Puts the organ's position 26.67 units from the left and 40 from the top of the 60 by 100
        // picture.
        lobe->setOffset(-26.666666666666668, -40);
        lobe->setZValue(1);
        symbol = lobe;
        break;
    }
    case SpotOrganTypeId::Pharynx: {
        auto *pharynx = new QGraphicsPathItem(pharynxPath(), regionItem);
        pharynx->setZValue(1);
        // Filled yellow as a symbol; otherwise drawn as a black outline.
        if (organSymbols) {
            pharynx->setPen(Qt::NoPen);
            pharynx->setBrush(Qt::yellow);
        } else {
            pharynx->setPen(QPen(Qt::black, 1));
            pharynx->setBrush(Qt::NoBrush);
        }
        symbol = pharynx;
        break;
    }
    default:
        // Other spot types get no symbol.
        return;
    }
    symbol->setPos(organ->position());
    // rot is in radians and setRotation takes degrees, so Pi / 2 becomes 90.
    symbol->setRotation(spot->rot() * 180 / Pi);
}

} // namespace KestrinLab
