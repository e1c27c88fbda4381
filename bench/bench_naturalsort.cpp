// Natural sort of record names through the proxy of DataTableView, beside a
// plain QSortFilterProxyModel (QString::compare) on the same rows. After the
// table, the natural time of each size is set against the plain one.
#include "NaturalSortProxyModel.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

using namespace KestrinLab;

namespace {

// These sizes must match the Arg lists on both BENCHMARK lines, because Finalize builds run names
// such as "NaturalSort/10000" from them.
const int sizes[] = {10000, 100000, 300000};
// A fixed seed, so every run of the program sorts the same names.
const unsigned seed = 20240611;

// Names as curators give them: gene-like names, wild types, strains,
// zero-padded pattern numbers, mixed case, repeated stems.
QString recordName(std::mt19937 &random)
{
    static const char *const genes[]
            = {"wnt",   "bcat", "piwi", "hh",  "nou-darake", "ptc",   "APC",
               "notum", "Smad", "six",  "eya", "mkpA",       "opsin", "foxA"};
    static const char *const species[] = {"Dugesia japonica", "Schmidtea mediterranea",
                                          "Girardia tigrina", "Planaria torva", "Polycelis nigra"};
    static const char *const parts[] = {"head", "trunk", "tail", "pharynx", "blastema"};
    // pick returns a value from 0 to n-1. For example, pick(2000) + 1 gives 1 to 2000.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    // Drawn on every call, even in cases that never use it.
    const int number = pick(2000) + 1;
    // Cases 0 and 1 share one branch, so smed names come up 2 times in 8.
    switch (pick(8)) {
    case 0:
    case 1:
        // For example "smed-wnt-12", with a suffix from 1 to 30.
        return QStringLiteral("smed-%1-%2").arg(QLatin1String(genes[pick(14)])).arg(pick(30) + 1);
    case 2:
        // "Wild" is chosen when pick(3) is nonzero (2 in 3), "wild" otherwise, so the case differs
        // between otherwise equal names.
        return QStringLiteral("%1 type %2")
                .arg(pick(3) ? QLatin1String("Wild") : QLatin1String("wild"))
                .arg(number);
    // For example "Girardia tigrina strain 12b", with a letter from a to d.
    case 3:
        return QStringLiteral("%1 strain %2%3")
                .arg(QLatin1String(species[pick(5)]))
                .arg(pick(40) + 1)
                .arg(QChar(QLatin1Char(char('a' + pick(4)))));
    case 4:
        // Zero-padded to four digits: 7 becomes "pattern 0007" and 2000 stays "pattern 2000".
        return QStringLiteral("pattern %1").arg(number, 4, 10, QLatin1Char('0'));
    case 5:
        // For example "tail fragment, day 3.7", with a day from 0 to 14.
        return QStringLiteral("%1 fragment, day %2.%3")
                .arg(QLatin1String(parts[pick(5)]))
                .arg(pick(15))
                .arg(pick(10));
    case 6:
        // The gene is upper-cased, for example "Smed-WNT-3 RNAi 150".
        return QStringLiteral("Smed-%1-%2 RNAi %3")
                .arg(QString::fromLatin1(genes[pick(14)]).toUpper())
                .arg(pick(5) + 1)
                .arg(number);
    default:
        return QStringLiteral("Region %1 of %2")
                .arg(pick(12) + 1)
                .arg(QLatin1String(species[pick(5)]));
    }
}

// One source per size, as the lists hand them over: Id, then the name.
QStandardItemModel *source(int rows)
{
    // One model per row count, built on first use and kept until exit, so both benchmarks sort
    // identical rows and pay the build cost only once.
    static std::map<int, std::unique_ptr<QStandardItemModel>> models;
    std::unique_ptr<QStandardItemModel> &model = models[rows];
    if (!model) {
        // Reseeded for each size, so the first 10000 names of the larger models match the
        // 10000-row model.
        std::mt19937 random(seed);
        model.reset(new QStandardItemModel(rows, 2));
        for (int row = 0; row < rows; ++row) {
            model->setItem(row, 0, new QStandardItem(QString::number(row + 1)));
            model->setItem(row, 1, new QStandardItem(recordName(random)));
        }
    }
    // The map keeps ownership, so callers must not delete this model.
    return model.get();
}

template<typename Proxy>
void sortNames(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QStandardItemModel *model = source(rows);
    for (auto _ : state) {
        // Proxy creation and mapping stay outside the timing; only the sort is measured.
        state.PauseTiming();
        auto *proxy = new Proxy(nullptr);
        proxy->setSourceModel(model);
        // The unsorted mapping is built here, outside the timing.
        if (proxy->rowCount() != rows)
            state.SkipWithError("the proxy lost rows");
        state.ResumeTiming();

        proxy->sort(1, Qt::AscendingOrder);
        // Reading a result keeps the sort from being optimised away.
        benchmark::DoNotOptimize(proxy->index(0, 1));

        // Deleting the proxy is not timed either.
        state.PauseTiming();
        delete proxy;
        state.ResumeTiming();
    }
    // For example, 100000 rows over 5 iterations count as 500000 items, so items per second can be
    // compared across sizes.
    state.SetItemsProcessed(state.iterations() * rows);
}

void NaturalSort(benchmark::State &state)
{
    sortNames<DataTableView::NaturalSortProxyModel>(state);
}

void PlainSort(benchmark::State &state)
{
    sortNames<QSortFilterProxyModel>(state);
}

// Keeps the time of every run to set natural against plain at the end.
class SortRatioReporter : public TimingReporter
{
public:
    void Finalize() override
    {
        // The console table is printed first, then the ratio table.
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%8s %14s %14s %8s\n", "rows", "natural (ms)", "plain (ms)", "ratio");
        for (int rows : sizes) {
            const std::string suffix = "/" + std::to_string(rows);
            const double natural = time("NaturalSort" + suffix);
            const double plain = time("PlainSort" + suffix);
            // A size whose time for either benchmark is not positive is left out rather than
            // divided.
            if (natural <= 0 || plain <= 0)
                continue;
            // For example, 120 ms natural against 40 ms plain prints 3.00x.
            std::printf("%8d %14.2f %14.2f %7.2fx\n", rows, natural, plain, natural / plain);
        }
    }
};

} // namespace

BENCHMARK(NaturalSort)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSort)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    SortRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
