#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <concepts>
#include <memory>

namespace velto {

class NetworkClock;

// One line to the debug console. There are no log levels and no log file.
void debugPrint(const QString& line);

// A line of a kind that the device can cause once per message (a message on
// an address nobody registered, a packet that does not parse), so a flood of
// them must not flood the console. Of each kind the first kRepeatBurst lines
// of a kRepeatWindow are printed as they come; the rest are counted, and the
// count is printed as one line when the window closes.
void debugPrintRepeated(QStringView kind, const QString& line);
// The same, with the line made only when it is printed: a flood then costs
// a count per line, not the formatting of one.
template <class MakeLine>
    requires std::invocable<MakeLine&> && (!std::convertible_to<MakeLine, QString>)
void debugPrintRepeated(QStringView kind, MakeLine&& makeLine);
// Counts a line of `kind` and says whether it is to be printed now.
bool debugRepeatAdmits(QStringView kind);

inline constexpr int kRepeatBurst = 20;
inline constexpr std::chrono::seconds kRepeatWindow{10};

// The clock the windows run on: the shell's or a test's; the event loop's
// until one is set.
void setDebugLogClock(std::shared_ptr<NetworkClock> clock);
// Forgets every window and count, and goes back to the system's clock.
void resetDebugLogForTesting();
// The clock the windows run on now.
const std::shared_ptr<NetworkClock>& debugLogClock();

template <class MakeLine>
    requires std::invocable<MakeLine&> && (!std::convertible_to<MakeLine, QString>)
void debugPrintRepeated(QStringView kind, MakeLine&& makeLine)
{
    if (debugRepeatAdmits(kind))
        debugPrint(makeLine());
}

} // namespace velto
