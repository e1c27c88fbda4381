/*
 * An expression pattern of a morphology: gene and publication references, a comment, a colour, a
 * drawing, and lists of organs, images, annotated terms and region expressions. A pattern can be
 * read whole, read lightly (the row without drawing, colour or children), or left unread until
 * first used. m_unread and m_whole track how much is read, and ensureWhole completes the read
 * before any full reader or any change. Within one load, gene and publication records can be
 * shared between patterns through the References caches; gene() and publication() swap a shared
 * record for a private copy. Every change clears m_untouched, which makes needsSubmit report that
 * the pattern must be written.
 */
#include "ExpressionPattern.h"

#include "AnnotatedOntologyTerm.h"
#include "ExpressionImage.h"
#include "ExpressionPatternOrgan.h"
#include "Gene.h"
#include "Morphology.h"
#include "Publication.h"
#include "RegionExpression.h"
#include "Schema.h"

#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>

namespace KestrinLab {

namespace {

// Null equals only null: one missing and one present gives false, and two present records are
// compared by value.
template<typename T>
bool sameOrBothMissing(const T *a, const T *b)
{
    if (!a || !b)
        return a == b;
    return *a == *b;
}

// Walks a's length and indexes b, so the caller must check the sizes first, as operator== does.
// The comparison depends on order.
template<typename T>
bool listsEqual(const QList<T *> &a, const QList<T *> &b)
{
    for (int i = 0; i < a.size(); ++i) {
        if (!(*a.at(i) == *b.at(i)))
            return false;
    }
    return true;
}

// A reference read once per load: later patterns naming the same row share
// it. A row read with faults is not lent, so each pattern notes its own.
template<typename T>
void shareReference(int id, DB *db, QHash<int, std::shared_ptr<const T>> *known, T **own,
                    std::shared_ptr<const T> *shared)
{
    *own = nullptr;
    // Both outputs are cleared first, so an id of 0 or less leaves the pattern with no record at
    // all.
    shared->reset();
    if (id <= 0)
        return;
    if (known) {
        *shared = known->value(id);
        if (*shared)
            return;
    }
    // The fault count is compared before and after the record is built. For example, 3 before and
    // 4 after means the read faulted, so the record stays private and is not cached. Without a
    // cache or a db, the record is private too.
    const int faults = db ? db->readFaultCount() : 0;
    T *record = new T(id, db);
    if (known && db && db->readFaultCount() == faults) {
        shared->reset(record);
        known->insert(id, *shared);
    } else {
        *own = record;
    }
}

// A shared reference is never changed: whoever asks for it gets a copy of
// the same row to own.
template<typename T>
T *ownReference(T *&own, std::shared_ptr<const T> &shared)
{
    // The first request replaces the shared record with a private copy that keeps its ids and
    // drops the share. Later calls return that same private copy.
    if (shared) {
        own = new T(*shared, true);
        shared.reset();
    }
    return own;
}

template<typename T>
const T *readOnly(const T *own, const std::shared_ptr<const T> &shared)
{
    // Gives the private record if there is one, else the shared one, else null, without copying
    // anything.
    return own ? own : shared.get();
}

// One string for every pattern: a wild type lists thousands.
const QString &tableName()
{
    static const QString name = QString::fromLatin1(Schema::ExpressionPattern::table);
    return name;
}

// A child taken out of the pattern forgets it.
const auto detachFromPattern = [](auto *child) { child->setPattern(nullptr); };

} // namespace

ExpressionPattern::ExpressionPattern()
    : m_element(tableName())
{ }

ExpressionPattern::ExpressionPattern(Morphology *morphology)
    : m_morphology(morphology)
    , m_element(tableName())
{ }

// A full read of the row, the drawing and all children, without shared caches.
ExpressionPattern::ExpressionPattern(int id, DB *db)
    : m_element(tableName(), id, db)
{
    load(db);
}

// Like the id constructor, but gene, publication and organ references come from the caches in
// known when present.
ExpressionPattern::ExpressionPattern(int id, DB *db, Morphology *morphology, References *known)
    : m_morphology(morphology)
    , m_element(tableName(), id, db)
{
    load(db, known);
}

// Reads the morphology's current child row and uses the db of that row.
ExpressionPattern::ExpressionPattern(Morphology *morphology, DBElementData &morphologyData)
    : m_morphology(morphology)
    , m_element(tableName(), morphologyData)
{
    load(m_element.db());
}

// The row and drawing are read before the children, and clearQueries comes only after the last
// child. Marking the pattern untouched at the end means a pattern that was only loaded needs no
// write.
void ExpressionPattern::load(DB *db, References *known)
{
    loadRow(db, known);
    m_drawing = m_element.value(Schema::ExpressionPattern::Drawing).toByteArray();
    loadChildren(known);
    m_element.clearQueries();
    m_untouched = true;
}

// Nothing is read here. Keeping the shared_ptr keeps the caches alive until the deferred read uses
// them.
ExpressionPattern::ExpressionPattern(Morphology *morphology, int id, DB *db, Unread,
                                     const std::shared_ptr<References> &known)
    : m_morphology(morphology)
    , m_element(tableName(), id, db)
{
    // Its read begins when it is first used.
    m_element.clearQueries();
    m_whole = false;
    m_unread = true;
    m_untouched = true;
    m_unreadReferences = known;
}

ExpressionPattern::ExpressionPattern(Morphology *morphology, int id, DB *db, Light,
                                     References *known)
    : m_morphology(morphology)
    , m_element(tableName(), id, db)
{
    readLightly(known);
}

// Every column keeps its position, so row values stay at the same indexes. The drawing and colour
// are replaced by NULL under their own names; for example, the drawing is selected as "NULL AS "
// followed by its column name.
QStringList ExpressionPattern::lightColumns()
{
    QStringList columns;
    for (const Schema::Column &column : Schema::ExpressionPattern::columns) {
        // Positions stay those of the table's rows. The colour stands after
        // the drawing in the row: reading it walks the drawing's pages, so
        // it comes with the drawing.
        const bool unread = column.position == Schema::ExpressionPattern::Drawing.position
                || column.position == Schema::ExpressionPattern::Color.position;
        columns << (unread ? QStringLiteral("NULL AS ") + QString(column) : QString(column));
    }
    return columns;
}

// m_unread is cleared first, so the read is not started again. m_whole stays false, so a later
// ensureWhole fetches the drawing, colour and children.
void ExpressionPattern::readLightly(References *known)
{
    m_unread = false;
    m_element.beginRead();
    m_element.selectRowColumns(lightColumns());
    loadRow(m_element.db(), known);
    m_element.clearQueries();
    m_whole = false;
    m_untouched = true;
}

// Moving the pointer out drops the pattern's own hold on the caches. The local copy keeps them
// alive for this one read.
void ExpressionPattern::readUnread()
{
    const std::shared_ptr<References> known = std::move(m_unreadReferences);
    readLightly(known.get());
}

// Adds to ids the Id of every pattern whose gene or publication value is NULL, below 1, above
// 2147483647, or an id with no row in the referenced table. It returns false when a query fails or
// a read stops with an error; ids found before that point stay in the set.
bool ExpressionPattern::findUnnamedReferences(DB *db, QSet<int> *ids)
{
    // A light read of any other row gives both references without a fault.
    // Ranges of the index find NULL, what is no id and texts; the distinct
    // values find ids of rows that are missing or numbers that are no
    // integer.
    const std::pair<Schema::Column, const char *> references[]
            = {{Schema::ExpressionPattern::Gene, Schema::Gene::table},
               {Schema::ExpressionPattern::Publication, Schema::Publication::table}};
    for (const auto &[column, referenced] : references) {
        const QString name = column;
        const QString table = QLatin1String(referenced);
        QSqlQuery unnamed(db->database());
        // %1 is the reference column and %2 is the referenced table; both come from Schema, not
        // from user input.
        if (!unnamed.exec(
                    QStringLiteral(
                            "SELECT Id FROM ExpressionPattern WHERE %1 IS NULL OR %1 < 1 OR %1 > "
                            "2147483647 OR %1 IN (SELECT d.%1 FROM (SELECT DISTINCT %1 FROM "
                            "ExpressionPattern) AS d WHERE NOT EXISTS (SELECT 1 FROM %2 WHERE "
                            "%2.Id = "
                            "d.%1))")
                            .arg(name, table)))
            return false;
        while (unnamed.next())
            ids->insert(unnamed.value(0).toInt());
        if (unnamed.lastError().isValid())
            return false;
    }
    return true;
}

QString ExpressionPattern::unnamedReferences()
{
    // A reference counts as named only when it is an integer in 1..2147483647 and a row with that
    // Id exists in the referenced table.
    const QString named = QStringLiteral(
            "(typeof(ExpressionPattern.%1) = 'integer' AND ExpressionPattern.%1 BETWEEN 1 AND "
            "2147483647 AND EXISTS (SELECT 1 FROM %2 WHERE %2.Id = ExpressionPattern.%1))");
    // The Unnamed column is true when either the gene or the publication is not named.
    return QStringLiteral("NOT (%1 AND %2) AS Unnamed")
            .arg(named.arg(QString(Schema::ExpressionPattern::Gene),
                           QLatin1String(Schema::Gene::table)),
                 named.arg(QString(Schema::ExpressionPattern::Publication),
                           QLatin1String(Schema::Publication::table)));
}

bool ExpressionPattern::namesGeneAndPublication() const
{
    // An unread pattern answers true without reading anything.
    if (m_unread)
        return true;
    return readOnly(m_gene, m_sharedGene) && readOnly(m_publication, m_sharedPublication);
}

void ExpressionPattern::loadRow(DB *db, References *known)
{
    // A NULL reference stays without a record: saving writes NULL again.
    shareReference(m_element.idValue(Schema::ExpressionPattern::Gene), db,
                   known ? &known->genes : nullptr, &m_gene, &m_sharedGene);
    shareReference(m_element.idValue(Schema::ExpressionPattern::Publication), db,
                   known ? &known->publications : nullptr, &m_publication, &m_sharedPublication);
    m_comment = m_element.value(Schema::ExpressionPattern::Comment).toString();
    // A light read gives NULL here, so the colour stays invalid until loadWhole reads it.
    m_color = QColor(m_element.value(Schema::ExpressionPattern::Color).toString());
    m_hasDrawing = true;
    // A morphology is loaded only when the pattern was not given one and the row names a positive
    // id. The pattern then holds it through m_ownedMorphology.
    if (!m_morphology) {
        const int morphologyId = m_element.idValue(Schema::ExpressionPattern::Morphology);
        if (morphologyId > 0) {
            // Without images and without its other patterns.
            m_ownedMorphology = std::make_shared<Morphology>(morphologyId, db, false);
            m_morphology = m_ownedMorphology.get();
        }
    }
}

void ExpressionPattern::loadChildren(References *known)
{
    // Only organs use a cache from known. Each child reads m_element's current child row, so it
    // must be built before the next nextChild.
    m_element.selectChildren(Schema::ExpressionPatternOrgan::table);
    while (m_element.nextChild()) {
        m_organs << new ExpressionPatternOrgan(this, m_element,
                                               known ? &known->organExpressions : nullptr);
    }
    m_element.selectChildren(Schema::ExpressionImage::table);
    while (m_element.nextChild())
        m_images << new ExpressionImage(this, m_element);
    m_element.selectChildren(Schema::AnnotatedOntologyTerm::table);
    while (m_element.nextChild())
        m_annotatedTerms << new AnnotatedOntologyTerm(this, m_element);
    m_element.selectChildren(Schema::RegionExpression::table);
    while (m_element.nextChild())
        m_regionExpressions << new RegionExpression(this, m_element);
}

// Reading what was not read yet changes no value: const readers may do it.
void ExpressionPattern::ensureWhole() const
{
    if (!m_whole)
        const_cast<ExpressionPattern *>(this)->loadWhole();
}

void ExpressionPattern::loadWhole()
{
    // An unread pattern gets its light read first, so its row and references are present before
    // the rest is read.
    if (m_unread)
        readUnread();
    // m_whole is set before the early return, so a pattern that has no stored row or no db does
    // not try again.
    m_whole = true;
    if (m_element.id() <= 0 || !m_element.db())
        return;
    // The row afresh for its drawing and colour; what this read finds wrong
    // is noted as the pattern's own.
    m_drawing = m_element.value(Schema::ExpressionPattern::Drawing).toByteArray();
    m_color = QColor(m_element.value(Schema::ExpressionPattern::Color).toString());
    // One of a wild type's many, read as its card comes into sight: in a
    // library without indexes the cards share one read of each child table.
    DB *db = m_element.db();
    db->beginListedChildRows();
    loadChildren();
    db->endListedChildRows();
    m_element.clearQueries();
}

const ExpressionPattern &ExpressionPattern::whole(const ExpressionPattern &pattern)
{
    pattern.ensureWhole();
    return pattern;
}

ExpressionPattern::ExpressionPattern(const ExpressionPattern &other, Morphology *morphology,
                                     bool copyIds)
    : m_element(whole(other).m_element, copyIds)
{
    takeMorphology(morphology, other.m_ownedMorphology);
    copyContents(other, copyIds);
}

// The copy keeps other's ids (true) and is marked touched, so the next save writes it.
ExpressionPattern &ExpressionPattern::operator=(const ExpressionPattern &other)
{
    if (this == &other)
        return *this;
    other.ensureWhole();
    deleteContents();
    m_whole = true;
    m_element = other.m_element;
    takeMorphology(other.m_morphology, other.m_ownedMorphology);
    copyContents(other, true);
    m_untouched = false;
    return *this;
}

ExpressionPattern::~ExpressionPattern()
{
    deleteContents();
    // A morphology it loaded itself is released with m_ownedMorphology.
}

// Three cases: the same morphology held by owner is shared; the same morphology this pattern
// already holds is kept; anything else drops the hold. For example, when another pattern owns M
// and this pattern is pointed at M, both hold M.
void ExpressionPattern::takeMorphology(Morphology *morphology,
                                       const std::shared_ptr<Morphology> &owner)
{
    // A pattern that points to a morphology some pattern loaded for itself
    // keeps it alive as long as it points to it.
    if (morphology && owner && owner.get() == morphology)
        m_ownedMorphology = owner;
    else if (!(morphology && m_ownedMorphology && m_ownedMorphology.get() == morphology))
        m_ownedMorphology.reset();
    m_morphology = morphology;
}

// The lists are cleared and the pointers nulled after deleting, so a later copy or the destructor
// does not delete them twice. Dropping a shared record only releases this pattern's share.
void ExpressionPattern::deleteContents()
{
    qDeleteAll(m_organs);
    m_organs.clear();
    qDeleteAll(m_images);
    m_images.clear();
    qDeleteAll(m_annotatedTerms);
    m_annotatedTerms.clear();
    qDeleteAll(m_regionExpressions);
    m_regionExpressions.clear();
    delete m_publication;
    m_publication = nullptr;
    m_sharedPublication.reset();
    delete m_gene;
    m_gene = nullptr;
    m_sharedGene.reset();
}

// Gene and publication are copied with their ids kept, while the children follow copyIds. With
// false the children become new rows at the next save.
void ExpressionPattern::copyContents(const ExpressionPattern &other, bool copyIds)
{
    m_comment = other.m_comment;
    m_color = other.m_color;
    m_hasDrawing = other.m_hasDrawing;
    m_drawing = other.m_drawing;
    // Still the same gene and publication rows.
    const Gene *gene = readOnly(other.m_gene, other.m_sharedGene);
    m_gene = gene ? new Gene(*gene, true) : nullptr;
    const Publication *publication = readOnly(other.m_publication, other.m_sharedPublication);
    m_publication = publication ? new Publication(*publication, true) : nullptr;
    for (const ExpressionPatternOrgan *organ : other.m_organs)
        m_organs << new ExpressionPatternOrgan(*organ, this, copyIds);
    for (const AnnotatedOntologyTerm *term : other.m_annotatedTerms)
        m_annotatedTerms << new AnnotatedOntologyTerm(*term, this, copyIds);
    for (const ExpressionImage *image : other.m_images)
        m_images << new ExpressionImage(*image, this, copyIds);
    for (const RegionExpression *regionExpression : other.m_regionExpressions)
        m_regionExpressions << new RegionExpression(*regionExpression, this, copyIds);
}

// The caller gets a private record to change, so no other pattern sharing the row sees the change.
Gene *ExpressionPattern::gene() const
{
    ensureRead();
    return ownReference(m_gene, m_sharedGene);
}

Publication *ExpressionPattern::publication() const
{
    ensureRead();
    return ownReference(m_publication, m_sharedPublication);
}

int ExpressionPattern::id() const
{
    return m_element.id();
}

// No write is needed only when the pattern is untouched, already stored, and asked about the db it
// came from. For example, a pattern loaded from one db and asked about another reports true.
bool ExpressionPattern::needsSubmit(DB *db) const
{
    return !(m_untouched && m_element.id() > 0 && db == m_element.db());
}

bool ExpressionPattern::refuseIfIncomplete(DB *db)
{
    // The whole read comes first, so the children exist when the check looks at them.
    ensureWhole();
    return m_element.refuseIfIncomplete(db);
}

int ExpressionPattern::submit(DB *db)
{
    if (refuseIfIncomplete(db))
        return 0;
    // What is saved may be rolled back with an outer transaction: from now
    // on the pattern is written whenever its morphology is.
    m_untouched = false;
    bool ok = m_element.beginSubmit(db);
    DBElementData::Values values {{Schema::ExpressionPattern::Comment, m_comment},
                                  {Schema::ExpressionPattern::Drawing, m_drawing},
                                  {Schema::ExpressionPattern::Color, m_color.name(QColor::HexRgb)}};
    DBElementData::ParentLink parent;
    // The morphology is stored already; a pattern without one writes NULL.
    if (m_morphology)
        parent = {Schema::ExpressionPattern::Morphology, m_morphology};
    else
        values.insert(Schema::ExpressionPattern::Morphology, QVariant(QVariant::Int));
    // Calling gene() and publication() here swaps any shared reference for a private copy before
    // it is written.
    ok = m_element.submitFields(parent,
                                {{Schema::ExpressionPattern::Gene, gene()},
                                 {Schema::ExpressionPattern::Publication, publication()}},
                                values)
            && ok;
    // The children are submitted whatever ok says about the row.
    ok = m_element.submitAll(m_organs) && ok;
    ok = m_element.submitAll(m_images) && ok;
    ok = m_element.submitAll(m_annotatedTerms) && ok;
    ok = m_element.submitAll(m_regionExpressions) && ok;
    // When endSubmit reports failure the caller gets 0; otherwise it gets the stored id.
    if (!m_element.endSubmit(ok))
        return 0;
    return m_element.id();
}

bool ExpressionPattern::erase()
{
    ensureWhole();
    // Gene and publication rows stay: other records use them.
    return m_element.erase({}, m_organs, m_images, m_annotatedTerms, m_regionExpressions);
}

void ExpressionPattern::setMorphology(Morphology *morphology)
{
    ensureWhole();
    m_untouched = false;
    // With no owner passed, a morphology this pattern loaded is kept only when the same one is set
    // again.
    takeMorphology(morphology, nullptr);
}

void ExpressionPattern::setGene(Gene *gene)
{
    ensureWhole();
    m_untouched = false;
    // The pattern is marked touched even when the same gene is set again. Passing null deletes the
    // current gene and drops the share, so the next save writes NULL.
    if (gene && gene == m_gene)
        return;
    delete m_gene;
    m_gene = gene;
    m_sharedGene.reset();
}

void ExpressionPattern::setPublication(Publication *publication)
{
    ensureWhole();
    m_untouched = false;
    if (publication && publication == m_publication)
        return;
    delete m_publication;
    m_publication = publication;
    m_sharedPublication.reset();
}

void ExpressionPattern::setDrawing(const QPixmap &drawing)
{
    ensureWhole();
    m_untouched = false;
    // The pixmap is encoded as PNG into bytes. A pixmap that saves nothing leaves the drawing
    // empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    drawing.save(&buffer, "PNG");
    m_drawing = bytes;
    m_hasDrawing = true;
}

void ExpressionPattern::setDrawingBytes(const QByteArray &bytes)
{
    ensureWhole();
    m_untouched = false;
    m_drawing = bytes;
    m_hasDrawing = true;
}

ExpressionPatternOrgan *ExpressionPattern::addOrgan(OrganExpression *organExpression)
{
    ensureWhole();
    m_untouched = false;
    auto *organ = new ExpressionPatternOrgan(this, organExpression);
    m_organs << organ;
    return organ;
}

void ExpressionPattern::addExpressionImage(ExpressionImage *image)
{
    ensureWhole();
    m_untouched = false;
    // A null image or one already in the list is ignored. Otherwise the pattern takes the image
    // and becomes its parent.
    if (!image || m_images.contains(image))
        return;
    image->setPattern(this);
    m_images << image;
}

AnnotatedOntologyTerm *ExpressionPattern::addAnnotatedTerm(const QString &ontologyTerm,
                                                           const QString &termName)
{
    ensureWhole();
    m_untouched = false;
    auto *term = new AnnotatedOntologyTerm(this, ontologyTerm, termName);
    m_annotatedTerms << term;
    return term;
}

RegionExpression *ExpressionPattern::addRegionExpression(RegionType *regionType, qint32 percentage)
{
    ensureWhole();
    m_untouched = false;
    auto *regionExpression = new RegionExpression(this, regionType, percentage);
    m_regionExpressions << regionExpression;
    return regionExpression;
}

bool ExpressionPattern::removeOrgan(ExpressionPatternOrgan *organ)
{
    ensureWhole();
    m_untouched = false;
    // detachFromPattern clears the child's pattern pointer; the bool result comes from takeChild.
    return m_element.takeChild(m_organs, organ, detachFromPattern);
}

bool ExpressionPattern::removeExpressionImage(ExpressionImage *image)
{
    ensureWhole();
    m_untouched = false;
    return m_element.takeChild(m_images, image, detachFromPattern);
}

bool ExpressionPattern::removeAnnotatedTerm(AnnotatedOntologyTerm *term)
{
    ensureWhole();
    m_untouched = false;
    return m_element.takeChild(m_annotatedTerms, term, detachFromPattern);
}

bool ExpressionPattern::removeRegionExpression(RegionExpression *regionExpression)
{
    ensureWhole();
    m_untouched = false;
    return m_element.takeChild(m_regionExpressions, regionExpression, detachFromPattern);
}

void ExpressionPattern::detach()
{
    ensureWhole();
    m_untouched = false;
    Morphology *morphology = m_morphology;
    if (!morphology)
        return;
    // Keep a morphology loaded for this pattern alive until it let go.
    const std::shared_ptr<Morphology> keep = m_ownedMorphology;
    // Both pointers are cleared before the morphology is told, so the pattern no longer refers to
    // it when removeExpressionPattern runs.
    m_morphology = nullptr;
    m_ownedMorphology.reset();
    morphology->removeExpressionPattern(this);
}

void ExpressionPattern::replaceContents(const ExpressionPattern &other)
{
    ensureWhole();
    other.ensureWhole();
    m_untouched = false;
    // Replacing a pattern with itself only marks it touched.
    if (this == &other)
        return;
    // Every current child is taken out before deleteContents, so m_element keeps track of them.
    // The copy without ids then gives this pattern new child rows, while its own row and id stay.
    m_element.takeAllChildren(m_organs, detachFromPattern);
    m_element.takeAllChildren(m_images, detachFromPattern);
    m_element.takeAllChildren(m_annotatedTerms, detachFromPattern);
    m_element.takeAllChildren(m_regionExpressions, detachFromPattern);
    deleteContents();
    takeMorphology(other.m_morphology, other.m_ownedMorphology);
    copyContents(other, false);
}

bool ExpressionPattern::operator==(const ExpressionPattern &other) const
{
    // Both patterns are read whole first. Colour, morphology and ids are not compared, and the
    // list sizes are checked before listsEqual indexes both lists.
    ensureWhole();
    other.ensureWhole();
    return sameOrBothMissing(readOnly(m_gene, m_sharedGene),
                             readOnly(other.m_gene, other.m_sharedGene))
            && m_organs.size() == other.m_organs.size() && m_images.size() == other.m_images.size()
            && m_annotatedTerms.size() == other.m_annotatedTerms.size()
            && m_regionExpressions.size() == other.m_regionExpressions.size()
            && m_comment == other.m_comment
            && sameOrBothMissing(readOnly(m_publication, m_sharedPublication),
                                 readOnly(other.m_publication, other.m_sharedPublication))
            && m_drawing == other.m_drawing && listsEqual(m_organs, other.m_organs)
            && listsEqual(m_images, other.m_images)
            && listsEqual(m_annotatedTerms, other.m_annotatedTerms)
            && listsEqual(m_regionExpressions, other.m_regionExpressions);
}

} // namespace KestrinLab
