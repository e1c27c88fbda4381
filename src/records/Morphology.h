#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

namespace KestrinLab {

class ExpressionPattern;
class MorphologyImage;
class Region;
class RegionType;
class RegionsLink;
class Species;

// One worm body plan: name, species, regions with their links, parameters
// and organs, pictures, and the expression patterns drawn over it. Images
// and patterns of a loaded morphology are read on first use.
class Morphology : public DBElement
{
public:
    Morphology();
    Morphology(int id, DB *db, bool loadImages = false);
    Morphology(const Morphology &other, bool copyId);
    // Becomes the same stored row as other, with copies of all it holds.
    Morphology &operator=(const Morphology &other);
    ~Morphology() override;

    int id() const override;
    // What could not be read of the morphology and what it read since
    // (its images and patterns); a morphology read incompletely is not saved.
    QStringList readFaults() const { return m_element.readFaults(); }
    int submit(DB *db) override;
    bool erase() override;
    DB *db() const { return m_element.db(); }

    Region *addRegion(RegionType *type);
    RegionsLink *addLink(Region *from, Region *to, double dist, double angle, double ratio);
    // Takes ownership of the pattern itself.
    void addExpressionPattern(ExpressionPattern *pattern);
    MorphologyImage *addImage(const QByteArray &bytes);
    MorphologyImage *image(int i) const;
    int nImages() const;
    QList<MorphologyImage *> images() const;
    void loadImages();
    void loadExpressionPatterns();

    bool removeRegion(Region *region);
    bool removeLink(RegionsLink *link);
    bool removeExpressionPattern(ExpressionPattern *pattern);
    bool removeImage(MorphologyImage *image);
    // Schedules every child for erase and drops the species.
    void removeAllChildren();
    // The old children are erased and copies of the other's inserted at the
    // next save; the id stays.
    void replaceContents(const Morphology &other);
    // The same for the body plan alone (name, species, regions, links,
    // images): the patterns drawn on it, read or not, stay as they are.
    void replaceBodyPlan(const Morphology &other);

    // Takes ownership; the current species object is deleted.
    void setSpecies(Species *species);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Species *species() const { return m_species; }
    QList<Region *> regions() const { return m_regions; }
    QList<RegionsLink *> links() const { return m_links; }
    // Every pattern, each made when it was not yet.
    QList<ExpressionPattern *> expressionPatterns() const;
    // A wild type's thousands are known by id: one is made when asked for.
    int expressionPatternCount() const;
    ExpressionPattern *expressionPattern(int index) const;
    // The index-th pattern when made, or null: one not made is one the load
    // found naming its gene and publication.
    ExpressionPattern *madeExpressionPattern(int index) const;
    bool imagesLoaded() const { return m_imagesLoaded; }
    // Whether every pattern is made.
    bool patternsLoaded() const { return m_patternsLoaded; }

    // Content only: ids and libraries play no part.
    bool operator==(const Morphology &other) const;
    bool operator!=(const Morphology &other) const { return !(*this == other); }
    // The same without the patterns, which are not read for it.
    bool sameBodyPlan(const Morphology &other) const;

private:
    // The ids of the patterns not made yet, and what they share once made.
    struct UnmadePatterns;

    void loadUnreadPatterns();
    void ensurePatternIdsRead() const;
    void ensureImagesLoaded() const;
    void ensurePatternsLoaded() const;
    void copyContents(const Morphology &other, bool copyId);
    void copyBodyPlan(const Morphology &other, bool copyId);
    void deleteContents();
    Species *speciesToWrite() const;
    // The patterns a save into db writes: those made and not as stored.
    QList<ExpressionPattern *> patternsToWrite(DB *db) const;

    QString m_name;
    QList<Region *> m_regions;
    QList<ExpressionPattern *> m_expressionPatterns;
    QList<RegionsLink *> m_links;
    Species *m_species = nullptr;
    QList<MorphologyImage *> m_images;
    bool m_imagesLoaded = true;
    bool m_patternsLoaded = true;
    // While some patterns are known by id alone: their places in
    // m_expressionPatterns are null.
    std::unique_ptr<UnmadePatterns> m_unmade;
    DBElementData m_element;
};

} // namespace KestrinLab
