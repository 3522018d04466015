/*
 * Builds a QFont from monospace families in order of preference, with a style hint for the
 * fallback and a pixel size.
 */
#include "app/controls/text/mono_font.h"

#include <QStringList>

namespace velto {

void setMonospaceFamily(QFont& font)
{
    font.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
}

QFont monoFont(int pixelSize)
{
    QFont font;
    setMonospaceFamily(font);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace velto
