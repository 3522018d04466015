// Start-up: the time from launching the program to its first painted frame,
// and the process's peak memory with every page built (the pages not shown
// are built right after that frame); beside the same for a bare Qt Widgets
// window launched in the same run. After the runs it prints the program's
// time over the bare window's. Targets: at most 3 times the bare window,
// and a peak under 150 MiB.
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kTargetRatio = 3.0;
constexpr double kTargetPeakMiB = 150.0;
constexpr int kGiveUpMs = 30000;
const char* const kFrameLine = "first frame\n";

struct Launch {
    bool ok = false;
    double seconds = 0;  // launch to the first frame
    double peakMiB = 0;  // the process's whole life
    std::string error;
};

// The environment of this process with `extra` ("NAME=value") in front of
// any entry of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> out = extra;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto same = [&](const std::string& x) { return nameOf(x) == nameOf(entry); };
        if (std::none_of(extra.begin(), extra.end(), same))
            out.push_back(entry);
    }
    return out;
}

// Starts `path` offscreen with its standard output on a pipe, times it to
// the line that says its first frame is painted, and reaps it.
Launch launch(const char* path, const QString& configDir)
{
    Launch result;
    int fds[2];
    if (pipe(fds) != 0) {
        result.error = "pipe failed";
        return result;
    }
    const std::vector<std::string> env = environmentWith({
        "QT_QPA_PLATFORM=offscreen",
        "VELTO_EXIT_AFTER_FIRST_FRAME=1",
        "VELTO_DISCOVERY_OFFLINE=1",
        "XDG_CONFIG_HOME=" + configDir.toStdString(),
    });
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        result.error = std::string("cannot start ") + path + ": " + std::strerror(spawned);
        return result;
    }

    std::string out;
    bool seen = false;
    while (!seen) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
        pollfd p{fds[0], POLLIN, 0};
        if (waited >= kGiveUpMs || poll(&p, 1, int(kGiveUpMs - waited)) <= 0)
            break;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, std::size_t(n));
        seen = out.find(kFrameLine) != std::string::npos;
    }
    const auto framed = std::chrono::steady_clock::now();
    if (!seen)
        kill(pid, SIGKILL);
    // Reading on lets the program write at its tear-down without blocking.
    char sink[512];
    while (read(fds[0], sink, sizeof sink) > 0) {
    }
    close(fds[0]);

    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        result.error = "lost the child";
        return result;
    }
    if (!seen) {
        result.error = std::string(path) + " painted no frame";
        return result;
    }
    result.ok = true;
    result.seconds = std::chrono::duration<double>(framed - started).count();
    result.peakMiB = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return result;
}

void runLaunches(benchmark::State& state, const char* path)
{
    QTemporaryDir config;
    double peak = 0;
    for (auto _ : state) {
        const Launch l = launch(path, config.path());
        if (!l.ok) {
            state.SkipWithError(l.error.c_str());
            return;
        }
        state.SetIterationTime(l.seconds);
        peak = std::max(peak, l.peakMiB);
    }
    state.counters["peak_MiB"] = peak;
}

void BM_StartupBareWindow(benchmark::State& state)
{
    runLaunches(state, VELTO_BARE_WINDOW_PATH);
}
BENCHMARK(BM_StartupBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartupController(benchmark::State& state)
{
    runLaunches(state, VELTO_CONTROLLER_PATH);
}
BENCHMARK(BM_StartupController)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

bool printRatio(const velto::bench::Results& results)
{
    const char* const ours = "BM_StartupController/iterations:5/manual_time";
    const char* const bare = "BM_StartupBareWindow/iterations:5/manual_time";
    const auto a = results.bestNs.find(ours);
    const auto b = results.bestNs.find(bare);
    if (a == results.bestNs.end() || b == results.bestNs.end() || b->second <= 0) {
        std::printf("\nStart-up: not measured\n");
        return false;
    }
    const double ratio = a->second / b->second;
    const double peak = results.counters.at(std::string(ours) + "/peak_MiB");
    const double barePeak = results.counters.at(std::string(bare) + "/peak_MiB");
    const bool timeMet = ratio <= kTargetRatio;
    const bool memoryMet = peak < kTargetPeakMiB;
    std::printf("\nStart-up to the first frame; memory with every page built:\n");
    std::printf("  program over bare window  %6.2f  (%.1f ms vs %.1f ms)  %s (at most %.2f)\n", ratio,
                a->second / 1e6, b->second / 1e6, timeMet ? "target met" : "TARGET MISSED", kTargetRatio);
    std::printf("  peak memory               %6.1f MiB (bare window %.1f MiB)  %s (under %.0f MiB)\n", peak,
                barePeak, memoryMet ? "target met" : "TARGET MISSED", kTargetPeakMiB);
    return timeMet && memoryMet;
}

const bool kRatioAdded = velto::bench::addSummary(printRatio);

} // namespace
