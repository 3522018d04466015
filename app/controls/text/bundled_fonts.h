#pragma once

namespace velto {

// Registers the bundled faces under the family "DINPro". Safe to call more
// than once; needs a QGuiApplication. Returns whether all faces loaded.
bool registerBundledFonts();

} // namespace velto
