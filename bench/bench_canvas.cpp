// Drawing canvas benchmarks on the canvas of wild type 1 (about 660 x 2280
// canvas pixels): storing the canvas as its gray PNG mask, showing a stored
// mask again, the whole round trip, and 60 organ stamps with their undo
// history. Each benchmark reports the process's peak resident memory so far
// (VmHWM) in MiB; the last line printed is the peak of the whole run.
//
// Usage: tarvel_bench_canvas [--work-dir=DIR] [Google Benchmark options]
// (or TARVEL_BENCH_WORK_DIR).

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OrganExpression.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSlider>

using namespace KestrinLab;

namespace {

// Real slider and button widgets handed to the editable drawing item as its size, opacity and
// eraser controls. Their fixed ranges and values give every benchmark the same settings.
struct Tools
{
    Tools()
    {
        size.setRange(1, 100);
        size.setValue(20);
        opacity.setRange(1, 10);
        opacity.setValue(7);
        eraser.setCheckable(true);
    }
    QSlider size;
    QSlider opacity;
    QPushButton eraser;
};

// Benchmark functions receive only their State, so main fills this in before registering them. It
// owns nothing; the objects it points to live in main until the benchmarks have run.
struct Fixture
{
    MorphologyItem *worm = nullptr;
    ExpressionPattern *pattern = nullptr;
    Tools *tools = nullptr;
};

Fixture fixture;

// A canvas with a few organs stamped on it at part opacity.
void paintSample(ExpressionPatternDrawingItem &item)
{
    const QList<OrganExpression *> organs = TypeRegistry::instance()->organExpressions();
    // Takes every third organ, so a registry of 30 organs stamps 10 of them.
    for (int i = 0; i < organs.size(); i += 3)
        item.drawOrgan(organs.at(i)->pixmap(), true);
}

void store(benchmark::State &state)
{
    ExpressionPatternDrawingItem item(fixture.pattern, fixture.worm, &fixture.tools->size,
                                      &fixture.tools->opacity, &fixture.tools->eraser, true);
    // Painting happens once, before the loop, so the timed part is storing the unchanged canvas
    // into the pattern again and again. png_bytes is the size of the stored drawing after the last
    // store.
    paintSample(item);
    for (auto _ : state)
        item.updateExpressionPattern();
    state.counters["png_bytes"] = double(fixture.pattern->drawing().size());
    state.counters["peak_MiB"] = BenchOptions::peakResidentMiB();
}

void show(benchmark::State &state)
{
    {
        ExpressionPatternDrawingItem item(fixture.pattern, fixture.worm, &fixture.tools->size,
                                          &fixture.tools->opacity, &fixture.tools->eraser, true);
        paintSample(item);
        item.updateExpressionPattern();
    }
    for (auto _ : state) {
        ExpressionPatternDrawingItem item(fixture.pattern, fixture.worm, false);
        // DoNotOptimize keeps the otherwise unused item from being dropped from the timed loop.
        benchmark::DoNotOptimize(&item);
    }
    state.counters["peak_MiB"] = BenchOptions::peakResidentMiB();
}

void roundTrip(benchmark::State &state)
{
    // Held by pointer because each iteration stores the canvas, deletes the item and builds a new
    // one on the same pattern, which the next iteration stores again.
    auto *item = new ExpressionPatternDrawingItem(fixture.pattern, fixture.worm,
                                                  &fixture.tools->size, &fixture.tools->opacity,
                                                  &fixture.tools->eraser, true);
    paintSample(*item);
    const QImage first = ExpressionPatternDrawingItem::grayMaskImage(item->getPixmap());
    bool exact = true;
    for (auto _ : state) {
        item->updateExpressionPattern();
        delete item;
        item = new ExpressionPatternDrawingItem(fixture.pattern, fixture.worm, &fixture.tools->size,
                                                &fixture.tools->opacity, &fixture.tools->eraser,
                                                true);
    }
    // Compares the item built by the last iteration with the mask taken before the first store;
    // exact is 1 only if the gray masks still match after all those round trips.
    exact = ExpressionPatternDrawingItem::grayMaskImage(item->getPixmap()) == first;
    delete item;
    state.counters["exact"] = exact ? 1 : 0;
    state.counters["pixels"] = double(first.width()) * first.height();
    state.counters["peak_MiB"] = BenchOptions::peakResidentMiB();
}

void stamps(benchmark::State &state)
{
    const QList<OrganExpression *> organs = TypeRegistry::instance()->organExpressions();
    int steps = 0;
    double undoMiB = 0;
    for (auto _ : state) {
        // A new item each iteration means the undo history starts empty and the counters describe
        // exactly 60 stamps. Organs repeat by index modulo their count, and the second argument
        // alternates, starting with true.
        ExpressionPatternDrawingItem item(fixture.pattern, fixture.worm, &fixture.tools->size,
                                          &fixture.tools->opacity, &fixture.tools->eraser, true);
        for (int i = 0; i < 60; ++i)
            item.drawOrgan(organs.at(i % organs.size())->pixmap(), i % 2 == 0);
        steps = item.undoSteps();
        // Converts bytes to MiB: 52428800 bytes gives 50.0.
        undoMiB = item.undoBytes() / (1024.0 * 1024.0);
    }
    state.counters["undo_steps"] = steps;
    state.counters["undo_MiB"] = undoMiB;
    state.counters["peak_MiB"] = BenchOptions::peakResidentMiB();
}

} // namespace

int main(int argc, char **argv)
{
    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    // QApplication must exist before any widget is created, including those in Tools below.
    QApplication app(argc, argv);

    std::unique_ptr<DB> db = BenchSetup::newLibrary(workDir, QStringLiteral("bench_canvas.trd"));
    if (!db)
        return 1;
    auto morphology = std::make_unique<Morphology>(1, db.get(), false);
    auto worm = std::make_unique<MorphologyItem>(morphology.get(), nullptr, false, false);
    auto pattern = std::make_unique<ExpressionPattern>(morphology.get());
    Tools tools;
    fixture = {worm.get(), pattern.get(), &tools};

    benchmark::RegisterBenchmark("canvas/store", store)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("canvas/show", show)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("canvas/roundtrip", roundTrip)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("canvas/60stamps", stamps)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak resident memory (VmHWM): %.1f MiB\n", BenchOptions::peakResidentMiB());

    // Teardown runs from the pattern and item down to the morphology they were built on, then the
    // registry, then the DB. The file path is read first because it is gone once the DB is reset,
    // and the file is removed last.
    pattern.reset();
    worm.reset();
    morphology.reset();
    TypeRegistry::instance()->clear();
    const QString path = db->database().databaseName();
    db.reset();
    BenchSetup::removeLibrary(path);
    return 0;
}
