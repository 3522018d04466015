#pragma once

// Waits for the frame that hands shown controls the values they were sent.
#include "app/link/frame_tick.h"
#include "app/link/shared_objects.h"
#include "tests/support/socket_wait.h"

#include <QWidget>

namespace velto::test {

// Until nothing on `w`'s clock waits for a frame. On the fake clock a test
// advances the clock by FrameTick::kFrame instead.
[[nodiscard]] inline bool waitForFrame(const QWidget* w)
{
    const std::shared_ptr<FrameTick> tick = FrameTick::of(SharedObjects::clockOf(w));
    return waitOnSocket([&tick] { return tick->isIdle(); });
}

} // namespace velto::test
