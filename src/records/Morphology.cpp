#include "Morphology.h"

#include "ExpressionPattern.h"
#include "MorphologyImage.h"
#include "Region.h"
#include "RegionsLink.h"
#include "Schema.h"
#include "Species.h"

#include <QHash>
#include <QSet>
#include <QVector>

namespace KestrinLab {

struct Morphology::UnmadePatterns
{
    QVector<int> ids;
    std::shared_ptr<ExpressionPattern::References> known;
};

Morphology::Morphology()
    : m_element(Schema::Morphology::table)
{ }

Morphology::Morphology(int id, DB *db, bool loadImages)
    : m_imagesLoaded(false)
    , m_patternsLoaded(false)
    , m_element(Schema::Morphology::table, id, db)
{
    const int speciesId = m_element.idValue(Schema::Morphology::Species);
    if (speciesId == 0)
        m_species = new Species();
    else
        m_species = new Species(speciesId, db);
    m_name = m_element.value(Schema::Morphology::Name).toString();

    QHash<int, Region *> regionsById;
    m_element.selectChildren(Schema::Region::table);
    while (m_element.nextChild()) {
        auto *region = new Region(this, m_element);
        m_regions << region;
        regionsById.insert(region->id(), region);
    }
    m_element.selectChildrenThrough(Schema::RegionsLink::table, Schema::RegionsLink::FromRegion,
                                    Schema::Region::table);
    while (m_element.nextChild()) {
        auto *link = new RegionsLink(this, m_element, regionsById);
        // A link to a region of another body plan cannot be drawn or kept
        // in order: it is left out.
        if (link->isSound())
            m_links << link;
        else
            delete link;
    }
    // Patterns are read on first use: a pattern that loads its morphology
    // must not pay for its siblings.
    if (loadImages)
        this->loadImages();
    m_element.clearQueries();
}

Morphology::Morphology(const Morphology &other, bool copyId)
    : m_element(other.m_element, copyId)
{
    copyContents(other, copyId);
}

Morphology &Morphology::operator=(const Morphology &other)
{
    if (this == &other)
        return *this;
    other.ensureImagesLoaded();
    other.ensurePatternsLoaded();
    deleteContents();
    m_element = other.m_element;
    copyContents(other, true);
    return *this;
}

Morphology::~Morphology()
{
    deleteContents();
}

void Morphology::deleteContents()
{
    qDeleteAll(m_regions);
    m_regions.clear();
    qDeleteAll(m_expressionPatterns);
    m_expressionPatterns.clear();
    m_unmade.reset();
    delete m_species;
    m_species = nullptr;
    qDeleteAll(m_links);
    m_links.clear();
    qDeleteAll(m_images);
    m_images.clear();
}

void Morphology::copyContents(const Morphology &other, bool copyId)
{
    other.ensurePatternsLoaded();
    copyBodyPlan(other, copyId);
    for (const ExpressionPattern *pattern : other.m_expressionPatterns)
        m_expressionPatterns << new ExpressionPattern(*pattern, this, copyId);
    m_patternsLoaded = true;
}

void Morphology::copyBodyPlan(const Morphology &other, bool copyId)
{
    other.ensureImagesLoaded();
    m_name = other.m_name;
    // The species stays the same row whatever copyId says.
    delete m_species;
    m_species = other.m_species ? new Species(*other.m_species, true) : nullptr;

    QHash<const Region *, Region *> copies;
    for (const Region *region : other.m_regions) {
        auto *copy = new Region(*region, this, copyId);
        m_regions << copy;
        copies.insert(region, copy);
    }
    for (const RegionsLink *link : other.m_links) {
        Region *from = copies.value(link->fromRegion(), nullptr);
        Region *to = copies.value(link->toRegion(), nullptr);
        if (from && to)
            m_links << new RegionsLink(*link, this, from, to, copyId);
    }
    for (const MorphologyImage *image : other.m_images)
        m_images << new MorphologyImage(*image, this, copyId);
    m_imagesLoaded = true;
}

int Morphology::id() const
{
    return m_element.id();
}

Species *Morphology::speciesToWrite() const
{
    // No species, or an empty one never stored, is written as NULL.
    if (!m_species || m_species->isBlank())
        return nullptr;
    return m_species;
}

int Morphology::submit(DB *db)
{
    // Saved into another library, it takes along what it has not read yet.
    if (m_element.db() && db != m_element.db()) {
        ensureImagesLoaded();
        ensurePatternsLoaded();
    }
    if (m_element.refuseIfIncomplete(db))
        return 0;
    // A pattern it would write that was read incompletely refuses the whole
    // save before anything is written, as when the patterns were read with
    // the morphology.
    const QList<ExpressionPattern *> patterns = patternsToWrite(db);
    for (ExpressionPattern *pattern : patterns) {
        if (pattern->refuseIfIncomplete(db))
            return 0;
    }
    bool ok = m_element.beginSubmit(db);
    ok = m_element.submitFields({{Schema::Morphology::Species, speciesToWrite()}},
                                {{Schema::Morphology::Name, m_name}})
            && ok;
    ok = m_element.submitAll(m_regions) && ok;
    // The regions' ids exist by now.
    ok = m_element.submitAll(m_links) && ok;
    for (ExpressionPattern *pattern : patterns) {
        if (pattern->submit(db) <= 0)
            ok = false;
    }
    if (m_imagesLoaded)
        ok = m_element.submitAll(m_images) && ok;
    if (!m_element.endSubmit(ok))
        return 0;
    return m_element.id();
}

QList<ExpressionPattern *> Morphology::patternsToWrite(DB *db) const
{
    // Patterns read for showing and never changed stay as stored: a
    // morphology with thousands of them saves as fast as one without. Those
    // never made are unchanged.
    QList<ExpressionPattern *> patterns;
    if (!m_patternsLoaded && !m_unmade)
        return patterns;
    for (ExpressionPattern *pattern : m_expressionPatterns) {
        if (pattern && pattern->needsSubmit(db))
            patterns << pattern;
    }
    return patterns;
}

bool Morphology::erase()
{
    ensureImagesLoaded();
    ensurePatternsLoaded();
    // The species is shared by other morphologies: it stays.
    return m_element.erase({}, m_links, m_regions, m_images, m_expressionPatterns);
}

Region *Morphology::addRegion(RegionType *type)
{
    auto *region = new Region(this, type);
    m_regions << region;
    return region;
}

RegionsLink *Morphology::addLink(Region *from, Region *to, double dist, double angle, double ratio)
{
    if (!from || !to || from == to)
        return nullptr;
    auto *link = new RegionsLink(from, to, dist, angle, ratio);
    m_links << link;
    return link;
}

void Morphology::addExpressionPattern(ExpressionPattern *pattern)
{
    // The list must hold the stored patterns before a new one joins them.
    ensurePatternsLoaded();
    if (!pattern || m_expressionPatterns.contains(pattern))
        return;
    // Saved with this morphology, it must point to it.
    if (!pattern->morphology())
        pattern->setMorphology(this);
    m_expressionPatterns << pattern;
}

MorphologyImage *Morphology::addImage(const QByteArray &bytes)
{
    ensureImagesLoaded();
    auto *image = new MorphologyImage(this, bytes);
    m_images << image;
    return image;
}

MorphologyImage *Morphology::image(int i) const
{
    ensureImagesLoaded();
    if (i < 0 || i >= m_images.size())
        return nullptr;
    return m_images.at(i);
}

int Morphology::nImages() const
{
    ensureImagesLoaded();
    return m_images.size();
}

QList<MorphologyImage *> Morphology::images() const
{
    ensureImagesLoaded();
    return m_images;
}

QList<ExpressionPattern *> Morphology::expressionPatterns() const
{
    ensurePatternsLoaded();
    return m_expressionPatterns;
}

int Morphology::expressionPatternCount() const
{
    ensurePatternIdsRead();
    return int(m_expressionPatterns.size());
}

ExpressionPattern *Morphology::madeExpressionPattern(int index) const
{
    ensurePatternIdsRead();
    return index >= 0 && index < m_expressionPatterns.size() ? m_expressionPatterns.at(index)
                                                             : nullptr;
}

ExpressionPattern *Morphology::expressionPattern(int index) const
{
    ensurePatternIdsRead();
    if (index < 0 || index >= m_expressionPatterns.size())
        return nullptr;
    ExpressionPattern *pattern = m_expressionPatterns.at(index);
    if (!pattern && m_unmade) {
        // Made from what the load found: nothing is read until it is used.
        auto *self = const_cast<Morphology *>(this);
        pattern = new ExpressionPattern(self, m_unmade->ids.at(index), m_element.db(),
                                        ExpressionPattern::ReadOnFirstUse, m_unmade->known);
        self->m_expressionPatterns[index] = pattern;
    }
    return pattern;
}

void Morphology::loadImages()
{
    if (m_imagesLoaded)
        return;
    if (m_element.id() > 0 && m_element.db()) {
        m_element.selectChildren(Schema::MorphologyImage::table);
        while (m_element.nextChild())
            m_images << new MorphologyImage(this, m_element);
        m_element.clearQueries();
    }
    m_imagesLoaded = true;
}

void Morphology::loadExpressionPatterns()
{
    if (m_patternsLoaded)
        return;
    ensurePatternIdsRead();
    for (int i = 0; i < m_expressionPatterns.size(); ++i)
        expressionPattern(i);
    m_unmade.reset();
    m_patternsLoaded = true;
}

void Morphology::ensurePatternIdsRead() const
{
    if (m_patternsLoaded || m_unmade)
        return;
    auto *self = const_cast<Morphology *>(this);
    self->m_unmade = std::make_unique<UnmadePatterns>();
    if (m_element.id() > 0 && m_element.db())
        self->loadUnreadPatterns();
}

void Morphology::loadUnreadPatterns()
{
    // Each pattern's row lies on a page of its own: a wild type's thousands
    // are known by id until one is used. The rows whose gene or publication
    // is missing or no id are read now, lightly, so that the morphology
    // tells what is wrong and its OK knows what they name.
    DB *db = m_element.db();
    QVector<int> ids;
    QSet<int> toRead;
    // Below a few hundred patterns the index scans cost more than the rows.
    const int scannedFrom = 200;
    bool found = false;
    // Indexes that lead with the morphology, the gene and the publication
    // give the ids and the references without reading a pattern's row.
    if (db->indexesLeadWith(QString::fromLatin1(Schema::ExpressionPattern::table),
                            {Schema::ExpressionPattern::Morphology, Schema::ExpressionPattern::Gene,
                             Schema::ExpressionPattern::Publication})) {
        // The index alone gives the ids, and scans of the others the rows
        // to read.
        m_element.selectChildColumns({QStringLiteral("Id")}, Schema::ExpressionPattern::table);
        while (m_element.nextChild())
            ids << m_element.childValue(0).toInt();
        found = ids.size() >= scannedFrom && ExpressionPattern::findUnnamedReferences(db, &toRead);
    }
    if (!found) {
        // One pass over the rows, beside each id whether it must be read.
        ids.clear();
        toRead.clear();
        m_element.selectChildColumns({QStringLiteral("Id"), ExpressionPattern::unnamedReferences()},
                                     Schema::ExpressionPattern::table);
        while (m_element.nextChild()) {
            const int id = m_element.childValue(0).toInt();
            ids << id;
            if (m_element.childValue(1).toInt() != 0)
                toRead.insert(id);
        }
    }
    // The others are made when asked for.
    m_unmade->known = std::make_shared<ExpressionPattern::References>();
    m_unmade->ids = ids;
    m_expressionPatterns.reserve(ids.size());
    for (int id : qAsConst(ids)) {
        m_expressionPatterns << (toRead.contains(id) ? new ExpressionPattern(
                                         this, id, db, ExpressionPattern::WithoutDrawingAndChildren,
                                         m_unmade->known.get())
                                                     : nullptr);
    }
    m_element.clearQueries();
}

// Reading what was not read yet changes no value: callers holding a const
// morphology may trigger it.
void Morphology::ensureImagesLoaded() const
{
    if (!m_imagesLoaded)
        const_cast<Morphology *>(this)->loadImages();
}

void Morphology::ensurePatternsLoaded() const
{
    if (!m_patternsLoaded)
        const_cast<Morphology *>(this)->loadExpressionPatterns();
}

bool Morphology::removeRegion(Region *region)
{
    return m_element.takeChild(m_regions, region, [](Region *child) { child->detach(); });
}

bool Morphology::removeLink(RegionsLink *link)
{
    return m_element.takeChild(m_links, link, [](RegionsLink *child) { child->detach(); });
}

bool Morphology::removeExpressionPattern(ExpressionPattern *pattern)
{
    // A list not read yet holds no object a caller could name.
    if (m_unmade && pattern)
        ensurePatternsLoaded();
    return m_patternsLoaded
            && m_element.takeChild(m_expressionPatterns, pattern,
                                   [](ExpressionPattern *child) { child->detach(); });
}

bool Morphology::removeImage(MorphologyImage *image)
{
    return m_imagesLoaded && m_element.takeChild(m_images, image, [](MorphologyImage *child) {
        child->detach();
    });
}

void Morphology::removeAllChildren()
{
    ensurePatternsLoaded();
    ensureImagesLoaded();
    for (int i = m_links.size() - 1; i >= 0; --i)
        removeLink(m_links.at(i));
    for (int i = m_regions.size() - 1; i >= 0; --i)
        removeRegion(m_regions.at(i));
    for (int i = m_expressionPatterns.size() - 1; i >= 0; --i)
        removeExpressionPattern(m_expressionPatterns.at(i));
    m_expressionPatterns.clear();
    delete m_species;
    m_species = nullptr;
    for (int i = m_images.size() - 1; i >= 0; --i)
        removeImage(m_images.at(i));
}

void Morphology::replaceContents(const Morphology &other)
{
    if (this == &other)
        return;
    other.ensureImagesLoaded();
    other.ensurePatternsLoaded();
    removeAllChildren();
    copyContents(other, false);
}

void Morphology::replaceBodyPlan(const Morphology &other)
{
    if (this == &other)
        return;
    ensureImagesLoaded();
    for (int i = m_links.size() - 1; i >= 0; --i)
        removeLink(m_links.at(i));
    for (int i = m_regions.size() - 1; i >= 0; --i)
        removeRegion(m_regions.at(i));
    for (int i = m_images.size() - 1; i >= 0; --i)
        removeImage(m_images.at(i));
    copyBodyPlan(other, false);
}

void Morphology::setSpecies(Species *species)
{
    if (species == m_species)
        return;
    delete m_species;
    m_species = species;
}

bool Morphology::operator==(const Morphology &other) const
{
    if (!sameBodyPlan(other))
        return false;
    ensurePatternsLoaded();
    other.ensurePatternsLoaded();
    if (m_expressionPatterns.size() != other.m_expressionPatterns.size())
        return false;
    for (int i = 0; i < m_expressionPatterns.size(); ++i) {
        if (!(*m_expressionPatterns.at(i) == *other.m_expressionPatterns.at(i)))
            return false;
    }
    return true;
}

bool Morphology::sameBodyPlan(const Morphology &other) const
{
    const QString speciesName = m_species ? m_species->name() : QString();
    const QString otherSpeciesName = other.m_species ? other.m_species->name() : QString();
    if (m_name != other.m_name || m_regions.size() != other.m_regions.size()
        || speciesName != otherSpeciesName || m_links.size() != other.m_links.size())
        return false;
    for (int i = 0; i < m_regions.size(); ++i) {
        if (!(*m_regions.at(i) == *other.m_regions.at(i)))
            return false;
    }
    for (int i = 0; i < m_links.size(); ++i) {
        if (!(*m_links.at(i) == *other.m_links.at(i)))
            return false;
    }
    ensureImagesLoaded();
    other.ensureImagesLoaded();
    if (m_images.size() != other.m_images.size())
        return false;
    for (int i = 0; i < m_images.size(); ++i) {
        if (!(*m_images.at(i) == *other.m_images.at(i)))
            return false;
    }
    return true;
}

} // namespace KestrinLab
