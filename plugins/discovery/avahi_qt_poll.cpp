/*
 * Lets Avahi run on the Qt event loop by filling its table of poll functions. A watch becomes a
 * pair of socket notifiers and a time-out becomes a single-shot timer; their signals go through a
 * dispatch function that calls Avahi back. Freeing marks the object dead and cuts its signals, and
 * the memory goes at once or, during a callback, when the outermost dispatch returns.
 */
#include "plugins/discovery/avahi_qt_poll.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

#include <chrono>

// Avahi declares these two as opaque; the adapter defines them. Avahi may
// free a watch or a time-out from inside its own callback, so each one
// remembers whether it is being dispatched and is only deleted afterwards.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    // Nonzero only during a callback, which is when Avahi can ask through watchGetEvents what
    // occurred.
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    // A count rather than a flag, because a callback that runs the event loop can lead to another
    // dispatch of the same watch; only the outermost one may delete it.
    int dispatching = 0;
    bool dead = false;
};

struct AvahiTimeout {
    QTimer* timer = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    int dispatching = 0;
    bool dead = false;
};

namespace velto::plugins::dnssd {
namespace {

// Notifiers and timers may be the sender of the signal being delivered, so
// they go with deleteLater.
void release(QObject* o)
{
    if (o) {
        o->disconnect();
        o->deleteLater();
    }
}

// Reading and writing are reported in separate calls. After the callback the watch may be dead,
// with its notifiers already released, so the dead mark is checked before anything else is done
// with it.
void dispatchWatch(AvahiWatch* w, AvahiWatchEvent event)
{
    if (w->dead)
        return;
    w->happened = event;
    ++w->dispatching;
    w->callback(w, w->fd, event, w->userdata);
    --w->dispatching;
    if (w->dead && w->dispatching == 0) {
        delete w;
        return;
    }
    w->happened = AvahiWatchEvent(0);
}

void applyWatchEvents(AvahiWatch* w)
{
    w->read->setEnabled(w->wanted & AVAHI_WATCH_IN);
    w->write->setEnabled(w->wanted & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void* userdata)
{
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->wanted = event;
    w->callback = callback;
    w->userdata = userdata;
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(w->read, &QSocketNotifier::activated, [w] { dispatchWatch(w, AVAHI_WATCH_IN); });
    QObject::connect(w->write, &QSocketNotifier::activated, [w] { dispatchWatch(w, AVAHI_WATCH_OUT); });
    // Qt creates notifiers enabled. Without this step the write notifier would keep firing on a
    // writable socket even when Avahi did not ask for it.
    applyWatchEvents(w);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event)
{
    if (w->dead)
        return;
    w->wanted = event;
    applyWatchEvents(w);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w)
{
    return w->happened;
}

// The notifiers outlive this call until deleteLater takes effect, so release disconnects them
// first; otherwise a late signal would reach a deleted watch.
void watchFree(AvahiWatch* w)
{
    if (w->dead)
        return;
    w->dead = true;
    release(w->read);
    release(w->write);
    w->read = w->write = nullptr;
    if (w->dispatching == 0)
        delete w;
}

// Turns Avahi's absolute wall-clock time into a delay; null disarms the timer and a past time
// gives 0. The seconds carry over the microseconds: from 4 s 999900 us to 5 s 100 us is 1000000 -
// 999800 = 200 us, rounded up to 1 ms.
void armTimeout(AvahiTimeout* t, const struct timeval* tv)
{
    if (!tv) {
        t->timer->stop();
        return;
    }
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const qint64 deltaUs = (qint64(tv->tv_sec) - now.tv_sec) * 1000000 + (qint64(tv->tv_usec) - now.tv_usec);
    // Round up so the callback never runs before the time Avahi asked for.
    const qint64 ms = deltaUs <= 0 ? 0 : (deltaUs + 999) / 1000;
    t->timer->start(std::chrono::milliseconds(ms));
}

// Follows the same rule as dispatchWatch: the callback may free or re-arm its own time-out.
void dispatchTimeout(AvahiTimeout* t)
{
    if (t->dead)
        return;
    ++t->dispatching;
    t->callback(t, t->userdata);
    --t->dispatching;
    if (t->dead && t->dispatching == 0)
        delete t;
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata)
{
    auto* t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = new QTimer;
    t->timer->setSingleShot(true);
    // A coarse timer may fire somewhat early, which would undo the rounding up in armTimeout.
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer, &QTimer::timeout, [t] { dispatchTimeout(t); });
    armTimeout(t, tv);
    return t;
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv)
{
    if (!t->dead)
        armTimeout(t, tv);
}

// Mirrors watchFree: the timer is disconnected before its delayed deletion, and a time-out freed
// in its own callback is deleted by dispatchTimeout.
void timeoutFree(AvahiTimeout* t)
{
    if (t->dead)
        return;
    t->dead = true;
    release(t->timer);
    t->timer = nullptr;
    if (t->dispatching == 0)
        delete t;
}

} // namespace

// The watch and time-out functions ignore the poll pointer they are given; all they need is kept
// in each watch or time-out.
AvahiQtPoll::AvahiQtPoll()
{
    m_api.userdata = this;
    m_api.watch_new = watchNew;
    m_api.watch_update = watchUpdate;
    m_api.watch_get_events = watchGetEvents;
    m_api.watch_free = watchFree;
    m_api.timeout_new = timeoutNew;
    m_api.timeout_update = timeoutUpdate;
    m_api.timeout_free = timeoutFree;
}

} // namespace velto::plugins::dnssd
