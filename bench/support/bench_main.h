#pragma once

// The one main of the benchmark suites: a QApplication (offscreen unless the
// environment names a platform), Google Benchmark's runs, then the summaries
// the suite registered. A summary that reports a missed target fails the run
// only when VELTO_BENCH_STRICT is set, since timing varies with the machine.
#include <functional>
#include <map>
#include <string>

namespace velto::bench {

// The best mean real time per iteration of each benchmark, in ns, by name;
// the best mean CPU time the same way (on a shared machine the fairer
// figure for work that never waits); and each user counter of a
// benchmark's best run, by "name/counter".
struct Results {
    std::map<std::string, double> bestNs;
    std::map<std::string, double> bestCpuNs;
    std::map<std::string, double> counters;
};

// Prints what it wants from the results; false when a target was missed.
using Summary = std::function<bool(const Results&)>;

// Adds a summary to run after the benchmarks. Returns true, so that a suite
// can register one from a namespace-scope initialiser.
bool addSummary(Summary summary);

} // namespace velto::bench
