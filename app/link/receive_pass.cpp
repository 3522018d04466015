#include "app/link/receive_pass.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace velto {
namespace {

ReceivePass* g_open = nullptr;
quint64 g_turns = 0;
// The storage of a pass's list, kept for the next: a flash read opens
// thousands of passes, each with one waiting request in it.
std::vector<DeferredResume*> g_spareReady;

} // namespace

DeferredResume::~DeferredResume()
{
    if (m_pass)
        std::replace(m_pass->m_ready.begin(), m_pass->m_ready.end(), this, static_cast<DeferredResume*>(nullptr));
}

void DeferredResume::schedule(std::coroutine_handle<> continuation)
{
    m_continuation = continuation;
    if (g_open && g_open->collects()) {
        m_pass = g_open;
        g_open->m_ready.push_back(this);
    } else {
        post();
    }
}

void DeferredResume::resume()
{
    m_pass = nullptr;
    // The coroutine may end here, and this with it.
    if (const std::coroutine_handle<> continuation = std::exchange(m_continuation, {}))
        continuation.resume();
}

void DeferredResume::post()
{
    m_pass = nullptr;
    // A queued call on an object of our own: if this goes first, the call
    // goes with it.
    m_posted = std::make_unique<QObject>();
    QMetaObject::invokeMethod(m_posted.get(), [this] { resume(); }, Qt::QueuedConnection);
}

ReceivePass::ReceivePass()
    : m_outer(g_open)
    , m_turn(loopTurns())
    , m_ready(std::move(g_spareReady))
{
    g_spareReady.clear();
    g_open = this;
}

ReceivePass::~ReceivePass()
{
    // Still open while it runs them: what they schedule in this turn joins
    // the end of the list.
    for (size_t i = 0; i < m_ready.size(); ++i) {
        if (DeferredResume* ready = std::exchange(m_ready[i], nullptr))
            ready->resume();
    }
    g_open = m_outer;
    if (m_ready.capacity() > g_spareReady.capacity()) {
        m_ready.clear();
        g_spareReady.swap(m_ready);
    }
}

quint64 ReceivePass::loopTurns()
{
    // The dispatcher says when the loop starts a turn, nested loops too.
    static QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && watched != dispatcher) {
        watched = dispatcher;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, &ReceivePass::loopTurned);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &ReceivePass::loopTurned);
    }
    return g_turns;
}

void ReceivePass::loopTurned()
{
    ++g_turns;
    for (ReceivePass* pass = g_open; pass; pass = pass->m_outer)
        pass->handOver();
}

bool ReceivePass::collects() const
{
    return m_turn == g_turns;
}

void ReceivePass::handOver()
{
    std::vector<DeferredResume*> ready = std::exchange(m_ready, {});
    for (DeferredResume* r : ready)
        if (r)
            r->post();
}

} // namespace velto
