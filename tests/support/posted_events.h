#pragma once

// Until everything already posted to the event loop has run: a queued call
// posted now runs behind it. What a handler does on a later turn (a queued
// call, a zero timer, a coroutine resumed through the loop) has happened by
// then, so "nothing came of it" can be checked without waiting out a time.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTest>

#include <memory>

namespace velto::test {

[[nodiscard]] inline bool runPosted()
{
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([ran] { return *ran; }))
        return false;
    // Timers already due (a zero timer started before) fire in this pass.
    QCoreApplication::processEvents();
    return true;
}

} // namespace velto::test
