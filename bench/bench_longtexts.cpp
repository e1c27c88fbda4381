// Opening a record dialog on a name (title) of 4 MB beside a short one, and
// beside the floor any dialog pays for such a value: a plain QLineEdit given
// the same text in an otherwise empty dialog. At 64 MB a field shows the
// value's end only. The dialogs are given records
// held in memory; the library is not read while a dialog opens, so indexes
// play no part.
#include "Evidence.h"
#include "EvidenceForm.h"
#include "Gene.h"
#include "GeneForm.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "Species.h"
#include "SpeciesForm.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace KestrinLab;

namespace {

enum Kind { GeneDialog, PublicationDialog, SpeciesDialog, EvidenceDialog, PlainLineEdit };
const char *const kindNames[]
        = {"gene", "publication", "species", "assay type", "QLineEdit::setText"};
constexpr int longLength = 4 * 1024 * 1024;
// Past what a field lays out whole: it shows the value's end.
constexpr int hugeLength = 64 * 1024 * 1024;
constexpr int shortLength = 20;

QString valueOf(int length)
{
    return QLatin1String("head") + QString(length - 8, QLatin1Char('g')) + QLatin1String("tail");
}

// Built, laid out and shown, with the events of showing handled.
void openDialog(Kind kind, const QString &value)
{
    std::unique_ptr<QDialog> dialog;
    Gene gene;
    Publication publication;
    Species species;
    Evidence evidence;
    switch (kind) {
    case GeneDialog:
        gene.setName(value);
        dialog.reset(new GeneForm(&gene, nullptr));
        break;
    case PublicationDialog:
        publication.setTitle(value);
        dialog.reset(new PublicationForm(&publication, nullptr));
        break;
    case SpeciesDialog:
        species.setName(value);
        dialog.reset(new SpeciesForm(&species, nullptr));
        break;
    case EvidenceDialog:
        evidence.setName(value);
        dialog.reset(new EvidenceForm(&evidence, nullptr));
        break;
    case PlainLineEdit: {
        dialog.reset(new QDialog);
        auto *edit = new QLineEdit(dialog.get());
        edit->setMaxLength(INT_MAX);
        edit->setText(value);
        (new QVBoxLayout(dialog.get()))->addWidget(edit);
        break;
    }
    }
    dialog->show();
    QApplication::processEvents();
    dialog->hide();
}

void OpenDialog(benchmark::State &state)
{
    const auto kind = Kind(state.range(0));
    const QString value = valueOf(int(state.range(1)));
    for (auto _ : state)
        openDialog(kind, value);
    state.SetLabel(kindNames[kind]);
}

std::string nameOf(int kind, int length)
{
    return "OpenDialog/" + std::to_string(kind) + "/" + std::to_string(length)
            + "/iterations:3/real_time";
}

// Each dialog's long time against its short one and against the line edit.
class LongTextReporter : public TimingReporter
{
public:
    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        const double floor = time(nameOf(PlainLineEdit, longLength));
        std::printf("\n%-20s %12s %12s %10s %14s %10s\n", "dialog", "4 MB (ms)", "short (ms)",
                    "ratio", "line edit (ms)", "ratio");
        for (int kind = GeneDialog; kind <= PlainLineEdit; ++kind) {
            const double big = time(nameOf(kind, longLength));
            const double small = time(nameOf(kind, shortLength));
            if (big <= 0 || small <= 0 || floor <= 0)
                continue;
            std::printf("%-20s %12.1f %12.2f %9.0fx %14.1f %9.2fx\n", kindNames[kind], big, small,
                        big / small, floor, big / floor);
        }
        // Past what a line edit lays out whole: against the same dialog on a
        // short name, and the bound of 3 s.
        std::printf("\n%-20s %12s %12s %10s %12s\n", "dialog", "64 MB (ms)", "short (ms)", "ratio",
                    "target (ms)");
        for (int kind = GeneDialog; kind < PlainLineEdit; ++kind) {
            const double huge = time(nameOf(kind, hugeLength));
            const double small = time(nameOf(kind, shortLength));
            if (huge > 0 && small > 0)
                std::printf("%-20s %12.1f %12.2f %9.0fx %12d\n", kindNames[kind], huge, small,
                            huge / small, 3000);
        }
    }
};

} // namespace

BENCHMARK(OpenDialog)
        ->ArgsProduct({{GeneDialog, PublicationDialog, SpeciesDialog, EvidenceDialog,
                        PlainLineEdit},
                       {shortLength, longLength, hugeLength}})
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    LongTextReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
