#pragma once

namespace velto {

// Puts the analog-format defaults into the registry, where an address holds
// no value yet, without sending or logging anything.
void seedAnalogFormatDefaults();

} // namespace velto
