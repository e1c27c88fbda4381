// Morphology dialog, Morphologies tab and list viewer benchmarks on the
// large generated library (2,000 morphologies, about 2,300 patterns on each
// of the three wild types):
//  - switching to the Morphologies tab (the first updateModel builds the
//    model, later ones re-run it), set against the sqlite3 program running
//    the same join on the same file, with and without the library's
//    indexes;
//  - the morphology dialog of wild type 1 holding 20, 100, 300 and all its
//    patterns as cards: time until it is shown and painted, and resident
//    memory, per card;
//  - OK after one region-lever move on wild type 1 with all its cards, set
//    against the same on a morphology without patterns;
//  - the list viewer over 200 and over 2,000 morphologies, per morphology,
//    with and without indexes;
//  - with --wild, on the library whose wild type 1 holds about 7,000
//    patterns: its dialog opened (time until shown and painted, and peak
//    memory) and OK after one lever move, each beside the same on a
//    morphology with one pattern of that library, with and without indexes.
//
// Usage: tarvel_bench_morphologies --large=LARGE.trd [--wild=WILD.trd]
//            [--work-dir=DIR] [--sqlite3=PROGRAM] [Google Benchmark options]
// The library is copied into the work folder (four copies: with and without
// indexes, whole and cut to 200 morphologies; two more of WILD.trd); the
// saves change the copies.

#include "BenchLibrary.h"
#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "DataTableView.h"
#include "ExpressionPatternsWidget.h"
#include "MGRegionLever.h"
#include "MorphoGraphView.h"
#include "MorphologiesWidget.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyListViewerForm.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTest>

using namespace KestrinLab;

namespace {

// Every wild-type benchmark uses this id: DialogWithCards trims and opens it, OkAfterLever/wild
// moves one of its levers, and WildOpen and WildOk open it in the --wild library.
const int wildType1 = 1;

using Clock = std::chrono::steady_clock;

// Wall-clock seconds from start to now, taken from the steady clock so that clock adjustments
// cannot bend a timing. Each benchmark passes this to SetIterationTime because all of them use
// manual time.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the VmRSS line of /proc/self/status and turns its kB figure into MiB. For example, "VmRSS:
// 204800 kB" trims to "204800 kB", its first word is 204800, and 204800 / 1024 gives 200 MiB. It
// returns 0 when the file cannot be opened or has no such line.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// State that main fills before the benchmarks run and that the benchmark functions and the
// reporter-free helpers read.
struct Setup
{
    // The whole library with indexes. main makes it before any benchmark is registered, and it is
    // also the default library of okAfterLeverMove.
    BenchLibrary *indexed = nullptr;
    // The copies of the library of --wild, with and without indexes.
    std::function<BenchLibrary *(bool indexes)> makeWild;
    // A cache of wildCopy by index flag. A failed make stays in the map as nullptr, so later calls
    // do not try again, and activate then skips the benchmark.
    std::map<bool, BenchLibrary *> wildCopies;
    // Lowest morphology id in the --wild library that has exactly one pattern and a region. It
    // stays 0 when none is found, and openDialog then skips.
    int onePattern = 0;
    // Made on first use: each is a copy of the whole file.
    std::function<BenchLibrary *(bool indexes, bool cut)> make;
    // Keyed by (indexes, cut). copy() fills it lazily, so a copy is made inside the first
    // benchmark body that asks for it, before that body starts its timing.
    std::map<std::pair<bool, bool>, BenchLibrary *> copies;
    // Program that sqlite3Join runs. QProcess looks a bare name up on PATH.
    QString sqlite3;
    // The exact SQL that the tab model ran, so that the sqlite3 program repeats the same join.
    // When it is empty, sqlite3Join reports a failure.
    QString joinSql;
    // Number of patterns on wild type 1 in the indexed whole copy. It is the last argument of
    // DialogWithCards, and it decides whether keepPatterns trims.
    int wildPatterns = 0;
    // Lowest id without patterns but with at least one region, or 0 when there is none.
    int emptyMorphology = 0;
};

Setup setup;

// Runs one statement on the library's own connection. On failure it prints the SQL and the driver
// error to stderr and returns false, so keepPatterns can chain calls with && and stop at the first
// failure.
bool run(DB *db, const QString &sql)
{
    QSqlQuery query(db->database());
    if (query.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

// Names of the explicit indexes. Indexes that SQLite creates itself have NULL sql and are left
// out, so the count in the context line covers only indexes that the library defines.
QStringList indexNames(DB *db)
{
    QStringList names;
    QSqlQuery query(db->database());
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                              "NULL"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// Wild type 1 keeps its first n patterns; the others wait on morphology 0.
bool keepPatterns(DB *db, int n)
{
    // Foreign keys are off while patterns point at morphology 0. Moving everything back from 0
    // first means repeated calls with different n always start from the full set. With n < 0 that
    // first step alone restores all the patterns. Otherwise the n lowest ids stay on morphology 1:
    // n = 20 keeps Ids 1..20 if those are its ids.
    return run(db, QStringLiteral("PRAGMA foreign_keys = OFF"))
            && run(db,
                   QStringLiteral("UPDATE ExpressionPattern SET Morphology = 1 WHERE "
                                  "Morphology = 0"))
            && (n < 0
                || run(db,
                       QStringLiteral("UPDATE ExpressionPattern SET Morphology = 0 WHERE "
                                      "Morphology = 1 AND Id NOT IN (SELECT Id FROM "
                                      "ExpressionPattern WHERE Morphology = 1 ORDER BY Id "
                                      "LIMIT %1)")
                               .arg(n)))
            && run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

// Returns the cached copy for the flags, making it on first use through setup.make. It may return
// nullptr.
BenchLibrary *copy(bool indexes, bool cut)
{
    const auto key = std::make_pair(indexes, cut);
    auto found = setup.copies.find(key);
    if (found == setup.copies.end())
        found = setup.copies.emplace(key, setup.make(indexes, cut)).first;
    return found->second;
}

// Same lazy lookup as copy() for the two --wild copies.
BenchLibrary *wildCopy(bool indexes)
{
    auto found = setup.wildCopies.find(indexes);
    if (found == setup.wildCopies.end())
        found = setup.wildCopies.emplace(indexes, setup.makeWild(indexes)).first;
    return found->second;
}

// Common guard for benchmarks that touch the type registry. A missing copy or a failed activation
// marks the benchmark as skipped with a reason, and it then runs no iterations.
bool activate(benchmark::State &state, BenchLibrary *library)
{
    if (!library) {
        state.SkipWithError("the library copy could not be made");
        return false;
    }
    if (!library->activate()) {
        state.SkipWithError("the type registry cannot read the library");
        return false;
    }
    return true;
}

// Walks down any chain of proxy models over the tab's DataTableView to the source model. It yields
// nullptr when the tab has no such view or when the source is not a QSqlQueryModel.
QSqlQueryModel *tabModel(MorphologiesWidget *tab)
{
    auto *view = tab->findChild<DataTableView *>();
    QAbstractItemModel *model = view ? view->model() : nullptr;
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<QSqlQueryModel *>(model);
}

// A new tab is built in each iteration, so each timed updateModel is that tab's first.
// Construction and the row count fall outside the timed span.
void tabFirstUpdate(benchmark::State &state, BenchLibrary *library)
{
    if (!activate(state, library))
        return;
    // Holds the row count of the last iteration. It is reported as a counter so runs can be
    // checked against the same data.
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<MorphologiesWidget> tab(new MorphologiesWidget(library->db()));
        const Clock::time_point start = Clock::now();
        tab->updateModel(0);
        state.SetIterationTime(secondsSince(start));
        QSqlQueryModel *model = tabModel(tab.get());
        rows = model ? model->rowCount() : 0;
    }
    state.counters["rows"] = rows;
}

void tabUpdate(benchmark::State &state, BenchLibrary *library)
{
    if (!activate(state, library))
        return;
    // One untimed updateModel builds the model first, so each timed call in the loop is a re-run
    // on an existing model.
    std::unique_ptr<MorphologiesWidget> tab(new MorphologiesWidget(library->db()));
    tab->updateModel(0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        tab->updateModel(0);
        state.SetIterationTime(secondsSince(start));
    }
    QSqlQueryModel *model = tabModel(tab.get());
    state.counters["rows"] = model ? model->rowCount() : 0;
}

// Unlike activate, this needs no type registry: it only takes the file name of the copy's database
// and hands it to an outside process.
void sqlite3Join(benchmark::State &state, BenchLibrary *library)
{
    if (!library) {
        state.SkipWithError("the library copy could not be made");
        return;
    }
    const QString file = library->db()->database().databaseName();
    // The flag starts false when there is no SQL. A failed or non-zero exit in any iteration keeps
    // it false for the rest of the run.
    bool ok = !setup.joinSql.isEmpty();
    for (auto _ : state) {
        QProcess process;
        // Output is thrown away so that writing the result rows to a pipe or a terminal is not
        // timed.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The timed span includes starting the process and opening the file, not only the join
        // itself.
        const Clock::time_point start = Clock::now();
        process.start(setup.sqlite3, {QStringLiteral("-batch"), file, setup.joinSql});
        // waitForFinished(-1) waits with no timeout.
        ok = process.waitForFinished(-1) && process.exitCode() == 0 && ok;
        state.SetIterationTime(secondsSince(start));
    }
    if (!ok)
        state.SkipWithError("sqlite3 failed");
}

// A morphology loaded with its patterns and its dialog built, shown and
// painted with the views of the cards in sight; the caller deletes both.
struct TimedOpen
{
    // Both pointers are owned by the caller, who deletes the form before the morphology.
    Morphology *morphology = nullptr;
    MorphologyForm *form = nullptr;
    // Milliseconds from start until the pattern count returns.
    double loadMs = 0;
    // Milliseconds spent in the MorphologyForm constructor.
    double buildMs = 0;
    // Milliseconds from the end of construction through exposure and the two event passes.
    double showMs = 0;
    // The whole span in seconds, the same span that loadMs, buildMs and showMs split up, used as
    // the iteration time.
    double seconds = 0;
};

TimedOpen openTimed(int morphologyId, DB *db)
{
    using Ms = std::chrono::duration<double, std::milli>;
    TimedOpen opened;
    const Clock::time_point start = Clock::now();
    // The morphology is made on the heap because the form keeps a pointer to it and must be
    // deleted first.
    opened.morphology = new Morphology(morphologyId, db);
    // What the dialog's row asks first: the patterns by id, each made as
    // its card is.
    opened.morphology->expressionPatternCount();
    // End of the loading phase: everything before here is record and pattern work, with no widgets
    // involved.
    const Clock::time_point loaded = Clock::now();
    opened.form = new MorphologyForm(opened.morphology, db);
    const Clock::time_point built = Clock::now();
    opened.form->show();
    // Blocks until the window manager exposes the window. The two event passes after it let the
    // first paint and the events it posts run inside the measured span.
    QTest::qWaitForWindowExposed(opened.form);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The total is taken before the split durations, so showMs runs a little longer than the
    // total.
    opened.seconds = secondsSince(start);
    opened.loadMs = Ms(loaded - start).count();
    opened.buildMs = Ms(built - loaded).count();
    opened.showMs = Ms(Clock::now() - built).count();
    return opened;
}

// Shows the dialog of wild type 1 holding n cards and waits until it is
// painted with the views of the cards in sight.
void dialogWithCards(benchmark::State &state)
{
    BenchLibrary *library = setup.indexed;
    if (!activate(state, library))
        return;
    // Arguments are 20, 100, 300 and the full pattern count.
    const int n = int(state.range(0));
    DB *db = library->db();
    // When n reaches the full count, -1 is passed, which restores every pattern instead of
    // trimming. For example, with 2,300 patterns the last argument keeps all 2,300.
    if (!keepPatterns(db, n < setup.wildPatterns ? n : -1)) {
        state.SkipWithError("cannot set the patterns aside");
        return;
    }
    double perCardMiB = 0;
    double peakMiB = 0;
    double loadMs = 0;
    double buildMs = 0;
    int cards = 0;
    for (auto _ : state) {
        // Returns freed heap to the system before the first reading, so that memory left by an
        // earlier iteration or benchmark is not counted as gained.
        malloc_trim(0);
        const double before = residentMiB();
        const TimedOpen opened = openTimed(wildType1, db);
        Morphology *morphology = opened.morphology;
        MorphologyForm *form = opened.form;
        state.SetIterationTime(opened.seconds);
        loadMs = opened.loadMs;
        buildMs = opened.buildMs;
        const double after = residentMiB();
        cards = form->patternsWidget()->count();
        // Resident growth spread over the cards. For example, 150 MiB before and 180 MiB after
        // with 300 cards gives 0.1 MiB per card. A dialog with no cards reports 0 instead of
        // dividing by zero.
        perCardMiB = cards ? (after - before) / cards : 0;
        // This is the absolute resident size after opening, not a difference.
        peakMiB = qMax(peakMiB, after);
        delete form;
        delete morphology;
        // Lets deferred deletions run before the next iteration measures.
        QCoreApplication::processEvents();
    }
    // Puts every pattern back on wild type 1 so later benchmarks on this copy see the whole set.
    keepPatterns(db, -1);
    state.counters["cards"] = cards;
    state.counters["load_ms"] = loadMs;
    state.counters["build_ms"] = buildMs;
    state.counters["MiB_per_card"] = perCardMiB;
    state.counters["resident_MiB"] = peakMiB;
}

// Same parsing as residentMiB but for any field, such as "VmHWM:". The field length is skipped
// instead of a fixed 6.
double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts the peak of resident memory (VmHWM) again from the present.
void resetPeak()
{
    // If the file cannot be opened, nothing is written and VmHWM keeps its older peak, so peak_MiB
    // then reflects an earlier high point.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The dialog of a morphology as the Morphologies tab opens it: the record
// loaded, the dialog built, shown and painted with the views of the cards
// in sight. Peak memory is what the process gained at most meanwhile.
void openDialog(benchmark::State &state, BenchLibrary *library, int morphologyId)
{
    // A morphology id of 0 means the lookup in main found nothing, so the benchmark is skipped
    // with that reason. An activation failure has already set its own reason.
    if (!activate(state, library) || morphologyId <= 0) {
        if (morphologyId <= 0)
            state.SkipWithError("no such morphology");
        return;
    }
    DB *db = library->db();
    double loadMs = 0;
    double buildMs = 0;
    double showMs = 0;
    double peakMiB = 0;
    int cards = 0;
    for (auto _ : state) {
        malloc_trim(0);
        // Peak and baseline are both taken after the trim, so the VmHWM reading that follows is
        // measured from this baseline.
        resetPeak();
        const double before = statusMiB("VmRSS:");
        const TimedOpen opened = openTimed(morphologyId, db);
        Morphology *morphology = opened.morphology;
        MorphologyForm *form = opened.form;
        state.SetIterationTime(opened.seconds);
        // Phase times are summed here and divided by the iteration count at the end, giving a mean
        // per iteration.
        loadMs += opened.loadMs;
        buildMs += opened.buildMs;
        showMs += opened.showMs;
        // The largest rise of the peak over the pre-open resident size across iterations. For
        // example, a baseline of 120 MiB and a VmHWM of 420 MiB gives 300 MiB.
        peakMiB = qMax(peakMiB, statusMiB("VmHWM:") - before);
        cards = form->patternsWidget()->count();
        delete form;
        delete morphology;
        QCoreApplication::processEvents();
    }
    // Guards the division when no iteration ran.
    const double runs = double(qMax<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cards"] = cards;
    state.counters["load_ms"] = loadMs / runs;
    state.counters["build_ms"] = buildMs / runs;
    state.counters["show_ms"] = showMs / runs;
    state.counters["peak_MiB"] = peakMiB;
}

// One region lever moved as a drag moves it, then OK and the caller's save.
void okAfterLeverMove(benchmark::State &state, int morphologyId,
                      BenchLibrary *library = setup.indexed)
{
    // Returns without a reason when the id is 0. The run then has no iterations and no counters.
    if (!activate(state, library) || morphologyId <= 0)
        return;
    DB *db = library->db();
    bool ok = true;
    double acceptMs = 0;
    double submitMs = 0;
    // Opening, exposing and the lever move happen before start, so only the OK click and the save
    // that follows are timed.
    for (auto _ : state) {
        auto *morphology = new Morphology(morphologyId, db);
        auto *form = new MorphologyForm(morphology, db);
        form->show();
        QTest::qWaitForWindowExposed(form);
        QCoreApplication::processEvents();
        MGRegionLever *lever = nullptr;
        // Takes the first region lever among the scene's items, whichever one the scene lists
        // first.
        for (QGraphicsItem *item : form->graphView()->scene()->items()) {
            if (item->type() == MGRegionLever::Type) {
                lever = static_cast<MGRegionLever *>(item);
                break;
            }
        }
        if (lever)
            lever->setPos(lever->pos() * 1.1);
        QPushButton *okButton = form->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                                        ->button(QDialogButtonBox::Ok);
        const Clock::time_point start = Clock::now();
        // The click runs the dialog's accept handling synchronously, so accepted marks the end of
        // the closing phase.
        QTest::mouseClick(okButton, Qt::LeftButton);
        const Clock::time_point accepted = Clock::now();
        // The run counts as good only if every iteration was accepted, submit returned the same id
        // and a lever was found. One failure marks the whole run as skipped after its counters are
        // set.
        ok = form->result() == QDialog::Accepted && morphology->submit(db) == morphologyId && lever
                && ok;
        state.SetIterationTime(secondsSince(start));
        acceptMs += std::chrono::duration<double, std::milli>(accepted - start).count();
        submitMs += std::chrono::duration<double, std::milli>(Clock::now() - accepted).count();
        delete form;
        delete morphology;
        QCoreApplication::processEvents();
    }
    const double runs = double(qMax<benchmark::IterationCount>(1, state.iterations()));
    state.counters["accept_ms"] = acceptMs / runs;
    state.counters["save_ms"] = submitMs / runs;
    if (!ok)
        state.SkipWithError("the dialog was not accepted or the save failed");
}

// Builds the list viewer on every morphology of the copy. The 200-morphology copy and the whole
// one give a per-morphology comparison.
void viewer(benchmark::State &state, BenchLibrary *library)
{
    if (!activate(state, library))
        return;
    DB *db = library->db();
    double peakMiB = 0;
    int shown = 0;
    // The loading alone, as the viewer does it, to tell it from the drawing.
    double loadMs = 0;
    {
        QSqlQuery ids(db->database());
        // The query is executed before start, so the timing covers fetching rows, building each
        // Morphology and its nImages call, but not preparing the statement.
        ids.exec(QStringLiteral("SELECT Id FROM Morphology ORDER BY Name"));
        const Clock::time_point start = Clock::now();
        QList<Morphology *> loaded;
        while (ids.next()) {
            loaded << new Morphology(ids.value(0).toInt(), db);
            loaded.last()->nImages();
        }
        loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // The morphologies loaded for this measurement are freed before the timed loop, so they do
        // not add to its resident figure.
        qDeleteAll(loaded);
    }
    // Measured once per run, outside the benchmark loop, so it is not part of the iteration time.
    state.counters["load_ms"] = loadMs;
    for (auto _ : state) {
        malloc_trim(0);
        const Clock::time_point start = Clock::now();
        auto *form = new MorphologyListViewerForm(db);
        form->show();
        QTest::qWaitForWindowExposed(form);
        QCoreApplication::processEvents();
        // The time covers construction, exposure and one event pass.
        state.SetIterationTime(secondsSince(start));
        peakMiB = qMax(peakMiB, residentMiB());
        // Number of morphologies that the viewer holds, reported so that the 200 and 2,000 copies
        // can be told apart in the per-row table.
        shown = form->morphologies().size();
        delete form;
        QCoreApplication::processEvents();
    }
    state.counters["morphologies"] = shown;
    state.counters["resident_MiB"] = peakMiB;
}

// Prints the normal table and then compares pairs of runs by name against fixed ratio targets. It
// also prints per-card and per-row tables from the recorded counters.
class MorphologyRatioReporter : public benchmark::ConsoleReporter
{
public:
    MorphologyRatioReporter()
        : benchmark::ConsoleReporter(OO_Tabular)
    { }

    // Collects real time and counters by "function/args" name as runs arrive. Runs that were
    // skipped with an error are left out, so their comparisons print "not run".
    void ReportRuns(const std::vector<Run> &reports) override
    {
        benchmark::ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            // For example, DialogWithCards with Arg(300) becomes "DialogWithCards/300". Names
            // registered with no args stay as given, such as "TabUpdate/indexed".
            const std::string &name = run.run_name.function_name
                    + (run.run_name.args.empty() ? std::string() : "/" + run.run_name.args);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration) {
                // Each repetition overwrites the previous one, so what remains is the last
                // repetition, in the benchmark's unit (ms).
                times[name] = run.GetAdjustedRealTime();
                for (const auto &counter : run.counters)
                    counters[name][counter.first] = counter.second.value;
            }
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%-44s %10s %10s %8s %8s\n", "comparison", "ms", "base ms", "ratio",
                    "target");
        // The ratio must stay at or below the target. For example, a first switch of 30 ms against
        // a sqlite3 join of 12 ms is 2.5x, which meets the target of 3.
        for (const char *kind : {"indexed", "plain"}) {
            const std::string k = kind;
            line(("tab switch, first / sqlite3 (" + k + ")").c_str(), "TabFirstUpdate/" + k,
                 "Sqlite3Join/" + k, 3);
            line(("tab switch, again / sqlite3 (" + k + ")").c_str(), "TabUpdate/" + k,
                 "Sqlite3Join/" + k, 3);
        }
        // Compares a save on wild type 1 with all its cards against a morphology that has no
        // pattern.
        line("OK after a lever move, wild 1 / no patterns", "OkAfterLever/wild",
             "OkAfterLever/empty", 2);
        // The same split: the dialog closing, and the caller's save.
        counterLine("  closing, wild 1 / no patterns", "OkAfterLever/wild", "OkAfterLever/empty",
                    "accept_ms", 2);
        counterLine("  save, wild 1 / no patterns", "OkAfterLever/wild", "OkAfterLever/empty",
                    "save_ms", 2);
        for (const char *kind : {"indexed", "plain"}) {
            const std::string k = kind;
            // Divides each time by its morphology count first. For example, 4,000 ms over 2,000 is
            // 2 ms, and 300 ms over 200 is 1.5 ms, giving 1.33x, which meets the target of 1.5.
            perItem(("viewer per morphology, 2000 / 200 (" + k + ")").c_str(), "Viewer/2000/" + k,
                    "Viewer/200/" + k, 1.5);
        }
        for (const char *kind : {"indexed", "plain"}) {
            const std::string k = kind;
            const std::string wild = "WildOpen/" + k;
            const std::string one = "OneOpen/" + k;
            line(("open, wild 1 / one pattern (" + k + ")").c_str(), wild, one, 1.5);
            counterLine("  loading the record", wild, one, "load_ms", 1.5);
            counterLine("  building the dialog", wild, one, "build_ms", 1.5);
            counterLine("  showing and painting", wild, one, "show_ms", 1.5);
            line(("OK after a lever move, wild 1 / one (" + k + ")").c_str(), "WildOk/" + k,
                 "OneOk/" + k, 2);
            counterLine("  closing", "WildOk/" + k, "OneOk/" + k, "accept_ms", 2);
            counterLine("  save", "WildOk/" + k, "OneOk/" + k, "save_ms", 2);
            // The memory line runs only when both --wild runs recorded counters. The budget is an
            // absolute 100 MiB more than the one-pattern dialog, not a ratio.
            const auto a = counters.find(wild);
            const auto b = counters.find(one);
            if (a != counters.end() && b != counters.end()) {
                const double extra = a->second.at("peak_MiB") - b->second.at("peak_MiB");
                std::printf("%-44s %10.0f %10.0f %7.0f+ %5.0f+ %s   (MiB, %.0f cards vs %.0f)\n",
                            ("peak memory, wild 1 - one (" + k + ")").c_str(),
                            a->second.at("peak_MiB"), b->second.at("peak_MiB"), extra, 100.0,
                            extra <= 100 ? "met" : "MISSED", a->second.at("cards"),
                            b->second.at("cards"));
            }
        }
        std::printf("\n%-24s %8s %10s %12s %12s %12s\n", "dialog", "cards", "shown ms",
                    "ms per card", "MiB per card", "resident MiB");
        // The map is ordered by string, so "DialogWithCards/100" prints before
        // "DialogWithCards/20".
        for (const auto &entry : counters) {
            if (entry.first.rfind("DialogWithCards", 0) != 0)
                continue;
            const double cards = entry.second.at("cards");
            // ms per card is this run's time divided by its card count, and 0 when there are no
            // cards.
            const double ms = time(entry.first);
            std::printf("%-24s %8.0f %10.1f %12.3f %12.3f %12.0f\n", entry.first.c_str(), cards, ms,
                        cards > 0 ? ms / cards : 0, entry.second.at("MiB_per_card"),
                        entry.second.at("resident_MiB"));
        }
        std::printf("\n%-24s %8s %10s %12s %12s\n", "viewer", "rows", "shown ms", "ms per row",
                    "resident MiB");
        // Same table for the viewer, per morphology row.
        for (const auto &entry : counters) {
            if (entry.first.rfind("Viewer", 0) != 0)
                continue;
            const double rows = entry.second.at("morphologies");
            const double ms = time(entry.first);
            std::printf("%-24s %8.0f %10.1f %12.3f %12.0f\n", entry.first.c_str(), rows, ms,
                        rows > 0 ? ms / rows : 0, entry.second.at("resident_MiB"));
        }
    }

private:
    // Returns the median when repetitions produced one, otherwise the last repetition's time, and
    // 0 when the run is absent.
    double time(const std::string &name) const
    {
        const auto median = medians.find(name);
        if (median != medians.end())
            return median->second;
        const auto found = times.find(name);
        return found != times.end() ? found->second : 0;
    }

    // Any value at or below zero counts as a missing run. Only a ratio of a over b at or below the
    // target prints "met".
    void print(const char *what, double a, double b, double target)
    {
        if (a <= 0 || b <= 0) {
            std::printf("%-44s %10s\n", what, "not run");
            return;
        }
        const double ratio = a / b;
        std::printf("%-44s %10.2f %10.2f %7.2fx %6.1fx %s\n", what, a, b, ratio, target,
                    ratio <= target ? "met" : "MISSED");
    }

    void line(const char *what, const std::string &measured, const std::string &base, double target)
    {
        print(what, time(measured), time(base), target);
    }

    // Counters of the last repetition.
    void counterLine(const char *what, const std::string &measured, const std::string &base,
                     const char *counter, double target)
    {
        const auto a = counters.find(measured);
        const auto b = counters.find(base);
        // A run without the named counter, such as one that returned before its loop, prints "not
        // run" instead of throwing.
        if (a == counters.end() || b == counters.end() || !a->second.count(counter)
            || !b->second.count(counter)) {
            print(what, 0, 0, target);
            return;
        }
        print(what, a->second.at(counter), b->second.at(counter), target);
    }

    void perItem(const char *what, const std::string &measured, const std::string &base,
                 double target)
    {
        const auto a = counters.find(measured);
        const auto b = counters.find(base);
        if (a == counters.end() || b == counters.end()) {
            print(what, 0, 0, target);
            return;
        }
        // Both runs are expected to carry the "morphologies" counter, which viewer always sets
        // once activation succeeds.
        const double rowsA = a->second.at("morphologies");
        const double rowsB = b->second.at("morphologies");
        print(what, rowsA > 0 ? time(measured) / rowsA : 0, rowsB > 0 ? time(base) / rowsB : 0,
              target);
    }

    std::map<std::string, double> times;
    std::map<std::string, double> medians;
    std::map<std::string, std::map<std::string, double>> counters;
};

// Lowest morphology id that has no pattern but has a body plan, so the OK benchmark can still find
// a region lever. It returns 0 when the query fails or finds nothing.
int emptyMorphology(DB *db)
{
    QSqlQuery query(db->database());
    if (!query.exec(QStringLiteral("SELECT m.Id FROM Morphology m WHERE NOT EXISTS (SELECT 1 FROM "
                                   "ExpressionPattern p WHERE p.Morphology = m.Id) AND EXISTS "
                                   "(SELECT 1 FROM Region r WHERE r.Morphology = m.Id) ORDER BY "
                                   "m.Id LIMIT 1"))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

// A morphology with exactly one pattern and a body plan, the smallest
// dialog with a card.
int onePatternMorphology(DB *db)
{
    QSqlQuery query(db->database());
    // Grouping on ExpressionPattern can only find morphologies with at least one pattern, and
    // HAVING keeps those with exactly one. It returns 0 when there is none.
    if (!query.exec(QStringLiteral("SELECT p.Morphology FROM ExpressionPattern p GROUP BY "
                                   "p.Morphology HAVING COUNT(*) = 1 AND EXISTS (SELECT 1 FROM "
                                   "Region r WHERE r.Morphology = p.Morphology) ORDER BY "
                                   "p.Morphology LIMIT 1"))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

} // namespace

int main(int argc, char **argv)
{
    const QString largePath = BenchOptions::take(&argc, argv, "--large=", "TARVEL_BENCH_LARGE");
    const QString wildPath = BenchOptions::take(&argc, argv, "--wild=", "TARVEL_BENCH_WILD");
    // An empty value falls back to the bare program name.
    setup.sqlite3 = BenchOptions::take(&argc, argv, "--sqlite3=", "TARVEL_BENCH_SQLITE3");
    if (setup.sqlite3.isEmpty())
        setup.sqlite3 = QStringLiteral("sqlite3");

    QString workDir;
    // On false the program exits with code 2, the same code as a missing --large.
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    if (largePath.isEmpty()) {
        std::fprintf(stderr, "tarvel_bench_morphologies: give --large=FILE\n");
        return 2;
    }
    // Pointing XDG_CONFIG_HOME into the work folder before QApplication exists makes the
    // application's settings, named by the organisation and application set below, live in the
    // work folder.
    const QString config = QDir(workDir).filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));

    // Owns every copy. The two lambdas capture it by reference and push into it, so the copies
    // live until the end of main.
    std::vector<std::unique_ptr<BenchLibrary>> libraries;
    setup.make = [&](bool indexes, bool cut) -> BenchLibrary * {
        // For example, the indexed copy cut to 200 morphologies is labelled
        // "morphologies-200-indexed".
        const QString label
                = QStringLiteral("morphologies-%1-%2")
                          .arg(cut ? QStringLiteral("200") : QStringLiteral("all"),
                               indexes ? QStringLiteral("indexed") : QStringLiteral("plain"));
        libraries.emplace_back(new BenchLibrary(label, largePath, workDir));
        BenchLibrary *library = libraries.back().get();
        // Indexes are dropped only for the plain copies and morphologies are cut only for the 200
        // copies. Any failing step prints the library's error and yields nullptr.
        if (!library->open() || (!indexes && BenchSetup::dropIndexes(library->db()) < 0)
            || (cut && !BenchSetup::keepMorphologies(library->db(), 200))) {
            std::fprintf(stderr, "tarvel_bench_morphologies: %s: %s\n", qPrintable(label),
                         qPrintable(library->errorText()));
            return nullptr;
        }
        return library;
    };
    setup.makeWild = [&](bool indexes) -> BenchLibrary * {
        const QString label
                = QStringLiteral("morphologies-wild-%1")
                          .arg(indexes ? QStringLiteral("indexed") : QStringLiteral("plain"));
        libraries.emplace_back(new BenchLibrary(label, wildPath, workDir));
        BenchLibrary *library = libraries.back().get();
        if (!library->open() || (!indexes && BenchSetup::dropIndexes(library->db()) < 0)) {
            std::fprintf(stderr, "tarvel_bench_morphologies: %s: %s\n", qPrintable(label),
                         qPrintable(library->errorText()));
            return nullptr;
        }
        return library;
    };
    // The indexed whole copy is made eagerly, because the counts and the join SQL below come from
    // it. Failing to make it ends the program with code 1.
    setup.indexed = copy(true, false);
    if (!setup.indexed)
        return 1;
    if (!setup.indexed->activate()) {
        std::fprintf(stderr,
                     "tarvel_bench_morphologies: the type registry cannot read the "
                     "library\n");
        return 1;
    }
    DB *db = setup.indexed->db();
    // Taken before DialogWithCards trims anything, so it is the full count.
    setup.wildPatterns = setup.indexed->patternsOn(wildType1);
    setup.emptyMorphology = emptyMorphology(db);
    {
        // A throwaway tab runs the model once, only to capture the SQL that it sends.
        MorphologiesWidget tab(db);
        tab.updateModel(0);
        if (QSqlQueryModel *model = tabModel(&tab))
            setup.joinSql = model->query().lastQuery();
    }
    benchmark::AddCustomContext(
            "library",
            QStringLiteral("%1: %2 morphologies, %3 patterns on wild type 1, %4 indexes; "
                           "morphology %5 has no pattern")
                    .arg(QFileInfo(largePath).fileName())
                    .arg(setup.indexed->count(QStringLiteral("Morphology")))
                    .arg(setup.wildPatterns)
                    .arg(indexNames(db).size())
                    .arg(setup.emptyMorphology)
                    .toStdString());
    benchmark::AddCustomContext("tab model SQL", setup.joinSql.toStdString());

    // Each benchmark registered here uses manual time in milliseconds with a fixed iteration and
    // repetition count. With repetitions above 1, median aggregates are reported and the reporter
    // compares those.
    auto add = [](const std::string &name, auto function, int iterations, int repetitions) {
        return benchmark::RegisterBenchmark(name.c_str(), function)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations)
                ->Repetitions(repetitions)
                ->UseManualTime();
    };
    // The indexed runs come first for each kind. Because copies are made lazily, each plain copy
    // is made inside the first plain benchmark.
    for (bool indexes : {true, false}) {
        const std::string kind = indexes ? "indexed" : "plain";
        add(
                "TabFirstUpdate/" + kind,
                [indexes](benchmark::State &s) { tabFirstUpdate(s, copy(indexes, false)); }, 5, 3);
        add(
                "TabUpdate/" + kind,
                [indexes](benchmark::State &s) { tabUpdate(s, copy(indexes, false)); }, 10, 3);
        add(
                "Sqlite3Join/" + kind,
                [indexes](benchmark::State &s) { sqlite3Join(s, copy(indexes, false)); }, 10, 3);
    }
    // No repetitions here, so the per-card table uses the single run's time.
    benchmark::RegisterBenchmark("DialogWithCards", dialogWithCards)
            ->Arg(20)
            ->Arg(100)
            ->Arg(300)
            ->Arg(setup.wildPatterns)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    // Uses the default indexed whole copy.
    add(
            "OkAfterLever/wild", [](benchmark::State &s) { okAfterLeverMove(s, wildType1); }, 1, 3);
    add(
            "OkAfterLever/empty",
            [](benchmark::State &s) { okAfterLeverMove(s, setup.emptyMorphology); }, 1, 3);
    // The 200 copies are cut from the whole file, so both sizes share the same kind of data.
    add(
            "Viewer/200/indexed", [](benchmark::State &s) { viewer(s, copy(true, true)); }, 1, 1);
    add(
            "Viewer/2000/indexed", [](benchmark::State &s) { viewer(s, copy(true, false)); }, 1, 1);
    add(
            "Viewer/200/plain", [](benchmark::State &s) { viewer(s, copy(false, true)); }, 1, 1);
    add(
            "Viewer/2000/plain", [](benchmark::State &s) { viewer(s, copy(false, false)); }, 1, 1);

    // These benchmarks are registered only with --wild. Without them, the reporter's wild
    // comparisons print "not run" and the memory line is skipped.
    if (!wildPath.isEmpty()) {
        BenchLibrary *wild = wildCopy(true);
        if (!wild || !wild->activate()) {
            std::fprintf(stderr, "tarvel_bench_morphologies: cannot use %s\n",
                         qPrintable(wildPath));
            return 1;
        }
        // Found on the indexed copy, and used for both copies of the same file.
        setup.onePattern = onePatternMorphology(wild->db());
        benchmark::AddCustomContext(
                "wild library",
                QStringLiteral("%1: %2 patterns on wild type 1; morphology %3 has one pattern")
                        .arg(QFileInfo(wildPath).fileName())
                        .arg(wild->patternsOn(wildType1))
                        .arg(setup.onePattern)
                        .toStdString());
        for (bool indexes : {true, false}) {
            const std::string kind = indexes ? "indexed" : "plain";
            // The small side first: the large one leaves the heap grown.
            add(
                    "OneOpen/" + kind,
                    [indexes](benchmark::State &s) {
                        openDialog(s, wildCopy(indexes), setup.onePattern);
                    },
                    1, 3);
            add(
                    "WildOpen/" + kind,
                    [indexes](benchmark::State &s) { openDialog(s, wildCopy(indexes), wildType1); },
                    1, 3);
            add(
                    "OneOk/" + kind,
                    [indexes](benchmark::State &s) {
                        okAfterLeverMove(s, setup.onePattern, wildCopy(indexes));
                    },
                    1, 3);
            add(
                    "WildOk/" + kind,
                    [indexes](benchmark::State &s) {
                        okAfterLeverMove(s, wildType1, wildCopy(indexes));
                    },
                    1, 3);
        }
    }

    MorphologyRatioReporter reporter;
    // Runs in registration order with the custom reporter in place of the default console one.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The registry is cleared first, then the cached raw pointers, and only then are the copies
    // that own the databases destroyed.
    TypeRegistry::instance()->clear();
    setup.copies.clear();
    libraries.clear();
    return 0;
}
