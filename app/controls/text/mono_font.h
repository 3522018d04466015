#pragma once

#include <QFont>

namespace velto {

// "Courier", falling back to "Courier New" and "monospace", at `pixelSize`:
// the face of readouts whose digits must line up.
QFont monoFont(int pixelSize);

} // namespace velto
