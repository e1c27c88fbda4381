#pragma once

#include <QString>

namespace KestrinLab {

// Command-line helpers shared by the benchmark programs.
class BenchOptions
{
public:
    // Takes "PREFIXvalue" out of the arguments (so Google Benchmark does not
    // see it); the environment variable gives the value otherwise.
    static QString take(int *argc, char **argv, const char *prefix, const char *environment);
    // The start the benchmarks share once their own options are taken: the
    // work directory (--work-dir=, else the current one), Google Benchmark
    // on the other arguments and the offscreen platform unless one is set.
    // False when an argument is not known.
    static bool begin(int *argc, char **argv, QString *workDir);
    // The process's peak resident memory so far (VmHWM), in MiB.
    static double peakResidentMiB();
};

} // namespace KestrinLab
