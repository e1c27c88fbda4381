// Manipulation record benchmarks on the large library whose wild type 1
// holds 7000 patterns with drawings and images: loading, copying (without
// ids) and saving a copy of a manipulation with three morphology leaves
// (two joins) on wild type 1, beside the same on a morphology with a single
// pattern. The leaves name stored morphologies, so a save writes them by id
// and never reads their patterns. Run once on the library as generated
// (with an index on every foreign-key column) and once more after its
// indexes were dropped.
//
// Usage: tarvel_bench_manipulations --large=LARGE.trd [--work-dir=DIR]
//            [Google Benchmark options]

#include "BenchLibrary.h"
#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "JoinAction.h"
#include "Manipulation.h"
#include "Morphology.h"
#include "MorphologyAction.h"
#include "TimingReporter.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QStringList>

using namespace KestrinLab;

namespace {

// Set in main once the large library is open and activated.
BenchLibrary *library = nullptr;
// Raised on each timed save so every copy gets a distinct name; it keeps counting through both
// passes.
int serial = 0;

// The morphology the leaves use and the id of the stored manipulation built on it; both stay 0
// until main fills them.
struct Subject
{
    const char *label;
    int morphology = 0;
    int manipulation = 0;
};

Subject subjects[] = {{"wild"}, {"single"}};

// Picks the lowest-numbered morphology with exactly one ExpressionPattern row, and returns 0 when
// the query fails or finds none.
int singlePatternMorphology(DB *db)
{
    QSqlQuery query(db->database());
    if (!query.exec(QStringLiteral("SELECT Morphology FROM ExpressionPattern GROUP BY Morphology "
                                   "HAVING COUNT(*) = 1 ORDER BY Morphology LIMIT 1"))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

// J(J(M, M), M), every leaf on the morphology.
int storeManipulation(int morphology)
{
    // The root leaf is given the morphology directly. The first join goes on the root and the
    // second on that join, giving J(J(M, M), M). The id returned by submit is checked in main,
    // where a value of 0 or less stops the run.
    DB *db = library->db();
    Manipulation manipulation(db);
    static_cast<MorphologyAction *>(manipulation.rootAction())
            ->setMorphology(new Morphology(morphology, db, false));
    JoinAction *inner
            = manipulation.addJoinAction(manipulation.rootAction(), new Morphology(morphology, db));
    manipulation.addJoinAction(inner, new Morphology(morphology, db));
    manipulation.setName(QStringLiteral("Bench three leaves on %1").arg(morphology));
    return manipulation.submit(db);
}

void load(benchmark::State &state, Subject *subject)
{
    for (auto _ : state) {
        Manipulation manipulation(subject->manipulation, library->db());
        benchmark::DoNotOptimize(manipulation.rootAction());
    }
}

void copy(benchmark::State &state, Subject *subject)
{
    // The manipulation is loaded once outside the loop, so only the copy is timed.
    Manipulation loaded(subject->manipulation, library->db());
    for (auto _ : state) {
        Manipulation copy(loaded, false);
        benchmark::DoNotOptimize(copy.rootAction());
    }
}

void saveCopy(benchmark::State &state, Subject *subject)
{
    Manipulation loaded(subject->manipulation, library->db());
    for (auto _ : state) {
        // The copy and its new name are made with the clock paused, so only submit is measured.
        state.PauseTiming();
        Manipulation copy(loaded, false);
        copy.setName(QStringLiteral("Bench copy %1").arg(++serial));
        state.ResumeTiming();
        // A failed save marks the run as an error, which the reporter leaves out of its CPU map.
        if (copy.submit(library->db()) <= 0)
            state.SkipWithError("the copy was not saved");
    }
}

void registerAll(const std::string &suffix)
{
    for (Subject &subject : subjects) {
        // The names become "Load/wild/indexed" and the like. Google Benchmark appends the run
        // settings, which Finalize rebuilds to look up the times. Each subject is passed by its
        // address in the global array, so the benchmarks see the ids that main set.
        const std::string tail = "/" + std::string(subject.label) + suffix;
        benchmark::RegisterBenchmark(("Load" + tail).c_str(), load, &subject)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
        benchmark::RegisterBenchmark(("Copy" + tail).c_str(), copy, &subject)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
        benchmark::RegisterBenchmark(("Save" + tail).c_str(), saveCopy, &subject)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(30)
                ->Repetitions(3);
    }
}

class ManipulationRatioReporter : public TimingReporter
{
public:
    // The commit's wait for the disk dwarfs a save's own work and varies
    // with the machine's load, so the CPU times are set side by side too.
    void ReportRuns(const std::vector<Run> &reports) override
    {
        TimingReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            // Only the median of the three repetitions is kept for each name.
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate
                && run.aggregate_name == "median")
                cpu[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        TimingReporter::Finalize();
        std::printf("\n%-34s %10s %10s %8s %8s\n", "comparison (wild type 1 / single)", "ms",
                    "baseline", "ratio", "target");
        for (const char *suffix : {"/indexed", "/plain"}) {
            for (const char *operation : {"Load", "Copy", "Save"}) {
                // Google Benchmark's names carry the run settings.
                const std::string settings = std::string(operation) == "Save"
                        ? "/iterations:30/repeats:3"
                        : "/repeats:3";
                const double wild = time(std::string(operation) + "/wild" + suffix + settings);
                const double single = time(std::string(operation) + "/single" + suffix + settings);
                // A wild type 1 at 1.2 ms beside a single-pattern morphology at 1.0 ms gives a
                // ratio of 1.20x, which meets the 1.5x target.
                const double ratio = single > 0 ? wild / single : 0;
                std::printf("%-34s %10.3f %10.3f %7.2fx %8s %s\n",
                            (std::string(operation) + suffix).c_str(), wild, single, ratio,
                            "<= 1.5x", ratio <= 1.5 ? "met" : "MISSED");
                const double wildCpu = cpu[std::string(operation) + "/wild" + suffix + settings];
                const double singleCpu
                        = cpu[std::string(operation) + "/single" + suffix + settings];
                const double cpuRatio = singleCpu > 0 ? wildCpu / singleCpu : 0;
                std::printf("%-34s %10.3f %10.3f %7.2fx %8s %s\n",
                            (std::string(operation) + suffix + ", CPU").c_str(), wildCpu, singleCpu,
                            cpuRatio, "<= 1.5x", cpuRatio <= 1.5 ? "met" : "MISSED");
            }
        }
    }

private:
    std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char **argv)
{
    // The large library comes from --large= or from the TARVEL_BENCH_LARGE environment variable,
    // and an empty path ends the program with status 2.
    const QString largePath = BenchOptions::take(&argc, argv, "--large=", "TARVEL_BENCH_LARGE");
    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    if (largePath.isEmpty()) {
        std::fprintf(stderr, "tarvel_bench_manipulations: give --large=FILE\n");
        return 2;
    }
    QApplication app(argc, argv);

    std::unique_ptr<BenchLibrary> bench(
            new BenchLibrary(QStringLiteral("manipulations"), largePath, workDir));
    // Both opening and activating must succeed before any record is stored.
    if (!bench->open() || !bench->activate()) {
        std::fprintf(stderr, "tarvel_bench_manipulations: %s\n", qPrintable(bench->errorText()));
        return 1;
    }
    library = bench.get();
    // Wild type 1 is the heavy subject, and the single subject uses the morphology found by the
    // query.
    subjects[0].morphology = 1;
    subjects[1].morphology = singlePatternMorphology(bench->db());
    for (Subject &subject : subjects) {
        subject.manipulation = storeManipulation(subject.morphology);
        if (subject.manipulation <= 0) {
            std::fprintf(stderr, "tarvel_bench_manipulations: cannot store the manipulation\n");
            return 1;
        }
    }
    benchmark::AddCustomContext(
            "library",
            QStringLiteral("%1: %2 patterns on wild type 1, morphology %3 holds one")
                    .arg(largePath)
                    .arg(bench->patternsOn(1))
                    .arg(subjects[1].morphology)
                    .toStdString());

    // One reporter serves both passes, so its CPU map keeps the indexed medians when the plain
    // pass is summarised.
    ManipulationRatioReporter reporter;
    registerAll("/indexed");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The indexed benchmarks are cleared before the indexes are dropped, so the second pass runs
    // only the "/plain" names against the same stored manipulations.
    benchmark::ClearRegisteredBenchmarks();
    const int dropped = BenchSetup::dropIndexes(bench->db());
    std::printf("\n%d indexes dropped\n", dropped);
    registerAll("/plain");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The bench library is released before the program returns.
    bench.reset();
    return 0;
}
