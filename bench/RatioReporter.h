#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace KestrinLab {

// Google Benchmark's console table, followed by a summary that sets each
// benchmark's time on the large library against the small one. Benchmarks
// are named "Operation/LIBRARY".
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(OutputOptions options);

    void ReportRuns(const std::vector<Run> &reports) override;
    void Finalize() override;

private:
    struct Timing
    {
        double milliseconds = 0;
        long long iterations = 0;
    };

    std::vector<std::string> m_operations;
    std::map<std::string, std::map<std::string, Timing>> m_timings;
};

} // namespace KestrinLab
