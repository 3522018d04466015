/*
 * Sets up a fixed-width QFont: named families first, the style hint when none is found, and a size
 * in pixels.
 */
#include "app/controls/text/monospace_font.h"

namespace velto {

void setMonospaceFamily(QFont& font)
{
    font.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
}

QFont monospaceFont(int pixelSize)
{
    QFont font;
    setMonospaceFamily(font);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace velto
