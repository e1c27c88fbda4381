// Morphology distance benchmarks:
//  - the built-in worm against each seed wild type, per pair, beside loading
//    one wild type from the library;
//  - every morphology of the large library against wild type 1, in both
//    argument orders: the worst pair and the median;
//  - the comparator over 1,000 and 2,000 morphologies, from its building
//    (the first comparison) to the drawn row, per morphology, with and
//    without the library's indexes.
//
// Usage: tarvel_bench_distance --large=LARGE.trd [--work-dir=DIR]
// The library is copied into the work folder; the copies are cut and
// stripped of their indexes there.

#include "BenchLibrary.h"
#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "DistCalculator.h"
#include "Morphology.h"
#include "MorphologyDistCompForm.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QVariant>

using namespace KestrinLab;

namespace {

// Takes a copy so that sorting leaves the caller's list alone. For an even count the upper middle
// is used, so {1, 2, 3, 4} gives 3; an empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Returns ids in ascending order. If the query fails the list is empty, and the sweep below times
// nothing.
QList<int> morphologyIds(DB *db)
{
    QList<int> ids;
    QSqlQuery query(db->database());
    query.exec(QStringLiteral("SELECT Id FROM Morphology ORDER BY Id"));
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

// The ratio column is ms over baseMs, or 0 when there is no base: 4 ms against 2 ms prints 2.00.
void row(const char *what, double ms, double baseMs, const char *target)
{
    std::printf("| %-58s | %10.3f | %10.3f | %7.2f | %-10s |\n", what, ms, baseMs,
                baseMs > 0 ? ms / baseMs : 0.0, target);
}

// Each repetition times only the construction of the comparator form on db, and the median is
// returned; with 3 repetitions that is the middle time.
double comparatorMs(DB *db, int repetitions)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        MorphologyDistCompForm form(db);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    const QString largePath = BenchOptions::take(&argc, argv, "--large=", "TARVEL_BENCH_LARGE");
    QString workDir = BenchOptions::take(&argc, argv, "--work-dir=", "TARVEL_BENCH_WORK");
    // Without the flag or the environment variable, the current folder becomes the work folder.
    if (workDir.isEmpty())
        workDir = QDir::currentPath();
    if (largePath.isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_bench_distance --large=LARGE.trd [--work-dir=DIR]\n");
        return 2;
    }
    const QString config = QDir(workDir).filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    // Set before QApplication so that, where the platform reads XDG_CONFIG_HOME, settings stored
    // under the names below go into the work folder instead of the user's configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));

    // Each call copies the large library into the work folder under label. It drops the indexes
    // when indexes is false and keeps cut morphologies when cut is positive. Any failed step
    // prints the reason and yields null, which main turns into exit code 1.
    auto open = [&](const QString &label, bool indexes, int cut) -> std::unique_ptr<BenchLibrary> {
        std::unique_ptr<BenchLibrary> library(new BenchLibrary(label, largePath, workDir));
        if (!library->open() || (!indexes && BenchSetup::dropIndexes(library->db()) < 0)
            || (cut > 0 && !BenchSetup::keepMorphologies(library->db(), cut))) {
            std::fprintf(stderr, "tarvel_bench_distance: %s: %s\n", qPrintable(label),
                         qPrintable(library->errorText()));
            return nullptr;
        }
        return library;
    };

    std::printf("| %-58s | %10s | %10s | %7s | %-10s |\n", "comparison", "ms", "base ms", "ratio",
                "target");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(9, '-').c_str(),
                std::string(12, '-').c_str());

    std::unique_ptr<BenchLibrary> whole = open(QStringLiteral("distance-all-indexed"), true, 0);
    if (!whole || !whole->activate())
        return 1;
    DB *db = whole->db();

    // The built-in worm against each seed wild type.
    {
        std::unique_ptr<Morphology> builtIn(TypeRegistry::instance()->createWildTypeMorphology());
        std::vector<double> pairs;
        std::vector<double> loads;
        // Three wild types timed 20 times each give 60 pair times; the load column is the median
        // of the three loads.
        for (int id : {1, 79, 92}) {
            QElapsedTimer load;
            load.start();
            std::unique_ptr<Morphology> wild(new Morphology(id, db, false));
            loads.push_back(load.nsecsElapsed() / 1e6);
            for (int i = 0; i < 20; ++i) {
                QElapsedTimer timer;
                timer.start();
                DistCalculator::calcMorphologyDist(builtIn.get(), wild.get());
                pairs.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        row("built-in worm vs a seed wild type / loading one wild type", median(pairs),
            median(loads), "<= 2 ms");
    }

    // Every morphology against wild type 1, both orders.
    {
        std::unique_ptr<Morphology> wild(new Morphology(1, db, false));
        std::vector<double> times;
        std::vector<double> loads;
        double worst = 0;
        for (int id : morphologyIds(db)) {
            QElapsedTimer load;
            load.start();
            std::unique_ptr<Morphology> other(new Morphology(id, db, false));
            loads.push_back(load.nsecsElapsed() / 1e6);
            // Each pair is timed in both argument orders, so the median and the worst cover both
            // orders; wild type 1 against itself is included.
            for (int order = 0; order < 2; ++order) {
                QElapsedTimer timer;
                timer.start();
                if (order == 0)
                    DistCalculator::calcMorphologyDist(wild.get(), other.get());
                else
                    DistCalculator::calcMorphologyDist(other.get(), wild.get());
                const double ms = timer.nsecsElapsed() / 1e6;
                times.push_back(ms);
                worst = std::max(worst, ms);
            }
        }
        row("library vs wild type 1, median pair / median load", median(times), median(loads), "");
        row("library vs wild type 1, worst pair / median load", worst, median(loads), "<= 50 ms");
    }

    // The comparator, 1,000 and 2,000 morphologies, with and without indexes.
    for (bool indexes : {true, false}) {
        const char *kind = indexes ? "indexed" : "no indexes";
        std::unique_ptr<BenchLibrary> thousand
                = open(QStringLiteral("distance-1000-%1").arg(indexes), indexes, 1000);
        std::unique_ptr<BenchLibrary> all
                = open(QStringLiteral("distance-2000-%1").arg(indexes), indexes, 0);
        if (!thousand || !all)
            return 1;
        const double ms1000 = comparatorMs(thousand->db(), 3);
        const double ms2000 = comparatorMs(all->db(), 3);
        // The counts are read back from the copies rather than taken from the labels.
        const int n1000 = thousand->count(QStringLiteral("Morphology"));
        const int n2000 = all->count(QStringLiteral("Morphology"));
        char label[128];
        std::snprintf(label, sizeof label, "comparator, %d morphologies (%s) / 3 s", n1000, kind);
        // Against 3000 ms the ratio is the fraction of three seconds used: 1800 ms prints 0.60,
        // against a target of at most 1.
        row(label, ms1000, 3000.0, "<= 1");
        std::snprintf(label, sizeof label, "comparator per morphology, %d / %d (%s)", n2000, n1000,
                      kind);
        // Divides the cost per morphology at the larger size by the cost at the smaller size. For
        // example, 2600 ms / 2000 against 1200 ms / 1000 gives 1.30 / 1.20, about 1.08.
        row(label, ms2000 / n2000, ms1000 / n1000, "<= 1.3x");
    }
    std::printf("peak resident memory: %.1f MiB\n", BenchOptions::peakResidentMiB());
    return 0;
}
