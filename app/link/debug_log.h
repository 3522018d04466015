#pragma once

#include <QString>

namespace velto {

// One line to the debug console. There are no log levels and no log file.
void debugPrint(const QString& line);

} // namespace velto
