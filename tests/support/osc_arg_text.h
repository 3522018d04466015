#pragma once

#include "app/formats/osc_types.h"

namespace velto {

// QTest's failure output for one argument, so that a list comparison that
// fails names the elements.
char* toString(const OscArg& arg);

} // namespace velto
