#pragma once

#include <QFont>

namespace velto {

// The kit's monospace face, for readouts whose digits must line up:
// addresses, figures and the device's own text. Courier, else Courier New,
// else whatever monospace face the system has.
void setMonospaceFamily(QFont& font);
// That face at `pixelSize`, every other attribute left to the widget.
[[nodiscard]] QFont monoFont(int pixelSize);

} // namespace velto
