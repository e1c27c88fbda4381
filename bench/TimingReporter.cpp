/*
 * Records each successful run's real time, keyed by full run name, alongside the console table, so
 * a subclass can print a summary from time().
 */
#include "TimingReporter.h"

namespace KestrinLab {

void TimingReporter::ReportRuns(const std::vector<Run> &reports)
{
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        if (run.error_occurred)
            continue;
        const std::string name = run.run_name.str();
        // Repeated runs share one name and overwrite each other in times, so the median aggregate
        // is kept apart and time() prefers it.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            medians[name] = run.GetAdjustedRealTime();
        else if (run.run_type == Run::RT_Iteration)
            times[name] = run.GetAdjustedRealTime();
    }
}

double TimingReporter::time(const std::string &name) const
{
    const auto median = medians.find(name);
    if (median != medians.end())
        return median->second;
    const auto single = times.find(name);
    return single != times.end() ? single->second : 0;
}

} // namespace KestrinLab
