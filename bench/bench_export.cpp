// Catalogue export on two generated libraries, one twice the other (30 KB
// drawing and one 100 KB image per pattern, 70% on the wild types), each as
// generated (with an index on every foreign key) and with the indexes
// dropped. For each: the five text files alone, and the pictures (the whole
// export less the text files), beside
//  - the text baseline: one plain query per table for the columns the files
//    show, and the same bytes written with plain writes;
//  - the picture baseline: the drawing and image bytes read with one query,
//    decoded, drawn (the worm and its drawing), trimmed and encoded directly.
// Each library runs in a child process of its own, so the peak memory is
// that library's.
//
// Usage: tarvel_bench_export --small=LIB.trd --large=LIB2.trd [--work-dir=DIR]
//            [--runs=N]

#include "BenchOptions.h"
#include "CatalogExporter.h"
#include "DB.h"
#include "ImageSaver.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OntologyTree.h"
#include "TypeRegistry.h"

#include <cstdio>
#include <map>
#include <memory>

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
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTextStream>

using namespace KestrinLab;

namespace {

const QStringList textFiles
        = {"export.csv", "exportGene.csv", "exportPub.csv", "exportSpecies.csv", "exportOnt.csv"};

bool copyLibrary(const QString &from, const QString &to, bool dropIndexes)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    if (!dropIndexes)
        return true;
    DB db;
    if (db.open(to) != DB::Opened)
        return false;
    QSqlQuery query(db.database());
    QStringList names;
    if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql "
                                  "IS NOT NULL"))) {
        while (query.next())
            names << query.value(0).toString();
    }
    for (const QString &name : names)
        query.exec(QStringLiteral("DROP INDEX [%1]").arg(name));
    db.close();
    return true;
}

void runExport(DB *db, const QString &dir, bool pictures)
{
    CatalogExporter::setPicturesWritten(pictures);
    CatalogExporter::clearFailures();
    CatalogExporter::startCatalogue(db);
    CatalogExporter::setFile(dir + QStringLiteral("/export.csv"), dir);
    CatalogExporter::exportExpressionPatterns(db);
    CatalogExporter::close();
    CatalogExporter::setFile(dir + QStringLiteral("/exportGene.csv"), dir);
    CatalogExporter::exportGenes(db);
    CatalogExporter::close();
    CatalogExporter::setFile(dir + QStringLiteral("/exportPub.csv"), dir);
    CatalogExporter::exportPublications(db);
    CatalogExporter::close();
    CatalogExporter::setFile(dir + QStringLiteral("/exportSpecies.csv"), dir);
    CatalogExporter::exportSpecies(db);
    CatalogExporter::close();
    CatalogExporter::setFile(dir + QStringLiteral("/exportOnt.csv"), dir);
    CatalogExporter::exportOntology(db);
    CatalogExporter::close();
    CatalogExporter::endCatalogue();
}

// The columns the five files show, one query per table.
qint64 readColumns(DB *db)
{
    const char *const statements[]
            = {"SELECT Id, Morphology, Gene, Publication, Comment FROM ExpressionPattern",
               "SELECT Id, ExpressionPattern, Name, Caption, Republishable, Evidence FROM "
               "ExpressionImage",
               "SELECT Id, Name, UniprotId, SmedGD, GenBankId FROM Gene",
               "SELECT Id, Title, URL, Year FROM Publication",
               "SELECT Id, Name, UniprotId, PlanMineId FROM Species",
               "SELECT Id, Name, Species FROM Morphology",
               "SELECT ExpressionPattern, OntologyTerm, TermName FROM AnnotatedOntologyTerm",
               "SELECT Id, Name FROM Evidence"};
    qint64 values = 0;
    for (const char *sql : statements) {
        QSqlQuery query(db->database());
        query.setForwardOnly(true);
        query.exec(QLatin1String(sql));
        while (query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                values += query.value(i).toString().size();
        }
    }
    return values;
}

void writeBytes(const QString &dir, const QHash<QString, QByteArray> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(dir + QLatin1Char('/') + it.key());
        file.open(QIODevice::WriteOnly);
        file.write(it.value());
    }
}

bool saveImage(QImage image, const QString &fileName)
{
    return image.save(fileName, "PNG");
}

// Decoding, drawing, trimming and encoding the pictures directly.
int picturesDirectly(DB *db, const QString &dir)
{
    int saved = 0;
    std::map<int, std::unique_ptr<Morphology>> morphologies;
    QSqlQuery query(db->database());
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT ExpressionPattern.Id, ExpressionPattern.Morphology, "
                              "ExpressionPattern.Drawing, ExpressionImage.Id, ExpressionImage.Data "
                              "FROM ExpressionPattern INNER JOIN ExpressionImage ON "
                              "ExpressionImage.ExpressionPattern = ExpressionPattern.Id"));
    int lastPattern = 0;
    while (query.next()) {
        const int pattern = query.value(0).toInt();
        if (pattern != lastPattern) {
            lastPattern = pattern;
            auto &morphology = morphologies[query.value(1).toInt()];
            if (!morphology)
                morphology = std::make_unique<Morphology>(query.value(1).toInt(), db);
            QGraphicsScene scene;
            auto *worm = new MorphologyItem(morphology.get(), nullptr, false, false);
            scene.addItem(worm);
            const QRectF outline = worm->shape().boundingRect();
            QImage drawing = QImage::fromData(query.value(2).toByteArray());
            auto *paint = new QGraphicsPixmapItem(QPixmap::fromImage(drawing));
            paint->setPos(outline.topLeft());
            if (!drawing.isNull())
                paint->setScale(outline.width() / drawing.width());
            scene.addItem(paint);
            const QRectF source = scene.itemsBoundingRect();
            QImage image(ImageSaver::sceneImageSize(source), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            scene.render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
            painter.end();
            ImageSaver::cropImage(image, 0);
            saved += saveImage(std::move(image).mirrored(false, true),
                               dir + QStringLiteral("/direct-pattern-%1.png").arg(pattern));
        }
        QImage image = QImage::fromData(query.value(4).toByteArray());
        ImageSaver::cropImage(image, image.isNull() ? 0 : image.pixel(0, 0));
        saved += saveImage(
                image, dir + QStringLiteral("/direct-image-%1.png").arg(query.value(3).toInt()));
    }
    return saved;
}

template<typename F>
double bestMs(int runs, F &&work)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

// One library in this process; prints "RESULT name value" lines.
int child(const QString &library, const QString &workDir, bool dropIndexes, int runs, bool pictures)
{
    const QString copy = workDir
            + QStringLiteral("/export-bench-%1.trd")
                      .arg(dropIndexes ? QStringLiteral("plain") : QStringLiteral("indexed"));
    if (!copyLibrary(library, copy, dropIndexes)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(library));
        return 1;
    }
    DB db;
    if (db.open(copy) != DB::Opened)
        return 1;
    TypeRegistry::instance()->load(&db);
    const QString dir = workDir + QStringLiteral("/export-bench-out");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // The tree is built once: the ontology file walks it, the baseline has none.
    OntologyTree tree(nullptr);

    QTextStream out(stdout);
    const double text = bestMs(runs, [&] { runExport(&db, dir, false); });
    QHash<QString, QByteArray> bytes;
    for (const QString &file : textFiles) {
        QFile f(dir + QLatin1Char('/') + file);
        f.open(QIODevice::ReadOnly);
        bytes.insert(file, f.readAll());
    }
    const QString plainDir = dir + QStringLiteral("/plain");
    QDir().mkpath(plainDir);
    const double textBase = bestMs(runs, [&] {
        readColumns(&db);
        writeBytes(plainDir, bytes);
    });
    // Pictures take a tenth of a second each: timed once.
    double all = 0;
    double picturesBase = 0;
    CatalogExporter::Failures failures = CatalogExporter::failures();
    if (pictures) {
        all = bestMs(1, [&] { runExport(&db, dir, true); });
        failures = CatalogExporter::failures();
        const QString directDir = dir + QStringLiteral("/direct");
        QDir().mkpath(directDir);
        picturesBase = bestMs(1, [&] { picturesDirectly(&db, directDir); });
    }

    QSqlQuery count(db.database());
    count.exec(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern"));
    count.next();
    out << "RESULT patterns " << count.value(0).toInt() << '\n';
    out << "RESULT text " << text << '\n';
    out << "RESULT textBase " << textBase << '\n';
    out << "RESULT pictures " << (pictures ? all - text : 0) << '\n';
    out << "RESULT picturesBase " << picturesBase << '\n';
    out << "RESULT failures " << (failures.files.size() + failures.pictures) << '\n';
    out << "RESULT peakMiB " << BenchOptions::peakResidentMiB() << '\n';
    out.flush();
    db.close();
    QDir(dir).removeRecursively();
    QFile::remove(copy);
    return 0;
}

QHash<QString, double> runChild(const QString &self, const QString &library, const QString &workDir,
                                bool dropIndexes, int runs)
{
    QHash<QString, double> results;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments
            = {QStringLiteral("--child=") + library, QStringLiteral("--work-dir=") + workDir,
               QStringLiteral("--runs=%1").arg(runs)};
    // The pictures do not read by foreign key: timed on the indexed library.
    if (dropIndexes)
        arguments << QStringLiteral("--drop-indexes");
    else
        arguments << QStringLiteral("--pictures");
    process.start(self, arguments);
    process.waitForFinished(-1);
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts.at(0) == "RESULT")
            results.insert(QString::fromLatin1(parts.at(1)), parts.at(2).toDouble());
    }
    return results;
}

QString option(const QStringList &arguments, const QString &prefix, const QString &fallback = {})
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString workDir = option(arguments, QStringLiteral("--work-dir="), QDir::currentPath());
    const int runs = option(arguments, QStringLiteral("--runs="), QStringLiteral("3")).toInt();
    const QString childLibrary = option(arguments, QStringLiteral("--child="));
    if (!childLibrary.isEmpty())
        return child(childLibrary, workDir, arguments.contains(QStringLiteral("--drop-indexes")),
                     runs, arguments.contains(QStringLiteral("--pictures")));

    const QString small = option(arguments, QStringLiteral("--small="));
    const QString large = option(arguments, QStringLiteral("--large="));
    if (small.isEmpty() || large.isEmpty()) {
        std::fprintf(stderr,
                     "usage: tarvel_bench_export --small=LIB --large=LIB2 "
                     "[--work-dir=DIR] [--runs=N]\n");
        return 2;
    }
    QTextStream out(stdout);
    out << "Catalogue export (best of " << runs << " runs, ms)\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                    .arg(QStringLiteral("library"), -18)
                    .arg(QStringLiteral("patterns"), 8)
                    .arg(QStringLiteral("text"), 9)
                    .arg(QStringLiteral("baseline"), 9)
                    .arg(QStringLiteral("ratio"), 6)
                    .arg(QStringLiteral("pictures"), 9)
                    .arg(QStringLiteral("baseline"), 9)
                    .arg(QStringLiteral("ratio"), 6)
                    .arg(QStringLiteral("peak MiB"), 9);
    for (bool dropIndexes : {false, true}) {
        QHash<QString, double> sizes[2];
        int i = 0;
        for (const QString &library : {small, large}) {
            const QHash<QString, double> r = runChild(QCoreApplication::applicationFilePath(),
                                                      library, workDir, dropIndexes, runs);
            sizes[i++] = r;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                            .arg(QFileInfo(library).baseName()
                                         + (dropIndexes ? QStringLiteral(" (no idx)") : QString()),
                                 -18)
                            .arg(r.value(QStringLiteral("patterns")), 8, 'f', 0)
                            .arg(r.value(QStringLiteral("text")), 9, 'f', 1)
                            .arg(r.value(QStringLiteral("textBase")), 9, 'f', 1)
                            .arg(r.value(QStringLiteral("text"))
                                         / r.value(QStringLiteral("textBase")),
                                 6, 'f', 2)
                            .arg(r.value(QStringLiteral("pictures")), 9, 'f', 1)
                            .arg(r.value(QStringLiteral("picturesBase")), 9, 'f', 1)
                            .arg(r.value(QStringLiteral("pictures"))
                                         / r.value(QStringLiteral("picturesBase")),
                                 6, 'f', 2)
                            .arg(r.value(QStringLiteral("peakMiB")), 9, 'f', 1);
            if (r.value(QStringLiteral("failures")) > 0)
                out << "  (" << r.value(QStringLiteral("failures"))
                    << " files or pictures failed)\n";
        }
        auto growth = [&](const char *key) {
            return sizes[1].value(QLatin1String(key)) / sizes[0].value(QLatin1String(key));
        };
        out << QStringLiteral("  growth at twice the patterns%1: text %2x, pictures %3x, "
                              "whole %4x (target 2.2x); peak memory %5x (target 1.5x)\n")
                        .arg(dropIndexes ? QStringLiteral(" (no indexes)") : QString())
                        .arg(growth("text"), 0, 'f', 2)
                        .arg(growth("pictures"), 0, 'f', 2)
                        .arg((sizes[1].value(QStringLiteral("text"))
                              + sizes[1].value(QStringLiteral("pictures")))
                                     / (sizes[0].value(QStringLiteral("text"))
                                        + sizes[0].value(QStringLiteral("pictures"))),
                             0, 'f', 2)
                        .arg(growth("peakMiB"), 0, 'f', 2);
        out.flush();
    }
    out << "Targets: text within 3x of its baseline, pictures within 1.5x of theirs.\n";
    return 0;
}
