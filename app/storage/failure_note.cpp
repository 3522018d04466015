#include "app/storage/failure_note.h"

#include "app/storage/nor_failure.h"

#include <exception>

namespace velto {

QCoro::Task<> stepsWithFailureNote(QCoro::Task<> steps, std::function<QCoro::Task<QString>()> note)
{
    std::exception_ptr failed;
    try {
        co_await std::move(steps);
    } catch (const NorFailure&) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    const QString text = co_await note();
    rethrowWithNote(failed, text);
}

} // namespace velto
