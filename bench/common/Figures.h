// SPDX-License-Identifier: GPL-3.0-or-later
// What every benchmark program shares: printing figures and collecting Google Benchmark times.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace benchfig {

// One line that bench/run collects: "figure: NAME = VALUE UNIT".
inline void Print(const std::string& name, double value, const std::string& unit = "")
{
    std::printf("figure: %s = %.4g%s%s\n", name.c_str(), value, unit.empty() ? "" : " ", unit.c_str());
    std::fflush(stdout);
}

// Runs the registered benchmarks and returns each one's real time per iteration in seconds.
class Collector : public benchmark::ConsoleReporter {
public:
    // Without colours: the reporter's closing escape would otherwise stand before the first
    // figure line on the same line, and bench/run would miss that figure.
    Collector() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations > 0)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() /
                                                benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> seconds;
};

inline std::map<std::string, double> RunAll(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return collector.seconds;
}

}  // namespace benchfig
