// Peak memory of a .cube import whose file declares LUT_3D_SIZE 17 and then
// holds 23.4 M values (about 200 MB): the file as the import reads it, a
// stream, and for scale the same bytes read whole first. Each run is a
// fresh process (this program started again), so that its peak is its own:
// the high-water mark of its resident memory, its code and libraries
// included. The import must stay within 150 MB.
#include "app/color/color_lut_requests.h"
#include "app/formats/cube_lut.h"
#include "bench/support/bench_main.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace velto;

constexpr qint64 kLines = 7'800'000;  // three values each
constexpr double kLimitMb = 150;
const QString kWant = QStringLiteral("bad .cube: size 17, 23400000 values (want 14739)");

// VmHWM or VmRSS of this process, in MB.
double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

const QString& bigFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("big.cube"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("TITLE \"big\"\nLUT_3D_SIZE 17\n");
        const QByteArray block = QByteArray("0.250000 0.500000 0.75000\n").repeated(10000);
        for (qint64 i = 0; i < kLines / 10000; ++i)
            f.write(block);
        return p;
    }();
    return path;
}

QString streamed(const QString& path)
{
    return prepareLut3dUpload(path).error();
}

QString readWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return lut::CubeLut::parse(f.readAll()).error();
}

// In the started-again process, before main: runs the job the environment
// names, writes its peak to the pipe it names, and ends.
const bool kChild = [] {
    const QByteArray job = qgetenv("VELTO_CUBE_PEAK_JOB");
    if (job.isEmpty())
        return false;
    const QString path = QString::fromLocal8Bit(qgetenv("VELTO_CUBE_PEAK_FILE"));
    const int fd = qEnvironmentVariableIntValue("VELTO_CUBE_PEAK_FD");
    const bool right = (job == "stream" ? streamed(path) : readWhole(path)) == kWant;
    const double peak = right ? statusMb("VmHWM") : -1;
    const ssize_t written = write(fd, &peak, sizeof peak);
    _exit(written == ssize_t(sizeof peak) ? 0 : 1);
}();

// Runs `job` in a fresh process; its peak in MB, or -1 when it failed or
// gave the wrong message.
double peakInChild(const char* job)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("VELTO_CUBE_PEAK_JOB", job, 1);
        setenv("VELTO_CUBE_PEAK_FILE", bigFile().toLocal8Bit().constData(), 1);
        setenv("VELTO_CUBE_PEAK_FD", QByteArray::number(fds[1]).constData(), 1);
        char self[] = "/proc/self/exe";
        char* const argv[] = {self, nullptr};
        execv(self, argv);
        _exit(1);
    }
    close(fds[1]);
    double peak = -1;
    if (pid < 0 || read(fds[0], &peak, sizeof peak) != ssize_t(sizeof peak))
        peak = -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return peak;
}

void run(benchmark::State& state, const char* job)
{
    const QString& path = bigFile();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    double peak = -1;
    for (auto _ : state)
        peak = peakInChild(job);
    if (peak < 0) {
        state.SkipWithError("the child failed or the message was wrong");
        return;
    }
    state.counters["file_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
}

void BM_CubeImportStreamed(benchmark::State& state)
{
    run(state, "stream");
}
BENCHMARK(BM_CubeImportStreamed)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CubeImportReadWhole(benchmark::State& state)
{
    run(state, "whole");
}
BENCHMARK(BM_CubeImportReadWhole)->Iterations(1)->Unit(benchmark::kMillisecond);

bool printPeak(const bench::Results& results)
{
    const auto at = results.counters.find("BM_CubeImportStreamed/iterations:1/peak_MB");
    if (at == results.counters.end()) {
        std::printf("\n.cube import peak memory: not measured\n");
        return false;
    }
    const bool met = at->second <= kLimitMb;
    std::printf("\n.cube import of a 200 MB file (size 17, 23.4 M values): peak %.1f MB (limit %.0f MB)%s\n",
                at->second, kLimitMb, met ? "" : "  MISSED");
    return met;
}

const bool kPeakAdded = velto::bench::addSummary(printPeak);

} // namespace
