/*
 * Writes a library out as five '|'-separated catalogue files (patterns, genes, publications,
 * species and ontology terms) and PNG pictures of pattern drawings, stored images and species
 * worms. One static exporter holds the file being written: setFile() names it, the first write()
 * or endRow() opens it through stream(), and close() commits it whole or records why not, then
 * deletes the exporter. A CatalogIndex read by startCatalogue() and released by endCatalogue()
 * serves all five exports through indexFor(). Failed files and pictures collect in one static
 * Failures record until clearFailures(), and setPicturesWritten(false) turns every picture off.
 */
#include "CatalogExporter.h"

#include "AnnotatedOntologyTerm.h"
#include "BuildSettings.h"
#include "CatalogIndex.h"
#include "DB.h"
#include "DistinctTexts.h"
#include "Evidence.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternView.h"
#include "Gene.h"
#include "ImageSaver.h"
#include "LockedStream.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OntologyTree.h"
#include "OntologyTreeItem.h"
#include "Publication.h"
#include "Species.h"
#include "commitWhole.h"
#include "readImageWithin.h"
#include "serviceAddress.h"
#include "writeEncodedImage.h"

#include <algorithm>
#include <map>
#include <memory>

#include <QFileInfo>
#include <QGraphicsScene>
#include <QHash>
#include <QMutexLocker>
#include <QPainter>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>
#include <QTransform>
#include <QUrl>

namespace KestrinLab {

// The exporter of the file being written; null from close() until the next setFile() or stream().
CatalogExporter *CatalogExporter::instance = nullptr;
// Files, picture count and reasons that failed since the last clearFailures(); failures() hands
// out a copy.
CatalogExporter::Failures CatalogExporter::failed;
// When false the exports write only rows: no pattern drawings, no stored images and no species
// pictures.
bool CatalogExporter::picturesWritten = true;
// Set by startCatalogue(); indexFor() reuses it only while catalogueDb is the same DB pointer it
// is asked about.
CatalogIndex *CatalogExporter::catalogueIndex = nullptr;
DB *CatalogExporter::catalogueDb = nullptr;

namespace {

// Added to the library ids of genes, patterns, publications and images wherever those ids appear
// in the written rows and links.
const int geneOffset = 60000;
const int patternOffset = 40000;
const int publicationOffset = 50000;
const int imageOffset = 70000;

QString catalogueName(const QString &geneName, int patternId)
{
    // For gene "abc" and pattern 5 this gives "abc XP40005"; with no gene it gives " XP40005",
    // starting with a blank.
    return geneName + QStringLiteral(" XP") + QString::number(patternId + patternOffset);
}

// Every item followed by "@", the last included.
QString tagged(const QStringList &items)
{
    // {"a", "b"} gives "a@b@" and an empty list an empty text, where joined() gives "a@b".
    QString text;
    for (const QString &item : items)
        text += item + QLatin1Char('@');
    return text;
}

QString joined(const QStringList &items)
{
    return items.join(QLatin1Char('@'));
}

// The reasons told since the last clearFailures(), each once: a failure
// per picture of a large library must not test a growing list.
DistinctTexts &reasonsTold()
{
    // A function-local static shared by every export in the process; clearFailures() replaces it
    // with an empty one.
    static DistinctTexts told;
    return told;
}

void appendReason(QStringList &reasons, const QString &reason)
{
    if (reasonsTold().add(reason))
        reasons << reason;
}

// Identifiers from the library stay one value of the address, and one item
// of the "@"-joined list of links.
QString link(const char *base, const char *path, const QString &identifier)
{
    return serviceBase(base) + QLatin1Char('/') + QLatin1String(path) + encodedForLink(identifier);
}

} // namespace

CatalogExporter::~CatalogExporter()
{
    // Deleted in this order because the LockedStream points at the text stream, which in turn
    // writes to the file.
    delete lockedStream;
    delete textStream;
    delete file;
}

void CatalogExporter::exportCatalogue(DB *db, const QString &directory)
{
    // Failures are reset first, so failures() read after this export tells only about it.
    clearFailures();
    // The index read here is shared by all five exports below through indexFor().
    startCatalogue(db);
    // Each file is named, filled and committed before the next: close() deletes the exporter, so
    // each setFile() starts a new one and the directory is passed again every time.
    setFile(directory + QStringLiteral("/export.csv"), directory);
    exportExpressionPatterns(db);
    close();
    setFile(directory + QStringLiteral("/exportGene.csv"), directory);
    exportGenes(db);
    close();
    setFile(directory + QStringLiteral("/exportPub.csv"), directory);
    exportPublications(db);
    close();
    setFile(directory + QStringLiteral("/exportSpecies.csv"), directory);
    exportSpecies(db);
    close();
    {
        // Its construction fills the term index that the ontology file walks.
        OntologyTree tree(nullptr);
        setFile(directory + QStringLiteral("/exportOnt.csv"), directory);
        exportOntology(db);
        close();
    }
    endCatalogue();
}

void CatalogExporter::setFile(const QString &path, const QString &directory)
{
    if (instance) {
        // A file set again before it was closed is dropped, not committed.
        delete instance->lockedStream;
        instance->lockedStream = nullptr;
        delete instance->textStream;
        instance->textStream = nullptr;
        delete instance->file;
        instance->file = nullptr;
        instance->opened = false;
        instance->openFailed = false;
    } else {
        // The first file of a run creates the exporter; close() deletes it again.
        instance = new CatalogExporter;
    }
    // Only named here; nothing is opened until stream() calls open() at the first write.
    instance->file = new QSaveFile(path);
    instance->path = path;
    instance->directory = directory;
}

void CatalogExporter::open()
{
    if (!instance)
        return;
    // A stream left from an earlier open is dropped before a new one is made.
    delete instance->lockedStream;
    instance->lockedStream = nullptr;
    delete instance->textStream;
    instance->textStream = nullptr;
    // Written aside and renamed at close: a failure leaves the file that
    // was there before.
    instance->opened = instance->file->open(QIODevice::WriteOnly | QIODevice::Text);
    instance->openFailed = !instance->opened;
    if (instance->opened) {
        instance->textStream = new QTextStream(instance->file);
    } else {
        // A stream with no device still gives stream() something to return; write() and endRow()
        // check opened and drop their text.
        instance->textStream = new QTextStream;
        // The file is recorded as failed here, once; close() adds nothing for it, since it only
        // commits files that opened.
        failed.files << QFileInfo(instance->path).fileName();
        appendReason(failed.reasons, instance->file->errorString());
    }
    // UTF-8 with no byte order mark, so the header row is the first bytes of the file.
    instance->textStream->setCodec("UTF-8");
    instance->textStream->setGenerateByteOrderMark(false);
    instance->lockedStream = new LockedStream;
    instance->lockedStream->stream = instance->textStream;
}

LockedStream *CatalogExporter::stream()
{
    if (!instance) {
        // A write with no file set goes to catalog.csv, a path relative to the working folder,
        // with an empty picture directory.
        setFile(QStringLiteral("catalog.csv"), QString());
        open();
    } else if (!instance->opened && !instance->openFailed) {
        open();
    }
    return instance->lockedStream;
}

void CatalogExporter::close()
{
    if (!instance)
        return;
    // A file never opened, or whose open failed, has nothing to commit; either way the exporter is
    // deleted below.
    if (instance->opened) {
        instance->textStream->flush();
        QString reason;
        bool written = false;
        // A stream that lost text may have taken a short write without an
        // error: its status alone tells it.
        if (instance->textStream->status() == QTextStream::Ok) {
            written = commitWhole(*instance->file, &reason);
        } else {
            // The partial file is thrown away; discardWriting() returns the reason that is
            // recorded.
            reason = discardWriting(*instance->file);
        }
        if (!written) {
            failed.files << QFileInfo(instance->path).fileName();
            appendReason(failed.reasons, reason);
        }
    }
    // The next setFile() or stream() creates a fresh exporter.
    delete instance;
    instance = nullptr;
}

void CatalogExporter::write(const QString &item)
{
    LockedStream *locked = stream();
    // Checked after stream(), which may have just opened the file; after a failed open the text is
    // dropped.
    if (!instance->opened)
        return;
    // Held for the single append, so writers sharing the LockedStream cannot interleave inside one
    // item.
    QMutexLocker lock(&locked->mutex);
    *locked->stream << item;
}

void CatalogExporter::write(qint64 number)
{
    write(QString::number(number));
}

void CatalogExporter::endRow()
{
    LockedStream *locked = stream();
    if (!instance->opened)
        return;
    QMutexLocker lock(&locked->mutex);
    // The file is flushed once, when it is committed.
    *locked->stream << QLatin1Char('\n');
}

QString CatalogExporter::field(const QString &value)
{
    // Quoted only when the value holds the separator, a line break or a leading quote: a|b becomes
    // "a|b", and "x" becomes """x""". A quote further in, as in 5"x, is left unquoted and
    // unchanged.
    const bool quote = value.contains(QLatin1Char('|')) || value.contains(QLatin1Char('\n'))
            || value.contains(QLatin1Char('\r')) || value.startsWith(QLatin1Char('"'));
    if (!quote)
        return value;
    QString text = value;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString CatalogExporter::speciesPictureName(const QString &speciesName)
{
    QString name = speciesName;
    name.remove(QLatin1Char(' '));
    static const QString unsafe = QStringLiteral("/\\:*?<>|\"");
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || unsafe.contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

CatalogExporter::Failures CatalogExporter::failures()
{
    return failed;
}

void CatalogExporter::clearFailures()
{
    // The told reasons are reset too, so a reason already reported in an earlier export is
    // reported again.
    failed = Failures();
    reasonsTold() = DistinctTexts();
}

void CatalogExporter::notePictureFailure(const QString &reason)
{
    // Every call counts one more picture, while its reason is added only the first time it is
    // told.
    ++failed.pictures;
    appendReason(failed.reasons, reason);
}

void CatalogExporter::saveStoredImage(const QByteArray &bytes, const QString &fileName)
{
    // Decoded straight into an image of the stored pixel format: through a
    // pixmap, a grey or palette picture would come out 24-bit colour.
    QString why;
    // An empty or unreadable blob gives a null image, which is replaced by a 100 x 100 red square,
    // so a picture file is still written for that row.
    QImage image = bytes.isEmpty() ? QImage() : readImageWithin(bytes, &why);
    if (image.isNull()) {
        image = QImage(100, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
    }
    // The top-left pixel is passed as the colour cropImage() takes, for the red placeholder as
    // well.
    ImageSaver::cropImage(image, image.pixel(0, 0));
    savePicture(image, fileName);
}

void CatalogExporter::savePicture(const QImage &image, const QString &fileName)
{
    // QSaveFile writes beside the target: a failure to open, encode or commit counts one picture
    // failure and leaves any picture already at that path.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        notePictureFailure(out.errorString());
        return;
    }
    QString reason;
    if (!writeEncodedImage(out, image, "png", &reason) || !commitWhole(out, &reason))
        notePictureFailure(reason);
}

QString CatalogExporter::publicationIdFromUrl(const QString &url)
{
    // Empty parts are skipped, so a URL ending in .../p/q/ keeps its last two parts, "p/q"; a
    // single part is kept alone, and an empty or all-slash URL gives an empty text.
    const QStringList parts = url.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString text;
    if (parts.size() >= 2)
        text = parts.at(parts.size() - 2) + QLatin1Char('/') + parts.last();
    else if (parts.size() == 1)
        text = parts.first();
    else
        return QString();
    // The kept text is percent-encoded and read back through QUrl in tolerant mode before it is
    // returned.
    return QUrl::fromEncoded(QUrl::toPercentEncoding(text), QUrl::TolerantMode).toString();
}

void CatalogExporter::savePatternDrawing(ExpressionPattern *pattern, const QString &idText)
{
    // Pictures go to the folder given to setFile(); with no exporter the directory part is empty
    // and the name starts with "/".
    const QString directory = instance ? instance->directory : QString();
    const QString fileName
            = directory + QStringLiteral("/ExpressionPattern") + idText + QStringLiteral(".png");
    ExpressionPatternView view(pattern, nullptr);
    // A pattern whose view has no morphology item cannot be drawn: it counts one picture failure
    // and writes no file.
    if (!view.morphologyItem()) {
        notePictureFailure(tr("The pattern has no worm to draw on."));
        return;
    }
    // The scene owns the item from here on.
    view.setDrawingItem(new ExpressionPatternDrawingItem(pattern, view.morphologyItem(), false));
    QString error;
    if (!ImageSaver::saveSceneToFile(view.scene(), fileName, true, &error))
        notePictureFailure(error);
}

QImage CatalogExporter::morphologyImage(Morphology &morphology)
{
    QGraphicsScene scene;
    // The worm is drawn alone in a scene of its own, onto a transparent image as large as the
    // bounding box of its shape.
    auto *item = new MorphologyItem(&morphology, nullptr, false, false);
    scene.addItem(item);
    const QRectF bounds = item->shape().boundingRect();
    // A shape with no width or height gives a null image, returned as it is; the species export
    // then writes no picture.
    QImage image(int(bounds.width()), int(bounds.height()), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        scene.render(&painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
        painter.end();
        // 0 is passed to cropImage(), the transparent value the image was filled with.
        ImageSaver::cropImage(image, 0);
    }
    // Deleting the item also takes it out of the scene, before the scene on the stack is
    // destroyed.
    delete item;
    if (image.isNull())
        return image;
    return image.transformed(QTransform().rotate(270), Qt::SmoothTransformation);
}

void CatalogExporter::exportExpressionPatterns(DB *db)
{
    // The header row; every image row below writes its fields in this column order.
    static const char *const header[] = {"MorphologyName",
                                         "MorphologySpecies",
                                         "GeneId",
                                         "GeneName",
                                         "GeneURL",
                                         "ExpressionPatternName",
                                         "PublicationId",
                                         "PublicationTitle",
                                         "PublicationURL",
                                         "PublicationYear",
                                         "Comment",
                                         "OntologyTermIds",
                                         "OntologyTermNames",
                                         "OntologyTermURLs",
                                         "Drawings",
                                         "ExpressionImageId",
                                         "ExpressionImageName",
                                         "ExpressionImageCaption",
                                         "ExpressionImageRepublishable",
                                         "ExpressionImageEvidence",
                                         "ExpressionImageData"};
    QStringList names;
    for (const char *name : header)
        names << QLatin1String(name);
    // Joined with separator() as one plain text, so the header names are never quoted.
    write(names.join(separator()));
    endRow();

    // Requires a file set by setFile() first, as exportCatalogue() does.
    const QString directory = instance->directory;
    std::unique_ptr<CatalogIndex> own;
    // The shared catalogue index when startCatalogue() read one for this db; otherwise one read
    // now and owned by own until this function returns.
    const CatalogIndex &index = indexFor(db, &own);
    // Each morphology is read once, however many patterns lie on it; only
    // the pictures need the records.
    std::map<int, std::unique_ptr<Morphology>> morphologies;
    for (const CatalogIndex::Pattern &row : index.patterns) {
        const QList<CatalogIndex::Image> images = index.images.value(row.id);
        // A pattern with no stored image writes no row at all.
        if (images.isEmpty())
            continue;

        std::unique_ptr<ExpressionPattern> pattern;
        if (picturesWritten) {
            // operator[] adds an empty slot the first time a morphology id is seen; it is filled
            // once here and reused for later patterns on it.
            auto &morphology = morphologies[row.morphology];
            if (!morphology)
                morphology = std::make_unique<Morphology>(row.morphology, db);
            pattern = std::make_unique<ExpressionPattern>(row.id, db, morphology.get());
        }
        // Gene, publication and species may be missing; their fields are then written empty.
        const CatalogIndex::Gene *gene = index.gene(row.gene);
        const CatalogIndex::Publication *publication = index.publication(row.publication);
        const CatalogIndex::Species *species = index.speciesOf(row.morphology);
        const QString geneName = gene ? gene->name : QString();
        QStringList termIds;
        QStringList termNames;
        QStringList termUrls;
        for (const CatalogIndex::Term &term : index.terms.value(row.id)) {
            termIds << term.id;
            termNames << term.name;
            termUrls << QStringLiteral("ontology/") + term.id;
        }
        const QString idText = QString::number(row.id);

        // The drawing is saved with the first image row only: a pattern with three images writes
        // one drawing and three image files.
        bool first = true;
        for (const CatalogIndex::Image &image : images) {
            writeField(index.morphologies.value(row.morphology).name);
            writeField(species ? species->name : QString());
            writeField(gene ? QString::number(gene->id + geneOffset) : QString());
            writeField(geneName);
            writeField(gene ? QStringLiteral("node/") + QString::number(gene->id + geneOffset)
                            : QString());
            writeField(catalogueName(geneName, row.id));
            writeField(publication ? publicationIdFromUrl(publication->url) : QString());
            writeField(publication ? publication->title : QString());
            writeField(publication ? QStringLiteral("node/")
                                       + QString::number(publication->id + publicationOffset)
                                   : QString());
            // The year is written as a number, 0 without a publication or when the year does not
            // convert, and its separator follows by hand because write() adds none.
            write(publication ? qint64(publication->year.toInt()) : 0);
            write(separator());
            writeField(row.comment);
            if (termIds.isEmpty()) {
                // A pattern with no terms writes this fixed text in place of the three term
                // fields.
                write(QStringLiteral("| | |"));
            } else {
                writeField(joined(termIds));
                writeField(joined(termNames));
                writeField(joined(termUrls));
            }
            writeField(QStringLiteral("public://Patterns/ExpressionPattern") + idText
                       + QStringLiteral(".png"));
            if (first && pattern) {
                savePatternDrawing(pattern.get(), idText);
                first = false;
            }
            write(qint64(image.id) + imageOffset);
            write(separator());
            writeField(geneName + QLatin1Char(' ') + image.name);
            writeField(image.caption.simplified());
            // 0 is False, 1 Unknown, and any other value True.
            writeField(image.republishable == 0           ? QStringLiteral("False")
                               : image.republishable == 1 ? QStringLiteral("Unknown")
                                                          : QStringLiteral("True"));
            writeField(index.evidenceNames.value(image.evidence));
            // The last column goes out through write(), not writeField(), so it is neither quoted
            // nor followed by a separator before endRow().
            write(QStringLiteral("public://Images/ExpressionImage") + QString::number(image.id)
                  + QStringLiteral(".png"));
            endRow();

            if (!pattern)
                continue;
            // Matched by id among the pattern's loaded images; if several match the last is used,
            // and none found counts as a picture failure.
            const ExpressionImage *record = nullptr;
            for (const ExpressionImage *candidate : pattern->images()) {
                if (candidate->id() == image.id)
                    record = candidate;
            }
            if (!record)
                notePictureFailure(tr("The image changed while it was exported."));
            else
                saveStoredImage(record->data(),
                                directory + QStringLiteral("/ExpressionImage")
                                        + QString::number(image.id) + QStringLiteral(".png"));
        }
    }
}

void CatalogExporter::startCatalogue(DB *db)
{
    // An index left from an earlier catalogue is deleted first, so a second call does not keep
    // two.
    endCatalogue();
    catalogueIndex = new CatalogIndex(db);
    catalogueDb = db;
}

void CatalogExporter::endCatalogue()
{
    delete catalogueIndex;
    catalogueIndex = nullptr;
    catalogueDb = nullptr;
}

const CatalogIndex &CatalogExporter::indexFor(DB *db, std::unique_ptr<CatalogIndex> *own)
{
    // Only an index read for the same DB pointer is reused; any other db gets a fresh index that
    // lives as long as *own.
    if (catalogueIndex && catalogueDb == db)
        return *catalogueIndex;
    own->reset(new CatalogIndex(db));
    return **own;
}

void CatalogExporter::setPicturesWritten(bool written)
{
    picturesWritten = written;
}

void CatalogExporter::exportGenes(DB *db)
{
    write(QStringLiteral("GeneId|GeneName|PublicationID|PublicationTitle|OntologyTermIds|"
                         "OntologyTermNames|OntologyTermURLs|LinkLocations|Links|"
                         "ExpressionPatternID|ExpressionPatternName|ExpressionPatternURL"));
    endRow();

    std::unique_ptr<CatalogIndex> own;
    const CatalogIndex &index = indexFor(db, &own);
    QHash<int, QList<int>> patternsOfGene;
    // Gene id to positions in index.patterns, so each gene walks only its own patterns.
    for (int i = 0; i < index.patterns.size(); ++i)
        patternsOfGene[index.patterns.at(i).gene] << i;
    // Shared by all genes, so each publication's id is worked out from its URL once for the whole
    // file.
    QHash<int, QString> publicationIds;

    for (const CatalogIndex::Gene &gene : index.genes) {
        DistinctTexts termIds;
        QStringList termNames;
        DistinctTexts publicationIdList;
        QStringList publicationTitles;
        QStringList patternIds;
        QString uniprotId;
        QString genBankId;
        QString smedGD;
        for (int row : patternsOfGene.value(gene.id)) {
            const CatalogIndex::Pattern &pattern = index.patterns.at(row);
            for (const CatalogIndex::Term &term : index.terms.value(pattern.id)) {
                // A name is added only when its term id is new, so each distinct id adds exactly
                // one name.
                if (termIds.add(term.id))
                    termNames << term.name;
            }
            uniprotId = gene.uniprotId;
            genBankId = gene.genBankId;
            smedGD = gene.smedGD;
            if (const CatalogIndex::Publication *publication
                = index.publication(pattern.publication)) {
                auto known = publicationIds.find(publication->id);
                if (known == publicationIds.end())
                    known = publicationIds.insert(publication->id,
                                                  publicationIdFromUrl(publication->url));
                // Likewise a title is added only with a new publication id.
                if (publicationIdList.add(known.value()))
                    publicationTitles << publication->title;
            }
            patternIds << QString::number(pattern.id + patternOffset);
        }

        write(qint64(gene.id) + geneOffset);
        write(separator());
        writeField(gene.name);
        writeField(tagged(publicationIdList.items()));
        writeField(tagged(publicationTitles));
        if (termIds.isEmpty()) {
            write(QStringLiteral("| | |"));
        } else {
            QStringList urls;
            for (const QString &id : termIds.items())
                urls << QStringLiteral("ontology/") + id;
            writeField(joined(termIds.items()));
            writeField(joined(termNames));
            writeField(joined(urls));
        }
        // Seven link labels, one for each of the seven links written below, ending in their own
        // separator.
        write(QStringLiteral("Uniprot@Structure@GO@GenBank@ENA@SmedGD@planosphere|"));
        writeField(
                joined({link(TARVEL_UNIPROT_URL, "uniprot/", uniprotId),
                        link(TARVEL_SWISSMODEL_URL, "repository/uniprot/", uniprotId),
                        link(TARVEL_QUICKGO_URL, "QuickGO/annotations?geneProductId=", uniprotId),
                        link(TARVEL_GENBANK_URL, "nuccore/", genBankId),
                        link(TARVEL_ENA_URL, "ena/data/view/", genBankId),
                        link(TARVEL_SMEDGD_URL, "cgi-bin/gb2/gbrowse/SmedSxlv31/?", smedGD),
                        link(TARVEL_PLANOSPHERE_URL,
                             "feature/Schmitea/mediterranea-sexual/transcript/", smedGD)}));
        QStringList patternNames;
        QStringList patternUrls;
        for (const QString &id : qAsConst(patternIds)) {
            patternNames << gene.name + QStringLiteral(" XP") + id;
            patternUrls << QStringLiteral("public://ExpressionPattern") + id
                            + QStringLiteral(".png");
        }
        writeField(tagged(patternIds));
        writeField(tagged(patternNames));
        // The last field goes through field() and write(), with no separator after it before
        // endRow().
        write(field(tagged(patternUrls)));
        endRow();
    }
}

void CatalogExporter::exportPublications(DB *db)
{
    write(QStringLiteral("PublicationId|PublicationTitle|PublicationURL|PublicationYear|GeneId|"
                         "GeneName|GeneURL|OntologyTermIds|OntologyTermNames|OntologyTermURLs|"
                         "ExpressionPatternName"));
    endRow();

    std::unique_ptr<CatalogIndex> own;
    const CatalogIndex &index = indexFor(db, &own);
    QHash<int, QList<int>> patternsOfPublication;
    // Publication id to positions in index.patterns; patterns without a publication gather under
    // whatever id they store.
    for (int i = 0; i < index.patterns.size(); ++i)
        patternsOfPublication[index.patterns.at(i).publication] << i;

    for (const CatalogIndex::Publication &publication : index.publications) {
        writeField(publicationIdFromUrl(publication.url));
        writeField(publication.title);
        writeField(publication.url);
        // A null year gives an empty field here, where the pattern file writes 0.
        writeField(publication.year.isNull() ? QString() : publication.year.toString());

        DistinctTexts geneIds;
        QStringList geneNames;
        DistinctTexts patternNames;
        DistinctTexts termIds;
        QStringList termNames;
        for (int row : patternsOfPublication.value(publication.id)) {
            const CatalogIndex::Pattern &pattern = index.patterns.at(row);
            const CatalogIndex::Gene *gene = index.gene(pattern.gene);
            // Genes are collected by their offset id; a gene's name is added only the first time
            // its id is seen.
            if (gene && geneIds.add(QString::number(gene->id + geneOffset)))
                geneNames << gene->name;
            // Patterns without a known gene are still named, as " XP" followed by their offset id.
            patternNames.add(catalogueName(gene ? gene->name : QString(), pattern.id));
            for (const CatalogIndex::Term &term : index.terms.value(pattern.id)) {
                if (termIds.add(term.id))
                    termNames << term.name;
            }
        }
        QStringList geneUrls;
        for (const QString &id : geneIds.items())
            geneUrls << QStringLiteral("node/") + id;
        writeField(tagged(geneIds.items()));
        writeField(tagged(geneNames));
        writeField(tagged(geneUrls));
        if (termIds.isEmpty()) {
            write(QStringLiteral("| | |"));
        } else {
            QStringList urls;
            for (const QString &id : termIds.items())
                urls << QStringLiteral("ontology/") + id;
            writeField(joined(termIds.items()));
            writeField(joined(termNames));
            writeField(joined(urls));
        }
        // The last field again, with no separator after it.
        write(field(tagged(patternNames.items())));
        endRow();
    }
}

void CatalogExporter::exportSpecies(DB *db)
{
    write(QStringLiteral("SpeciesName|GeneName|PublicationTitle|OntologyTermNames|"
                         "ExpressionPatternName|LinkLocations|Links|Image"));
    endRow();

    std::unique_ptr<CatalogIndex> own;
    const CatalogIndex &index = indexFor(db, &own);
    QHash<int, QList<int>> patternsOfSpecies;
    for (int i = 0; i < index.patterns.size(); ++i) {
        const auto morphology = index.morphologies.constFind(index.patterns.at(i).morphology);
        // A pattern whose morphology is not in the index belongs to no species and is left out of
        // this file.
        if (morphology != index.morphologies.constEnd())
            patternsOfSpecies[morphology.value().species] << i;
    }

    // Names that differ only in blanks or letter case would share a picture.
    QHash<int, QString> pictureNames;
    QSet<QString> taken;
    for (const CatalogIndex::Species &species : index.species) {
        QString name = speciesPictureName(species.name);
        // Compared in lower case: if "Foo bar" and "foobar" both reduce to a name whose lower form
        // is "foobar", the later one in index.species, say id 7, becomes "foobar_7".
        if (taken.contains(name.toLower()))
            name += QLatin1Char('_') + QString::number(species.id);
        taken.insert(name.toLower());
        pictureNames.insert(species.id, name);
    }

    const QString directory = instance->directory;
    for (const CatalogIndex::Species &species : index.species) {
        DistinctTexts geneNames;
        DistinctTexts titles;
        DistinctTexts termNames;
        DistinctTexts patternNames;
        QString uniprotId;
        QString planMineId;
        // The last morphology named "Wild type" among the species' patterns; stays 0 when none of
        // them lies on one.
        int wildType = 0;
        for (int row : patternsOfSpecies.value(species.id)) {
            const CatalogIndex::Pattern &pattern = index.patterns.at(row);
            for (const CatalogIndex::Term &term : index.terms.value(pattern.id))
                termNames.add(term.name);
            uniprotId = species.uniprotId;
            planMineId = species.planMineId;
            if (index.morphologies.value(pattern.morphology).name == QLatin1String("Wild type"))
                wildType = pattern.morphology;
            const CatalogIndex::Gene *gene = index.gene(pattern.gene);
            if (gene)
                geneNames.add(gene->name);
            if (const CatalogIndex::Publication *publication
                = index.publication(pattern.publication))
                titles.add(publication->title);
            patternNames.add(catalogueName(gene ? gene->name : QString(), pattern.id));
        }

        const QString picture = pictureNames.value(species.id);
        writeField(species.name);
        writeField(tagged(geneNames.items()));
        writeField(tagged(titles.items()));
        writeField(tagged(termNames.items()));
        writeField(tagged(patternNames.items()));
        // Three labels, matched by the three links below; the PlanMine link also gets
        // "#ad-image-0" appended.
        write(QStringLiteral("Uniprot@NCBI@PlanMine|"));
        writeField(joined(
                {link(TARVEL_UNIPROT_URL, "taxonomy/", uniprotId),
                 link(TARVEL_GENBANK_URL, "Taxonomy/Browser/wwwtax.cgi?lvl=0&id=", uniprotId),
                 link(TARVEL_PLANMINE_URL, "planmine/report.do?id=", planMineId)
                         + QStringLiteral("#ad-image-0")}));
        // This path is written even when no picture is saved for the species.
        writeField(QStringLiteral("public://Species/") + picture + QStringLiteral(".png"));
        endRow();

        // Without a wild type on file the species has no picture.
        if (wildType != 0 && picturesWritten) {
            // Read again from db for each species that has a wild type.
            Morphology morphology(wildType, db);
            const QImage image = morphologyImage(morphology);
            // A worm without regions draws nothing: no picture, as without one.
            if (!image.isNull())
                savePicture(image,
                            directory + QStringLiteral("/Species") + picture
                                    + QStringLiteral(".png"));
        }
    }
}

void CatalogExporter::exportOntology(DB *db)
{
    write(QStringLiteral("Name|Id|Link|Description|Parent|ParentId|GeneName|PublicationTitle|"
                         "ExpressionPatternName|"));
    endRow();

    std::unique_ptr<CatalogIndex> own;
    const CatalogIndex &index = indexFor(db, &own);
    // In id order, so two exports of one library are the same bytes.
    QStringList ids = OntologyTree::termIndex.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString &key : qAsConst(ids)) {
        const OntologyTreeItem *item = OntologyTree::termIndex.value(key);
        // Keys whose value is null are skipped and write no row.
        if (!item)
            continue;
        const QString id = item->data(0, Qt::UserRole).toString();
        QStringList parentNames;
        QStringList parentIds;
        // Parents are kept once per displayed name, so an item and its copies under one parent
        // list it once; a top-level item has no parent and adds none.
        auto addParent = [&](const QTreeWidgetItem *parent) {
            if (!parent || parentNames.contains(parent->text(0)))
                return;
            parentNames << parent->text(0);
            parentIds << parent->data(0, Qt::UserRole).toString();
        };
        addParent(item->parent());
        for (const OntologyTreeItem *copy : item->sameTermItems())
            addParent(copy->parent());

        // The name and tooltip are HTML-escaped and their runs of whitespace reduced to single
        // blanks.
        writeField(item->text(0).toHtmlEscaped().simplified());
        writeField(id);
        writeField(serviceBase(TARVEL_OBO_PURL_URL) + QStringLiteral("/obo/") + encodedForLink(id));
        writeField(item->toolTip(0).toHtmlEscaped().simplified());
        writeField(joined(parentNames));
        writeField(joined(parentIds));
        // The label as read, as the patterns store it.
        writeTermAnnotations(index.patternsOfTermName.value(item->text(0)), index);
        endRow();
    }
}

void CatalogExporter::writeTermAnnotations(const QString &name, DB *db)
{
    QList<int> patterns;
    QSqlQuery query(db->database());
    query.prepare(QStringLiteral(
            "SELECT ExpressionPattern FROM AnnotatedOntologyTerm WHERE TermName = ?"));
    query.addBindValue(name);
    if (db->exec(query)) {
        while (query.next())
            patterns << query.value(0).toInt();
    }
    if (patterns.isEmpty()) {
        write(QStringLiteral("|||"));
        return;
    }
    writeTermAnnotations(patterns, CatalogIndex(db));
}

void CatalogExporter::writeTermAnnotations(const QList<int> &patterns, const CatalogIndex &index)
{
    if (patterns.isEmpty()) {
        // Three separators stand in for the three fields when no pattern carries the term.
        write(QStringLiteral("|||"));
        return;
    }
    DistinctTexts geneNames;
    DistinctTexts titles;
    DistinctTexts patternNames;
    for (int id : patterns) {
        const CatalogIndex::Pattern *found = index.pattern(id);
        // Ids not in the index are skipped; if none remain, the three fields below are written
        // empty.
        if (!found)
            continue;
        const CatalogIndex::Pattern &pattern = *found;
        const CatalogIndex::Gene *gene = index.gene(pattern.gene);
        if (gene)
            geneNames.add(gene->name);
        if (const CatalogIndex::Publication *publication = index.publication(pattern.publication))
            titles.add(publication->title);
        patternNames.add(catalogueName(gene ? gene->name : QString(), pattern.id));
    }
    writeField(tagged(geneNames.items()));
    writeField(tagged(titles.items()));
    writeField(tagged(patternNames.items()));
}

} // namespace KestrinLab
