/*
 * A region owns its parameters and organs and deletes them with itself; its links are only listed
 * here. Links are kept in ascending order of the angle at which they leave the region. Inserting a
 * link with adjustParams, taking one, or turning one past direction 0 reshapes the parameter list
 * so its count follows expectedParamCount. Loading reads the region row's type, then its parameter
 * and organ child rows; links enter themselves later. submit writes the region row, then its
 * parameters and organs, and gives 0 if any step fails.
 */
#include "Region.h"

#include "Angles.h"
#include "LineOrgan.h"
#include "Morphology.h"
#include "RegionParam.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "Schema.h"
#include "SpotOrgan.h"
#include "TypeRegistry.h"

#include <cmath>

namespace KestrinLab {

namespace {

// floor(angle / step) kept to a valid index, whatever the angle.
int sectorIndex(double angle, double step, int last)
{
    // Example: angle 3.5 with step pi/2 gives 3.5 / 1.571 = 2.23, so sector 2; with step pi it
    // gives sector 1.
    const double sector = std::floor(normalizedAngle(angle) / step);
    // A NaN angle fails this test and maps to sector 0.
    if (!(sector >= 0.0))
        return 0;
    // Anything above last is clamped to it, so the result is always a valid index into a list of
    // last + 1 parameters.
    return sector > last ? last : int(sector);
}

bool sameType(const RegionType *a, const RegionType *b)
{
    // Two null types count as the same; a null type and a non-null type do not.
    if (!a || !b)
        return a == b;
    return a->id() == b->id();
}

} // namespace

// A new region has no links, so it starts with the four parameters that expectedParamCount(0) asks
// for, each at the default value.
Region::Region(Morphology *morphology, RegionType *type)
    : m_morphology(morphology)
    , m_type(type)
    , m_element(Schema::Region::table)
{
    for (int i = 0; i < 4; ++i)
        m_params << new RegionParam(this, i);
}

Region::Region(const Region &other, Morphology *morphology, bool copyId)
    : m_morphology(morphology)
    , m_type(other.m_type)
    , m_element(other.m_element, copyId)
{
    // Parameters and organs become copies owned by the new region, with copyId passed on to each.
    for (const RegionParam *param : other.m_params)
        m_params << new RegionParam(*param, this, copyId);
    for (const Organ *organ : other.m_organs) {
        // Each organ is rebuilt as its own kind, as reported by kind().
        if (organ->kind() == OrganKind::SpotOrgan)
            m_organs << new SpotOrgan(*static_cast<const SpotOrgan *>(organ), this, copyId);
        else
            m_organs << new LineOrgan(*static_cast<const LineOrgan *>(organ), this, copyId);
    }
}

Region::Region(Morphology *morphology, DBElementData &morphologyData)
    : m_morphology(morphology)
    , m_element(Schema::Region::table, morphologyData)
{
    // A type id missing from the registry leaves m_type null and is noted rather than failing the
    // load; submit then writes NULL for the type.
    const int typeId = m_element.idValue(Schema::Region::Type);
    m_type = TypeRegistry::instance()->regionType(typeId);
    if (!m_type)
        m_element.noteMissingLookup(Schema::Region::Type, typeId, Schema::RegionType::table);
    // Stored parameters are kept as they are, even when their count does not
    // fit the links: the adjustments fit it first.
    m_element.selectChildren(Schema::RegionParam::table, Schema::RegionParam::ParamInd);
    while (m_element.nextChild())
        m_params << new RegionParam(this, m_element);
    m_element.selectChildren(Schema::Organ::table);
    while (m_element.nextChild()) {
        // NULL kind columns read as 0 through toInt. When both are set, the spot organ wins.
        const int spotOrgan = m_element.childValue(Schema::Organ::SpotOrgan).toInt();
        const int lineOrgan = m_element.childValue(Schema::Organ::LineOrgan).toInt();
        // A row of neither kind has nothing to show: it is skipped.
        if (spotOrgan != 0)
            m_organs << new SpotOrgan(spotOrgan, this, m_element);
        else if (lineOrgan != 0)
            m_organs << new LineOrgan(lineOrgan, this, m_element);
    }
    // Queries are cleared only after both child loops, because each child constructor reads the
    // current child row of m_element.
    m_element.clearQueries();
}

// Only parameters and organs are deleted; the listed links are not.
Region::~Region()
{
    qDeleteAll(m_params);
    qDeleteAll(m_organs);
}

int Region::id() const
{
    return m_element.id();
}

int Region::submit(DB *db)
{
    // An incomplete region is refused before anything is written, and 0 is returned.
    if (m_element.refuseIfIncomplete(db))
        return 0;
    bool ok = m_element.beginSubmit(db);
    // The type is a lookup row: only its id is written.
    const QVariant type = m_type ? QVariant(m_type->id()) : QVariant(QVariant::Int);
    // ok sits on the right of each && so every step still runs after an earlier failure. endSubmit
    // then receives the combined result.
    ok = m_element.submitFields({Schema::Region::Morphology, m_morphology},
                                {{Schema::Region::Type, type}})
            && ok;
    ok = m_element.submitAll(m_params) && ok;
    ok = m_element.submitAll(m_organs) && ok;
    // A failed end gives 0, so callers can tell a failed save from a row id.
    if (!m_element.endSubmit(ok))
        return 0;
    return m_element.id();
}

bool Region::erase()
{
    // The parameter and organ rows are passed along to be erased with the region row.
    return m_element.erase({}, m_params, m_organs);
}

// Example: no link gives 4 sides, one link gives 3, and two links split the outline into 2. A
// negative count is treated as no link.
int Region::expectedParamCount(int linkCount)
{
    if (linkCount <= 0)
        return 4;
    if (linkCount == 1)
        return 3;
    return linkCount;
}

// Brings the list to the expected count, appending default parameters at the end or taking them
// from the end, so the link adjustments can rely on the count. Example: 3 parameters with
// linkCount 0 gains a fourth at index 3.
void Region::fitParams(int linkCount)
{
    const int expected = expectedParamCount(linkCount);
    if (m_params.size() == expected)
        return;
    while (m_params.size() < expected)
        m_params << new RegionParam(this, m_params.size());
    while (m_params.size() > expected)
        takeParam(m_params.size() - 1);
    renumberParams();
}

// Out-of-range indexes are clamped, so -1 puts the new default parameter first and one past the
// end appends it. Callers renumber afterwards.
void Region::insertParam(int index)
{
    index = qBound(0, index, m_params.size());
    m_params.insert(index, new RegionParam(this, index));
}

// An index outside the list does nothing.
void Region::takeParam(int index)
{
    if (index < 0 || index >= m_params.size())
        return;
    m_element.takeChild(m_params, m_params.at(index));
}

// Sets each parameter's ParamInd to its list position, which is the index submit writes.
void Region::renumberParams()
{
    for (int i = 0; i < m_params.size(); ++i)
        m_params.at(i)->setParamInd(i);
}

void Region::insertLink(RegionsLink *link, bool adjustParams)
{
    // A null or already listed link is ignored. This also keeps a link whose two ends are this
    // region from being entered twice.
    if (!link || m_links.contains(link))
        return;
    const double a = link->angleFrom(this);
    const int n = m_links.size();
    int p = n;
    // The new link goes before the first link with a larger angle, so equal angles keep insertion
    // order. Example: with links at 0.5 and 2.0, a new one at 1.0 gives p = 1.
    for (int i = 0; i < n; ++i) {
        if (m_links.at(i)->angleFrom(this) > a) {
            p = i;
            break;
        }
    }
    m_links.insert(p, link);
    if (!adjustParams)
        return;

    // fitParams uses the count before insertion, so the cases below start from 4, 3 or n
    // parameters and end with 3, 2 or n + 1.
    fitParams(n);
    if (n == 0) {
        // The first link leaves through one of the four quarter turns.
        takeParam(sectorIndex(a, M_PI / 2.0, 3));
    } else if (n == 1) {
        // With one link already there, the parameter in the half turn the new link leaves through
        // is taken, leaving 2.
        takeParam(sectorIndex(a, M_PI, 2));
    } else {
        // The side the link splits keeps its value; the new side gets 60.
        insertParam(p);
    }
    renumberParams();
}

bool Region::takeLink(RegionsLink *link)
{
    const int n = m_links.size();
    const int i = m_links.indexOf(link);
    if (n == 0 || i < 0)
        return false;
    // Parameters are first fitted to the count before removal, so the cases below go from 3 to 4,
    // from 2 to 3, or from n to n - 1.
    fitParams(n);
    const double a = link->angleFrom(this);
    m_links.removeAt(i);
    // For a first or second link, the side taken on insertion comes back as a default parameter at
    // the sector the link left through.
    if (n == 1)
        insertParam(sectorIndex(a, M_PI / 2.0, 3));
    else if (n == 2)
        insertParam(sectorIndex(a, M_PI, 2));
    else
        takeParam(i); // the side before the link now reaches the next one
    renumberParams();
    return true;
}

void Region::updateLinkAngle(RegionsLink *link, double angle)
{
    const int n = m_links.size();
    // With fewer than two links there is no order to change.
    if (n < 2)
        return;
    const int b = m_links.indexOf(link);
    if (b < 0)
        return;
    int c = b;
    // The forward scan stops c at the last later link the new angle passes. If there is none, the
    // backward scan stops c at the earliest earlier link still above the angle. Example: links at
    // 0.5, 1.0 (b = 1), 2.0 and 3.0 with new angle 2.5 give c = 2.
    for (int i = b + 1; i < n && angle > m_links.at(i)->angleFrom(this); ++i)
        c = i;
    if (c == b) {
        for (int i = b - 1; i >= 0 && m_links.at(i)->angleFrom(this) > angle; --i)
            c = i;
        if (c == b)
            return;
    }
    m_links.move(b, c);
    // After the move, index b holds the first neighbour the link passed.
    const RegionsLink *moved = m_links.at(b);
    // Turned across direction 0 the cyclic order of the sides is unchanged,
    // so the values go with the link; past a neighbour elsewhere they stay.
    if (angleDiff(angle, 0.0) < angleDiff(angle, moved->angleFrom(this))) {
        fitParams(n);
        m_params.move(b, c);
        renumberParams();
    }
}

RegionsLink *Region::linkTo(const Region *region) const
{
    for (RegionsLink *link : m_links) {
        if (link->otherRegion(this) == region)
            return link;
    }
    return nullptr;
}

RegionsLink *Region::addLink(Region *to, double dist, double angle, double ratio)
{
    // A region outside a morphology cannot gain links and gets null.
    if (!m_morphology)
        return nullptr;
    return m_morphology->addLink(this, to, dist, angle, ratio);
}

SpotOrgan *Region::addSpotOrgan(SpotOrganType *type, const QPointF &position, double rot)
{
    // The region owns the new organ and deletes it in its destructor; it is saved with the next
    // submit.
    auto *organ = new SpotOrgan(type, this, position, rot);
    m_organs << organ;
    return organ;
}

LineOrgan *Region::addLineOrgan(LineOrganType *type, const QPointF &position, const QPointF &end1,
                                const QPointF &end2)
{
    auto *organ = new LineOrgan(type, this, position, end1, end2);
    m_organs << organ;
    return organ;
}

bool Region::removeOrgan(Organ *organ)
{
    // The callback clears the organ's region pointer when the organ is taken out of the list.
    return m_element.takeChild(m_organs, organ, [](Organ *child) { child->setRegion(nullptr); });
}

void Region::setParamValue(int index, double value)
{
    if (index >= 0 && index < m_params.size())
        m_params.at(index)->setValue(value);
}

double Region::paramValue(int index) const
{
    if (index < 0 || index >= m_params.size())
        return 0.0;
    return m_params.at(index)->value();
}

void Region::detach()
{
    // Only a region in a morphology can be detached, so a second call returns here.
    if (!m_morphology)
        return;
    while (!m_links.isEmpty()) {
        RegionsLink *link = m_links.first();
        // Detaching a link calls takeLink on this region, which also gives back its parameter
        // sides.
        link->detach();
        // A link that could not take itself out must not hold the loop.
        if (!m_links.isEmpty() && m_links.first() == link)
            m_links.removeFirst();
    }
    // The pointer is cleared before removeRegion, so an organ asked to detach afterwards finds no
    // morphology and stays with this region.
    Morphology *morphology = m_morphology;
    m_morphology = nullptr;
    morphology->removeRegion(this);
}

bool Region::operator==(const Region &other) const
{
    // Parameters compare by exact value and organs by their own isEqual, position by position, so
    // a different order makes two regions unequal.
    if (!sameType(m_type, other.m_type) || m_params.size() != other.m_params.size()
        || m_organs.size() != other.m_organs.size())
        return false;
    for (int i = 0; i < m_params.size(); ++i) {
        if (m_params.at(i)->value() != other.m_params.at(i)->value())
            return false;
    }
    for (int i = 0; i < m_organs.size(); ++i) {
        if (!m_organs.at(i)->isEqual(*other.m_organs.at(i)))
            return false;
    }
    return true;
}

} // namespace KestrinLab
