#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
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

inline constexpr int kRepeatBurst = 20;
inline constexpr std::chrono::seconds kRepeatWindow{10};

// The clock the windows run on: the shell's or a test's; the event loop's
// until one is set.
void setDebugLogClock(std::shared_ptr<NetworkClock> clock);
// Forgets every window and count, and goes back to the system's clock.
void resetDebugLogForTesting();

} // namespace velto
