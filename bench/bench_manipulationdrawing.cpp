// Manipulated worm drawing benchmarks, on the wild type of a new library
// made in the work folder:
//  - a chain of alternating remove and crop actions, each with a 20-point
//    polygon, over the wild type: building the ManipulationItem and one
//    paint into a picture, beside building and painting the plain worm, for
//    chains of 1, 5, 10, 20 and 30 actions (how it grows);
//  - dragging a handle of a 50-point irradiation area over a three-level
//    input (crop over remove over the worm): one move event with the repaint
//    it causes, beside one repaint of the plain worm in a view of the same
//    size.
//
// Usage: tarvel_bench_manipulationdrawing [--work-dir=DIR] [Google Benchmark options]

#include "AreaAction.h"
#include "AreaPoint.h"
#include "BenchOptions.h"
#include "BenchSetup.h"
#include "CropAction.h"
#include "DB.h"
#include "IrradiationAction.h"
#include "IrradiationDesigner.h"
#include "Manipulation.h"
#include "ManipulationItem.h"
#include "Morphology.h"
#include "MorphologyAction.h"
#include "MorphologyItem.h"
#include "RemoveAction.h"
#include "TimingReporter.h"
#include "TypeRegistry.h"
#include "ZoomGraphicsView.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

using namespace KestrinLab;

namespace {

// Null until main opens the new library; every benchmark builds its worm and its manipulations
// against it, so it must be set before any benchmark runs.
DB *library = nullptr;
// Shared by the registration in main and by the summary, so the summary looks up exactly the
// "Chain/N" names that were registered.
const int chainLengths[] = {1, 5, 10, 20, 30};

// Places the points evenly around a circle, and every odd-numbered point sits at 0.9 of the
// radius. With 20 points the step is 18 degrees, so point 1 lies at 18 degrees and 0.9 radius.
void addPolygon(AreaAction *action, const QPointF &centre, double radius, int points)
{
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * i / points;
        // A little uneven, as a hand draws it.
        const double r = radius * (i % 2 ? 0.9 : 1.0);
        action->insertAreaPoint(centre + QPointF(r * std::cos(angle), r * std::sin(angle)), -1);
    }
}

// Removes of small holes along the worm, crops that trim a little more each
// time.
std::unique_ptr<Manipulation> chain(int length)
{
    // Each new action is added on the previous one, so the actions nest into one chain: even steps
    // add a remove and odd steps add a crop. Step 0 puts a hole of radius 12 at (-20, 250), step 2
    // puts one at (0, 218), step 1 crops at radius 397 and step 29 at 313.
    auto manipulation = std::make_unique<Manipulation>(library);
    ManipulationAction *top = manipulation->rootAction();
    for (int i = 0; i < length; ++i) {
        if (i % 2 == 0) {
            RemoveAction *remove = manipulation->addRemoveAction(top);
            addPolygon(remove, QPointF(10 * (i % 5) - 20, 250 - 16 * i), 12, 20);
            top = remove;
        } else {
            CropAction *crop = manipulation->addCropAction(top);
            addPolygon(crop, QPointF(0, 0), 400 - 3 * i, 20);
            top = crop;
        }
    }
    // The returned manipulation owns the actions, so it must outlive any item drawn from its root
    // action.
    return manipulation;
}

void paint(QGraphicsScene &scene)
{
    const QRectF source = scene.itemsBoundingRect();
    // The image is twice the scene's bounding size, so a 300 by 700 scene gives a 600 by 1400
    // image. It is filled with transparent because a new QImage holds undefined pixels.
    QImage image(int(std::ceil(source.width() * 2)), int(std::ceil(source.height() * 2)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    scene.render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
    painter.end();
    // Touching the bits keeps the compiler from dropping the render as unused.
    benchmark::DoNotOptimize(image.constBits());
}

void plainWorm(benchmark::State &state)
{
    // The worm is built once outside the loop, so only the item's construction and the paint are
    // timed.
    std::unique_ptr<Morphology> worm(TypeRegistry::instance()->wildTypeMorphology(library));
    for (auto _ : state) {
        // A fresh scene on each pass puts the item's construction inside the timing. The scene
        // deletes the item at the end of the pass.
        QGraphicsScene scene;
        scene.addItem(new MorphologyItem(worm.get(), nullptr, false, false));
        paint(scene);
    }
}

void chainOfActions(benchmark::State &state, int length)
{
    std::unique_ptr<Manipulation> manipulation = chain(length);
    for (auto _ : state) {
        QGraphicsScene scene;
        scene.addItem(new ManipulationItem(manipulation->rootAction(), nullptr));
        paint(scene);
    }
}

void plainRepaint(benchmark::State &state)
{
    std::unique_ptr<Morphology> worm(TypeRegistry::instance()->wildTypeMorphology(library));
    ZoomGraphicsView view(nullptr, true, true);
    view.resize(800, 800);
    view.scene()->addItem(new MorphologyItem(worm.get(), nullptr, false, false));
    // The view is shown, fitted and given its pending events before the loop, so the first show
    // and layout stay out of the timing. repaint() then paints at once on each pass.
    view.show();
    view.fitView();
    QCoreApplication::processEvents();
    for (auto _ : state)
        view.viewport()->repaint();
}

void handleDrag(benchmark::State &state)
{
    // Three levels, each added on the one before: a 20-point remove of radius 30 under the root, a
    // 20-point crop of radius 350 on it, and the 50-point irradiation area of radius 100 on top.
    auto manipulation = std::make_unique<Manipulation>(library);
    RemoveAction *remove = manipulation->addRemoveAction(manipulation->rootAction());
    addPolygon(remove, QPointF(0, -100), 30, 20);
    CropAction *crop = manipulation->addCropAction(remove);
    addPolygon(crop, QPointF(0, 0), 350, 20);
    IrradiationAction *irradiation = manipulation->addIrradiationAction(crop);
    addPolygon(irradiation, QPointF(0, 50), 100, 50);

    IrradiationDesigner designer(nullptr);
    designer.resize(800, 800);
    designer.show();
    designer.setIrradiationAction(irradiation);
    QCoreApplication::processEvents();
    QWidget *viewport = designer.viewport();
    // The first handle's position in view coordinates. The press is sent once before the loop, so
    // every timed move is part of one drag.
    const QPoint start = designer.mapFromScene(designer.handleItems().first()->pos());
    QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    int step = 0;
    for (auto _ : state) {
        // Moves alternate between the start and 3 pixels right and up from it. Step 0 is at the
        // start and step 1 is offset, so the handle goes back and forth and never drifts.
        const QPoint at = start + QPoint(step % 2 ? 3 : 0, step % 2 ? -3 : 0);
        ++step;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        viewport->repaint();
    }
    // The release ends the drag that the press began, after the loop.
    QMouseEvent release(QEvent::MouseButtonRelease, start, viewport->mapToGlobal(start),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    designer.clear();
}

class DrawingRatioReporter : public TimingReporter
{
public:
    // On a busy machine the wall clock counts other programs' turns too, so
    // the summary sets the CPU times side by side.
    void ReportRuns(const std::vector<Run> &reports) override
    {
        TimingReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            // Only error-free per-iteration runs are kept, keyed by their run name for the CPU
            // summary.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                cpu[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        TimingReporter::Finalize();
        // Both summaries share one layout; the lambda picks the clock. A name missing from the map
        // reads as 0 through operator[].
        summary("wall", [this](const std::string &name) { return time(name); });
        summary("CPU", [this](const std::string &name) { return cpu[name]; });
    }

private:
    template<typename Time>
    void summary(const char *clock, Time time)
    {
        std::printf("\n%s time\n", clock);
        // The plain worm's build and paint is the baseline for every chain length, and the ratio
        // prints 0 when the baseline is 0.
        const double plain = time("PlainWorm");
        std::printf("\n%-36s %10s %10s %8s %8s\n", "comparison", "ms", "baseline", "ratio",
                    "target");
        for (int length : chainLengths) {
            const std::string name = "Chain/" + std::to_string(length);
            const double ms = time(name);
            std::printf("%-36s %10.3f %10.3f %7.2fx %8s\n",
                        ("build+paint, chain of " + std::to_string(length)).c_str(), ms, plain,
                        plain > 0 ? ms / plain : 0.0, "linear");
        }
        // A 30-action chain at no more than 30 times the cost of one action means the cost grows
        // no faster than linearly.
        const double chain1 = time("Chain/1");
        const double chain30 = time("Chain/30");
        if (chain1 > 0)
            std::printf("%-36s %10.3f %10.3f %7.2fx %8s\n", "chain of 30 beside chain of 1",
                        chain30, chain1, chain30 / chain1, "<= 30x");
        // The drag is set against a plain repaint in a view of the same size.
        const double repaint = time("PlainRepaint");
        const double drag = time("HandleDrag");
        std::printf("%-36s %10.3f %10.3f %7.2fx %8s\n", "handle move, 50 points, 3 levels", drag,
                    repaint, repaint > 0 ? drag / repaint : 0.0, "<= 3x");
    }

    std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char **argv)
{
    QString workDir;
    // Options are taken before QApplication exists; a false return ends the program with status 2.
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    QApplication app(argc, argv);

    std::unique_ptr<DB> db
            = BenchSetup::newLibrary(workDir, QStringLiteral("bench_manipulationdrawing.trd"));
    // Status 1 when the library cannot be made.
    if (!db)
        return 1;
    library = db.get();

    benchmark::RegisterBenchmark("PlainWorm", plainWorm)->Unit(benchmark::kMillisecond);
    for (int length : chainLengths) {
        // The length is bound as an extra argument to chainOfActions, and the name matches the
        // summary's "Chain/N" lookups.
        benchmark::RegisterBenchmark(("Chain/" + std::to_string(length)).c_str(), chainOfActions,
                                     length)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("PlainRepaint", plainRepaint)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HandleDrag", handleDrag)->Unit(benchmark::kMillisecond);

    DrawingRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The path is read while the database is still open; the library is closed by resetting the
    // pointer, and only then is its file removed.
    TypeRegistry::instance()->clear();
    const QString path = db->database().databaseName();
    db.reset();
    BenchSetup::removeLibrary(path);
    return 0;
}
