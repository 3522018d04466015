#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace velto::engine {

// Errors that escape work running on the event loop end here instead of
// unwinding through Qt. The application installs the handlers at start-up.
//
// Zone errors come from the application's own work (event handlers, timers,
// channel replies it receives, its tasks); platform errors come from the
// engine's side of a channel.
using ZoneErrorHandler = std::function<void(const QString& error, const QString& stackTrace)>;
// Returns true when the error is handled and must not be treated as fatal.
using PlatformErrorHandler = std::function<bool(const QString& error, const QString& stackTrace)>;

void setZoneErrorHandler(ZoneErrorHandler handler);
void setPlatformErrorHandler(PlatformErrorHandler handler);

void reportZoneError(std::exception_ptr error);
void reportPlatformError(std::exception_ptr error);

// The error's text: what() for standard exceptions, the text of a thrown
// string, or a fixed phrase for anything else.
QString describeError(const std::exception_ptr& error);

// The calling thread's stack, one frame a line (empty where the platform
// cannot walk it).
QString currentStackTrace();

// Runs `f`, reporting anything it throws as a zone error.
template <class F>
void guarded(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        reportZoneError(std::current_exception());
    }
}

// `f` wrapped so that it can be handed to Qt as a callback.
template <class F>
auto guardedCallback(F f)
{
    return [f = std::move(f)](auto&&... args) {
        try {
            f(std::forward<decltype(args)>(args)...);
        } catch (...) {
            reportZoneError(std::current_exception());
        }
    };
}

} // namespace velto::engine
