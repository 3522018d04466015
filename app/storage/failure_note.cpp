#include "app/storage/failure_note.h"

namespace velto {

QCoro::Task<RequestResult<void>> stepsWithFailureNote(QCoro::Task<RequestResult<void>> steps,
                                                      std::function<QCoro::Task<QString>()> note,
                                                      FailureReport report)
{
    RequestResult<void> done = co_await std::move(steps);
    // A message that could not be built changed nothing on the device.
    if (done || done.reason() == RequestError::notBuildable)
        co_return done;
    // Told before the read-back, which may wait out every try.
    if (report.failed)
        report.failed(printedFailure(done.failure()));
    const QString text = co_await note();
    if (report.noted)
        report.noted(text);
    co_return withNote(done.failure(), text);
}

} // namespace velto
