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
    // The process's peak resident memory so far (VmHWM), in MiB.
    static double peakResidentMiB();
};

} // namespace KestrinLab
