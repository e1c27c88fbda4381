// The catalogue export (the window's one export step) on generated libraries
// of 2,000, 10,000 and 30,000 patterns, each with its indexes and with them
// dropped, beside:
//  - text files: the sqlite3 program writing the same joined rows, one
//    statement per file, grouped as the files group them and, the least
//    the files can cost, ungrouped (its own timer: the statements alone,
//    without its start-up);
//  - pictures (the whole export less its text files, on the first patterns
//    of a library): the same drawing and image bytes read with one query,
//    decoded, drawn (the worm, and the drawing's coverage in the pattern's
//    colour clipped to its outline), trimmed and PNG-encoded directly; the
//    run checks that these are the bytes the export writes.
// Each side runs in a process of its own; a ratio is the median of the
// ratios of runs taken in pairs. Growth is time per pattern at the larger
// size over time per pattern at the smaller one (1.00 is linear).
//
// Usage: tarvel_bench_export --library=LABEL:LIB.trd [--library=...]
//            [--pictures=LIB.trd --picture-patterns=N,M] [--work-dir=DIR]
//            [--runs=N] [--sqlite3=PROGRAM]
//        tarvel_bench_export --export-to=DIR --library=LIB.trd [--no-pictures]
//            (one export of a copy of the library, kept in DIR)

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "CatalogExporter.h"
#include "ClipPathItem.h"
#include "DB.h"
#include "ImageSaver.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

using namespace KestrinLab;

namespace {

// One statement per text file: the rows the file shows, joined and grouped
// as the export groups them (each list's items once).
const char *const groupedRows[][2] = {
        {"export.csv",
         "SELECT m.Name, s.Name, g.Id + 60000, g.Name, 'node/' || (g.Id + 60000), "
         "g.Name || ' XP' || (p.Id + 40000), pub.URL, pub.Title, 'node/' || (pub.Id + 50000), "
         "pub.Year, p.Comment, t.ids, t.names, t.urls, "
         "'public://Patterns/ExpressionPattern' || p.Id || '.png', i.Id + 70000, "
         "g.Name || ' ' || i.Name, i.Caption, CASE i.Republishable WHEN 0 THEN 'False' WHEN 1 "
         "THEN 'Unknown' ELSE 'True' END, e.Name, "
         "'public://Images/ExpressionImage' || i.Id || '.png' "
         "FROM ExpressionPattern p JOIN ExpressionImage i ON i.ExpressionPattern = p.Id "
         "LEFT JOIN Morphology m ON m.Id = p.Morphology LEFT JOIN Species s ON s.Id = m.Species "
         "LEFT JOIN Gene g ON g.Id = p.Gene LEFT JOIN Publication pub ON pub.Id = p.Publication "
         "LEFT JOIN Evidence e ON e.Id = i.Evidence "
         "LEFT JOIN (SELECT ExpressionPattern AS pattern, group_concat(OntologyTerm, '@') AS ids, "
         "group_concat(TermName, '@') AS names, group_concat('ontology/' || OntologyTerm, '@') "
         "AS urls FROM AnnotatedOntologyTerm GROUP BY ExpressionPattern) t ON t.pattern = p.Id;"},
        {"exportGene.csv",
         "SELECT g.Id + 60000, g.Name, group_concat(DISTINCT pub.URL), "
         "group_concat(DISTINCT pub.Title), group_concat(DISTINCT t.OntologyTerm), "
         "group_concat(DISTINCT t.TermName), group_concat(DISTINCT 'ontology/' || "
         "t.OntologyTerm), 'Uniprot@Structure@GO@GenBank@ENA@SmedGD@planosphere', "
         "g.UniprotId || '@' || g.GenBankId || '@' || g.SmedGD, "
         "group_concat(DISTINCT p.Id + 40000), group_concat(DISTINCT g.Name || ' XP' || (p.Id + "
         "40000)), group_concat(DISTINCT 'public://ExpressionPattern' || (p.Id + 40000) || "
         "'.png') "
         "FROM Gene g LEFT JOIN ExpressionPattern p ON p.Gene = g.Id "
         "LEFT JOIN Publication pub ON pub.Id = p.Publication "
         "LEFT JOIN AnnotatedOntologyTerm t ON t.ExpressionPattern = p.Id GROUP BY g.Id;"},
        {"exportPub.csv",
         "SELECT pub.URL, pub.Title, pub.URL, pub.Year, group_concat(DISTINCT g.Id + 60000), "
         "group_concat(DISTINCT g.Name), group_concat(DISTINCT 'node/' || (g.Id + 60000)), "
         "group_concat(DISTINCT t.OntologyTerm), group_concat(DISTINCT t.TermName), "
         "group_concat(DISTINCT 'ontology/' || t.OntologyTerm), "
         "group_concat(DISTINCT g.Name || ' XP' || (p.Id + 40000)) "
         "FROM Publication pub LEFT JOIN ExpressionPattern p ON p.Publication = pub.Id "
         "LEFT JOIN Gene g ON g.Id = p.Gene "
         "LEFT JOIN AnnotatedOntologyTerm t ON t.ExpressionPattern = p.Id GROUP BY pub.Id;"},
        {"exportSpecies.csv",
         "SELECT s.Name, group_concat(DISTINCT g.Name), group_concat(DISTINCT pub.Title), "
         "group_concat(DISTINCT t.TermName), group_concat(DISTINCT g.Name || ' XP' || (p.Id + "
         "40000)), 'Uniprot@NCBI@PlanMine', s.UniprotId || '@' || s.PlanMineId, "
         "'public://Species/' || replace(s.Name, ' ', '') || '.png' "
         "FROM Species s LEFT JOIN Morphology m ON m.Species = s.Id "
         "LEFT JOIN ExpressionPattern p ON p.Morphology = m.Id LEFT JOIN Gene g ON g.Id = p.Gene "
         "LEFT JOIN Publication pub ON pub.Id = p.Publication "
         "LEFT JOIN AnnotatedOntologyTerm t ON t.ExpressionPattern = p.Id GROUP BY s.Id;"},
        {"exportOnt.csv",
         "SELECT t.TermName, t.OntologyTerm, group_concat(DISTINCT g.Name), "
         "group_concat(DISTINCT pub.Title), group_concat(DISTINCT g.Name || ' XP' || (p.Id + "
         "40000)) FROM AnnotatedOntologyTerm t JOIN ExpressionPattern p ON p.Id = "
         "t.ExpressionPattern LEFT JOIN Gene g ON g.Id = p.Gene "
         "LEFT JOIN Publication pub ON pub.Id = p.Publication GROUP BY t.TermName;"}};

// The same joins written out row by row, ungrouped: the least the files
// can cost.
const char *const joinedRows[][2] = {
        {"export.csv",
         "SELECT m.Name, s.Name, g.Id + 60000, g.Name, g.Name || ' XP' || (p.Id + 40000), pub.URL, "
         "pub.Title, pub.Id + 50000, pub.Year, p.Comment, t.OntologyTerm, t.TermName, "
         "'ontology/' || t.OntologyTerm, p.Id, i.Id + 70000, g.Name || ' ' || i.Name, i.Caption, "
         "i.Republishable, e.Name, i.Id "
         "FROM ExpressionPattern p JOIN ExpressionImage i ON i.ExpressionPattern = p.Id "
         "LEFT JOIN Morphology m ON m.Id = p.Morphology LEFT JOIN Species s ON s.Id = m.Species "
         "LEFT JOIN Gene g ON g.Id = p.Gene LEFT JOIN Publication pub ON pub.Id = p.Publication "
         "LEFT JOIN Evidence e ON e.Id = i.Evidence "
         "LEFT JOIN AnnotatedOntologyTerm t ON t.ExpressionPattern = p.Id;"},
        {"exportGene.csv",
         "SELECT g.Id + 60000, g.Name, pub.URL, pub.Title, t.OntologyTerm, t.TermName, "
         "'ontology/' || t.OntologyTerm, g.UniprotId, g.GenBankId, g.SmedGD, p.Id + 40000, "
         "g.Name || ' XP' || (p.Id + 40000) "
         "FROM Gene g LEFT JOIN ExpressionPattern p ON p.Gene = g.Id "
         "LEFT JOIN Publication pub ON pub.Id = p.Publication "
         "LEFT JOIN AnnotatedOntologyTerm t ON t.ExpressionPattern = p.Id;"},
        {"exportPub.csv",
         "SELECT pub.URL, pub.Title, pub.Year, g.Id + 60000, g.Name, t.OntologyTerm, t.TermName, "
         "'ontology/' || t.OntologyTerm, g.Name || ' XP' || (p.Id + 40000) "
         "FROM Publication pub LEFT JOIN ExpressionPattern p ON p.Publication = pub.Id "
         "LEFT JOIN Gene g ON g.Id = p.Gene "
         "LEFT JOIN AnnotatedOntologyTerm t ON t.ExpressionPattern = p.Id;"},
        {"exportSpecies.csv",
         "SELECT s.Name, g.Name, pub.Title, t.TermName, g.Name || ' XP' || (p.Id + 40000), "
         "s.UniprotId, s.PlanMineId "
         "FROM Species s LEFT JOIN Morphology m ON m.Species = s.Id "
         "LEFT JOIN ExpressionPattern p ON p.Morphology = m.Id LEFT JOIN Gene g ON g.Id = p.Gene "
         "LEFT JOIN Publication pub ON pub.Id = p.Publication "
         "LEFT JOIN AnnotatedOntologyTerm t ON t.ExpressionPattern = p.Id;"},
        {"exportOnt.csv",
         "SELECT t.TermName, t.OntologyTerm, g.Name, pub.Title, g.Name || ' XP' || (p.Id + 40000) "
         "FROM AnnotatedOntologyTerm t JOIN ExpressionPattern p ON p.Id = t.ExpressionPattern "
         "LEFT JOIN Gene g ON g.Id = p.Gene LEFT JOIN Publication pub ON pub.Id = p.Publication;"}};

// Returns the first argument that starts with the prefix, without the prefix, so "--runs=7" gives
// "7". When nothing matches it returns fallback; a repeated option keeps its first value.
QString option(const QStringList &arguments, const QString &prefix, const QString &fallback = {})
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return fallback;
}

// Every matching value in command-line order; this is how several --library= options are
// collected.
QStringList options(const QStringList &arguments, const QString &prefix)
{
    QStringList values;
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            values << argument.mid(prefix.size());
    }
    return values;
}

// Sorts its own copy. An odd count gives the middle value and an even count the mean of the two
// middle ones: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 2.5. Empty input gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The pattern count, or 0 when the query yields no row.
int patternCount(DB *db)
{
    QSqlQuery count(db->database());
    count.exec(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern"));
    return count.next() ? count.value(0).toInt() : 0;
}

// The pictures flag is set before the timer starts, so only exportCatalogue is timed; false writes
// the text files only.
double exportOnce(DB *db, const QString &dir, bool pictures)
{
    CatalogExporter::setPicturesWritten(pictures);
    QElapsedTimer timer;
    timer.start();
    CatalogExporter::exportCatalogue(db, dir);
    return msSince(timer);
}

// Decoding, drawing, trimming and encoding the pictures directly: the worm,
// the drawing's coverage in the pattern's colour clipped to the worm's
// outline, as the catalogue shows it, so the same pictures are encoded.
int picturesDirectly(DB *db, const QString &dir)
{
    // The join returns one row per image, with its pattern's columns repeated. A pattern's picture
    // is drawn when a row's pattern id differs from the previous row's, and every row's image is
    // saved. The function returns the number of files saved.
    int saved = 0;
    // Each morphology is read once per id and reused by later patterns on it.
    std::map<int, std::unique_ptr<Morphology>> morphologies;
    QSqlQuery query(db->database());
    query.setForwardOnly(true);
    query.exec(
            QStringLiteral("SELECT ExpressionPattern.Id, ExpressionPattern.Morphology, "
                           "ExpressionPattern.Drawing, ExpressionImage.Id, ExpressionImage.Data, "
                           "ExpressionPattern.Color "
                           "FROM ExpressionPattern INNER JOIN ExpressionImage ON "
                           "ExpressionImage.ExpressionPattern = ExpressionPattern.Id"));
    int lastPattern = 0;
    while (query.next()) {
        const int pattern = query.value(0).toInt();
        if (pattern != lastPattern) {
            lastPattern = pattern;
            // operator[] gives an empty pointer for a new id, which the next lines fill.
            auto &morphology = morphologies[query.value(1).toInt()];
            if (!morphology)
                morphology = std::make_unique<Morphology>(query.value(1).toInt(), db);
            QGraphicsScene scene;
            auto *worm = new MorphologyItem(morphology.get(), nullptr, false, false);
            scene.addItem(worm);
            const QPainterPath outline = worm->shape();
            const QRectF bounds = outline.boundingRect();
            // The drawing's bytes are decoded and converted to grayscale; the result is null when
            // they do not decode.
            const QImage gray = QImage::fromData(query.value(2).toByteArray())
                                        .convertToFormat(QImage::Format_Grayscale8);
            QImage coloured;
            // Without a drawing, a transparent image four times the outline's bounds is used, so
            // after the quarter scale below it spans the outline.
            if (gray.isNull()) {
                coloured = QImage(int(bounds.width() * 4), int(bounds.height() * 4),
                                  QImage::Format_ARGB32_Premultiplied);
                coloured.fill(0);
            } else {
                // Each gray level becomes the alpha of the pattern's colour: 128 gives the colour
                // at half opacity, 0 leaves the pixel clear, 255 makes it solid. Format_ARGB32 is
                // not premultiplied, so the colour channels stay whole.
                const QColor color(query.value(5).toString());
                coloured = QImage(gray.size(), QImage::Format_ARGB32);
                for (int y = 0; y < gray.height(); ++y) {
                    const uchar *in = gray.constScanLine(y);
                    QRgb *out = reinterpret_cast<QRgb *>(coloured.scanLine(y));
                    for (int x = 0; x < gray.width(); ++x)
                        out[x] = qRgba(color.red(), color.green(), color.blue(), in[x]);
                }
            }
            // The clip holds the outline in scene coordinates. The pixmap is its child, so the
            // coverage is cut to the worm's outline.
            auto *clip = new ClipPathItem(worm->mapToScene(outline), nullptr, nullptr);
            auto *paint = new QGraphicsPixmapItem(QPixmap::fromImage(coloured), clip);
            // Placed at the outline's top-left and shown at a quarter of its size, so a drawing
            // four times the outline's size lines up with it.
            paint->setPos(worm->mapToScene(bounds.topLeft()));
            paint->setScale(0.25);
            paint->setTransformationMode(Qt::SmoothTransformation);
            // Added after the worm; top-level items of equal z are painted in insertion order, so
            // the coverage lies over the worm.
            scene.addItem(clip);
            const QRectF source = scene.itemsBoundingRect();
            QImage image(ImageSaver::sceneImageSize(source), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                   | QPainter::SmoothPixmapTransform);
            scene.render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
            painter.end();
            ImageSaver::cropImage(image, 0);
            // The image is flipped top to bottom before PNG encoding; each successful save adds 1.
            saved += std::move(image)
                             .mirrored(false, true)
                             .save(dir + QStringLiteral("/direct-pattern-%1.png").arg(pattern),
                                   "PNG");
        }
        QImage image = QImage::fromData(query.value(4).toByteArray());
        // Each image is trimmed with its own top-left pixel as the colour argument, or with 0 when
        // it did not decode.
        ImageSaver::cropImage(image, image.isNull() ? 0 : image.pixel(0, 0));
        saved += image.save(
                dir + QStringLiteral("/direct-image-%1.png").arg(query.value(3).toInt()), "PNG");
    }
    return saved;
}

// The direct pictures the same bytes as the export's: pictures of each
// pattern and image, and how many of them matched.
std::pair<int, int> samePictures(DB *db, const QString &dir)
{
    // A full export with pictures goes into a catalogue subfolder. Each direct file is then
    // compared byte for byte with the export's file of the same kind and id. The function returns
    // {matched, compared}.
    const QString exported = dir + QStringLiteral("/catalogue");
    QDir().mkpath(exported);
    exportOnce(db, exported, true);
    int same = 0;
    int compared = 0;
    const QStringList direct = QDir(dir).entryList({QStringLiteral("direct-*.png")}, QDir::Files);
    for (const QString &name : direct) {
        // "direct-pattern-17.png" becomes "17.png" after the second dash and then "17";
        // "direct-image-5.png" gives "5".
        const QString id = name.section(QLatin1Char('-'), 2).section(QLatin1Char('.'), 0, 0);
        const QString kind = name.startsWith(QLatin1String("direct-pattern"))
                ? QStringLiteral("ExpressionPattern")
                : QStringLiteral("ExpressionImage");
        QFile a(dir + QLatin1Char('/') + name);
        // A missing or unreadable exported file counts as compared but not the same.
        QFile b(exported + QLatin1Char('/') + kind + id + QStringLiteral(".png"));
        ++compared;
        if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)
            && a.readAll() == b.readAll())
            ++same;
    }
    return {same, compared};
}

// One side in this process, on a prepared copy: prints "RUN ms" per run and
// "RESULT name value" lines.
int child(const QString &mode, const QString &copy, const QString &dir, int runs)
{
    DB db;
    // A copy that cannot be opened ends the child with code 1, which runChild reads as a failed
    // side.
    if (db.open(copy) != DB::Opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(copy));
        return 1;
    }
    TypeRegistry::instance()->load(&db);
    // The output folder is emptied and made again, so each child starts from the same state.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QTextStream out(stdout);
    // The first export reads the ontology and warms the file cache.
    exportOnce(&db, dir, false);
    for (int i = 0; i < runs; ++i) {
        double ms = 0;
        // "text" times one export without pictures.
        if (mode == QLatin1String("text")) {
            ms = exportOnce(&db, dir, false);
        } else if (mode == QLatin1String("pictures")) {
            // The text files' share is taken off the same run's whole.
            const double text = exportOnce(&db, dir, false);
            // Both exports come from the same run and load: with 900 ms for text and 5100 ms for
            // everything, the pictures cost 4200 ms.
            ms = exportOnce(&db, dir, true) - text;
        } else {
            // Any other mode ("direct") times picturesDirectly.
            QElapsedTimer timer;
            timer.start();
            picturesDirectly(&db, dir);
            ms = msSince(timer);
        }
        // The comparison runs after the last direct run has been timed, so its export is not
        // counted.
        if (mode == QLatin1String("direct") && i == runs - 1) {
            const std::pair<int, int> same = samePictures(&db, dir);
            out << "RESULT same " << same.first << '\n';
            out << "RESULT compared " << same.second << '\n';
        }
        // Flushed per run, so the lines are in the pipe even if a later run fails.
        out << "RUN " << ms << '\n';
        out.flush();
    }
    // These are the failures left after the last export this child ran.
    const CatalogExporter::Failures failures = CatalogExporter::failures();
    out << "RESULT patterns " << patternCount(&db) << '\n';
    out << "RESULT failures " << (failures.files.size() + failures.pictures) << '\n';
    out << "RESULT peakMiB " << BenchOptions::peakResidentMiB() << '\n';
    out.flush();
    db.close();
    QDir(dir).removeRecursively();
    return 0;
}

// One side's measurements: the time of each run in ms, named results from RESULT lines, and
// whether every process succeeded.
struct Side
{
    std::vector<double> runs;
    QHash<QString, double> results;
    bool ok = false;
};

// Starts this same program in child mode on the copy, with its output folder under workDir, and
// waits with no time limit.
Side runChild(const QString &mode, const QString &copy, const QString &workDir, int runs)
{
    Side side;
    QProcess process;
    // The child's stderr passes straight through, while its stdout is kept for parsing.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child=") + mode, QStringLiteral("--copy=") + copy,
                   QStringLiteral("--out=") + workDir + QStringLiteral("/export-bench-out"),
                   QStringLiteral("--runs=%1").arg(runs)});
    process.waitForFinished(-1);
    // Counted as success only on a normal exit with code 0.
    side.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // "RUN 12.5" adds 12.5 to runs, and "RESULT patterns 2000" stores 2000 under "patterns". Lines
    // of any other shape are ignored.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts.at(0) == "RUN")
            side.runs.push_back(parts.at(1).toDouble());
        else if (parts.size() == 3 && parts.at(0) == "RESULT")
            side.results.insert(QString::fromLatin1(parts.at(1)), parts.at(2).toDouble());
    }
    return side;
}

// sqlite3 writing the joined rows of the five files into dir, runs times;
// each run's time is the sum of its statements' own timer.
Side runSqlite3(const QString &sqlite3, const QString &copy, const QString &dir,
                const char *const (&statements)[5][2], int runs)
{
    Side side;
    QDir().mkpath(dir);
    // List mode with '|' between fields, a header row, and sqlite3's per-statement timer.
    QString script = QStringLiteral(".mode list\n.separator |\n.headers on\n.timer on\n");
    for (const auto &file : statements)
        script += QStringLiteral(".output %1/%2\n%3\n")
                          .arg(dir, QLatin1String(file[0]), QLatin1String(file[1]));
    // Sums the real-time field of each timer line, given in seconds: "Run Time: real 0.250" adds
    // 250 ms. The program's start-up and its reading of the script are not included.
    static const QRegularExpression timerLine(QStringLiteral("Run Time: real ([0-9.]+)"));
    side.ok = true;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(sqlite3, {QStringLiteral("-batch"), copy});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        double ms = 0;
        int timed = 0;
        auto it = timerLine.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
        while (it.hasNext()) {
            ms += it.next().captured(1).toDouble() * 1000;
            ++timed;
        }
        // A run with a nonzero exit code, or with fewer timer lines than the five statements,
        // marks the whole side failed, though its time is still recorded.
        if (process.exitCode() != 0 || timed < int(std::size(statements)))
            side.ok = false;
        side.runs.push_back(ms);
    }
    QDir(dir).removeRecursively();
    return side;
}

// Pairs runs by index and stops at the shorter list, skipping base runs of 0. Measured {10, 12,
// 11} against base {5, 4, 5} gives ratios {2, 3, 2.2}, and the median is 2.2.
double pairedRatio(const Side &measured, const Side &base)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < measured.runs.size() && i < base.runs.size(); ++i) {
        if (base.runs[i] > 0)
            ratios.push_back(measured.runs[i] / base.runs[i]);
    }
    return median(ratios);
}

// One printed line of a table; printGrowth also compares consecutive rows by pattern count and
// time.
struct Row
{
    QString label;
    bool indexes = true;
    double patterns = 0;
    double ms = 0;
    double baseMs = 0;
    double ratio = 0;
    double peakMiB = 0;
    // The text files' second baseline: the joined rows ungrouped.
    double rowsMs = -1;
    double rowsRatio = 0;
};

// target is printed as given and is not checked against the ratio.
void printRow(const Row &row, const char *target)
{
    std::printf("%-10s %-9s %8.0f %11.1f %11.1f %7.2f %7s %9.1f", qPrintable(row.label),
                row.indexes ? "yes" : "no", row.patterns, row.ms, row.baseMs, row.ratio, target,
                row.peakMiB);
    // The ungrouped-rows columns appear only when rowsMs was set, which the text-file rows do and
    // the picture rows do not.
    if (row.rowsMs >= 0)
        std::printf(" %11.1f %7.2f", row.rowsMs, row.rowsRatio);
    std::printf("\n");
    std::fflush(stdout);
}

void printHeader(const char *what, const char *base, bool rows = false)
{
    std::printf("\n%s\n%-10s %-9s %8s %11s %11s %7s %7s %9s%s\n", what, "library", "indexes",
                "patterns", "export ms", base, "ratio", "target", "peak MiB",
                rows ? "   rows ms   ratio" : "");
}

// Compares consecutive rows that share an index setting, in vector order. 2,000 patterns in 400 ms
// followed by 10,000 patterns in 2,400 ms gives (2400/10000)/(400/2000) = 1.20, so 5.00x the
// patterns and 1.20x the time per pattern.
void printGrowth(const std::vector<Row> &rows)
{
    for (bool indexes : {true, false}) {
        const Row *previous = nullptr;
        for (const Row &row : rows) {
            if (row.indexes != indexes)
                continue;
            if (previous && previous->patterns > 0 && row.patterns > 0 && previous->ms > 0) {
                const double perPattern
                        = (row.ms / row.patterns) / (previous->ms / previous->patterns);
                // The baseline growth is 0 when either row has no baseline time.
                const double basePerPattern = previous->baseMs > 0 && row.baseMs > 0
                        ? (row.baseMs / row.patterns) / (previous->baseMs / previous->patterns)
                        : 0;
                std::printf("  growth %s -> %s (%s indexes): %.2fx the patterns, time per "
                            "pattern %.2fx (baseline %.2fx)\n",
                            qPrintable(previous->label), qPrintable(row.label),
                            indexes ? "with" : "without", row.patterns / previous->patterns,
                            perPattern, basePerPattern);
            }
            previous = &row;
        }
    }
    std::fflush(stdout);
}

// Copies the library into workDir as export-bench-LABEL.trd. An indexed copy with no trimming is
// returned untouched. Otherwise the copy is opened to drop its indexes and/or keep the given
// number of patterns. Any failure returns an empty string.
QString prepare(const QString &pristine, const QString &workDir, const QString &label, bool indexes,
                int keepPatterns)
{
    const QString copy = workDir + QStringLiteral("/export-bench-%1.trd").arg(label);
    QString error;
    if (!BenchSetup::copyLibrary(pristine, copy, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return QString();
    }
    if (indexes && keepPatterns <= 0)
        return copy;
    DB db;
    // A negative result from dropIndexes counts as failure.
    if (db.open(copy) != DB::Opened || (!indexes && BenchSetup::dropIndexes(&db) < 0)
        || (keepPatterns > 0 && !BenchSetup::keepPatterns(&db, keepPatterns))) {
        std::fprintf(stderr, "cannot prepare %s\n", qPrintable(copy));
        return QString();
    }
    db.close();
    return copy;
}

int exportTo(const QString &library, const QString &dir, bool pictures)
{
    // The copy sits beside the export folder: "/tmp/out" gives "/tmp/out-library.trd".
    const QString copy = QFileInfo(dir).absoluteFilePath() + QStringLiteral("-library.trd");
    QString error;
    if (!BenchSetup::copyLibrary(library, copy, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        DB db;
        if (db.open(copy) != DB::Opened)
            return 1;
        TypeRegistry::instance()->load(&db);
        QDir().mkpath(dir);
        const double ms = exportOnce(&db, dir, pictures);
        const CatalogExporter::Failures failures = CatalogExporter::failures();
        std::printf("exported %d patterns into %s in %.1f ms, %d failures\n", patternCount(&db),
                    qPrintable(dir), ms, int(failures.files.size()) + failures.pictures);
        db.close();
    }
    // The copy is removed and the exported folder is kept.
    BenchSetup::removeLibrary(copy);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication exists; the child processes inherit this environment, so they run
    // without a display too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString workDir = option(arguments, QStringLiteral("--work-dir="), QDir::currentPath());
    const int runs = option(arguments, QStringLiteral("--runs="), QStringLiteral("5")).toInt();
    const QString childMode = option(arguments, QStringLiteral("--child="));
    // Child mode is checked first, so child processes never reach the parent's argument checks.
    if (!childMode.isEmpty())
        return child(childMode, option(arguments, QStringLiteral("--copy=")),
                     option(arguments, QStringLiteral("--out=")), runs);
    const QString exportDir = option(arguments, QStringLiteral("--export-to="));
    if (!exportDir.isEmpty())
        return exportTo(option(arguments, QStringLiteral("--library=")), exportDir,
                        !arguments.contains(QStringLiteral("--no-pictures")));

    const QStringList libraries = options(arguments, QStringLiteral("--library="));
    const QString picturesLibrary = option(arguments, QStringLiteral("--pictures="));
    const QString sqlite3 = option(arguments, QStringLiteral("--sqlite3="),
                                   QStandardPaths::findExecutable(QStringLiteral("sqlite3")));
    // Needs at least one library to measure and a sqlite3 program, either given or found on the
    // path.
    if ((libraries.isEmpty() && picturesLibrary.isEmpty()) || sqlite3.isEmpty()) {
        std::fprintf(stderr,
                     "usage: tarvel_bench_export --library=LABEL:LIB [--library=...] "
                     "[--pictures=LIB --picture-patterns=N,M] [--work-dir=DIR] [--runs=N] "
                     "[--sqlite3=PROGRAM]\n");
        return 2;
    }
    std::printf("Catalogue export: medians of %d paired runs (ms); ratios are medians of the "
                "pairs' ratios\n",
                runs);

    if (!libraries.isEmpty()) {
        printHeader("Text files beside sqlite3 writing the same joined rows, grouped as the "
                    "files group them (sqlite3 ms) and ungrouped (rows ms)",
                    "sqlite3 ms", true);
        std::vector<Row> rows;
        for (const QString &entry : libraries) {
            // "small:/data/a.trd" gives the label "small" and the path after the first colon,
            // "/data/a.trd".
            const QString label = entry.section(QLatin1Char(':'), 0, 0);
            const QString pristine = entry.section(QLatin1Char(':'), 1);
            for (bool indexes : {true, false}) {
                const QString copy = prepare(pristine, workDir, label, indexes, 0);
                if (copy.isEmpty())
                    return 1;
                Row row;
                row.label = label;
                row.indexes = indexes;
                const Side measured = runChild(QStringLiteral("text"), copy, workDir, runs);
                const QString out = workDir + QStringLiteral("/export-bench-sqlite3");
                // All three sides read the same copy, and both sqlite3 sides write into the same
                // folder, which runSqlite3 removes each time.
                const Side base = runSqlite3(sqlite3, copy, out, groupedRows, runs);
                const Side plain = runSqlite3(sqlite3, copy, out, joinedRows, runs);
                BenchSetup::removeLibrary(copy);
                // A failed side drops the row, so printGrowth compares the neighbours around the
                // gap.
                if (!measured.ok || !base.ok || !plain.ok) {
                    std::fprintf(stderr, "%s: a run failed\n", qPrintable(label));
                    continue;
                }
                row.patterns = measured.results.value(QStringLiteral("patterns"));
                row.ms = median(measured.runs);
                row.baseMs = median(base.runs);
                row.ratio = pairedRatio(measured, base);
                row.rowsMs = median(plain.runs);
                row.rowsRatio = pairedRatio(measured, plain);
                row.peakMiB = measured.results.value(QStringLiteral("peakMiB"));
                printRow(row, "2x");
                rows.push_back(row);
            }
        }
        // Stable, so indexed rows come first and each group keeps the order of the --library
        // options.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row &a, const Row &b) { return a.indexes > b.indexes; });
        printGrowth(rows);
    }

    if (!picturesLibrary.isEmpty()) {
        printHeader("Pictures (the export less its text files) beside decoding, drawing and "
                    "encoding them directly",
                    "direct ms");
        // The default sizes are 200 and 400; empty entries from stray commas are skipped.
        const QStringList sizes = option(arguments, QStringLiteral("--picture-patterns="),
                                         QStringLiteral("200,400"))
                                          .split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Pictures take a tenth of a second each: fewer runs.
        const int pictureRuns = qMax(1, qMin(runs, 3));
        std::vector<Row> rows;
        for (bool indexes : {true, false}) {
            for (const QString &size : sizes) {
                const QString label = QStringLiteral("first %1").arg(size);
                // Every size gets a fresh copy under the same name, trimmed to its first N
                // patterns and removed after its runs.
                const QString copy = prepare(picturesLibrary, workDir, QStringLiteral("pictures"),
                                             indexes, size.toInt());
                if (copy.isEmpty())
                    return 1;
                Row row;
                row.label = size;
                row.indexes = indexes;
                // Taken in turns, one run each, so a pair meets the same load.
                Side measured;
                Side base;
                measured.ok = base.ok = true;
                // The sides alternate one run at a time, so each pair of runs meets the same load.
                for (int i = 0; i < pictureRuns; ++i) {
                    const Side one = runChild(QStringLiteral("pictures"), copy, workDir, 1);
                    const Side other = runChild(QStringLiteral("direct"), copy, workDir, 1);
                    measured.ok = measured.ok && one.ok;
                    base.ok = base.ok && other.ok;
                    measured.runs.insert(measured.runs.end(), one.runs.begin(), one.runs.end());
                    base.runs.insert(base.runs.end(), other.runs.begin(), other.runs.end());
                    // Only the last pair's results are kept, so its pattern count, failures and
                    // byte comparison are the ones printed.
                    measured.results = one.results;
                    base.results = other.results;
                }
                BenchSetup::removeLibrary(copy);
                if (!measured.ok || !base.ok) {
                    std::fprintf(stderr, "%s: a run failed\n", qPrintable(label));
                    continue;
                }
                row.patterns = measured.results.value(QStringLiteral("patterns"));
                row.ms = median(measured.runs);
                row.baseMs = median(base.runs);
                row.ratio = pairedRatio(measured, base);
                row.peakMiB = measured.results.value(QStringLiteral("peakMiB"));
                printRow(row, "1.5x");
                std::printf("  direct pictures the same bytes as the export's: %.0f of %.0f\n",
                            base.results.value(QStringLiteral("same")),
                            base.results.value(QStringLiteral("compared")));
                if (measured.results.value(QStringLiteral("failures")) > 0)
                    std::printf("  (%.0f files or pictures failed)\n",
                                measured.results.value(QStringLiteral("failures")));
                rows.push_back(row);
            }
        }
        printGrowth(rows);
    }
    return 0;
}
