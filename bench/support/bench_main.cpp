/*
 * Runs the registered benchmarks under a console reporter that also keeps each one's best figures,
 * then hands those to the summaries. Suites add their summaries during static initialisation, so
 * the list is full before main starts. The summaries' verdicts reach the exit code only in strict
 * mode.
 */
#include "bench/support/bench_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace velto::bench {
namespace {

// A function-local static is built on first use, so a suite's initialiser may register before this
// file's own globals are set up.
std::vector<Summary>& summaries()
{
    static std::vector<Summary> all;
    return all;
}

// The console's rows as usual, and the best run of each benchmark kept.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows such as a mean over repetitions are left out, and zero iterations
            // would divide by zero below.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            // Accumulated time is in seconds: 0.5 s over 1000 iterations gives 500000 ns.
            const double ns = run.real_accumulated_time * 1e9 / double(run.iterations);
            const double cpuNs = run.cpu_accumulated_time * 1e9 / double(run.iterations);
            auto cpu = results.bestCpuNs.find(name);
            if (cpu == results.bestCpuNs.end() || cpuNs < cpu->second)
                results.bestCpuNs[name] = cpuNs;
            auto it = results.bestNs.find(name);
            // CPU time was compared above, so its best may come from another repetition; the
            // counters follow the best real time.
            if (it != results.bestNs.end() && it->second <= ns)
                continue;
            results.bestNs[name] = ns;
            for (const auto& [counter, value] : run.counters)
                results.counters[name + "/" + counter] = value.value;
        }
    }

    Results results;
};

} // namespace

bool addSummary(Summary summary)
{
    summaries().push_back(std::move(summary));
    return true;
}

} // namespace velto::bench

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    velto::bench::KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool met = true;
    // The call stands left of &&, so a missed target doesn't stop later summaries from printing.
    for (const auto& summary : velto::bench::summaries())
        met = summary(reporter.results) && met;
    benchmark::Shutdown();
    return (!met && qEnvironmentVariableIsSet("VELTO_BENCH_STRICT")) ? 2 : 0;
}
