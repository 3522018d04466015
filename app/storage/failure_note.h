#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace velto {

// Waits for `steps`, already under way. When a flash failure ends them,
// `note` is asked what the device now holds, and the failure goes on with
// that note after its message (rethrowWithNote); any other error passes
// through untouched.
[[nodiscard]] QCoro::Task<> stepsWithFailureNote(QCoro::Task<> steps, std::function<QCoro::Task<QString>()> note);

} // namespace velto
