#pragma once

#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QSaveFile;
class QTextStream;

namespace KestrinLab {

class CatalogIndex;
class DB;
class ExpressionPattern;
class Morphology;
struct LockedStream;

// Writes the library as the web portal's catalogue: five "|"-separated
// UTF-8 text files and the pictures of the drawings, images and species,
// into one folder. One writer at a time, made by setFile and ended by
// close; every file and picture is written aside and renamed once whole.
class CatalogExporter
{
    Q_DECLARE_TR_FUNCTIONS(KestrinLab::CatalogExporter)

public:
    // What could not be written since the last clearFailures().
    struct Failures
    {
        QStringList files;
        int pictures = 0;
        QStringList reasons;
        bool isEmpty() const { return files.isEmpty() && pictures == 0; }
    };

    // The whole catalogue into the folder: the five text files, each through
    // setFile and close, over one reading of the library, and the pictures.
    // The failures of earlier exports are cleared first.
    static void exportCatalogue(DB *db, const QString &directory);

    static void setFile(const QString &path, const QString &directory);
    static void open();
    static LockedStream *stream();
    static void close();

    static void exportExpressionPatterns(DB *db);
    static void exportGenes(DB *db);
    static void exportPublications(DB *db);
    static void exportSpecies(DB *db);
    // Walks OntologyTree::termIndex, which a living tree must have filled.
    static void exportOntology(DB *db);
    // The last three fields of the ontology row of the term with this label.
    static void writeTermAnnotations(const QString &name, DB *db);

    static QString publicationIdFromUrl(const QString &url);
    static void savePatternDrawing(ExpressionPattern *pattern, const QString &idText);
    // The species picture: the worm trimmed and turned a quarter counter-clockwise.
    // Drawn from the record itself: a copy would read every pattern on it.
    static QImage morphologyImage(Morphology &morphology);

    // A value as one field: quoted, its quotes doubled, only when it holds
    // the separator or a line break or begins with a quote.
    static QString field(const QString &value);
    // The species picture's name: the species name without blanks, every
    // character a portable file name cannot hold made "_".
    static QString speciesPictureName(const QString &speciesName);

    // The five files of one export read the library once: between these
    // two, every export of that library uses the columns read at the start.
    static void startCatalogue(DB *db);
    static void endCatalogue();

    // The text files alone when false (the benchmarks time them apart).
    static void setPicturesWritten(bool written);

    static Failures failures();
    static void clearFailures();

private:
    CatalogExporter() = default;
    ~CatalogExporter();

    static void write(const QString &item);
    static void write(qint64 number);
    static void writeField(const QString &value)
    {
        write(field(value));
        write(separator());
    }
    static void endRow();
    static QString separator() { return QStringLiteral("|"); }
    static void writeTermAnnotations(const QList<int> &patterns, const CatalogIndex &index);
    // Saves an image into the folder, written aside and renamed; a failure
    // counts as a picture not saved.
    static void savePicture(const QImage &image, const QString &fileName);
    // A stored image's bytes as a picture in its own pixel format, trimmed of
    // the border of its top-left pixel's colour; bytes that do not decode
    // give the red placeholder.
    static void saveStoredImage(const QByteArray &bytes, const QString &fileName);
    static void notePictureFailure(const QString &reason);

    static CatalogExporter *instance;
    static Failures failed;
    static bool picturesWritten;
    static CatalogIndex *catalogueIndex;
    static DB *catalogueDb;
    static const CatalogIndex &indexFor(DB *db, std::unique_ptr<CatalogIndex> *own);

    QString directory;
    QString path;
    QSaveFile *file = nullptr;
    QTextStream *textStream = nullptr;
    LockedStream *lockedStream = nullptr;
    // Opened once; a file that cannot be opened is not tried again.
    bool opened = false;
    bool openFailed = false;
};

} // namespace KestrinLab
