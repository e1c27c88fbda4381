// Reading the compiled-in ontology into the tree (two passes, items, copies
// under every further parent, sorting), beside plain QXmlStreamReader passes
// over the same resource that only count the elements. After the table, the
// tree's time is set against one and two plain passes.
#include "OntologyTree.h"
#include "OntologyTreeItem.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

#include <QApplication>
#include <QFile>
#include <QXmlStreamReader>

using namespace KestrinLab;

namespace {

// Counts start elements, or returns -1 if the reader reports an error.
int plainPass(QFile &file)
{
    // Rewinds the shared file; without this, a second pass would start at the end and count
    // nothing.
    file.seek(0);
    QXmlStreamReader reader(&file);
    int elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    return reader.hasError() ? -1 : elements;
}

void PlainReader(benchmark::State &state)
{
    const int passes = int(state.range(0));
    QFile file(QStringLiteral(":/Planarian_Ontology"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        state.SkipWithError("cannot open the ontology resource");
        return;
    }
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            const int elements = plainPass(file);
            if (elements < 0)
                state.SkipWithError("the ontology is not well-formed");
            benchmark::DoNotOptimize(elements);
        }
    }
    // With Arg 2, each iteration counts the file's bytes twice.
    state.SetBytesProcessed(state.iterations() * passes * file.size());
}

void BuildTree(benchmark::State &state)
{
    // The size is read once, outside the loop.
    const qint64 bytes = QFile(QStringLiteral(":/Planarian_Ontology")).size();
    int terms = 0;
    for (auto _ : state) {
        auto *tree = new OntologyTree(nullptr);
        // termIndex is static and shared, so it is read right after the build to get the term
        // count.
        terms = OntologyTree::termIndex.size();
        benchmark::DoNotOptimize(tree->topLevelItemCount());
        // Deletion is left out here and timed in DestroyTree.
        state.PauseTiming();
        delete tree;
        state.ResumeTiming();
    }
    state.counters["terms"] = terms;
    state.SetBytesProcessed(state.iterations() * bytes);
}

void DestroyTree(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *tree = new OntologyTree(nullptr);
        state.ResumeTiming();
        delete tree;
    }
    // After every tree is deleted the static index should be empty; otherwise the run is marked as
    // an error.
    if (!OntologyTree::termIndex.isEmpty())
        state.SkipWithError("the tree left its items in the index");
}

class OntologyRatioReporter : public TimingReporter
{
public:
    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        const double tree = time("BuildTree");
        // These names follow the Arg(1) and Arg(2) runs of PlainReader.
        const double one = time("PlainReader/1");
        const double two = time("PlainReader/2");
        // If any of the three runs is missing or not positive, no comparison is printed.
        if (tree <= 0 || one <= 0 || two <= 0)
            return;
        std::printf("\ntree %.2f ms, one plain pass %.2f ms (%.1fx), two plain passes %.2f ms "
                    "(%.1fx)\n",
                    tree, one, tree / one, two, tree / two);
    }
};

} // namespace

BENCHMARK(PlainReader)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTree)->Unit(benchmark::kMillisecond);
// Few iterations: each one builds a tree outside the timing.
BENCHMARK(DestroyTree)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The application object exists before any benchmark builds a tree.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with 2 before any run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    OntologyRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
