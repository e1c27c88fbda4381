/*
 * Tests the catalogue export end to end through the window. initTestCase builds a library from
 * fixtureSql and exports it once with Ctrl+E, with a ModalDriver answering the folder dialog;
 * readBack then parses the five text files with an external python3 csv reader into files. The
 * data-driven tests compare those rows, the written pictures, the folder's contents and repeated
 * exports. Other tests build their own small libraries (stored pixel formats, drawings, noisy
 * pictures, growing lists), export each once and cache its folder. Failure reports are checked by
 * running this program again as a child in a read-only folder, and by capping the file size with
 * FileSizeLimit.
 */
#include "BuildSettings.h"
#include "CatalogExporter.h"
#include "DB.h"
#include "DistinctTexts.h"
#include "FileSizeLimit.h"
#include "LibraryWindow.h"
#include "ModalDriver.h"
#include "PublishedOntology.h"
#include "RecordFixtures.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "serviceAddress.h"

#include <memory>
#include <tuple>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::FileSizeLimit;
using KestrinLab::Testing::ModalDriver;
using KestrinLab::Testing::pngOf;
using KestrinLab::Testing::TestLibrary;

namespace {

// A white picture with a coloured block of 4 x 3 pixels inside: trimmed of
// its border, the block is left.
QString framedPng(const QColor &color)
{
    // A 10 x 8 picture with the block at (3, 2), 4 wide and 3 high: this 4 x 3 is the size
    // picture_data expects for every stored image of the fixture.
    QImage image(10, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(3, 2, 4, 3, color);
    painter.end();
    // Wrapped as an SQL blob literal x'…' so it can be put straight into fixtureText's
    // placeholders.
    return QStringLiteral("x'") + QString::fromLatin1(pngOf(image).toHex()) + QLatin1Char('\'');
}

// Over the seed (wild types 1, 79 and 92 of the species 1, 2 and 3):
// patterns with three, one and no images, a pattern without gene and
// publication, a gene and a species without patterns, and values holding
// the separator, line breaks, a leading quote, "@" and path characters.
const char *const fixtureText
        = "\n"
          "UPDATE Species SET UniprotId = '6161' WHERE Id = 1;\n"
          "INSERT INTO Species (Id, Name, UniprotId, PlanMineId) VALUES (5, 'Evil/../name', 'u@5', "
          "'p|5');\n"
          "INSERT INTO Species (Id, Name) VALUES (6, 'E vil/../name');\n"
          "INSERT INTO Species (Id, Name) VALUES (7, 'Lonely species');\n"
          "INSERT INTO Morphology (Id, Name, Species) VALUES (200, 'Two heads', 2);\n"
          "INSERT INTO Morphology (Id, Name, Species) VALUES (203, 'Wild type', 5);\n"
          "INSERT INTO Morphology (Id, Name, Species) VALUES (204, 'Wild type', 6);\n"
          "INSERT INTO Gene (Id, Name, UniprotId, SmedGD, GenBankId)\n"
          "    VALUES (1, 'wnt1', 'Q9XYZ1', 'SMU15000001', 'AY123456');\n"
          "INSERT INTO Gene (Id, Name) VALUES (2, 'gene|pipe'), (3, 'lonely'), (4, 'at@sign');\n"
          "INSERT INTO Publication (Id, Title, URL, Year)\n"
          "    VALUES (1, 'Atlas \"quoted\"', 'https://doi.org/10.1016/j.ydbio.2019.01.001', "
          "2015);\n"
          "INSERT INTO Publication (Id, Title, URL, Year) VALUES (2, '\"Leading quote', 'single', "
          "NULL);\n"
          "INSERT INTO Publication (Id, Title, URL, Year) VALUES (3, 'Multi\n"
          "line title', '', 2019);\n"
          "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment)\n"
          "    VALUES (1, 1, 1, 1, 'line one\n"
          "line two | piped');\n"
          "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment)\n"
          "    VALUES (2, 79, 2, 2, '=SUM(A1)');\n"
          "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (3, 200, 4, "
          "3);\n"
          "INSERT INTO ExpressionPattern (Id, Morphology) VALUES (4, 203);\n"
          "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (5, 204, 1, "
          "1);\n"
          "INSERT INTO ExpressionImage (Id, Name, ExpressionPattern, Caption, Republishable, "
          "Evidence, Data)\n"
          "    VALUES (11, 'fig a', 1, '  two\n"
          "lines   here ', 0, 1, %1),\n"
          "           (12, 'fig b', 1, 'b', 1, 2, %2),\n"
          "           (13, 'fig c', 1, 'c', 2, 3, %3),\n"
          "           (21, 'fig', 2, '', 5, NULL, %1),\n"
          "           (41, 'x', 4, 'alone', 0, 2, %2);\n"
          "INSERT INTO AnnotatedOntologyTerm (Id, ExpressionPattern, OntologyTerm, TermName)\n"
          "    VALUES (1, 1, 'PLANA_0000036', 'eye'), (2, 1, 'PLANA_0007537', 'brain'),\n"
          "           (3, 3, 'PLANA_0007537', 'brain');\n"
          "";

QString fixtureSql()
{
    // %1 is blue, %2 red and %3 green; in fixtureText, images 11 and 21 share %1, and images 12
    // and 41 share %2.
    return QString::fromUtf8(fixtureText)
            .arg(framedPng(Qt::blue), framedPng(Qt::red), framedPng(Qt::green));
}

QString link(const char *base, const QString &rest)
{
    // Joins the base that serviceBase returns for that address macro to the rest of the link with
    // one slash.
    return serviceBase(base) + QLatin1Char('/') + rest;
}

QString geneLinks(const QString &uniprot, const QString &genBank, const QString &smedGD)
{
    // Seven links in the order of geneLabels, joined by '@', the separator the export uses inside
    // one field; empty ids still give all seven links.
    return QStringList({link(TARVEL_UNIPROT_URL, "uniprot/" + uniprot),
                        link(TARVEL_SWISSMODEL_URL, "repository/uniprot/" + uniprot),
                        link(TARVEL_QUICKGO_URL, "QuickGO/annotations?geneProductId=" + uniprot),
                        link(TARVEL_GENBANK_URL, "nuccore/" + genBank),
                        link(TARVEL_ENA_URL, "ena/data/view/" + genBank),
                        link(TARVEL_SMEDGD_URL, "cgi-bin/gb2/gbrowse/SmedSxlv31/?" + smedGD),
                        link(TARVEL_PLANOSPHERE_URL,
                             "feature/Schmitea/mediterranea-sexual/transcript/" + smedGD)})
            .join(QLatin1Char('@'));
}

QString speciesLinks(const QString &uniprot, const QString &planMine)
{
    // Three links in the order of speciesLabels, joined by '@'.
    return QStringList(
                   {link(TARVEL_UNIPROT_URL, "taxonomy/" + uniprot),
                    link(TARVEL_GENBANK_URL, "Taxonomy/Browser/wwwtax.cgi?lvl=0&id=" + uniprot),
                    link(TARVEL_PLANMINE_URL, "planmine/report.do?id=" + planMine + "#ad-image-0")})
            .join(QLatin1Char('@'));
}

const QString geneLabels = QStringLiteral("Uniprot@Structure@GO@GenBank@ENA@SmedGD@planosphere");
const QString speciesLabels = QStringLiteral("Uniprot@NCBI@PlanMine");
// The DOI with its slash percent-encoded, which is what publicationIdFromUrl gives for doiUrl (see
// the "doi" row of publicationId_data).
const QString doi = QStringLiteral("10.1016%2Fj.ydbio.2019.01.001");
const QString doiUrl = QStringLiteral("https://doi.org/10.1016/j.ydbio.2019.01.001");
// Ids of the two terms annotated on pattern 1, in the order the fixture inserts them.
const QString termIds = QStringLiteral("PLANA_0000036@PLANA_0007537");
const QString termUrls = QStringLiteral("ontology/PLANA_0000036@ontology/PLANA_0007537");

// The exact set of pictures the fixture export writes: drawings of patterns 1, 2 and 4, the five
// stored images, and two species pictures. nothingOutsideTheFolder compares the folder against
// these together with textFiles.
const QStringList pictures = {"ExpressionPattern1.png",     "ExpressionPattern2.png",
                              "ExpressionPattern4.png",     "ExpressionImage11.png",
                              "ExpressionImage12.png",      "ExpressionImage13.png",
                              "ExpressionImage21.png",      "ExpressionImage41.png",
                              "SpeciesDugesiajaponica.png", "SpeciesSchmidteamediterranea.png"};
// These names are also the file arguments that readBack passes to its script.
const QStringList textFiles
        = {"export.csv", "exportGene.csv", "exportPub.csv", "exportSpecies.csv", "exportOnt.csv"};

// Every file of a folder and below, relative, sorted.
QStringList filesBelow(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as marker text instead of as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

using Rows = QList<QStringList>;

// A 12 x 9 picture of the format: a border of the colour of pixel 0 around
// a 5 x 4 block of other pixels, all that is left once the border is trimmed.
QImage framedBlock(QImage::Format format)
{
    // The block spans x 4 to 8 and y 3 to 6, which is 5 x 4 at (4, 3), the rectangle storedImages
    // copies out as the kept block.
    QImage image(12, 9, format);
    if (format == QImage::Format_Indexed8)
        image.setColorTable(
                {qRgb(250, 250, 250), qRgb(200, 0, 0), qRgb(0, 90, 0), qRgb(10, 20, 200)});
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= 4 && x < 9 && y >= 3 && y < 7;
            // k is 0 on the border and cycles 1, 2, 3 inside with x + y, so the block has three
            // values and none equals the border: in grey, 100, 160 and 220 against 230.
            const int k = inside ? 1 + (x + y) % 3 : 0;
            switch (format) {
            case QImage::Format_Grayscale8:
                image.scanLine(y)[x] = uchar(inside ? 40 + 60 * k : 230);
                break;
            case QImage::Format_Indexed8:
                image.setPixel(x, y, uint(k));
                break;
            case QImage::Format_ARGB32:
                // Colours under a low alpha: premultiplied, they would not come back.
                image.setPixel(x, y, inside ? qRgba(200, 120 - 30 * k, 7 * k, 20 * k) : 0u);
                break;
            default:
                // The colour block for k = 1 to 3 is (60, 205, 3), (120, 155, 6) and (180, 105,
                // 9), on a white border.
                image.setPixel(x, y,
                               inside ? qRgb(60 * k, 255 - 50 * k, 3 * k) : qRgb(255, 255, 255));
                break;
            }
        }
    }
    return image;
}

// A stored drawing: an 8-bit grey coverage (or, for "colour", a colour
// picture the canvas turns grey) with empty, partial and full parts.
QByteArray drawingPng(const QString &kind, int width, int height)
{
    const bool colour = kind == QLatin1String("colour");
    // Only "colour" makes an RGB32 picture; every other kind is 8-bit grey.
    QImage image(width, height, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2;
            const int dy = y - height / 3;
            // Full coverage at (width/2, height/3), falling off with the squared distance; the
            // vertical distance counts a quarter. For example, at dx = 60, dy = 0 the value is 320
            // - 3600/12 = 20, and at the centre 320 is clamped to 255.
            const int ring = qBound(0, 320 - (dx * dx + dy * dy / 4) / 12, 255);
            // Full-coverage bands wherever (x/7 + y/11) % 5 is 0, so the picture has empty,
            // partial and full parts.
            const int stripe = (x / 7 + y / 11) % 5 == 0 ? 255 : 0;
            int value = qMax(ring, stripe);
            // "opaque" covers every pixel fully.
            if (kind == QLatin1String("opaque"))
                value = 255;
            if (colour)
                image.setPixel(x, y, qRgb(value, (x * 3) % 256, (y * 5) % 256));
            else
                image.scanLine(y)[x] = uchar(value);
        }
    }
    return pngOf(image);
}

// The pixels of a written picture with its PNG header's size, colour type
// and depth: the same encoder makes the same bytes of them.
QByteArray pictureDigest(const QByteArray &png)
{
    // The 8-byte PNG signature comes first, and the header fields this hashes end at byte 25, so
    // anything shorter cannot be hashed.
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 26)
        return QByteArray("not a PNG");
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // By the PNG layout, bytes 16 to 25 are the IHDR width, height, bit depth and colour type, so
    // a change of format changes the digest even when the pixels do not.
    hash.addData(png.mid(16, 10));
    for (int y = 0; y < image.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    // Hex, so the result compares directly with the digest literals of drawingPicture_data.
    return hash.result().toHex();
}

struct StoredImage
{
    const char *name;
    QByteArray bytes;
    // Byte 25 of the written PNG must hold this value.
    int colourType; // of the PNG header: 0 grey, 2 colour, 3 palette, 6 colour and alpha
    // The pixels the export must write: the block, without the border.
    QImage kept;
};

QList<StoredImage> storedImages()
{
    QList<StoredImage> images;
    // Four formats, each paired with the colour type its PNG must keep after export.
    for (auto [name, format, colourType] :
         {std::make_tuple("8-bit grey", QImage::Format_Grayscale8, 0),
          std::make_tuple("palette", QImage::Format_Indexed8, 3),
          std::make_tuple("colour", QImage::Format_RGB32, 2),
          std::make_tuple("colour and alpha", QImage::Format_ARGB32, 6)}) {
        const QImage image = framedBlock(format);
        // The kept block is the 5 x 4 copy at (4, 3), the inside of framedBlock.
        images.append({name, pngOf(image), colourType, image.copy(4, 3, 5, 4)});
    }
    // For bytes that do not decode, the expected file is a 1 x 1 red colour picture (colour type
    // 2).
    QImage red(1, 1, QImage::Format_RGB32);
    red.fill(Qt::red);
    images.append({"bytes that do not decode", QByteArray("not a picture"), 2, red});
    return images;
}

// An 8-bit grey picture of noise: its PNG is about side x side bytes.
QByteArray noisyGreyPng(int side)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    // A linear congruential generator seeded with the side, whose top 8 bits become the pixels:
    // the same noise every run, which barely compresses, so the PNG comes to about side x side
    // bytes.
    quint32 state = quint32(side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            image.scanLine(y)[x] = uchar(state >> 24);
        }
    }
    return pngOf(image);
}

// The stored pictures of the full-disk export, by file name: about 1.6 KB,
// 12 KB (below the 16 KB a file holds back until it is committed) and 26 KB
// (its last part held back).
const QStringList noisyPictures
        = {"ExpressionImage1.png", "ExpressionImage2.png", "ExpressionImage3.png"};
// Sides 40, 110 and 160 give about 1.6, 12 and 26 KB; fullDisk checks that the written sizes fall
// into the bounds its limits rely on.
const int noisySides[] = {40, 110, 160};

// Every pattern on one species, one publication and one term, each with a
// gene and a term of its own: the lists of their rows grow with the library.
QString gatheringSql(int patterns)
{
    // A recursive CTE yielding 1 to patterns. A WITH lasts for one statement only, so it is put
    // before each of the three INSERTs.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                                           "1 FROM n WHERE i < %1) ")
                                    .arg(patterns);
    // Gene 1000 + i and pattern i for each i, all on morphology 1 with publication 1. Each pattern
    // gets two term rows, the shared 'PLANA_0007537' and its own 'T_' || i, so 100 patterns make
    // 200 term rows.
    return numbers
            + QStringLiteral("INSERT INTO Gene (Id, Name) SELECT 1000 + i, 'gene ' || i FROM n;"
                             "INSERT INTO Publication (Id, Title) VALUES (1, 'Atlas');")
            + numbers
            + QStringLiteral("INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) "
                             "SELECT i, 1, 1000 + i, 1 FROM n;")
            + numbers
            + QStringLiteral("INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, "
                             "TermName) SELECT i, 'PLANA_0007537', 'brain' FROM n "
                             "UNION ALL SELECT i, 'T_' || i, 'term ' || i FROM n;");
}

} // namespace

// Slots run in declaration order. Most of them read what initTestCase exported; the tests with
// libraries of their own make them on first use and cache the folder in a member.
class TestCatalogExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void textFile_data();
    void textFile();
    void ontologyFile();
    void picture_data();
    void picture();
    void nothingOutsideTheFolder();
    void secondExportIsIdentical();
    void nothingWithoutLibraryOrAnswer();
    void termAnnotationsByLabel();
    void storedPixelFormat_data();
    void storedPixelFormat();
    void listWorkGrowsLinearly();
    void drawingPicture_data();
    void drawingPicture();
    void publicationId_data();
    void publicationId();
    void unwritableFolder();
    void unwritableChild();
    void fullDisk_data();
    void fullDisk();

private:
    // Through the real "Export to CSV..." of a window on the library.
    bool exportTo(const QString &library, const QString &dir, ModalDriver &driver);
    // The text files as Python's csv module reads them ("|" separated).
    QHash<QString, Rows> readBack(const QString &dir);

    // A library made as "New database" makes it, with the rows of sql,
    // exported through the window into the folder of that name; empty when
    // that failed.
    QString exportedLibrary(const QString &name, const QString &sql);
    // One export of a pattern holding every picture of storedImages().
    bool exportStoredImages();
    // One export of patterns holding every kind of drawing of drawingPicture_data().
    bool exportDrawings();
    // One export, with no limit, of a pattern holding the noisyPictures.
    bool exportNoisyPictures();

    // These three hold a folder once its export has succeeded and are empty before; the export
    // functions return at once when theirs is set.
    QString storedImagesDir;
    QString drawingsDir;
    QString noisyDir;
    // The directory the program started in, returned to in cleanupTestCase.
    QString m_base;
    // One temporary directory for the whole run, holding every library and export folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString library;
    QString exportDir;
    // Rows of each text file by file name; empty when python3 is missing or failed, which makes
    // textFile and ontologyFile skip.
    QHash<QString, Rows> files;
    QString pythonError;
};

void TestCatalogExport::initTestCase()
{
    // Closing the windows that the tests open must not quit the application while tests remain.
    QApplication::setQuitOnLastWindowClosed(false);
    m_base = QDir::currentPath();
    m_dir.reset(new QTemporaryDir(m_base + QStringLiteral("/export-XXXXXX")));
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The child run of unwritableFolder needs only the working directory, not the fixture library
    // or its export.
    if (qEnvironmentVariableIsSet("TARVEL_EXPORT_CHILD"))
        return;

    library = TestLibrary::create(QStringLiteral("catalogue.trd"));
    QVERIFY(!library.isEmpty());
    QString error;
    // The SQL error, if any, becomes the failure message.
    QVERIFY2(TestLibrary::exec(library, fixtureSql(), &error), qPrintable(error));

    exportDir = m_dir->path() + QStringLiteral("/portal");
    QVERIFY(QDir().mkpath(exportDir));
    ModalDriver driver;
    // The one export that textFile, ontologyFile, picture and the folder tests inspect.
    QVERIFY(exportTo(library, exportDir, driver));
    files = readBack(exportDir);
}

void TestCatalogExport::cleanupTestCase()
{
    // Leaves m_dir before it is removed along with the test object.
    QDir::setCurrent(m_base);
}

bool TestCatalogExport::exportTo(const QString &libraryPath, const QString &dir,
                                 ModalDriver &driver)
{
    LibraryWindow window(libraryPath);
    window.show();
    QTest::qWait(30);
    // The dialog is announced before the key press that opens it, so the driver is ready to type
    // the folder when it appears.
    driver.expectFileDialog(QStringLiteral("Open Directory")).typePath(dir);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    // Waits up to 60 s for the driver to handle everything it expects; on a timeout its report
    // goes to the log.
    const bool done = driver.waitUntilDone(60000);
    if (!done)
        qWarning("%s", qPrintable(driver.report()));
    return done;
}

QHash<QString, Rows> TestCatalogExport::readBack(const QString &dir)
{
    QHash<QString, Rows> result;
    // Found on PATH; without it the files stay empty and the text tests skip with pythonError as
    // their reason.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        pythonError = QStringLiteral("python3 is not installed");
        return result;
    }
    // argv[1] is the folder and the rest are file names. Each file is read with '|' as delimiter
    // and '"' as quote, and strict mode makes malformed quoting an error; the result prints as a
    // JSON object of name to rows.
    const QString script = QString::fromUtf8(
            "\n"
            "import csv, json, sys\n"
            "out = {}\n"
            "for name in sys.argv[2:]:\n"
            "    with open(sys.argv[1] + '/' + name, newline='', encoding='utf-8') as f:\n"
            "        out[name] = [row for row in csv.reader(f, delimiter='|', quotechar='\"', "
            "strict=True)]\n"
            "print(json.dumps(out))\n"
            "");
    QProcess process;
    // The arguments after the script are the folder followed by every name in textFiles.
    process.start(python, QStringList({QStringLiteral("-c"), script, dir}) + textFiles);
    // A timeout or a non-zero exit, for instance from strict csv parsing, keeps stderr as the
    // reason and returns no files.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        pythonError = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // Each JSON array of arrays of strings becomes a list of string lists.
    for (auto it = object.begin(); it != object.end(); ++it) {
        Rows rows;
        for (const QJsonValue &row : it.value().toArray()) {
            QStringList fields;
            for (const QJsonValue &value : row.toArray())
                fields << value.toString();
            rows << fields;
        }
        result.insert(it.key(), rows);
    }
    return result;
}

void TestCatalogExport::textFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Rows>("expected");

    const QString multiLine = QStringLiteral("Multi\nline title");
    // One row per stored image, so pattern 1 fills three rows repeating its pattern fields, and
    // patterns 3 and 5, which have no images, have none. Stored ids appear offset: gene 1 is
    // 60001, image 11 is 70011, pattern 1 is XP40001, publication 1 is node/50001. Pattern 4,
    // which has no gene, gets " XP40004", and a NULL year shows as "0".
    QTest::newRow("patterns") << "export.csv"
                              << Rows({{"MorphologyName",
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
                                        "ExpressionImageData"},
                                       {"Wild type",
                                        "Dugesia japonica",
                                        "60001",
                                        "wnt1",
                                        "node/60001",
                                        "wnt1 XP40001",
                                        doi,
                                        "Atlas \"quoted\"",
                                        "node/50001",
                                        "2015",
                                        "line one\nline two | piped",
                                        termIds,
                                        "eye@brain",
                                        termUrls,
                                        "public://Patterns/ExpressionPattern1.png",
                                        "70011",
                                        "wnt1 fig a",
                                        "two lines here",
                                        "False",
                                        "Unknown",
                                        "public://Images/ExpressionImage11.png"},
                                       {"Wild type",
                                        "Dugesia japonica",
                                        "60001",
                                        "wnt1",
                                        "node/60001",
                                        "wnt1 XP40001",
                                        doi,
                                        "Atlas \"quoted\"",
                                        "node/50001",
                                        "2015",
                                        "line one\nline two | piped",
                                        termIds,
                                        "eye@brain",
                                        termUrls,
                                        "public://Patterns/ExpressionPattern1.png",
                                        "70012",
                                        "wnt1 fig b",
                                        "b",
                                        "Unknown",
                                        "spatial pattern of protein expression evidence",
                                        "public://Images/ExpressionImage12.png"},
                                       {"Wild type",
                                        "Dugesia japonica",
                                        "60001",
                                        "wnt1",
                                        "node/60001",
                                        "wnt1 XP40001",
                                        doi,
                                        "Atlas \"quoted\"",
                                        "node/50001",
                                        "2015",
                                        "line one\nline two | piped",
                                        termIds,
                                        "eye@brain",
                                        termUrls,
                                        "public://Patterns/ExpressionPattern1.png",
                                        "70013",
                                        "wnt1 fig c",
                                        "c",
                                        "True",
                                        "spatial pattern of transcript expression evidence",
                                        "public://Images/ExpressionImage13.png"},
                                       {"Wild type",
                                        "Schmidtea mediterranea",
                                        "60002",
                                        "gene|pipe",
                                        "node/60002",
                                        "gene|pipe XP40002",
                                        "single",
                                        "\"Leading quote",
                                        "node/50002",
                                        "0",
                                        "=SUM(A1)",
                                        "",
                                        " ",
                                        " ",
                                        "public://Patterns/ExpressionPattern2.png",
                                        "70021",
                                        "gene|pipe fig",
                                        "",
                                        "True",
                                        "",
                                        "public://Images/ExpressionImage21.png"},
                                       {"Wild type",
                                        "Evil/../name",
                                        "",
                                        "",
                                        "",
                                        " XP40004",
                                        "",
                                        "",
                                        "",
                                        "0",
                                        "",
                                        "",
                                        " ",
                                        " ",
                                        "public://Patterns/ExpressionPattern4.png",
                                        "70041",
                                        " x",
                                        "alone",
                                        "False",
                                        "spatial pattern of protein expression evidence",
                                        "public://Images/ExpressionImage41.png"}});
    // Every gene, including "lonely" with no pattern. Each list item ends in '@', and gene 1 lists
    // pattern 5 (on species 6) as well as pattern 1.
    QTest::newRow("genes")
            << "exportGene.csv"
            << Rows({{"GeneId", "GeneName", "PublicationID", "PublicationTitle", "OntologyTermIds",
                      "OntologyTermNames", "OntologyTermURLs", "LinkLocations", "Links",
                      "ExpressionPatternID", "ExpressionPatternName", "ExpressionPatternURL"},
                     {"60001", "wnt1", doi + "@", "Atlas \"quoted\"@", termIds, "eye@brain",
                      termUrls, geneLabels, geneLinks("Q9XYZ1", "AY123456", "SMU15000001"),
                      "40001@40005@", "wnt1 XP40001@wnt1 XP40005@",
                      "public://ExpressionPattern40001.png@public://ExpressionPattern40005.png@"},
                     {"60002", "gene|pipe", "single@", "\"Leading quote@", "", " ", " ", geneLabels,
                      geneLinks("", "", ""), "40002@", "gene|pipe XP40002@",
                      "public://ExpressionPattern40002.png@"},
                     {"60003", "lonely", "", "", "", " ", " ", geneLabels, geneLinks("", "", ""),
                      "", "", ""},
                     {"60004", "at@sign", "@", multiLine + "@", "PLANA_0007537", "brain",
                      "ontology/PLANA_0007537", geneLabels, geneLinks("", "", ""), "40003@",
                      "at@sign XP40003@", "public://ExpressionPattern40003.png@"}});
    // The DOI URL is kept whole in PublicationURL; a NULL year is empty here, whereas the patterns
    // file shows it as "0".
    QTest::newRow("publications")
            << "exportPub.csv"
            << Rows({{"PublicationId", "PublicationTitle", "PublicationURL", "PublicationYear",
                      "GeneId", "GeneName", "GeneURL", "OntologyTermIds", "OntologyTermNames",
                      "OntologyTermURLs", "ExpressionPatternName"},
                     {doi, "Atlas \"quoted\"", doiUrl, "2015", "60001@", "wnt1@", "node/60001@",
                      termIds, "eye@brain", termUrls, "wnt1 XP40001@wnt1 XP40005@"},
                     {"single", "\"Leading quote", "single", "", "60002@", "gene|pipe@",
                      "node/60002@", "", " ", " ", "gene|pipe XP40002@"},
                     {"", multiLine, "", "2019", "60004@", "at@sign@", "node/60004@",
                      "PLANA_0007537", "brain", "ontology/PLANA_0007537", "at@sign XP40003@"}});
    // Rows carry nine fields under eight headers, the last empty. "u@5" and "p|5" come out
    // percent-encoded in the links. In picture names, '/' becomes '_' and blanks go, and species
    // 6, whose name would give the same file as species 5, gets "_6".
    QTest::newRow("species")
            << "exportSpecies.csv"
            << Rows({{"SpeciesName", "GeneName", "PublicationTitle", "OntologyTermNames",
                      "ExpressionPatternName", "LinkLocations", "Links", "Image"},
                     {"Dugesia japonica", "wnt1@", "Atlas \"quoted\"@", "eye@brain@",
                      "wnt1 XP40001@", speciesLabels, speciesLinks("6161", ""),
                      "public://Species/Dugesiajaponica.png", ""},
                     {"Schmidtea mediterranea", "gene|pipe@at@sign@",
                      "\"Leading quote@" + multiLine + "@", "brain@",
                      "gene|pipe XP40002@at@sign XP40003@", speciesLabels,
                      speciesLinks("79327", "2000001"),
                      "public://Species/Schmidteamediterranea.png", ""},
                     {"Dugesia dorotocephala", "", "", "", "", speciesLabels, speciesLinks("", ""),
                      "public://Species/Dugesiadorotocephala.png", ""},
                     {"Evil/../name", "", "", "", " XP40004@", speciesLabels,
                      speciesLinks("u%405", "p%7C5"), "public://Species/Evil_.._name.png", ""},
                     {"E vil/../name", "wnt1@", "Atlas \"quoted\"@", "", "wnt1 XP40005@",
                      speciesLabels, speciesLinks("", ""), "public://Species/Evil_.._name_6.png",
                      ""},
                     {"Lonely species", "", "", "", "", speciesLabels, speciesLinks("", ""),
                      "public://Species/Lonelyspecies.png", ""}});
}

void TestCatalogExport::textFile()
{
    QFETCH(QString, file);
    QFETCH(Rows, expected);
    // Without the read-back rows there is nothing to compare, so the case skips with the reason
    // readBack recorded.
    if (files.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the files cannot be read back: ") + pythonError));

    const Rows rows = files.value(file);
    // The count first, so a missing or short file fails plainly, then row by row, so the failure
    // names the first differing row.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i), expected.at(i));
}

void TestCatalogExport::ontologyFile()
{
    if (files.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the files cannot be read back: ") + pythonError));
    const Rows rows = files.value(QStringLiteral("exportOnt.csv"));
    // The stand-in ontology exports a few dozen terms, the release hundreds.
    QVERIFY(rows.size() > (Testing::publishedOntologyMissing().isEmpty() ? 400 : 20));
    // Ten columns with an empty last one, which each data row must also have.
    QCOMPARE(rows.first(),
             QStringList({"Name", "Id", "Link", "Description", "Parent", "ParentId", "GeneName",
                          "PublicationTitle", "ExpressionPatternName", ""}));
    QStringList ids;
    const QString obo = serviceBase(TARVEL_OBO_PURL_URL) + QStringLiteral("/obo/");
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        QCOMPARE(row.size(), 10);
        QCOMPARE(row.last(), QString());
        // The link is always the OBO base followed by the term's id.
        QCOMPARE(row.at(2), obo + row.at(1));
        // Parent names and parent ids must be lists of equal length, counted by their separators.
        QCOMPARE(row.at(4).count(QLatin1Char('@')), row.at(5).count(QLatin1Char('@')));
        ids << row.at(1);
    }
    QStringList sorted = ids;
    sorted.sort();
    // The rows must already be in id order.
    QCOMPARE(ids, sorted);
    // The class without an address comes first.
    QCOMPARE(rows.at(1).mid(0, 2), QStringList({"Name_Not_Found", ""}));

    // The first row with that id, or an empty list when there is none.
    auto rowOf = [&rows](const QString &id) {
        for (const QStringList &row : rows) {
            if (row.at(1) == id)
                return row;
        }
        return QStringList();
    };
    const QStringList brain = rowOf(QStringLiteral("PLANA_0007537"));
    QCOMPARE(brain.at(0), QStringLiteral("brain"));
    // Columns 6 to 8 list the genes, publications and patterns of patterns 1 and 3, the two
    // annotated with brain.
    QCOMPARE(brain.mid(6, 3),
             QStringList({"wnt1@at@sign@", "Atlas \"quoted\"@Multi\nline title@",
                          "wnt1 XP40001@at@sign XP40003@"}));
    const QStringList eye = rowOf(QStringLiteral("PLANA_0000036"));
    QCOMPARE(eye.mid(6, 3), QStringList({"wnt1@", "Atlas \"quoted\"@", "wnt1 XP40001@"}));
    // The eye term must have at least one parent name.
    QVERIFY(!eye.at(4).isEmpty());
}

void TestCatalogExport::picture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparentCorners");
    // Each stored image is trimmed to its 4 x 3 block, whatever its colour.
    for (const char *name :
         {"ExpressionImage11.png", "ExpressionImage12.png", "ExpressionImage13.png",
          "ExpressionImage21.png", "ExpressionImage41.png"})
        QTest::newRow(name) << name << QSize(4, 3) << false;
    // Drawings and species pictures have no fixed size, but those marked true must be over 10 x 10
    // with fully transparent corners.
    QTest::newRow("drawing") << "ExpressionPattern1.png" << QSize() << true;
    QTest::newRow("drawing of a pattern without gene")
            << "ExpressionPattern4.png" << QSize() << false;
    QTest::newRow("species") << "SpeciesDugesiajaponica.png" << QSize() << true;
    QTest::newRow("species of a hostile library")
            << "SpeciesSchmidteamediterranea.png" << QSize() << true;
}

void TestCatalogExport::picture()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, transparentCorners);

    const QImage image(exportDir + QLatin1Char('/') + file);
    QVERIFY2(!image.isNull(), qPrintable(file));
    if (size.isValid())
        QCOMPARE(image.size(), size);
    if (transparentCorners) {
        QVERIFY(image.width() > 10 && image.height() > 10);
        for (const QPoint &corner :
             {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
              QPoint(image.width() - 1, image.height() - 1)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
    }
}

void TestCatalogExport::nothingOutsideTheFolder()
{
    // The same set, sorted like filesBelow.
    QStringList expected = pictures + textFiles;
    expected.sort();
    QCOMPARE(filesBelow(exportDir), expected);
    // Beside the folder: the library alone (and a log, were anything logged).
    QStringList beside = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A log written beside the folder is allowed and ignored here.
    beside.removeAll(QStringLiteral("out.log"));
    QCOMPARE(beside, QStringList({"catalogue.trd", "portal"}));
}

void TestCatalogExport::secondExportIsIdentical()
{
    const QString second = m_dir->path() + QStringLiteral("/second");
    QVERIFY(QDir().mkpath(second));
    {
        ModalDriver driver;
        QVERIFY(exportTo(library, second, driver));
    }
    // A fresh folder gets the same files with the same bytes.
    QCOMPARE(filesBelow(second), filesBelow(exportDir));
    for (const QString &file : filesBelow(exportDir))
        QVERIFY2(bytesOf(second + QLatin1Char('/') + file)
                         == bytesOf(exportDir + QLatin1Char('/') + file),
                 qPrintable(file));
    // Into the same folder: every file replaced, nothing appended.
    {
        ModalDriver driver;
        // The second export into a folder that already holds the files must leave each one
        // byte-equal to the first export.
        QVERIFY(exportTo(library, second, driver));
    }
    for (const QString &file : filesBelow(exportDir))
        QVERIFY2(bytesOf(second + QLatin1Char('/') + file)
                         == bytesOf(exportDir + QLatin1Char('/') + file),
                 qPrintable(file));
    QVERIFY(QDir(second).removeRecursively());
}

void TestCatalogExport::nothingWithoutLibraryOrAnswer()
{
    const QStringList before = filesBelow(m_dir->path());
    {
        // No library: no question. (The windows before remembered theirs.)
        QSettings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel")).clear();
        ModalDriver driver;
        // Braces, because with parentheses "window(QString())" would declare a function.
        LibraryWindow window {QString()};
        window.show();
        QTest::qWait(30);
        // The slot is invoked by name; an empty seen list afterwards shows that no dialog
        // appeared.
        QVERIFY(QMetaObject::invokeMethod(&window, "exportToCSV"));
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
        QVERIFY(driver.seen().isEmpty());
    }
    {
        ModalDriver driver;
        LibraryWindow window(library);
        window.show();
        QTest::qWait(30);
        // The folder dialog is cancelled, so there is no folder to write into.
        driver.expectFileDialog(QStringLiteral("Open Directory")).cancel();
        QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    }
    // Nothing was added or removed anywhere below the run's directory.
    QCOMPARE(filesBelow(m_dir->path()), before);
}

void TestCatalogExport::termAnnotationsByLabel()
{
    const QString path = TestLibrary::create(QStringLiteral("labels.trd"));
    QVERIFY(!path.isEmpty());
    QVERIFY(TestLibrary::exec(
            path,
            QStringLiteral(
                    "INSERT INTO Gene (Id, Name) VALUES (1, 'g');"
                    "INSERT INTO Publication (Id, Title) VALUES (1, 'p');"
                    "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication) VALUES (7, "
                    "1, 1, 1);"
                    "INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, TermName) "
                    "VALUES (7, 'T_1', 'lobe & <tip>');")));
    DB db;
    QCOMPARE(db.open(path), 0);
    const QString out = m_dir->path() + QStringLiteral("/labels.csv");
    // The exporter is driven directly: one file, the term's label in plain form and in
    // HTML-escaped form, then close.
    CatalogExporter::setFile(out, m_dir->path());
    CatalogExporter::writeTermAnnotations(QStringLiteral("lobe & <tip>"), &db);
    CatalogExporter::writeTermAnnotations(QStringLiteral("lobe &amp; &lt;tip&gt;"), &db);
    CatalogExporter::close();
    db.close();
    // The single expected row holds pattern 7's gene, publication and pattern lists, each item
    // ending in '@', followed by four empty fields.
    QCOMPARE(bytesOf(out), QByteArray("g@|p@|g XP40007@||||"));
    QFile::remove(out);
}

QString TestCatalogExport::exportedLibrary(const QString &name, const QString &sql)
{
    // Made through TestLibrary, filled with sql and exported into a folder of the same name under
    // m_dir; any failure gives an empty string, with the SQL error logged.
    const QString path = TestLibrary::create(name + QStringLiteral(".trd"));
    QString error;
    if (path.isEmpty() || !TestLibrary::exec(path, sql, &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    const QString dir = m_dir->path() + QLatin1Char('/') + name;
    ModalDriver driver;
    if (!QDir().mkpath(dir) || !exportTo(path, dir, driver))
        return QString();
    return dir;
}

bool TestCatalogExport::exportStoredImages()
{
    // The export happens once per run; the later data rows reuse its folder.
    if (!storedImagesDir.isEmpty())
        return true;
    QString sql = QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (1, 'g');"
                                 "INSERT INTO ExpressionPattern (Id, Morphology, Gene) VALUES (1, "
                                 "1, 1);");
    int id = 0;
    // Ids 1 to 5 in storedImages order, the same numbering storedPixelFormat_data gives its rows.
    for (const StoredImage &image : storedImages())
        sql += QStringLiteral("INSERT INTO ExpressionImage (Id, Name, ExpressionPattern, Data) "
                              "VALUES (%1, 'i', 1, x'%2');")
                       .arg(++id)
                       .arg(QString::fromLatin1(image.bytes.toHex()));
    storedImagesDir = exportedLibrary(QStringLiteral("formats"), sql);
    return !storedImagesDir.isEmpty();
}

void TestCatalogExport::storedPixelFormat_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<QImage>("kept");
    int id = 0;
    for (const StoredImage &image : storedImages())
        QTest::newRow(image.name) << ++id << image.colourType << image.kept;
}

void TestCatalogExport::storedPixelFormat()
{
    QFETCH(int, id);
    QFETCH(int, colourType);
    QFETCH(QImage, kept);
    // The first row triggers the export; the later rows return at once.
    QVERIFY(exportStoredImages());

    const QString file = storedImagesDir + QStringLiteral("/ExpressionImage%1.png").arg(id);
    const QByteArray png = bytesOf(file);
    // The header's colour type: 8-bit grey stays grey, a palette a palette.
    QVERIFY2(png.startsWith("\x89PNG\r\n\x1a\n") && png.size() > 26, qPrintable(file));
    // By the PNG layout, bytes 12 to 15 are the first chunk's type, 24 the bit depth and 25 the
    // colour type.
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(uchar(png.at(25))), colourType);
    // Grey must also stay at 8 bits per pixel.
    if (colourType == 0)
        QCOMPARE(int(uchar(png.at(24))), 8);

    const QImage written = QImage::fromData(png, "PNG");
    QCOMPARE(written.size(), kept.size());
    // Pixels are compared in ARGB32 against the block kept by storedImages, so the border must be
    // trimmed and the colours unchanged.
    QCOMPARE(written.convertToFormat(QImage::Format_ARGB32),
             kept.convertToFormat(QImage::Format_ARGB32));
}

void TestCatalogExport::listWorkGrowsLinearly()
{
    // Two sizes, four times apart.
    const int sizes[] = {100, 400};
    quint64 work[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const QString path = TestLibrary::create(QStringLiteral("gathering-%1.trd").arg(sizes[i]));
        QString error;
        QVERIFY2(!path.isEmpty() && TestLibrary::exec(path, gatheringSql(sizes[i]), &error),
                 qPrintable(error));
        const QString dir = m_dir->path() + QStringLiteral("/gathering-%1").arg(sizes[i]);
        QVERIFY(QDir().mkpath(dir));
        // DistinctTexts::comparisons is a running total, so the export's work is the difference
        // across it.
        const quint64 before = DistinctTexts::comparisons();
        {
            ModalDriver driver;
            QVERIFY(exportTo(path, dir, driver));
        }
        work[i] = DistinctTexts::comparisons() - before;
        // The rows gather every pattern: the lists are that long.
        const QByteArray species = bytesOf(dir + QStringLiteral("/exportSpecies.csv"));
        // The last pattern, for example "gene 400 XP40400@" at 400, shows that the species row
        // gathered every pattern.
        QVERIFY(species.contains(
                QStringLiteral("gene %1 XP%2@").arg(sizes[i]).arg(40000 + sizes[i]).toUtf8()));
        QVERIFY(QDir(dir).removeRecursively());
    }
    // Each pattern repeats the species' title and term: tests that find them.
    QVERIFY2(work[0] >= quint64(sizes[0]), qPrintable(QString::number(work[0])));
    // Per pattern the same work at four times the patterns; a list searched
    // through on every test would do four times as much per pattern.
    const double perPattern[2] = {double(work[0]) / sizes[0], double(work[1]) / sizes[1]};
    // At most 25 % more per pattern. If 100 patterns cost 300 comparisons (3 each), 400 may cost
    // up to 1500 (3.75 each); a list searched through on every test would cost about 12 each.
    QVERIFY2(perPattern[1] <= 1.25 * perPattern[0],
             qPrintable(QStringLiteral("%1 comparisons per pattern at %2 patterns, %3 at %4")
                                .arg(perPattern[0])
                                .arg(sizes[0])
                                .arg(perPattern[1])
                                .arg(sizes[1])));
}

bool TestCatalogExport::exportDrawings()
{
    if (!drawingsDir.isEmpty())
        return true;
    QString sql = QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (1, 'g');"
                                 "INSERT INTO Morphology (Id, Name, Species) VALUES (300, "
                                 "'No regions', 1);");
    // Every pattern gets the same stored image; only its drawing differs.
    const QString image = framedPng(Qt::blue);
    struct Drawing
    {
        int morphology;
        const char *color;
        QByteArray bytes;
    };
    // Patterns 1 to 9 in this order, matching the ids of drawingPicture_data. A null byte array
    // stores a NULL drawing and a null colour a NULL Color; 300 is the morphology without regions.
    const Drawing drawings[] = {{1, nullptr, QByteArray()},
                                {1, "#2080ff", drawingPng(QStringLiteral("soft"), 400, 1300)},
                                {79, "#00a000", drawingPng(QStringLiteral("opaque"), 300, 900)},
                                {92, "#ff0000", drawingPng(QStringLiteral("colour"), 380, 1200)},
                                {1, "#800080", drawingPng(QStringLiteral("soft"), 300, 700)},
                                {1, "#800080", QByteArray("not a picture")},
                                {300, "#2080ff", drawingPng(QStringLiteral("soft"), 200, 500)},
                                {79, nullptr, drawingPng(QStringLiteral("soft"), 300, 900)},
                                {92, "#c0c000", drawingPng(QStringLiteral("soft"), 900, 2600)}};
    int id = 0;
    for (const Drawing &drawing : drawings) {
        ++id;
        // %1 is used both as the pattern id and as its image's id; %5 is the shared image literal.
        sql += QStringLiteral("INSERT INTO ExpressionPattern (Id, Morphology, Gene, Drawing, "
                              "Color) VALUES (%1, %2, 1, %3, %4);"
                              "INSERT INTO ExpressionImage (Id, Name, ExpressionPattern, Data) "
                              "VALUES (%1, 'i', %1, %5);")
                       .arg(id)
                       .arg(drawing.morphology)
                       .arg(drawing.bytes.isNull()
                                    ? QStringLiteral("NULL")
                                    : QStringLiteral("x'%1'").arg(
                                            QString::fromLatin1(drawing.bytes.toHex())),
                            drawing.color ? QStringLiteral("'%1'").arg(QLatin1String(drawing.color))
                                          : QStringLiteral("NULL"),
                            image);
    }
    drawingsDir = exportedLibrary(QStringLiteral("drawings"), sql);
    return !drawingsDir.isEmpty();
}

void TestCatalogExport::drawingPicture_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("digest");
    // The pictures as the export wrote them before its drawing was made
    // lighter: each must stay the same pixels in the same PNG format.
    QTest::newRow("no drawing") << 1 << QByteArray("8e75a54e6eddf58d891413fda248108efb273ebb");
    QTest::newRow("soft drawing") << 2 << QByteArray("2b0fb30e45a736bba4095ee7f15b4373d34e3122");
    QTest::newRow("opaque drawing on another wild type")
            << 3 << QByteArray("1356cd31830c1451277674f3ae26ab7ddc0037c4");
    QTest::newRow("colour picture as drawing")
            << 4 << QByteArray("fc48aa1e519fde7139a47d4c6ebaf3977d62058d");
    QTest::newRow("drawing smaller than the canvas")
            << 5 << QByteArray("880bdbd54beedd85f5bba30edaca475ea338c556");
    QTest::newRow("drawing that does not decode")
            << 6 << QByteArray("8e75a54e6eddf58d891413fda248108efb273ebb");
    QTest::newRow("drawing on a worm without regions")
            << 7 << QByteArray("73343356dd56e1e9e810543b0906e2e319d920e3");
    QTest::newRow("drawing without a colour")
            << 8 << QByteArray("e025265cb04a7008010de96027c7599170e7a98c");
    QTest::newRow("drawing larger than the canvas")
            << 9 << QByteArray("45a1fbb168e73ddd9ac610ec6a408b37fcd54f0b");
}

void TestCatalogExport::drawingPicture()
{
    QFETCH(int, id);
    QFETCH(QByteArray, digest);
    // Qt's raster engine paints antialiased edges a little differently with
    // each set of vector instructions; the digests are those of plain x86-64,
    // which CTest asks of Qt before the program starts.
#ifndef Q_PROCESSOR_X86_64
    QSKIP("The drawings' digests are those of x86-64");
#endif
    // The variable must equal the value set at build time exactly, or the digests do not apply.
    if (qgetenv("QT_NO_CPU_FEATURE") != TARVEL_PLAIN_CPU_FEATURES)
        QSKIP("The drawings' digests are those of plain x86-64: run through CTest, which sets "
              "QT_NO_CPU_FEATURE");
    QVERIFY(exportDrawings());
    const QString file = drawingsDir + QStringLiteral("/ExpressionPattern%1.png").arg(id);
    // Compares header fields and pixels through pictureDigest, not the raw file bytes.
    QCOMPARE(pictureDigest(bytesOf(file)), digest);
}

void TestCatalogExport::publicationId_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");
    // The id is the URL's path after the host without trailing slashes, with '/' and ':'
    // percent-encoded; a value with no slash, such as "a b", comes back unchanged, and slashes
    // only give an empty id.
    QTest::newRow("doi") << "https://doi.org/10.1016/j.ydbio.2019.01.001"
                         << "10.1016%2Fj.ydbio.2019.01.001";
    QTest::newRow("trailing slashes") << "http://x.org/a/b//"
                                      << "a%2Fb";
    QTest::newRow("one part") << "pmid:123"
                              << "pmid%3A123";
    QTest::newRow("one part, blank shown decoded") << "a b"
                                                   << "a b";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("slashes only") << "///"
                                  << "";
}

void TestCatalogExport::publicationId()
{
    QFETCH(QString, url);
    QFETCH(QString, id);
    QCOMPARE(CatalogExporter::publicationIdFromUrl(url), id);
}

void TestCatalogExport::unwritableFolder()
{
    // Earlier files must survive a folder the export cannot write into.
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/tarvel-unwritable-XXXXXX"));
    QVERIFY(shared.isValid());
    const QString root = shared.path();
    const QString folder = root + QStringLiteral("/portal");
    QVERIFY(QDir().mkpath(folder));
    // The folder starts with the first export's files, so any change the child makes to them would
    // show.
    for (const QString &file : filesBelow(exportDir))
        QVERIFY(QFile::copy(exportDir + QLatin1Char('/') + file, folder + QLatin1Char('/') + file));
    QVERIFY(QFile::copy(library, root + QStringLiteral("/catalogue.trd")));
    const QString work = root + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(work));

    // The root may be read and entered by anyone and written by its owner; work may be written by
    // anyone, since it becomes the child's home and config directory.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions open = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(root, open | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(
            work, open | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(root + QStringLiteral("/catalogue.trd"),
                                  readable | QFile::WriteOwner));
    // The folder's files are made read-only first, and the folder itself last, since after that
    // nothing can be changed inside it.
    for (const QString &file : filesBelow(folder))
        QVERIFY(QFile::setPermissions(folder + QLatin1Char('/') + file, readable));
    QVERIFY(QFile::setPermissions(folder, open));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells the child where the root is and makes its initTestCase skip the fixture.
    env.insert(QStringLiteral("TARVEL_EXPORT_CHILD"), root);
    env.insert(QStringLiteral("HOME"), work);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work);
    // The child opens its window on the offscreen platform, without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(work);
    const QString self = QCoreApplication::applicationFilePath();
    // Effective uid 0 is root, for which file permissions do not stop a write.
    if (geteuid() == 0) {
        // Root writes everywhere: the export runs as nobody.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: no unprivileged user to export as");
        // Runs as uid and gid 65534 with no supplementary groups; the slot name as argument makes
        // the child run only unwritableChild.
        child.start(setpriv,
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), self, QStringLiteral("unwritableChild")});
    } else {
        child.start(self, {QStringLiteral("unwritableChild")});
    }
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput())
            + QString::fromLocal8Bit(child.readAllStandardError());
    // A child that could still write into the folder skips, and that skip carries over here.
    if (output.contains(QLatin1String("SKIP   : TestCatalogExport::unwritableChild()")))
        QSKIP(qPrintable(QStringLiteral("the folder stays writable for the child: ") + output));
    QVERIFY2(child.exitCode() == 0, qPrintable(output));
    // A zero exit is not enough; the child's own PASS line must appear.
    QVERIFY2(output.contains(QLatin1String("PASS   : TestCatalogExport::unwritableChild()")),
             qPrintable(output));

    // Every file survived as the first export wrote it.
    QCOMPARE(filesBelow(folder), filesBelow(exportDir));
    for (const QString &file : filesBelow(exportDir))
        QVERIFY2(bytesOf(folder + QLatin1Char('/') + file)
                         == bytesOf(exportDir + QLatin1Char('/') + file),
                 qPrintable(file));
    // Owner write back, so the temporary directory can be removed.
    QFile::setPermissions(folder, open | QFile::WriteOwner);
}

void TestCatalogExport::unwritableChild()
{
    const QString root = qEnvironmentVariable("TARVEL_EXPORT_CHILD");
    if (root.isEmpty())
        QSKIP("the unprivileged half of unwritableFolder");
    const QString folder = root + QStringLiteral("/portal");
    // A probe write catches a folder that is writable despite its permissions; in that case the
    // test has nothing to show.
    QFile probe(folder + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("the folder is writable");
    }

    ModalDriver driver;
    LibraryWindow window(root + QStringLiteral("/catalogue.trd"));
    window.show();
    QTest::qWait(30);
    driver.expectFileDialog(QStringLiteral("Open Directory")).typePath(folder);
    // All ten pictures and every text file must be reported, with a reason, in a critical box
    // whose only button is Cancel.
    auto &box = driver.expectMessageBox(QStringLiteral("Export incomplete"))
                        .icon(QMessageBox::Critical)
                        .buttons(QMessageBox::Cancel)
                        .textContains(QStringLiteral("Pictures not saved: 10."))
                        .textContains(QStringLiteral("Reason: "));
    for (const QString &file : textFiles)
        box.textContains(file);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY2(driver.waitUntilDone(60000), qPrintable(driver.report()));
}

bool TestCatalogExport::exportNoisyPictures()
{
    if (!noisyDir.isEmpty())
        return true;
    QString sql = QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (1, 'g');"
                                 "INSERT INTO ExpressionPattern (Id, Morphology, Gene) VALUES (1, "
                                 "1, 1);");
    for (int i = 0; i < noisyPictures.size(); ++i)
        sql += QStringLiteral("INSERT INTO ExpressionImage (Id, Name, ExpressionPattern, Data) "
                              "VALUES (%1, 'i', 1, x'%2');")
                       .arg(i + 1)
                       .arg(QString::fromLatin1(noisyGreyPng(noisySides[i]).toHex()));
    // Cleared before and read after, so only this export's failures count; an export without a
    // limit that still fails would make the size checks meaningless.
    CatalogExporter::clearFailures();
    noisyDir = exportedLibrary(QStringLiteral("noisy"), sql);
    if (!CatalogExporter::failures().isEmpty()) {
        qWarning("the export without a limit failed");
        noisyDir.clear();
    }
    return !noisyDir.isEmpty();
}

void TestCatalogExport::fullDisk_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QStringList>("whole");
    // The largest file that can be written, as on a full disk, and the
    // stored pictures that fit.
    QTest::newRow("8 KB") << qint64(8192) << QStringList {noisyPictures.at(0)};
    QTest::newRow("20 KB") << qint64(20480) << QStringList(noisyPictures.mid(0, 2));
}

void TestCatalogExport::fullDisk()
{
    QFETCH(qint64, limit);
    QFETCH(QStringList, whole);
    QVERIFY(exportNoisyPictures());
    // The sizes the rows count on.
    const qint64 sizes[] = {QFileInfo(noisyDir + QLatin1Char('/') + noisyPictures.at(0)).size(),
                            QFileInfo(noisyDir + QLatin1Char('/') + noisyPictures.at(1)).size(),
                            QFileInfo(noisyDir + QLatin1Char('/') + noisyPictures.at(2)).size()};
    // Bounds the limits rely on: the first under 8 KB, the second between 8 and 16 KB, the third
    // between 20 and 32 KB.
    QVERIFY2(sizes[0] > 0 && sizes[0] < 8192 && sizes[1] > 8192 && sizes[1] < 16384
                     && sizes[2] > 20480 && sizes[2] < 32768,
             qPrintable(QStringLiteral("%1, %2, %3").arg(sizes[0]).arg(sizes[1]).arg(sizes[2])));

    const QString folder = m_dir->path() + QStringLiteral("/full-%1").arg(limit);
    QVERIFY(QDir().mkpath(folder));
    ModalDriver driver;
    LibraryWindow window(m_dir->path() + QStringLiteral("/noisy.trd"));
    window.show();
    QTest::qWait(30);
    driver.expectFileDialog(QStringLiteral("Open Directory")).typePath(folder);
    driver.expectMessageBox(QStringLiteral("Export incomplete"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Cancel)
            .textContains(QStringLiteral("Reason: "))
            .textContains(FileSizeLimit::reason())
            .answer(QMessageBox::Cancel);
    {
        // The limit holds only within this block, around the key press that starts the export, and
        // is lifted before the wait.
        FileSizeLimit full(limit);
        QVERIFY(full.isSet());
        QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    }
    QVERIFY2(driver.waitUntilDone(60000), qPrintable(driver.report()));

    // What is there is whole; nothing else is there, no temporary file.
    const QStringList all = filesBelow(noisyDir);
    QStringList missingFiles;
    int missingPictures = 0;
    // Each file of the unlimited export is either present and byte-equal, or missing: missing text
    // files are listed and missing pictures counted.
    for (const QString &file : all) {
        const QString written = folder + QLatin1Char('/') + file;
        if (QFileInfo::exists(written))
            QVERIFY2(bytesOf(written) == bytesOf(noisyDir + QLatin1Char('/') + file),
                     qPrintable(file + QStringLiteral(" is not whole")));
        else if (file.endsWith(QLatin1String(".csv")))
            missingFiles << file;
        else
            ++missingPictures;
    }
    // Any extra file, such as a leftover temporary one, fails the case.
    for (const QString &file : filesBelow(folder))
        QVERIFY2(all.contains(file), qPrintable(file + QStringLiteral(" left behind")));
    for (const QString &file : noisyPictures)
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + file) == whole.contains(file),
                 qPrintable(file));

    // Each file not written is told.
    const CatalogExporter::Failures failures = CatalogExporter::failures();
    QStringList told = failures.files;
    // Sorted, to match missingFiles, which follows filesBelow's sorted order.
    told.sort();
    QCOMPARE(told, missingFiles);
    QCOMPARE(failures.pictures, missingPictures);
    // Every one for the one reason: the disk is full.
    QCOMPARE(failures.reasons, QStringList {FileSizeLimit::reason()});
    // The last dialog the driver saw, the "Export incomplete" box.
    const QString shown = driver.seen().last().text;
    QVERIFY2(shown.contains(QStringLiteral("Pictures not saved: %1.").arg(missingPictures)),
             qPrintable(shown));
    for (const QString &file : qAsConst(missingFiles))
        QVERIFY2(shown.contains(file), qPrintable(shown));
    QVERIFY(QDir(folder).removeRecursively());
}

// A QApplication main, since the tests open windows and dialogs.
TARVEL_TEST_MAIN(TestCatalogExport)
#include "tst_catalogexport.moc"
