#pragma once

#include "app/link/request_result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace velto {

// Who hears of a failed store write as it happens: `failed` gets the
// failure's printed form at once, `noted` what the device holds once it has
// been asked. Either may be empty.
struct FailureReport {
    std::function<void(const QString& printed)> failed;
    std::function<void(const QString& note)> noted;
};

// Waits for `steps`, already under way. When a flash failure ends them, the
// report hears of it, `note` is asked what the device now holds, the report
// hears that too, and the failure is given with the note after its message;
// a message that could not be built passes through untouched.
[[nodiscard]] QCoro::Task<RequestResult<void>> stepsWithFailureNote(QCoro::Task<RequestResult<void>> steps,
                                                                    std::function<QCoro::Task<QString>()> note,
                                                                    FailureReport report = {});

} // namespace velto
