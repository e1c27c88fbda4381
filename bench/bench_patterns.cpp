// Expression Patterns tab and pattern dialog benchmarks on a large library
// whose wild type 1 holds most of the patterns:
//  - switching to the tab (the first updateModel builds the model, later
//    ones re-run it), set against the sqlite3 program running the same
//    SELECT without its blob columns on the same file;
//  - opening a pattern for edit until its dialog is painted, and saving a
//    changed comment, for a pattern on wild type 1 and for one on a
//    morphology with a single pattern. Neither should cost much more on the
//    crowded morphology.
//
// Usage: tarvel_bench_patterns --large=LARGE.trd [--work-dir=DIR]
//            [--sqlite3=PROGRAM] [Google Benchmark options]
// (or TARVEL_BENCH_LARGE, TARVEL_BENCH_WORK_DIR, TARVEL_BENCH_SQLITE3). The
// library is copied into the work folder first; the saves change the copy.

#include "BenchLibrary.h"
#include "BenchOptions.h"
#include "DB.h"
#include "DataTableView.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "ExpressionPatternsTabWidget.h"
#include "Morphology.h"
#include "SqliteQueryModel.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QVariant>

using namespace KestrinLab;

namespace {

const int wildType1 = 1;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the benchmarks work on, found once in main.
struct Setup
{
    BenchLibrary *library = nullptr;
    QString sqlite3;
    QString modelSql; // the tab model's statement as it ran
    QString sqlite3Sql; // the same without blob columns
    int wildPattern = 0;
    int singleMorphology = 0;
    int singlePattern = 0;
};

Setup setup;

// The tab keeps its model private; the table's proxies lead to it.
SqliteQueryModel *tabModel(ExpressionPatternsTabWidget *tab)
{
    auto *view = tab->findChild<DataTableView *>();
    if (!view)
        return nullptr;
    QAbstractItemModel *model = view->model();
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<SqliteQueryModel *>(model);
}

// Blob columns of a table, as its schema declares them.
QStringList blobColumns(DB *db, const QString &table)
{
    QStringList columns;
    QSqlQuery info(db->database());
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return columns;
    while (info.next()) {
        if (info.value(2).toString().compare(QLatin1String("BLOB"), Qt::CaseInsensitive) == 0)
            columns << info.value(1).toString();
    }
    return columns;
}

// The statement with "Table.*" spelled out and its blobs read as NULL, so
// that sqlite3 neither reads nor prints them; the column count stays.
QString withoutBlobs(DB *db, const QString &sql, const QString &table)
{
    const QString star = table + QStringLiteral(".*");
    QString result = sql;
    const QStringList blobs = blobColumns(db, table);
    if (result.contains(star)) {
        QStringList list;
        QSqlQuery info(db->database());
        if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            while (info.next()) {
                const QString name = info.value(1).toString();
                list << (blobs.contains(name) ? QStringLiteral("NULL AS ") + name
                                              : table + QLatin1Char('.') + name);
            }
        }
        result.replace(star, list.join(QStringLiteral(", ")));
    } else {
        for (const QString &blob : blobs)
            result.replace(table + QLatin1Char('.') + blob, QStringLiteral("NULL AS ") + blob);
    }
    return result;
}

bool modelReadsBlobs(DB *db, const QString &sql, const QString &table)
{
    if (sql.contains(table + QStringLiteral(".*")))
        return !blobColumns(db, table).isEmpty();
    for (const QString &blob : blobColumns(db, table)) {
        if (sql.contains(table + QLatin1Char('.') + blob))
            return true;
    }
    return false;
}

int singlePatternMorphology(DB *db)
{
    QSqlQuery query(db->database());
    if (!query.exec(QStringLiteral("SELECT Morphology FROM ExpressionPattern GROUP BY Morphology "
                                   "HAVING COUNT(*) = 1 ORDER BY Morphology LIMIT 1"))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool activate(benchmark::State &state)
{
    if (!setup.library->activate()) {
        state.SkipWithError("the type registry cannot read the library");
        return false;
    }
    return true;
}

// A new tab's first updateModel: the model is built, run and sorted.
void tabFirstUpdate(benchmark::State &state)
{
    if (!activate(state))
        return;
    DB *db = setup.library->db();
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<ExpressionPatternsTabWidget> tab(new ExpressionPatternsTabWidget(db));
        const Clock::time_point start = Clock::now();
        tab->updateModel(0);
        state.SetIterationTime(secondsSince(start));
        SqliteQueryModel *model = tabModel(tab.get());
        rows = model ? model->rowCount() : 0;
    }
    state.counters["rows"] = rows;
    if (rows == 0)
        state.SkipWithError("the tab listed no patterns");
}

// Coming back to the tab: the existing model is re-run.
void tabUpdate(benchmark::State &state)
{
    if (!activate(state))
        return;
    DB *db = setup.library->db();
    std::unique_ptr<ExpressionPatternsTabWidget> tab(new ExpressionPatternsTabWidget(db));
    tab->updateModel(0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        tab->updateModel(0);
        state.SetIterationTime(secondsSince(start));
    }
    SqliteQueryModel *model = tabModel(tab.get());
    state.counters["rows"] = model ? model->rowCount() : 0;
}

// The sqlite3 program, started afresh each time as a user would run it.
void sqlite3Select(benchmark::State &state)
{
    if (setup.sqlite3Sql.isEmpty()) {
        state.SkipWithError("no statement from the tab's model");
        return;
    }
    const QString file = setup.library->db()->database().databaseName();
    bool ok = true;
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        const Clock::time_point start = Clock::now();
        process.start(setup.sqlite3, {QStringLiteral("-batch"), file, setup.sqlite3Sql});
        ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0 && ok;
        state.SetIterationTime(secondsSince(start));
    }
    if (!ok)
        state.SkipWithError("sqlite3 failed");
}

// Loads the pattern as the tab's edit does, shows its dialog and waits until
// it is exposed and its first paint is done.
void openForEdit(benchmark::State &state, int patternId, int morphologyId)
{
    if (!activate(state))
        return;
    if (patternId <= 0 || morphologyId <= 0) {
        state.SkipWithError("no such pattern");
        return;
    }
    DB *db = setup.library->db();
    bool ok = true;
    // Where the time goes: loading the records, building the dialog, showing
    // and painting it, and closing it (not in the measured time).
    double loadSeconds = 0, buildSeconds = 0, showSeconds = 0, closeSeconds = 0;
    auto open = [&](double *seconds) {
        const Clock::time_point start = Clock::now();
        auto *morphology = new Morphology(morphologyId, db);
        auto *pattern = new ExpressionPattern(patternId, db, morphology);
        const Clock::time_point loaded = Clock::now();
        auto *form = new ExpressionPatternForm(pattern, db, nullptr);
        const Clock::time_point built = Clock::now();
        form->show();
        ok = QTest::qWaitForWindowExposed(form) && ok;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (seconds)
            *seconds = secondsSince(start);
        loadSeconds += std::chrono::duration<double>(loaded - start).count();
        buildSeconds += std::chrono::duration<double>(built - loaded).count();
        showSeconds += secondsSince(built);
        const Clock::time_point closing = Clock::now();
        form->close();
        delete form;
        delete pattern;
        delete morphology;
        QCoreApplication::processEvents();
        closeSeconds += secondsSince(closing);
    };
    // The first dialog of the process pays for fonts, styles and the
    // ontology; that is not the pattern's cost.
    open(nullptr);
    loadSeconds = buildSeconds = showSeconds = closeSeconds = 0;
    for (auto _ : state) {
        double seconds = 0;
        open(&seconds);
        state.SetIterationTime(seconds);
    }
    const double perIteration
            = 1e3 / double(qMax<benchmark::IterationCount>(1, state.iterations()));
    state.counters["load_ms"] = loadSeconds * perIteration;
    state.counters["build_ms"] = buildSeconds * perIteration;
    state.counters["show_ms"] = showSeconds * perIteration;
    state.counters["close_ms"] = closeSeconds * perIteration;
    if (!ok)
        state.SkipWithError("the dialog was not exposed");
}

// A changed comment saved on the pattern loaded as for edit.
void saveEdited(benchmark::State &state, int patternId, int morphologyId)
{
    if (!activate(state))
        return;
    if (patternId <= 0 || morphologyId <= 0) {
        state.SkipWithError("no such pattern");
        return;
    }
    DB *db = setup.library->db();
    std::unique_ptr<Morphology> morphology(new Morphology(morphologyId, db));
    std::unique_ptr<ExpressionPattern> pattern(
            new ExpressionPattern(patternId, db, morphology.get()));
    const QString original = pattern->comment();
    int round = 0;
    bool ok = true;
    auto save = [&] {
        pattern->setComment(QStringLiteral("%1 (benchmark edit %2)").arg(original).arg(++round));
        ok = pattern->submit(db) == patternId && ok;
    };
    save();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        save();
        state.SetIterationTime(secondsSince(start));
    }
    pattern->setComment(original);
    ok = pattern->submit(db) == patternId && ok;
    pattern.reset();
    morphology.reset();
    if (!ok)
        state.SkipWithError("a save of the pattern failed");
}

// A pattern among the 7000 of wild type 1, and one alone on its morphology.
void openEditOnWildType(benchmark::State &state)
{
    openForEdit(state, setup.wildPattern, wildType1);
}

void openEditAlone(benchmark::State &state)
{
    openForEdit(state, setup.singlePattern, setup.singleMorphology);
}

void saveOnWildType(benchmark::State &state)
{
    saveEdited(state, setup.wildPattern, wildType1);
}

void saveAlone(benchmark::State &state)
{
    saveEdited(state, setup.singlePattern, setup.singleMorphology);
}

// The console table, then each comparison with its target: the median of
// the repetitions, which a busy machine disturbs less than the mean. Runs are
// keyed by the benchmark's own name, without the iteration and timing
// suffixes.
class PatternRatioReporter : public benchmark::ConsoleReporter
{
public:
    PatternRatioReporter()
        : benchmark::ConsoleReporter(OO_Tabular)
    { }

    void ReportRuns(const std::vector<Run> &reports) override
    {
        benchmark::ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%-34s %10s %10s %8s %8s\n", "comparison", "ms", "base ms", "ratio",
                    "target");
        line("tab switch, first / sqlite3", "TabFirstUpdate", "Sqlite3Select", 3);
        line("tab switch, again / sqlite3", "TabUpdate", "Sqlite3Select", 3);
        line("open for edit, wild / single", "OpenEdit/wild", "OpenEdit/single", 2);
        line("save, wild / single", "Save/wild", "Save/single", 2);
    }

private:
    double time(const std::string &name) const
    {
        const auto median = medians.find(name);
        if (median != medians.end())
            return median->second;
        const auto found = times.find(name);
        return found != times.end() ? found->second : 0;
    }

    void line(const char *what, const std::string &measured, const std::string &base, double target)
    {
        const double a = time(measured);
        const double b = time(base);
        if (a <= 0 || b <= 0) {
            std::printf("%-34s %10s\n", what, "not run");
            return;
        }
        const double ratio = a / b;
        std::printf("%-34s %10.2f %10.2f %7.2fx %6.0fx %s\n", what, a, b, ratio, target,
                    ratio <= target ? "met" : "MISSED");
    }

    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char **argv)
{
    const QString largePath = BenchOptions::take(&argc, argv, "--large=", "TARVEL_BENCH_LARGE");
    setup.sqlite3 = BenchOptions::take(&argc, argv, "--sqlite3=", "TARVEL_BENCH_SQLITE3");
    if (setup.sqlite3.isEmpty())
        setup.sqlite3 = QStringLiteral("sqlite3");

    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    if (largePath.isEmpty()) {
        std::fprintf(stderr, "tarvel_bench_patterns: give --large=FILE\n");
        return 2;
    }

    // The dialog remembers its geometry; keep that out of the user's settings.
    const QString config = QDir(workDir).filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));

    std::unique_ptr<BenchLibrary> library(
            new BenchLibrary(QStringLiteral("patterns"), largePath, workDir));
    if (!library->open()) {
        std::fprintf(stderr, "tarvel_bench_patterns: %s\n", qPrintable(library->errorText()));
        return 1;
    }
    setup.library = library.get();
    if (!library->activate()) {
        std::fprintf(stderr, "tarvel_bench_patterns: the type registry cannot read the library\n");
        return 1;
    }
    DB *db = library->db();
    setup.wildPattern = library->firstPatternOn(wildType1);
    setup.singleMorphology = singlePatternMorphology(db);
    setup.singlePattern = library->firstPatternOn(setup.singleMorphology);

    {
        ExpressionPatternsTabWidget tab(db);
        tab.updateModel(0);
        if (SqliteQueryModel *model = tabModel(&tab)) {
            setup.modelSql = model->statement();
            setup.sqlite3Sql
                    = withoutBlobs(db, setup.modelSql, QStringLiteral("ExpressionPattern"));
        }
    }

    const QString description
            = QStringLiteral("%1 (%2 MB): %3 morphologies, %4 patterns, %5 on wild type 1; "
                             "morphology %6 holds pattern %7 alone")
                      .arg(QFileInfo(largePath).fileName())
                      .arg(QFileInfo(largePath).size() / 1e6, 0, 'f', 1)
                      .arg(library->count(QStringLiteral("Morphology")))
                      .arg(library->count(QStringLiteral("ExpressionPattern")))
                      .arg(library->patternsOn(wildType1))
                      .arg(setup.singleMorphology)
                      .arg(setup.singlePattern);
    benchmark::AddCustomContext("library", description.toStdString());
    benchmark::AddCustomContext("tab model SQL", setup.modelSql.toStdString());
    benchmark::AddCustomContext(
            "tab model reads blobs",
            modelReadsBlobs(db, setup.modelSql, QStringLiteral("ExpressionPattern")) ? "yes"
                                                                                     : "no");
    benchmark::AddCustomContext("sqlite3 SQL", setup.sqlite3Sql.toStdString());

    // Three repetitions each: the ratios take their medians.
    auto add = [](const char *name, auto function, int iterations) {
        benchmark::RegisterBenchmark(name, function)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations)
                ->Repetitions(3)
                ->UseManualTime();
    };
    add("TabFirstUpdate", tabFirstUpdate, 5);
    add("TabUpdate", tabUpdate, 10);
    add("Sqlite3Select", sqlite3Select, 10);
    add("OpenEdit/wild", openEditOnWildType, 10);
    add("OpenEdit/single", openEditAlone, 10);
    add("Save/wild", saveOnWildType, 30);
    add("Save/single", saveAlone, 30);

    PatternRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The registry must not keep pointing at a closed library.
    TypeRegistry::instance()->clear();
    library.reset();
    return 0;
}
