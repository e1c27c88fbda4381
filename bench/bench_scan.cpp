// The drawing scan of the ontology panel on wild type 1's canvas (about
// 660 x 2280 canvas pixels): the suggested terms and the five region
// percentages computed from a drawing that covers the worm in a gradient.
// Reports the process's peak resident memory (VmHWM) at the end.
//
// Usage: tarvel_bench_scan [--work-dir=DIR] [Google Benchmark options]

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternView.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OntologyWidgets.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>

using namespace KestrinLab;

namespace {

Morphology *wildType = nullptr;
ExpressionPatternView *patternView = nullptr;
OntologyWidgets *panel = nullptr;

void scan(benchmark::State &state)
{
    for (auto _ : state)
        panel->scanExpression(wildType, patternView);
}

} // namespace

int main(int argc, char **argv)
{
    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    QApplication app(argc, argv);

    std::unique_ptr<DB> db = BenchSetup::newLibrary(workDir, QStringLiteral("bench_scan.trd"));
    if (!db)
        return 1;
    auto morphology = std::make_unique<Morphology>(1, db.get(), false);
    auto pattern = std::make_unique<ExpressionPattern>(morphology.get());

    // The canvas size comes from the worm; then a drawing of that size.
    QSize size;
    {
        ExpressionPatternView probe(pattern.get(), nullptr);
        auto *item = new ExpressionPatternDrawingItem(pattern.get(), probe.morphologyItem(), false);
        probe.setDrawingItem(item);
        size = item->getPixmap().size();
    }
    QImage mask(size, QImage::Format_Grayscale8);
    for (int y = 0; y < mask.height(); ++y) {
        uchar *line = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            line[x] = uchar((y * 255) / qMax(1, mask.height() - 1));
    }
    pattern->setDrawing(QPixmap::fromImage(mask));

    auto view = std::make_unique<ExpressionPatternView>(pattern.get(), nullptr);
    view->setDrawingItem(
            new ExpressionPatternDrawingItem(pattern.get(), view->morphologyItem(), false));
    auto widgets = std::make_unique<OntologyWidgets>(pattern.get());
    wildType = morphology.get();
    patternView = view.get();
    panel = widgets.get();

    std::printf("canvas: %d x %d pixels\n", size.width(), size.height());
    benchmark::RegisterBenchmark("ontology/drawingScan", scan)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak resident memory (VmHWM): %.1f MiB\n", BenchOptions::peakResidentMiB());

    widgets.reset();
    view.reset();
    pattern.reset();
    morphology.reset();
    TypeRegistry::instance()->clear();
    const QString path = db->database().databaseName();
    db.reset();
    BenchSetup::removeLibrary(path);
    return 0;
}
