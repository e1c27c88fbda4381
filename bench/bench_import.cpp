// Library import on generated libraries of 2,000 and 10,000 patterns and on
// the 10,000-pattern variant whose wild-type share sits on wild type 1:
//  - "compare": the importer's comparison of a library with a byte copy of
//    itself (nothing is listed);
//  - "import": comparison and import of a library into a new library
//    (nearly everything New);
// each beside "sql": the same rows copied by plain SQL (ATTACH and INSERT ...
// SELECT in one transaction) into a new library. Every run is a process of
// its own, so its peak memory is its own; libraries are run with their
// foreign-key indexes and with those dropped.
//
// Usage: tarvel_bench_import --work-dir=DIR --library=LABEL:PATH [--library=...]
// Results are printed as a table of times, ratios to the plain copy and
// peak memory, followed by how they grow with the library.

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "LibraryImporterForm.h"
#include "TypeRegistry.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace KestrinLab;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The tables a library's records live in, parents before children.
const char *const copiedTables[] = {"Species",
                                    "Gene",
                                    "Publication",
                                    "Evidence",
                                    "Morphology",
                                    "Region",
                                    "RegionParam",
                                    "RegionsLink",
                                    "SpotOrgan",
                                    "LineOrgan",
                                    "Organ",
                                    "MorphologyImage",
                                    "ExpressionPattern",
                                    "ExpressionPatternOrgan",
                                    "ExpressionImage",
                                    "AnnotatedOntologyTerm",
                                    "RegionExpression"};

bool newLibrary(const QString &path, bool indexes)
{
    QFile::remove(path);
    DB db;
    if (!db.create(path) || !db.createStruct())
        return false;
    const bool ok = !indexes || db.ensureIndexes() >= 0;
    db.close();
    return ok;
}

// One measured run in this process: prints "RESULT <ms> <peak MiB>".
int runChild(const QString &operation, const QString &source, const QString &target, bool indexes)
{
    if (operation == QLatin1String("compare")) {
        if (!BenchSetup::copyLibrary(source, target))
            return 3;
    } else if (!newLibrary(target, indexes)) {
        return 3;
    }

    double ms = 0;
    if (operation == QLatin1String("sql")) {
        DB db;
        if (db.open(target) != DB::Opened)
            return 4;
        QSqlQuery query(db.database());
        const Clock::time_point start = Clock::now();
        bool ok = query.exec(QStringLiteral("ATTACH DATABASE '%1' AS src").arg(source));
        ok = query.exec(QStringLiteral("BEGIN TRANSACTION")) && ok;
        for (const char *table : copiedTables) {
            ok = query.exec(QStringLiteral("INSERT OR IGNORE INTO main.%1 SELECT * FROM src.%1")
                                    .arg(QLatin1String(table)))
                    && ok;
        }
        ok = query.exec(QStringLiteral("COMMIT")) && ok;
        ms = millisecondsSince(start);
        if (!ok) {
            std::fprintf(stderr, "plain copy failed: %s\n", qPrintable(query.lastError().text()));
            return 5;
        }
        query.exec(QStringLiteral("DETACH DATABASE src"));
        db.close();
    } else {
        DB sourceDb;
        DB targetDb;
        if (sourceDb.open(source) != DB::Opened || targetDb.open(target) != DB::Opened
            || !TypeRegistry::instance()->load(&targetDb))
            return 4;
        const Clock::time_point start = Clock::now();
        {
            LibraryImporterForm importer(&sourceDb, &targetDb);
            // The comparison runs from the event loop, as in the program.
            QCoreApplication::processEvents();
            if (operation == QLatin1String("import"))
                importer.formAccepted();
            if (operation == QLatin1String("import") && importer.result() != QDialog::Accepted) {
                std::fprintf(stderr, "the import did not finish\n");
                return 5;
            }
            ms = millisecondsSince(start);
            std::fprintf(stderr, "listed %d rows\n", importer.listedTotal());
        }
        TypeRegistry::instance()->buildDefaults();
        sourceDb.close();
        targetDb.close();
    }
    std::printf("RESULT %.1f %.1f\n", ms, BenchOptions::peakResidentMiB());
    return 0;
}

struct Result
{
    double ms = 0;
    double mib = 0;
};

bool runMeasured(const QString &program, const QString &operation, const QString &source,
                 const QString &target, bool indexes, Result *result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program,
                {QStringLiteral("--child=") + operation, QStringLiteral("--source=") + source,
                 QStringLiteral("--target=") + target,
                 QStringLiteral("--indexes=") + (indexes ? "1" : "0")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("RESULT ")) {
            const QList<QByteArray> parts = line.split(' ');
            result->ms = parts.value(1).toDouble();
            result->mib = parts.value(2).toDouble();
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString child = BenchOptions::take(&argc, argv, "--child=", "TARVEL_BENCH_CHILD");
    const QString source = BenchOptions::take(&argc, argv, "--source=", "TARVEL_BENCH_SOURCE");
    const QString target = BenchOptions::take(&argc, argv, "--target=", "TARVEL_BENCH_TARGET");
    const bool indexes
            = BenchOptions::take(&argc, argv, "--indexes=", "TARVEL_BENCH_INDEXES") != "0";
    const QString workDir = BenchOptions::take(&argc, argv, "--work-dir=", "TARVEL_BENCH_WORK_DIR");
    // Without indexes every child lookup reads its whole table: those runs
    // grow with the square of the library and are made on the libraries
    // named here only.
    const QStringList unindexed
            = BenchOptions::take(&argc, argv, "--unindexed=", "TARVEL_BENCH_UNINDEXED")
                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList libraries;
    for (int i = 1; i < argc; ++i) {
        if (qstrncmp(argv[i], "--library=", 10) == 0)
            libraries << QString::fromLocal8Bit(argv[i] + 10);
    }
    QApplication app(argc, argv);
    if (!child.isEmpty())
        return runChild(child, source, target, indexes);

    if (libraries.isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_bench_import --work-dir=DIR --library=LABEL:PATH...\n");
        return 2;
    }
    const QString dir = workDir.isEmpty() ? QDir::currentPath() : workDir;
    QDir().mkpath(dir);
    const QString program = QCoreApplication::applicationFilePath();
    const char *const operations[] = {"sql", "compare", "import"};
    // results[label][indexes][operation]
    std::map<QString, std::map<bool, std::map<QString, Result>>> results;
    QStringList labels;

    std::printf("%-12s %-10s %-8s %10s %12s %7s %9s %10s\n", "library", "indexes", "run", "ms",
                "plain SQL ms", "ratio", "target", "peak MiB");
    for (const QString &entry : qAsConst(libraries)) {
        const QString label = entry.section(QLatin1Char(':'), 0, 0);
        const QString pristine = entry.section(QLatin1Char(':'), 1);
        labels << label;
        for (bool withIndexes : {true, false}) {
            if (!withIndexes && !unindexed.contains(label))
                continue;
            const QString sourceCopy
                    = QDir(dir).filePath(QStringLiteral("import-src-%1.trd").arg(label));
            const QString targetFile
                    = QDir(dir).filePath(QStringLiteral("import-dst-%1.trd").arg(label));
            if (!BenchSetup::copyLibrary(pristine, sourceCopy)
                || (!withIndexes && BenchSetup::dropIndexes(sourceCopy) < 0)) {
                std::fprintf(stderr, "cannot prepare %s\n", qPrintable(pristine));
                return 3;
            }
            for (const char *operation : operations) {
                Result result;
                if (!runMeasured(program, QLatin1String(operation), sourceCopy, targetFile,
                                 withIndexes, &result)) {
                    std::fprintf(stderr, "%s on %s failed\n", operation, qPrintable(label));
                    return 4;
                }
                results[label][withIndexes][QLatin1String(operation)] = result;
                const double baseline = results[label][withIndexes][QStringLiteral("sql")].ms;
                const bool measured = qstrcmp(operation, "sql") != 0;
                std::printf("%-12s %-10s %-8s %10.0f %12.0f %7s %9s %10.0f\n", qPrintable(label),
                            withIndexes ? "indexed" : "none", operation, result.ms, baseline,
                            measured ? qPrintable(QString::number(result.ms / baseline, 'f', 2))
                                     : "-",
                            measured ? "<= 3" : "-", result.mib);
                std::fflush(stdout);
            }
            QFile::remove(sourceCopy);
            QFile::remove(targetFile);
        }
    }

    // Growth: the first library against the others.
    std::printf("\n%-30s %-10s %-8s %10s %9s\n", "growth", "indexes", "run", "ratio", "target");
    for (int i = 1; i < labels.size(); ++i) {
        for (bool withIndexes : {true, false}) {
            for (const char *name : operations) {
                const QString operation = QLatin1String(name);
                if (!results[labels.at(i)][withIndexes].count(operation)
                    || !results[labels.first()][withIndexes].count(operation))
                    continue;
                const Result &small = results[labels.first()][withIndexes][operation];
                const Result &large = results[labels.at(i)][withIndexes][operation];
                const QString what = labels.at(i) + QStringLiteral(" / ") + labels.first();
                std::printf("%-30s %-10s %-8s %10.2f %9s\n", qPrintable(what + " time"),
                            withIndexes ? "indexed" : "none", name, large.ms / small.ms,
                            operation == QLatin1String("sql") ? "-" : "<= 5.5");
                std::printf("%-30s %-10s %-8s %10.2f %9s\n", qPrintable(what + " peak memory"),
                            withIndexes ? "indexed" : "none", name, large.mib / small.mib,
                            operation == QLatin1String("sql") ? "-" : "<= 1.5");
            }
        }
    }
    // The one-wild-type variant against the library it varies.
    if (labels.size() >= 3) {
        for (bool withIndexes : {true, false}) {
            for (const char *name : {"compare", "import"}) {
                const QString operation = QLatin1String(name);
                if (!results[labels.at(1)][withIndexes].count(operation)
                    || !results[labels.at(2)][withIndexes].count(operation))
                    continue;
                const Result &other = results[labels.at(1)][withIndexes][operation];
                const Result &single = results[labels.at(2)][withIndexes][operation];
                std::printf("%-30s %-10s %-8s %10.2f %9s\n",
                            qPrintable(labels.at(2) + QStringLiteral(" / ") + labels.at(1)
                                       + QStringLiteral(" time")),
                            withIndexes ? "indexed" : "none", name, single.ms / other.ms, "<= 1.2");
            }
        }
    }
    return 0;
}
