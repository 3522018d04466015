// The OSC log page under load: a full log of 5000 rows while messages keep
// arriving. Reports the cost of one added row (also one of a device's
// streams), of one repaint of the rows in view, and of a second of traffic
// at 2000 messages with a repaint per frame.
#include "app/pages/osc_log_table.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velto;

// A shown page of 1200 x 800 holding `rows` rows on a mix of addresses.
struct Page {
    std::unique_ptr<QWidget> window;
    OscLogTable* table = nullptr;
    int counter = 0;

    explicit Page(int rows = OscLogModel::kMaxEntries)
    {
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        auto* l = new QVBoxLayout(window.get());
        l->setContentsMargins(0, 0, 0, 0);
        table = new OscLogTable(oscLogKey(), {});
        l->addWidget(table);
        window->show();
        QCoreApplication::processEvents();
        table->setActive(true);
        for (int i = 0; i < rows; ++i)
            logNext();
        QCoreApplication::processEvents();
        QScrollBar* bar = table->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    void logNext()
    {
        const int i = counter++;
        // Streams of one address (folded) between single rows on others.
        const QString address = (i % 8 < 5) ? QStringLiteral("/send/1/shape/pos/x")
                                            : QStringLiteral("/input/%1/label").arg(i % 4 + 1);
        logOscMessage(address, OscArgs{0.5 + (i % 100) * 0.001, i, QStringLiteral("text value")}, {},
            (i & 1) ? Direction::sent : Direction::received, OscStatus::ok);
    }

    void repaint() { table->list()->viewport()->repaint(); }
};

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

void BM_AddRowToFullLog(benchmark::State& state)
{
    Page page;
    for (auto _ : state)
        page.logNext();
    state.counters["rows"] = page.table->model().size();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRowToFullLog);

void BM_AddRowWhileHidden(benchmark::State& state)
{
    Page page;
    page.table->setActive(false);
    for (auto _ : state)
        page.logNext();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRowWhileHidden);

// A device's stream: one real a row, another each time, on one address.
void BM_AddStreamRowWhileHidden(benchmark::State& state)
{
    Page page;
    page.table->setActive(false);
    int i = 0;
    for (auto _ : state) {
        logOscMessage(QStringLiteral("/send/1/shape/crop/left"), OscArgs{0.05 + (i++ % 100) * 0.0035}, {},
            Direction::received, OscStatus::ok);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddStreamRowWhileHidden);

// Arg 0: every run folded; 1: every run unfolded; 2: received rows hidden.
void BM_RepaintVisibleRows(benchmark::State& state)
{
    Page page;
    if (state.range(0) == 1) {
        for (int r = 0; r < page.table->model().runCount(); ++r)
            emit page.table->list()->toggleRequested(r, true);
    } else if (state.range(0) == 2) {
        page.table->toggleDirection(Direction::received);
    }
    QScrollBar* bar = page.table->list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const auto [first, last] = page.table->list()->visibleLines();
    for (auto _ : state)
        page.repaint();
    state.counters["lines_in_view"] = last - first;
}
BENCHMARK(BM_RepaintVisibleRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One second of traffic: 2000 rows, one repaint every 1/60 s, following.
void BM_OneSecondAt2000PerSecond(benchmark::State& state)
{
    Page page;
    const long before = residentKiB();
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            const int rows = 2000 * (frame + 1) / 60 - 2000 * frame / 60;
            for (int i = 0; i < rows; ++i)
                page.logNext();
            page.repaint();
            QCoreApplication::processEvents();
        }
    }
    state.counters["rows"] = page.table->model().size();
    state.counters["rss_growth_KiB"] = double(residentKiB() - before);
    state.counters["follows"] = page.table->followBottom() ? 1 : 0;
}
BENCHMARK(BM_OneSecondAt2000PerSecond)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
