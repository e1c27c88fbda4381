/*
 * Prints Google Benchmark's usual console table, then a second table that sets each operation's
 * wall-clock time on the "small" library beside its time on the "large" one. ReportRuns splits
 * each successful plain run name at its last slash into operation and library, and records the
 * time in milliseconds. Finalize runs once after all benchmarks and prints one row per operation,
 * in the order the operations were first seen.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace KestrinLab {

namespace {

// Google Benchmark gives real time in the run's own unit, so 2500000 ns becomes 2.5 ms; a unit not
// listed passes through unchanged.
double toMilliseconds(double value, benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond:
        return value / 1e6;
    case benchmark::kMicrosecond:
        return value / 1e3;
    case benchmark::kMillisecond:
        return value;
    case benchmark::kSecond:
        return value * 1e3;
    }
    return value;
}

std::string formatMilliseconds(double value)
{
    char text[32];
    // Three ranges keep the text short: 250.4 gives "250 ms", 3.14159 gives "3.14 ms" and 0.0123
    // gives "12.3 us".
    if (value >= 100)
        std::snprintf(text, sizeof text, "%.0f ms", value);
    else if (value >= 1)
        std::snprintf(text, sizeof text, "%.2f ms", value);
    else
        std::snprintf(text, sizeof text, "%.1f us", value * 1e3);
    return text;
}

} // namespace

RatioReporter::RatioReporter(OutputOptions options)
    : benchmark::ConsoleReporter(options)
{ }

void RatioReporter::ReportRuns(const std::vector<Run> &reports)
{
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        // Errored runs and aggregates such as mean or median are skipped. With repetitions, each
        // iteration run of a name overwrites the one before, so the table shows the final
        // repetition.
        if (run.error_occurred || run.run_type != Run::RT_Iteration)
            continue;
        const std::string &name = run.run_name.function_name;
        // "find/large" gives operation "find" and library "large"; a name without a slash is left
        // out of the summary.
        const std::string::size_type slash = name.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string operation = name.substr(0, slash);
        const std::string library = name.substr(slash + 1);
        // The vector keeps the order in which operations first appear, which the map alone would
        // replace with sorting by name.
        if (std::find(m_operations.begin(), m_operations.end(), operation) == m_operations.end())
            m_operations.push_back(operation);
        Timing &timing = m_timings[operation][library];
        timing.milliseconds = toMilliseconds(run.GetAdjustedRealTime(), run.time_unit);
        timing.iterations = run.iterations;
    }
}

void RatioReporter::Finalize()
{
    benchmark::ConsoleReporter::Finalize();
    if (m_operations.empty())
        return;
    std::ostream &out = GetOutputStream();
    char line[160];
    out << "\nTime per operation (wall clock), large library against small:\n";
    std::snprintf(line, sizeof line, "%-28s %14s %14s %10s\n", "Operation", "small", "large",
                  "large/small");
    out << line;
    for (const std::string &operation : m_operations) {
        const auto &byLibrary = m_timings[operation];
        const auto small = byLibrary.find("small");
        const auto large = byLibrary.find("large");
        const std::string smallText
                = small == byLibrary.end() ? "-" : formatMilliseconds(small->second.milliseconds);
        const std::string largeText
                = large == byLibrary.end() ? "-" : formatMilliseconds(large->second.milliseconds);
        std::string ratioText = "-";
        // A ratio needs both libraries and a positive small time: 9.0 ms against 2.0 ms prints
        // "4.5x", and anything else prints "-".
        if (small != byLibrary.end() && large != byLibrary.end()
            && small->second.milliseconds > 0) {
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.1fx",
                          large->second.milliseconds / small->second.milliseconds);
            ratioText = ratio;
        }
        std::snprintf(line, sizeof line, "%-28s %14s %14s %10s\n", operation.c_str(),
                      smallText.c_str(), largeText.c_str(), ratioText.c_str());
        out << line;
    }
    out.flush();
}

} // namespace KestrinLab
