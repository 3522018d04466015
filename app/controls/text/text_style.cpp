#include "app/controls/text/text_style.h"

#include "app/controls/text/bundled_fonts.h"

#include <QGuiApplication>

namespace velto {

QFont TextStyle::font() const
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        registerBundledFonts();
    QFont f;
    if (!family.isEmpty())
        f.setFamilies({family});
    // QFont takes whole pixel sizes only; points at Qt's logical 96 dpi keep
    // the fraction.
    f.setPointSizeF(fontSize() * 72.0 / 96.0);
    f.setWeight(QFont::Weight(std::clamp(fontWeight(), 1, 1000)));
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace velto
