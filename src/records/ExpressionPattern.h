#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <memory>

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>

namespace KestrinLab {

class AnnotatedOntologyTerm;
class ExpressionImage;
class ExpressionPatternOrgan;
class Gene;
class Morphology;
class OrganExpression;
class Publication;
class RegionExpression;
class RegionType;

// The expression of one gene drawn over one morphology, as one publication
// reports it. The pattern owns its gene, publication and children; its
// morphology is owned only when its own load loaded it, and then shared
// with every pattern that copies the pointer by assignment or
// replaceContents, so the last of them frees it.
class ExpressionPattern : public DBElement
{
public:
    ExpressionPattern();
    explicit ExpressionPattern(Morphology *morphology);
    // Loads the pattern and its morphology (without images and patterns).
    ExpressionPattern(int id, DB *db);
    // Loads the pattern onto a morphology the caller already has (not owned);
    // references and organ pictures found in known are not read again.
    struct References;
    ExpressionPattern(int id, DB *db, Morphology *morphology, References *known = nullptr);
    // From the morphology's current child row; used by the morphology's load.
    ExpressionPattern(Morphology *morphology, DBElementData &morphologyData);
    // The genes and publications read so far, by id, which a pattern naming
    // one of them shares instead of reading it, and the organ pictures, which
    // its organs copy.
    struct References
    {
        QHash<int, std::shared_ptr<const Gene>> genes;
        QHash<int, std::shared_ptr<const Publication>> publications;
        QHash<int, const OrganExpression *> organExpressions;
    };
    // A pattern known by its id alone, whose gene and publication the load
    // found stored: its row is read lightly on first use. The patterns of
    // one load share known.
    enum Unread { ReadOnFirstUse };
    ExpressionPattern(Morphology *morphology, int id, DB *db, Unread,
                      const std::shared_ptr<References> &known);
    // The row read by its id without its drawing and child rows, which are
    // read on first use.
    enum Light { WithoutDrawingAndChildren };
    ExpressionPattern(Morphology *morphology, int id, DB *db, Light, References *known);
    // The patterns that must be read to tell whether they name a gene and a
    // publication, or what is wrong with them: the gene or publication
    // column holds no stored row's id. False when they could not be found.
    static bool findUnnamedReferences(DB *db, QSet<int> *ids);
    // The same for one row at a time: an expression of its columns that is
    // 1 for such a row.
    static QString unnamedReferences();
    ExpressionPattern(const ExpressionPattern &other, Morphology *morphology, bool copyIds);
    // Becomes the same stored row as other, on the other's morphology.
    ExpressionPattern &operator=(const ExpressionPattern &other);
    ~ExpressionPattern() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    DB *db() const { return m_element.db(); }
    // False only for a pattern loaded from db and not changed since through
    // its own operations: its morphology's save leaves it as stored. Changes
    // made through a child's own setters are not seen; whoever makes them
    // saves the pattern itself (as the pattern dialog's callers do).
    bool needsSubmit(DB *db) const override;
    // What could not be read of the pattern, its references and children;
    // a pattern read incompletely is not saved.
    QStringList readFaults() const { return m_element.readFaults(); }
    // Whether its save into db is refused for that, before any statement
    // (the pattern is read whole first): the reason is then db's last error
    // and in out.log.
    bool refuseIfIncomplete(DB *db);
    // False while the drawing and child rows of a lightly read pattern are
    // still unread; every reader of them reads them first.
    bool isWhole() const { return m_whole; }
    void ensureWhole() const;
    // Both references are set, as stored or as changed since; an unread
    // pattern is not read for it.
    bool namesGeneAndPublication() const;

    Morphology *morphology() const { return m_morphology; }
    // The owning handle when the pattern shares ownership of its morphology.
    std::shared_ptr<Morphology> sharedMorphology() const { return m_ownedMorphology; }
    // A gene or publication shared with the other patterns of its load
    // becomes the pattern's own copy on first request.
    Gene *gene() const;
    Publication *publication() const;
    QString comment() const
    {
        ensureRead();
        return m_comment;
    }
    QByteArray drawing() const
    {
        ensureWhole();
        return m_drawing;
    }
    QColor color() const
    {
        ensureWhole();
        return m_color;
    }
    bool hasDrawing() const
    {
        ensureRead();
        return m_hasDrawing;
    }
    QList<ExpressionPatternOrgan *> organs() const
    {
        ensureWhole();
        return m_organs;
    }
    QList<ExpressionImage *> images() const
    {
        ensureWhole();
        return m_images;
    }
    QList<AnnotatedOntologyTerm *> annotatedTerms() const
    {
        ensureWhole();
        return m_annotatedTerms;
    }
    QList<RegionExpression *> regionExpressions() const
    {
        ensureWhole();
        return m_regionExpressions;
    }

    void setMorphology(Morphology *morphology);
    // Take ownership; the current object is deleted.
    void setGene(Gene *gene);
    void setPublication(Publication *publication);
    void setComment(const QString &comment)
    {
        ensureWhole();
        m_comment = comment;
        m_untouched = false;
    }
    void setColor(const QColor &color)
    {
        ensureWhole();
        m_color = color;
        m_untouched = false;
    }
    // Stores the PNG encoding of the pixmap.
    void setDrawing(const QPixmap &drawing);
    void setDrawingBytes(const QByteArray &bytes);

    ExpressionPatternOrgan *addOrgan(OrganExpression *organExpression);
    // The image was made with this pattern as its parent; the pattern owns it.
    void addExpressionImage(ExpressionImage *image);
    AnnotatedOntologyTerm *addAnnotatedTerm(const QString &ontologyTerm, const QString &termName);
    RegionExpression *addRegionExpression(RegionType *regionType, qint32 percentage);
    bool removeOrgan(ExpressionPatternOrgan *organ);
    bool removeExpressionImage(ExpressionImage *image);
    bool removeAnnotatedTerm(AnnotatedOntologyTerm *term);
    bool removeRegionExpression(RegionExpression *regionExpression);
    void detach();

    // Keeps its own id; the current children are erased and copies of the
    // other's inserted at the next save.
    void replaceContents(const ExpressionPattern &other);

    // Colour, morphology and ids are not compared.
    bool operator==(const ExpressionPattern &other) const;
    bool operator!=(const ExpressionPattern &other) const { return !(*this == other); }

    static QColor defaultColor() { return QColor(0, 255, 0); }

private:
    void ensureRead() const
    {
        if (m_unread)
            const_cast<ExpressionPattern *>(this)->readUnread();
    }
    static QStringList lightColumns();
    void readLightly(References *known);
    void readUnread();
    void load(DB *db, References *known = nullptr);
    void loadRow(DB *db, References *known = nullptr);
    void loadChildren(References *known = nullptr);
    void loadWhole();
    static const ExpressionPattern &whole(const ExpressionPattern &pattern);
    void copyContents(const ExpressionPattern &other, bool copyIds);
    void deleteContents();
    void takeMorphology(Morphology *morphology, const std::shared_ptr<Morphology> &owner);

    Morphology *m_morphology = nullptr;
    std::shared_ptr<Morphology> m_ownedMorphology;
    // At most one of each pair is set: owned, or shared read-only with the
    // patterns of one load until gene() or publication() asks for it.
    mutable Gene *m_gene = nullptr;
    mutable std::shared_ptr<const Gene> m_sharedGene;
    mutable Publication *m_publication = nullptr;
    mutable std::shared_ptr<const Publication> m_sharedPublication;
    QString m_comment;
    QByteArray m_drawing;
    QColor m_color = defaultColor();
    bool m_hasDrawing = false;
    QList<ExpressionPatternOrgan *> m_organs;
    QList<ExpressionImage *> m_images;
    QList<AnnotatedOntologyTerm *> m_annotatedTerms;
    QList<RegionExpression *> m_regionExpressions;
    bool m_untouched = false;
    bool m_whole = true;
    // Nothing of the row is read yet; the load's shared references wait.
    bool m_unread = false;
    std::shared_ptr<References> m_unreadReferences;
    DBElementData m_element;
};

} // namespace KestrinLab
