// One mouse move of a drag in the graph editor inside the real morphology
// dialog: the record written, the worm redrawn from it, and both views
// painted. Dragged are a region lever and a region node in the middle of a
// chain of 200 regions, beside the same on the 4-region wild type 1 and
// beside painting both views of a morphology without regions. Each
// iteration is one move event; the graph view shows the dragged item at
// scale 1, the worm view fits the whole worm.
//
// Usage: tarvel_bench_grapheditor [--work-dir=DIR] [Google Benchmark options]
// (or TARVEL_BENCH_WORK_DIR). The wild type comes from a new library made in
// the work folder; the chain is built in memory.

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "MGLink.h"
#include "MGRegion.h"
#include "MGRegionLever.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyView.h"
#include "Region.h"
#include "TypeRegistry.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

using namespace KestrinLab;

namespace {

Morphology *chain(int regions)
{
    auto *m = new Morphology;
    m->setName(QStringLiteral("Chain of %1").arg(regions));
    const QList<RegionType *> &types = TypeRegistry::instance()->regionTypes();
    Region *previous = nullptr;
    for (int i = 0; i < regions; ++i) {
        Region *region = m->addRegion(types.at(i % types.size()));
        if (previous)
            m->addLink(previous, region, 200, 3 * M_PI / 2, 0.5);
        previous = region;
    }
    return m;
}

void sendMouse(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void paintBoth(MorphologyForm &form)
{
    form.graphView()->viewport()->repaint();
    form.morphologyView()->viewport()->repaint();
}

enum class Target { Nothing, RegionLever, RegionNode };

struct Case
{
    Morphology *morphology;
    DB *db;
    Target target;
};

void moveFrame(benchmark::State &state, Case c)
{
    MorphologyForm form(c.morphology, c.db);
    form.resize(1500, 1000);
    form.show();
    QApplication::processEvents();
    MorphoGraphView *view = form.graphView();

    const QList<MGRegion *> nodes = view->regionNodes();
    QGraphicsItem *item = nullptr;
    if (c.target != Target::Nothing && !nodes.isEmpty()) {
        MGRegion *node = nodes.at(nodes.size() / 2);
        item = c.target == Target::RegionNode ? static_cast<QGraphicsItem *>(node)
                                              : node->levers().first();
    }
    if (c.target != Target::Nothing && !item) {
        state.SkipWithError("nothing to drag");
        return;
    }
    int redraws = 0;
    QObject::connect(view, &MorphoGraphView::signMorphologyChanged, [&redraws] { ++redraws; });

    QPoint press;
    if (item) {
        view->resetTransform();
        view->scale(1, -1);
        view->centerOn(item);
        press = view->mapFromScene(item->scenePos());
        sendMouse(view->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton);
    }
    paintBoth(form);
    int step = 0;
    for (auto _ : state) {
        if (item) {
            // Back and forth, so that every move changes the record.
            const QPoint to = press + QPoint((step++ % 2) ? 0 : 3, (step % 3) - 1);
            sendMouse(view->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
        }
        paintBoth(form);
    }
    if (item)
        sendMouse(view->viewport(), QEvent::MouseButtonRelease, press, Qt::NoButton);
    state.counters["redraws"] = benchmark::Counter(double(redraws));
    if (item && redraws < int(state.iterations()))
        state.SkipWithError("a move did not reach the record");
}

// The console table, then each frame beside the wild type's and beside
// painting the empty views.
class FrameReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                // Registered in milliseconds.
                m_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        const double empty = m_ms["paint/empty"];
        char line[200];
        out << "\nOne move event (record, worm, both views painted), target 16 ms:\n";
        std::snprintf(line, sizeof line, "%-14s %12s %12s %10s %12s %10s\n", "drag", "chain 200",
                      "wild type", "chain/wt", "empty paint", "chain/empty");
        out << line;
        for (const char *drag : {"regionLever", "regionNode"}) {
            const double c = m_ms[std::string(drag) + "/chain200"];
            const double w = m_ms[std::string(drag) + "/wildType"];
            std::snprintf(line, sizeof line, "%-14s %9.3f ms %9.3f ms %10.2f %9.3f ms %10.2f\n",
                          drag, c, w, w > 0 ? c / w : 0.0, empty, empty > 0 ? c / empty : 0.0);
            out << line;
        }
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    QString workDir;
    if (!BenchOptions::begin(&argc, argv, &workDir))
        return 2;
    QApplication app(argc, argv);

    std::unique_ptr<DB> db
            = BenchSetup::newLibrary(workDir, QStringLiteral("bench_grapheditor.trd"));
    if (!db)
        return 1;

    auto wildType = std::make_unique<Morphology>(1, db.get(), false);
    std::unique_ptr<Morphology> longChain(chain(200));
    auto empty = std::make_unique<Morphology>();

    benchmark::RegisterBenchmark("paint/empty", moveFrame,
                                 Case {empty.get(), db.get(), Target::Nothing})
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("regionLever/wildType", moveFrame,
                                 Case {wildType.get(), db.get(), Target::RegionLever})
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("regionLever/chain200", moveFrame,
                                 Case {longChain.get(), db.get(), Target::RegionLever})
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("regionNode/wildType", moveFrame,
                                 Case {wildType.get(), db.get(), Target::RegionNode})
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("regionNode/chain200", moveFrame,
                                 Case {longChain.get(), db.get(), Target::RegionNode})
            ->Unit(benchmark::kMillisecond);

    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    wildType.reset();
    longChain.reset();
    empty.reset();
    TypeRegistry::instance()->clear();
    const QString path = db->database().databaseName();
    db.reset();
    BenchSetup::removeLibrary(path);
    return 0;
}
