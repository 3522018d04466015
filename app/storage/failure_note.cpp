#include "app/storage/failure_note.h"

#include "app/storage/nor_failure.h"

#include <exception>

namespace velto {

QCoro::Task<> stepsWithFailureNote(QCoro::Task<> steps, std::function<QCoro::Task<QString>()> note,
                                   FailureReport report)
{
    std::exception_ptr failed;
    try {
        co_await std::move(steps);
    } catch (const NorFailure& e) {
        failed = std::current_exception();
        // Told before the read-back, which may wait out every try.
        if (report.failed)
            report.failed(e.printed());
    }
    if (!failed)
        co_return;
    const QString text = co_await note();
    if (report.noted)
        report.noted(text);
    rethrowWithNote(failed, text);
}

} // namespace velto
