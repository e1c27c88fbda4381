// Worm drawing benchmarks: building the MorphologyItem of each built-in wild
// type, and building it and rendering it into a picture at two pixels per
// unit with antialiasing, as a saved image is drawn. Each iteration is one
// worm, so the time column is the time per worm.
//
// Usage: tarvel_bench_drawing [--work-dir=DIR] [Google Benchmark options]
// (or TARVEL_BENCH_WORK_DIR). The wild types come from a new library made in
// the work folder.

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

using namespace KestrinLab;

namespace {

struct Mode
{
    const char *name;
    bool flat;
    bool organSymbols;
};

// The morphology views and most callers; the ontology drawing scan; the
// morphology view in its basic mode.
const Mode modes[] = {{"shaded", false, false}, {"flat", true, false}, {"symbols", false, true}};

void build(benchmark::State &state, Morphology *worm, Mode mode)
{
    for (auto _ : state) {
        auto *item = new MorphologyItem(worm, nullptr, mode.flat, mode.organSymbols);
        benchmark::DoNotOptimize(item);
        delete item;
    }
    state.SetItemsProcessed(state.iterations());
}

void buildAndRender(benchmark::State &state, Morphology *worm, Mode mode)
{
    qint64 pixels = 0;
    for (auto _ : state) {
        QGraphicsScene scene;
        scene.addItem(new MorphologyItem(worm, nullptr, mode.flat, mode.organSymbols));
        const QRectF source = scene.itemsBoundingRect();
        QImage image(int(std::ceil(source.width() * 2)), int(std::ceil(source.height() * 2)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        scene.render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        pixels = qint64(image.width()) * image.height();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels"] = benchmark::Counter(double(pixels));
}

} // namespace

int main(int argc, char **argv)
{
    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    QApplication app(argc, argv);

    std::unique_ptr<DB> db = BenchSetup::newLibrary(workDir, QStringLiteral("bench_drawing.trd"));
    if (!db)
        return 1;

    std::vector<std::unique_ptr<Morphology>> worms;
    for (int id : {1, 79, 92}) {
        worms.push_back(std::make_unique<Morphology>(id, db.get(), false));
        Morphology *worm = worms.back().get();
        if (worm->regions().isEmpty()) {
            std::fprintf(stderr, "tarvel_bench_drawing: wild type %d has no regions\n", id);
            return 1;
        }
        for (const Mode &mode : modes) {
            const std::string suffix = "/" + std::to_string(id) + "/" + mode.name;
            benchmark::RegisterBenchmark(("build" + suffix).c_str(), build, worm, mode)
                    ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("render" + suffix).c_str(), buildAndRender, worm, mode)
                    ->Unit(benchmark::kMicrosecond);
        }
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    worms.clear();
    TypeRegistry::instance()->clear();
    const QString path = db->database().databaseName();
    db.reset();
    BenchSetup::removeLibrary(path);
    return 0;
}
