#include "app/controls/text/mono_font.h"

#include <QStringList>

namespace velto {

QFont monoFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

} // namespace velto
