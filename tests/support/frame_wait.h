#pragma once

// Waits for the frame that hands shown controls the values they were sent,
// and for the paints a window owes.
#include "app/link/frame_tick.h"
#include "app/link/shared_objects.h"
#include "tests/support/posted_events.h"
#include "tests/support/socket_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <chrono>

namespace velto::test {

// Until nothing on `w`'s clock waits for a frame. On the fake clock a test
// advances the clock by FrameTick::kFrame instead.
[[nodiscard]] inline bool waitForFrame(const QWidget* w)
{
    const std::shared_ptr<FrameTick> tick = FrameTick::of(SharedObjects::clockOf(w));
    return waitOnSocket([&tick] { return tick->isIdle(); });
}

// Until `top` and everything in it went `quiet` without a paint. A window's
// repaint waits for the screen's next refresh on a timer of its own, which a
// loaded machine runs late: a paint still owed then lands inside whatever a
// test counts next. False if paints go on for `limit`.
[[nodiscard]] inline bool waitForQuietPaints(QWidget* top, std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                                             std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    struct Watch : QObject {
        QWidget* top = nullptr;
        QElapsedTimer sincePaint;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType()
                && (o == top || top->isAncestorOf(static_cast<QWidget*>(o))))
                sincePaint.restart();
            return false;
        }
    } watch;
    watch.top = top;
    watch.sincePaint.start();
    QCoreApplication::instance()->installEventFilter(&watch);
    QElapsedTimer all;
    all.start();
    while (watch.sincePaint.elapsed() < quiet.count()) {
        if (all.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(2);
    }
    return true;
}

// Until every paint asked so far has landed, so that a test can check that
// none was asked without waiting for one: what is posted so far runs first
// (it may ask for paints), and a window's paint is an event posted at low
// priority, which runs before a low-priority marker posted behind it.
[[nodiscard]] inline bool waitForOwedPaints()
{
    if (!runPosted())
        return false;
    struct Marker : QObject {
        bool ran = false;
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            ran = true;
            return true;
        }
    } marker;
    QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
    return QTest::qWaitFor([&marker] { return marker.ran; });
}

} // namespace velto::test
