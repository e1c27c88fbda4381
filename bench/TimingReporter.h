#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace KestrinLab {

// The console table, plus each benchmark's real time kept for a summary
// printed at the end: the median when the runs are repeated, else the run.
class TimingReporter : public benchmark::ConsoleReporter
{
public:
    // Plain text: the tables are read from logs as often as from terminals.
    TimingReporter()
        : benchmark::ConsoleReporter(OO_Tabular)
    { }
    void ReportRuns(const std::vector<Run> &reports) override;

protected:
    // Milliseconds (the benchmarks' unit); 0 when the benchmark did not run.
    double time(const std::string &name) const;

private:
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace KestrinLab
