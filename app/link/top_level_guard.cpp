#include "app/link/top_level_guard.h"

#include "app/link/debug_log.h"
#include "engine/error_guard.h"

#include <exception>
#include <stdexcept>

namespace velto {
namespace {

void printZoneError(const QString& error, const QString& stack)
{
    debugPrint(QStringLiteral("Uncaught zone error: %1\n%2").arg(error, stack));
}

QCoro::Task<> guardedTask(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
}

} // namespace

void runGuarded(const std::function<void()>& body)
{
    engine::setZoneErrorHandler(printZoneError);
    engine::guarded(body);
}

void installGlobalErrorHooks()
{
    // Errors in building, layout and painting reach the zone handler through
    // the event loop's guard, after the toolkit's own report.
    engine::setZoneErrorHandler(printZoneError);
    engine::setPlatformErrorHandler([](const QString& error, const QString& stack) {
        debugPrint(QStringLiteral("Uncaught platform error: %1\n%2").arg(error, stack));
        return true;
    });
}

void spawn(QCoro::Task<> task)
{
    // The wrapper runs to its first suspension now and finishes on the loop;
    // a dropped task handle leaves its coroutine running until it completes.
    auto wrapped = guardedTask(std::move(task));
}

void reportUnhandled(const QString& error)
{
    engine::reportZoneError(std::make_exception_ptr(std::runtime_error(error.toStdString())));
}

} // namespace velto
