// Experiment benchmarks on the large library whose wild type 1 holds 7000
// patterns with drawings and images:
//  - opening (Experiment(id)) and saving (submit of the opened one) an
//    experiment whose manipulation has three leaves and whose five result
//    sets have three cards each, all on wild type 1, beside the same
//    experiment on a morphology with a single pattern, with the resident
//    memory an opened experiment adds. Unchanged morphologies are written by
//    id and read without their patterns, so the two should be alike;
//  - building the result-set editor of 10 sets of 5 cards (and building it
//    shown, so that the cards in sight build their fields), the fan-out
//    of one morphology edit to every card, on the library grown to 5,000
//    morphologies, beside one plain query of the morphology list, and the
//    editor of 20 sets on 10,000 morphologies for the growth;
//  - opening the experiment dialog (the experiment read, the dialog built,
//    shown and closed) on experiments of 1, 500 and 2,000 result sets of two
//    cards each, the cards on the library's morphologies in turn, beside the
//    one-set dialog.
// Everything runs once with the library's indexes and once after they were
// dropped.
//
// Usage: tarvel_bench_experiments --large=LARGE.trd [--work-dir=DIR]
//            [Google Benchmark options]

#include "BenchLibrary.h"
#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "Experiment.h"
#include "ExperimentForm.h"
#include "JoinAction.h"
#include "Manipulation.h"
#include "Morphology.h"
#include "MorphologyAction.h"
#include "Publication.h"
#include "ResultSet.h"
#include "ResultSetsWidget.h"
#include "ResultantMorphology.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>

using namespace KestrinLab;

namespace {

// The opened large library that every benchmark function reads through; main sets it before
// storing any experiment or registering any benchmark.
BenchLibrary *library = nullptr;

// One side of the Open/Save comparison: the morphology its experiment is built on, the stored
// experiment's id, and the resident memory that one opened copy added. open() writes openedMiB,
// and Finalize prints it at the very end.
struct Subject
{
    const char *label;
    int morphology = 0;
    int experiment = 0;
    double openedMiB = 0;
};

// Index 0 is the wild type and index 1 the single-pattern morphology; Finalize prints them in that
// order.
Subject subjects[] = {{"wild"}, {"single"}};
int editorExperiment = 0;
int grownEditorExperiment = 0;
// Every card of both editor experiments sits on this morphology, so fanOut's edit of it reaches
// each card.
const int editorMorphology = 1;

// The set count of a dialog benchmark and the experiment main stores for it. The count also picks
// the iteration count and forms part of the benchmark name.
struct DialogSubject
{
    int sets;
    int experiment = 0;
};

DialogSubject dialogSubjects[] = {{1}, {500}, {2000}};

// Reads the kernel's VmRSS line, given in kB, and turns it into MiB. For "VmRSS:   204800 kB", the
// text after the label is trimmed and split on spaces, giving "204800", which is 200.0 MiB.
// Returns 0 when the file cannot be opened or has no such line.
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

// The lowest morphology id that has exactly one expression pattern, or 0 when the query fails or
// no morphology qualifies.
int singlePatternMorphology(DB *db)
{
    QSqlQuery query(db->database());
    if (!query.exec(QStringLiteral("SELECT Morphology FROM ExpressionPattern GROUP BY Morphology "
                                   "HAVING COUNT(*) = 1 ORDER BY Morphology LIMIT 1"))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

// Stored once, for every bench experiment.
int publication(DB *db)
{
    // Kept across calls, so the publication row is written on the first call only. A submit that
    // returned 0 or less leaves id at that value, and the next call tries again.
    static int id = 0;
    if (id <= 0) {
        Publication paper;
        paper.setTitle(QStringLiteral("Bench experiments"));
        id = paper.submit(db);
    }
    return id;
}

// J(J(M, M), M) on the morphology, and sets x cards all on it.
int storeExperiment(const QString &name, int morphology, int sets, int cards)
{
    DB *db = library->db();
    // Builds the three-leaf tree: the root action gets the morphology, a join on the root yields
    // the inner node, and a join on that inner node adds the third leaf. Each leaf gets its own
    // Morphology object.
    auto *manipulation = new Manipulation(db);
    static_cast<MorphologyAction *>(manipulation->rootAction())
            ->setMorphology(new Morphology(morphology, db, false));
    JoinAction *inner = manipulation->addJoinAction(manipulation->rootAction(),
                                                    new Morphology(morphology, db, false));
    manipulation->addJoinAction(inner, new Morphology(morphology, db, false));
    manipulation->setName(name);
    // Static, so the publication id is fetched on the first call and reused by every later
    // experiment.
    static int publicationId = publication(db);
    Experiment experiment;
    experiment.setName(name);
    experiment.setManipulation(manipulation);
    experiment.setPublication(new Publication(publicationId, db));
    // Each set records 10 worms and a regeneration period equal to its 1-based index. Its cards
    // share the frequency evenly, so 3 cards get 1/3 each.
    for (int s = 0; s < sets; ++s) {
        ResultSet *set = experiment.newResultSet();
        set->setNum(10);
        set->setRegenPeriod(s + 1);
        for (int c = 0; c < cards; ++c)
            set->addResultantMorphology(new Morphology(morphology, db, false))
                    ->setFrequency(1.0 / cards);
    }
    // The stored experiment's id; main treats 0 or less as a failed store.
    return experiment.submit(db);
}

// Sets of two cards each, the cards on the morphologies in turn.
int storeSpreadExperiment(const QString &name, int sets, const QList<int> &morphologies)
{
    DB *db = library->db();
    auto *manipulation = new Manipulation(db);
    // The root action is on morphology 1 whatever the cards use.
    static_cast<MorphologyAction *>(manipulation->rootAction())
            ->setMorphology(new Morphology(1, db, false));
    manipulation->setName(name);
    Experiment experiment;
    experiment.setName(name);
    experiment.setManipulation(manipulation);
    experiment.setPublication(new Publication(publication(db), db));
    int next = 0;
    for (int s = 0; s < sets; ++s) {
        ResultSet *set = experiment.newResultSet();
        set->setNum(10);
        set->setRegenPeriod(s + 1);
        for (int c = 0; c < 2; ++c) {
            // next counts across all cards of all sets and wraps round the list. With ids {1, 2,
            // 3} and two sets, the four cards get 1, 2, 3, 1.
            const int morphology = morphologies.at(next++ % morphologies.size());
            set->addResultantMorphology(new Morphology(morphology, db, false))->setFrequency(0.5);
        }
    }
    return experiment.submit(db);
}

QList<int> morphologyIds(DB *db)
{
    QList<int> ids;
    QSqlQuery query(db->database());
    // All morphology ids in ascending order.
    query.exec(QStringLiteral("SELECT Id FROM Morphology ORDER BY Id"));
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

// Bare morphologies up to the count, so the card models list that many.
void growMorphologies(DB *db, int total)
{
    // Rows are counted first so only the missing ones are added. With 3,000 rows and a total of
    // 5,000, names 03000 to 04999 are inserted; a total at or below the count inserts none.
    const int have = db->count(QStringLiteral("Morphology"));
    db->beginTransaction();
    QSqlQuery insert(db->database());
    insert.prepare(QStringLiteral("INSERT INTO Morphology (Name) VALUES (?)"));
    for (int i = have; i < total; ++i) {
        // The number is zero-padded to five digits, so 42 gives "Bench morphology 00042". The
        // names' text order then follows their numbers, which shrinkMorphologies relies on.
        insert.addBindValue(QStringLiteral("Bench morphology %1").arg(i, 5, 10, QLatin1Char('0')));
        insert.exec();
    }
    db->endTransaction();
}

// Takes the library back to 5,000 morphologies.
void shrinkMorphologies(DB *db)
{
    QSqlQuery query(db->database());
    // The padded names are compared as text: "Bench morphology 07123" sorts after "Bench
    // morphology 05000" and is deleted, while "Bench morphology 04999" stays. This takes the
    // library back to 5,000 only while the bench rows carry numbers from the count they were grown
    // from, as growMorphologies gives them.
    query.exec(QStringLiteral("DELETE FROM Morphology WHERE Name LIKE 'Bench morphology %' AND "
                              "Name >= 'Bench morphology 05000'"));
}

void open(benchmark::State &state, Subject *subject)
{
    // Each iteration reads the experiment and destroys it at the end of the loop body, so both are
    // timed.
    for (auto _ : state) {
        Experiment experiment(subject->experiment, library->db());
        benchmark::DoNotOptimize(experiment.resultSets());
    }
    // Freed heap pages go back to the system before the baseline, so memory released by the timed
    // loop does not show up in the difference.
    malloc_trim(0);
    const double before = residentMiB();
    {
        Experiment experiment(subject->experiment, library->db());
        subject->openedMiB = residentMiB() - before;
    }
    state.counters["opened_MiB"] = subject->openedMiB;
    state.counters["peak_MiB"] = BenchOptions::peakResidentMiB();
}

void save(benchmark::State &state, Subject *subject)
{
    // Read once, outside the timing; each of the 20 fixed iterations submits the same unchanged
    // experiment again.
    Experiment experiment(subject->experiment, library->db());
    for (auto _ : state) {
        if (experiment.submit(library->db()) <= 0)
            state.SkipWithError("the experiment was not saved");
    }
    state.counters["peak_MiB"] = BenchOptions::peakResidentMiB();
}

void buildEditor(benchmark::State &state)
{
    // Read once, so the timing covers only constructing and destroying the editor.
    Experiment experiment(editorExperiment, library->db());
    for (auto _ : state) {
        ResultSetsWidget editor(&experiment, library->db());
        benchmark::DoNotOptimize(editor.setWidgetList());
    }
}

// Built, shown and painted: the cards in sight build their fields.
void showEditor(benchmark::State &state)
{
    Experiment experiment(editorExperiment, library->db());
    for (auto _ : state) {
        ResultSetsWidget editor(&experiment, library->db());
        // A fixed size, so every run has the same area in which cards are laid out.
        editor.resize(1000, 700);
        editor.show();
        // Two passes, so events posted while the first pass is handled are delivered as well.
        QApplication::processEvents();
        QApplication::processEvents();
        editor.close();
        benchmark::DoNotOptimize(editor.setWidgetList());
    }
}

void fanOut(benchmark::State &state)
{
    // The editor is built once outside the loop, so only the change notification is timed. All 50
    // cards of the editor experiment (10 sets of 5) use editorMorphology.
    Experiment experiment(editorExperiment, library->db());
    ResultSetsWidget editor(&experiment, library->db());
    for (auto _ : state)
        editor.morphologyHasChanged(editorMorphology);
}

void buildGrownEditor(benchmark::State &state)
{
    // The same work as buildEditor on the 20-set experiment; it is registered only once the
    // library holds 10,000 morphologies.
    Experiment experiment(grownEditorExperiment, library->db());
    for (auto _ : state) {
        ResultSetsWidget editor(&experiment, library->db());
        benchmark::DoNotOptimize(editor.setWidgetList());
    }
}

// As the experiment list opens it: read, shown, closed.
void openDialog(benchmark::State &state, DialogSubject *subject)
{
    // Reading the experiment, building the form, one event pass and closing all fall inside each
    // iteration.
    for (auto _ : state) {
        Experiment experiment(subject->experiment, library->db());
        ExperimentForm form(&experiment, library->db(), nullptr);
        form.show();
        QApplication::processEvents();
        form.close();
        benchmark::DoNotOptimize(form.resultSets());
    }
    state.counters["peak_MiB"] = BenchOptions::peakResidentMiB();
}

// The baseline of the editor ratios: one ordered model over the Morphology table, with its row
// count forced.
void plainQuery(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<QSqlQueryModel> model(library->db()->newOrderedTableModel(
                QStringLiteral("Morphology"), QStringLiteral("Name")));
        benchmark::DoNotOptimize(model->rowCount());
    }
}

void registerAll(const std::string &suffix)
{
    for (Subject &subject : subjects) {
        const std::string tail = "/" + std::string(subject.label) + suffix;
        // Google Benchmark appends "/repeats:3" to these run names, and "/iterations:20" to the
        // Save ones. Finalize rebuilds the names with those same parts to find the runs.
        benchmark::RegisterBenchmark(("Open" + tail).c_str(), open, &subject)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
        benchmark::RegisterBenchmark(("Save" + tail).c_str(), save, &subject)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20)
                ->Repetitions(3);
    }
    benchmark::RegisterBenchmark(("BuildEditor" + suffix).c_str(), buildEditor)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    benchmark::RegisterBenchmark(("ShowEditor" + suffix).c_str(), showEditor)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    benchmark::RegisterBenchmark(("FanOut" + suffix).c_str(), fanOut)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    benchmark::RegisterBenchmark(("PlainQuery" + suffix).c_str(), plainQuery)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    // Dialogs of more than one set run one iteration per repetition and the one-set dialog runs
    // five. Finalize looks the runs up under those iteration counts.
    for (DialogSubject &subject : dialogSubjects) {
        benchmark::RegisterBenchmark(
                ("OpenDialog/" + std::to_string(subject.sets) + suffix).c_str(), openDialog,
                &subject)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(subject.sets > 1 ? 1 : 5)
                ->Repetitions(3);
    }
}

// The editor again once the library holds 10,000 morphologies.
void registerGrown(const std::string &suffix)
{
    // Own names, so the editor at 10,000 morphologies is compared with a query over a table of the
    // same size.
    benchmark::RegisterBenchmark(("BuildGrownEditor" + suffix).c_str(), buildGrownEditor)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    benchmark::RegisterBenchmark(("PlainGrownQuery" + suffix).c_str(), plainQuery)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
}

// Keeps the usual output and adds a ratio table and memory figures after it.
// RunSpecifiedBenchmarks calls Finalize at the end of each call, and main passes this reporter to
// all four calls, so a table follows every phase. Pairs from phases still to come show "not run",
// while cpu keeps the values of earlier phases.
class ExperimentRatioReporter : public TimingReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        TimingReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            // Only the median aggregate of runs without error is kept, in the run's own unit
            // (milliseconds here), keyed by its full name.
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate
                && run.aggregate_name == "median")
                cpu[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        TimingReporter::Finalize();
        std::printf("\n%-38s %10s %10s %8s %8s\n", "comparison", "ms", "baseline", "ratio",
                    "target");
        for (const char *suffix : {"/indexed", "/plain"}) {
            for (const char *operation : {"Open", "Save"}) {
                // Save runs carry their fixed iteration count in the name and Open runs do not.
                const std::string settings = std::string(operation) == "Save"
                        ? "/iterations:20/repeats:3"
                        : "/repeats:3";
                const std::string wildName = std::string(operation) + "/wild" + suffix + settings;
                const std::string singleName
                        = std::string(operation) + "/single" + suffix + settings;
                // With target 1.5, the wild-type experiment may take at most one and a half times
                // the single-pattern one. cpu[...] inserts 0 for a name not yet seen, which line
                // prints as not run.
                line(std::string(operation) + suffix + " (wild 1 / single)", time(wildName),
                     time(singleName), 1.5);
                line(std::string(operation) + suffix + ", CPU", cpu[wildName], cpu[singleName],
                     1.5);
            }
            const double query = time(std::string("PlainQuery") + suffix + "/repeats:3");
            // BuildEditor must stay within three times the query. ShowEditor and FanOut have
            // target 0, so they are only reported.
            line(std::string("BuildEditor") + suffix + " / query",
                 time(std::string("BuildEditor") + suffix + "/repeats:3"), query, 3);
            line(std::string("ShowEditor") + suffix + " / query",
                 time(std::string("ShowEditor") + suffix + "/repeats:3"), query, 0);
            line(std::string("FanOut") + suffix + " / query",
                 time(std::string("FanOut") + suffix + "/repeats:3"), query, 0);
            line(std::string("BuildGrownEditor") + suffix + " / query",
                 time(std::string("BuildGrownEditor") + suffix + "/repeats:3"),
                 time(std::string("PlainGrownQuery") + suffix + "/repeats:3"), 3);
            const double one
                    = time(std::string("OpenDialog/1") + suffix + "/iterations:5/repeats:3");
            for (const DialogSubject &subject : dialogSubjects) {
                if (subject.sets == 1)
                    continue;
                const std::string name = "OpenDialog/" + std::to_string(subject.sets) + suffix;
                const double ms = time(name + "/iterations:1/repeats:3");
                line(name + " / 1 set", ms, one, 0);
                // Compared with 3000 ms at target 1, so the dialog counts as met when it opens
                // within three seconds.
                line(name + " / 3 s", ms, 3000, 1);
            }
        }
        std::printf("\nresident memory of one opened experiment: wild %.1f MiB, single %.1f MiB\n",
                    subjects[0].openedMiB, subjects[1].openedMiB);
        std::printf("peak resident memory (VmHWM): %.1f MiB\n", BenchOptions::peakResidentMiB());
    }

private:
    // For ms 12, baseline 8 and target 1.5, the ratio is 1.50x and the line says met; 13 ms would
    // give 1.63x, MISSED. A time or baseline of 0 or less prints "not run", and target 0 prints
    // "report".
    static void line(const std::string &name, double ms, double baseline, double target)
    {
        const double ratio = baseline > 0 ? ms / baseline : 0;
        if (ms <= 0 || baseline <= 0)
            std::printf("%-38s %10.3f %10.3f %8s %8s not run\n", name.c_str(), ms, baseline, "-",
                        "-");
        else if (target > 0)
            std::printf("%-38s %10.3f %10.3f %7.2fx %6.1fx %s\n", name.c_str(), ms, baseline, ratio,
                        target, ratio <= target ? "met" : "MISSED");
        else
            std::printf("%-38s %10.3f %10.3f %7.2fx %8s\n", name.c_str(), ms, baseline, ratio,
                        "report");
    }

    std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char **argv)
{
    // Taken before BenchOptions::begin handles the remaining arguments; an empty path stops the
    // run with code 2 below.
    const QString largePath = BenchOptions::take(&argc, argv, "--large=", "TARVEL_BENCH_LARGE");
    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    if (largePath.isEmpty()) {
        std::fprintf(stderr, "tarvel_bench_experiments: give --large=FILE\n");
        return 2;
    }
    QApplication app(argc, argv);

    std::unique_ptr<BenchLibrary> bench(
            new BenchLibrary(QStringLiteral("experiments"), largePath, workDir));
    if (!bench->open() || !bench->activate()) {
        std::fprintf(stderr, "tarvel_bench_experiments: %s\n", qPrintable(bench->errorText()));
        return 1;
    }
    library = bench.get();
    subjects[0].morphology = 1;
    // Stays 0 when no morphology has exactly one pattern.
    subjects[1].morphology = singlePatternMorphology(bench->db());
    for (Subject &subject : subjects) {
        subject.experiment
                = storeExperiment(QStringLiteral("Bench experiment on %1").arg(subject.morphology),
                                  subject.morphology, 5, 3);
        if (subject.experiment <= 0) {
            std::fprintf(stderr, "tarvel_bench_experiments: cannot store the experiment\n");
            return 1;
        }
    }
    // Read before growMorphologies runs, so the dialog cards spread only over morphologies the
    // library already had, not over the bare bench ones.
    const QList<int> generated = morphologyIds(bench->db());
    for (DialogSubject &subject : dialogSubjects) {
        subject.experiment
                = storeSpreadExperiment(QStringLiteral("Bench dialog of %1 sets").arg(subject.sets),
                                        subject.sets, generated);
        if (subject.experiment <= 0) {
            std::fprintf(stderr, "tarvel_bench_experiments: cannot store the experiment\n");
            return 1;
        }
    }
    // Grown before the editor experiments are stored, so their card models list 5,000
    // morphologies.
    growMorphologies(bench->db(), 5000);
    editorExperiment = storeExperiment(QStringLiteral("Bench editor"), editorMorphology, 10, 5);
    grownEditorExperiment
            = storeExperiment(QStringLiteral("Bench grown editor"), editorMorphology, 20, 5);
    benchmark::AddCustomContext(
            "library",
            QStringLiteral("%1: %2 patterns on wild type 1, morphology %3 holds one, %4 "
                           "morphologies")
                    .arg(largePath)
                    .arg(bench->patternsOn(1))
                    .arg(subjects[1].morphology)
                    .arg(bench->count(QStringLiteral("Morphology")))
                    .toStdString());

    // Phases in order: everything indexed at 5,000 morphologies; the grown editor indexed at
    // 10,000; then indexes dropped and the grown editor again; then back to 5,000 and everything
    // without indexes. The library grows once and shrinks once. Clearing after each call keeps a
    // phase from rerunning the previous phase's benchmarks.
    ExperimentRatioReporter reporter;
    registerAll("/indexed");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    growMorphologies(bench->db(), 10000);
    registerGrown("/indexed");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    const int dropped = BenchSetup::dropIndexes(bench->db());
    std::printf("\n%d indexes dropped\n", dropped);
    registerGrown("/plain");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    // Back to 5,000 for the rest without indexes.
    shrinkMorphologies(bench->db());
    registerAll("/plain");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench.reset();
    return 0;
}
