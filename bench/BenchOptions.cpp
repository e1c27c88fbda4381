/*
 * Helpers for the benchmark programs: pulling their own options out of argv, the start-up they
 * share, and the peak resident memory read from procfs.
 */
#include "BenchOptions.h"

#include <benchmark/benchmark.h>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

namespace KestrinLab {

QString BenchOptions::take(int *argc, char **argv, const char *prefix, const char *environment)
{
    QString value = qEnvironmentVariable(environment);
    const size_t length = std::strlen(prefix);
    int kept = 1;
    // Starts at 1 to keep the program name; argv is compacted in place, and a later matching
    // argument overrides an earlier one and the environment.
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix, length) == 0)
            value = QString::fromLocal8Bit(argv[i] + length);
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    // Keeps argv null-terminated after the shortened count, as main's argv is.
    argv[kept] = nullptr;
    return value;
}

bool BenchOptions::begin(int *argc, char **argv, QString *workDir)
{
    *workDir = take(argc, argv, "--work-dir=", "TARVEL_BENCH_WORK_DIR");
    if (workDir->isEmpty())
        *workDir = QDir::currentPath();
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    // Must take effect before a Qt GUI application is constructed, so that images can be drawn
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

double BenchOptions::peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace KestrinLab
