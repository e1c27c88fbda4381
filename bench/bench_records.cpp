// Record store benchmarks: the cost of loading, saving, copying and erasing
// one record, on a library with a single pattern and on a large one. A cost
// that grows from the one to the other is work that depends on the library
// rather than on the record.
//
// Usage: tarvel_bench_records --small=SMALL.trd --large=LARGE.trd
//            [--work-dir=DIR] [Google Benchmark options]
// (or the environment variables TARVEL_BENCH_SMALL, TARVEL_BENCH_LARGE,
// TARVEL_BENCH_WORK_DIR). Each library is copied into the work folder first.

#include "BenchLibrary.h"
#include "BenchOptions.h"
#include "DB.h"
#include "ExpressionPattern.h"
#include "Morphology.h"
#include "RatioReporter.h"
#include "StatementCounter.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

using namespace KestrinLab;

namespace {

const int wildType1 = 1;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool setUp(benchmark::State &state, BenchLibrary *library)
{
    if (!library->activate()) {
        state.SkipWithError("the type registry cannot read the library");
        return false;
    }
    return true;
}

// Statements SQLite starts and rows it returns per iteration: how much of the
// file one operation reads. The trace costs far less than the statements.
void reportCounts(benchmark::State &state, qint64 statements, qint64 rows, const char *prefix = "")
{
    const double iterations = double(qMax<benchmark::IterationCount>(1, state.iterations()));
    state.counters[std::string(prefix) + "stmts"]
            = benchmark::Counter(double(statements) / iterations);
    state.counters[std::string(prefix) + "rows"] = benchmark::Counter(double(rows) / iterations);
}

void loadPattern(benchmark::State &state, BenchLibrary *library)
{
    if (!setUp(state, library))
        return;
    DB *db = library->db();
    const int id = library->firstPatternOn(wildType1);
    if (id <= 0) {
        state.SkipWithError("no pattern on wild type 1");
        return;
    }
    StatementCounter counter(db);
    for (auto _ : state) {
        auto *pattern = new ExpressionPattern(id, db);
        benchmark::DoNotOptimize(pattern);
        delete pattern;
    }
    reportCounts(state, counter.statements(), counter.rows());
}

void loadMorphology(benchmark::State &state, BenchLibrary *library)
{
    if (!setUp(state, library))
        return;
    DB *db = library->db();
    StatementCounter counter(db);
    for (auto _ : state) {
        auto *morphology = new Morphology(wildType1, db, false);
        benchmark::DoNotOptimize(morphology);
        delete morphology;
    }
    reportCounts(state, counter.statements(), counter.rows());
}

// The morphology with the patterns drawn on it, as the morphology's pattern
// cards and the export read it. Only the load is timed; the first object
// loaded is kept for the copy benchmarks.
void loadMorphologyWithPatterns(benchmark::State &state, BenchLibrary *library)
{
    if (!setUp(state, library))
        return;
    DB *db = library->db();
    qint64 statements = 0, rows = 0;
    for (auto _ : state) {
        Morphology *morphology;
        {
            StatementCounter counter(db);
            const Clock::time_point start = Clock::now();
            morphology = new Morphology(wildType1, db, false);
            benchmark::DoNotOptimize(morphology->expressionPatterns().size());
            state.SetIterationTime(secondsSince(start));
            statements += counter.statements();
            rows += counter.rows();
        }
        library->adoptFullyLoadedMorphology(morphology);
    }
    reportCounts(state, statements, rows);
}

void savePattern(benchmark::State &state, BenchLibrary *library)
{
    if (!setUp(state, library))
        return;
    DB *db = library->db();
    const int id = library->firstPatternOn(wildType1);
    std::unique_ptr<ExpressionPattern> pattern(new ExpressionPattern(id, db));
    const QString original = pattern->comment();
    int round = 0;
    bool ok = true;
    auto save = [&] {
        pattern->setComment(QStringLiteral("%1 (benchmark edit %2)").arg(original).arg(++round));
        ok = pattern->submit(db) == id && ok;
    };
    {
        StatementCounter counter(db);
        for (auto _ : state)
            save();
        reportCounts(state, counter.statements(), counter.rows());
    }
    pattern->setComment(original);
    ok = pattern->submit(db) == id && ok;
    if (!ok)
        state.SkipWithError("a save of the pattern failed");
}

void copyMorphology(benchmark::State &state, BenchLibrary *library)
{
    if (!setUp(state, library))
        return;
    DB *db = library->db();
    // Loaded with what a copy reads lazily (images, patterns), so that the
    // copy itself is measured.
    Morphology *wildType = library->fullyLoadedMorphology(wildType1);
    StatementCounter counter(db);
    for (auto _ : state) {
        auto *copy = new Morphology(*wildType, false);
        benchmark::DoNotOptimize(copy);
        delete copy;
    }
    reportCounts(state, counter.statements(), counter.rows());
}

// The copy is saved as a new morphology and erased again, so the file keeps
// its contents. Copy and save are timed; the erase is reported in counters.
void copyMorphologySaved(benchmark::State &state, BenchLibrary *library)
{
    if (!setUp(state, library))
        return;
    DB *db = library->db();
    Morphology *wildType = library->fullyLoadedMorphology(wildType1);
    int round = 0;
    bool ok = true;
    double eraseSeconds = 0;
    qint64 statements = 0, rows = 0, eraseStatements = 0, eraseRows = 0;
    for (auto _ : state) {
        std::unique_ptr<Morphology> copy;
        {
            StatementCounter counter(db);
            const Clock::time_point start = Clock::now();
            copy.reset(new Morphology(*wildType, false));
            copy->setName(
                    QStringLiteral("%1 - benchmark copy %2").arg(wildType->name()).arg(++round));
            ok = copy->submit(db) > 0 && ok;
            state.SetIterationTime(secondsSince(start));
            statements += counter.statements();
            rows += counter.rows();
        }
        StatementCounter counter(db);
        const Clock::time_point start = Clock::now();
        ok = copy->erase() && ok;
        eraseSeconds += secondsSince(start);
        eraseStatements += counter.statements();
        eraseRows += counter.rows();
    }
    reportCounts(state, statements, rows);
    reportCounts(state, eraseStatements, eraseRows, "erase_");
    state.counters["erase_ms"] = benchmark::Counter(
            1e3 * eraseSeconds / double(qMax<benchmark::IterationCount>(1, state.iterations())));
    if (!ok)
        state.SkipWithError("a save or erase of the copy failed");
}

// A copy of a pattern is stored as a new row, then erased; only the erase is
// timed.
void erasePattern(benchmark::State &state, BenchLibrary *library)
{
    if (!setUp(state, library))
        return;
    DB *db = library->db();
    const int id = library->firstPatternOn(wildType1);
    std::unique_ptr<ExpressionPattern> source(new ExpressionPattern(id, db));
    bool ok = true;
    auto storeCopy = [&] {
        auto *copy = new ExpressionPattern(*source, source->morphology(), false);
        ok = copy->submit(db) > 0 && ok;
        return copy;
    };
    qint64 statements = 0, rows = 0;
    for (auto _ : state) {
        std::unique_ptr<ExpressionPattern> copy(storeCopy());
        StatementCounter counter(db);
        const Clock::time_point start = Clock::now();
        ok = copy->erase() && ok;
        state.SetIterationTime(secondsSince(start));
        statements += counter.statements();
        rows += counter.rows();
    }
    reportCounts(state, statements, rows);
    if (!ok)
        state.SkipWithError("a save or erase of the pattern copy failed");
}

void registerAll(const std::vector<std::unique_ptr<BenchLibrary>> &libraries)
{
    struct Entry
    {
        const char *name;
        void (*function)(benchmark::State &, BenchLibrary *);
        // Iterations on the small and on the large library: enough for a
        // stable figure, few enough that the large library's runs stay short.
        int smallIterations;
        int largeIterations;
        bool manualTime;
    };
    const Entry entries[] = {
            {"LoadPattern", &loadPattern, 200, 20, false},
            {"LoadMorphology", &loadMorphology, 200, 20, false},
            {"LoadMorphologyPatterns", &loadMorphologyWithPatterns, 200, 1, true},
            {"SavePattern", &savePattern, 200, 50, false},
            {"CopyMorphology", &copyMorphology, 2000, 20, false},
            {"CopyMorphologySaved", &copyMorphologySaved, 100, 1, true},
            {"ErasePattern", &erasePattern, 200, 30, true},
    };
    // One library after the other: switching reloads the type registry and
    // drops the records kept for the copies.
    for (const std::unique_ptr<BenchLibrary> &owned : libraries) {
        BenchLibrary *library = owned.get();
        for (const Entry &entry : entries) {
            const std::string name = std::string(entry.name) + "/" + library->label().toStdString();
            auto *benchmark = benchmark::RegisterBenchmark(name.c_str(), entry.function, library);
            benchmark->Unit(benchmark::kMillisecond);
            benchmark->Iterations(library->label() == QLatin1String("large")
                                          ? entry.largeIterations
                                          : entry.smallIterations);
            if (entry.manualTime)
                benchmark->UseManualTime();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QString smallPath = BenchOptions::take(&argc, argv, "--small=", "TARVEL_BENCH_SMALL");
    const QString largePath = BenchOptions::take(&argc, argv, "--large=", "TARVEL_BENCH_LARGE");
    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    if (smallPath.isEmpty() && largePath.isEmpty()) {
        std::fprintf(stderr, "tarvel_bench_records: give --small=FILE and/or --large=FILE\n");
        return 2;
    }

    QGuiApplication app(argc, argv);

    std::vector<std::unique_ptr<BenchLibrary>> libraries;
    const QPair<QString, QString> given[]
            = {{QStringLiteral("small"), smallPath}, {QStringLiteral("large"), largePath}};
    for (const auto &entry : given) {
        if (entry.second.isEmpty())
            continue;
        std::unique_ptr<BenchLibrary> library(new BenchLibrary(entry.first, entry.second, workDir));
        if (!library->open()) {
            std::fprintf(stderr, "tarvel_bench_records: %s\n", qPrintable(library->errorText()));
            return 1;
        }
        const QString description
                = QStringLiteral("%1 (%2 MB): %3 morphologies, %4 patterns, %5 on wild type 1")
                          .arg(QFileInfo(entry.second).fileName())
                          .arg(QFileInfo(entry.second).size() / 1e6, 0, 'f', 1)
                          .arg(library->count(QStringLiteral("Morphology")))
                          .arg(library->count(QStringLiteral("ExpressionPattern")))
                          .arg(library->patternsOn(wildType1));
        benchmark::AddCustomContext(entry.first.toStdString() + " library",
                                    description.toStdString());
        libraries.push_back(std::move(library));
    }
    registerAll(libraries);

    const bool colour = isatty(fileno(stdout));
    RatioReporter reporter(colour ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The registry must not keep pointing at a closed library.
    TypeRegistry::instance()->clear();
    libraries.clear();
    return 0;
}
