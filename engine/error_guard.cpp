/*
 * Turns a caught exception into text and a stack trace and offers them to the application's
 * handler for that kind of error, with stderr as the fallback. A zone handler settles the error by
 * returning, a platform handler only by returning true, and one that throws counts as not having
 * handled it. The handlers are process-wide, not per engine.
 */
#include "engine/error_guard.h"

#include <QMutex>
#include <QStringList>

#include <cstdio>
#include <stdexcept>

#if defined(__has_include)
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define VELTO_HAVE_EXECINFO 1
#endif
#endif

namespace velto::engine {
namespace {

ZoneErrorHandler& zoneHandler()
{
    // Built on first use, so it is ready even if called while other statics are still being
    // initialised.
    static ZoneErrorHandler h;
    return h;
}

PlatformErrorHandler& platformHandler()
{
    static PlatformErrorHandler h;
    return h;
}

void printFallback(const char* kind, const QString& error, const QString& stack)
{
    std::fprintf(stderr, "%s: %s\n%s\n", kind, error.toLocal8Bit().constData(),
                 stack.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void setZoneErrorHandler(ZoneErrorHandler handler) { zoneHandler() = std::move(handler); }
void setPlatformErrorHandler(PlatformErrorHandler handler) { platformHandler() = std::move(handler); }

QString describeError(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("unknown error");
    // An exception_ptr can be examined only by rethrowing it. A thrown int matches none of the
    // typed clauses and ends as the fixed phrase.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& s) {
        return s;
    } catch (const char* s) {
        return QString::fromUtf8(s);
    } catch (const std::string& s) {
        return QString::fromStdString(s);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString currentStackTrace()
{
#ifdef VELTO_HAVE_EXECINFO
    void* frames[64];
    const int n = backtrace(frames, 64);
    // One allocated block holds the array and its strings, so the single free below releases them
    // together.
    char** symbols = backtrace_symbols(frames, n);
    if (!symbols)
        return {};
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < n; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return {};
#endif
}

void reportZoneError(std::exception_ptr error)
{
    const QString text = describeError(error);
    // This is the stack at the point of reporting; the frames between the throw and the catch have
    // already unwound.
    const QString stack = currentStackTrace();
    // A handler that throws must not take the loop down with it.
    try {
        if (zoneHandler()) {
            zoneHandler()(text, stack);
            return;
        }
    } catch (...) {
    }
    printFallback("Uncaught error", text, stack);
}

void reportPlatformError(std::exception_ptr error)
{
    const QString text = describeError(error);
    const QString stack = currentStackTrace();
    try {
        if (platformHandler() && platformHandler()(text, stack))
            return;
    } catch (...) {
    }
    printFallback("Unhandled platform error", text, stack);
}

} // namespace velto::engine
