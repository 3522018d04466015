#pragma once

// One deadline for every wait on a real socket. A sanitizer build on two
// busy cores can take seconds to answer what an idle machine answers in a
// millisecond; a wait returns as soon as its condition holds, so only a
// failing test ever waits this long. Logic that depends on time belongs
// on the fake clock instead.
#include <QTest>

#include <utility>

namespace velto::test {

inline constexpr int kSocketWaitMs = 15000;

template <class Condition>
[[nodiscard]] bool waitOnSocket(Condition&& condition)
{
    return QTest::qWaitFor(std::forward<Condition>(condition), kSocketWaitMs);
}

} // namespace velto::test
