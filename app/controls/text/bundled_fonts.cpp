#include "app/controls/text/bundled_fonts.h"

#include "app/link/debug_log.h"

#include <QFontDatabase>
#include <QStringList>

// The resource lives in a static library, so its initialiser must be
// referenced or the linker drops it.
static void initFontResource()
{
    Q_INIT_RESOURCE(fonts);
}

namespace velto {

bool registerBundledFonts()
{
    static bool done = false;
    static bool ok = false;
    if (done)
        return ok;
    done = true;
    initFontResource();
    ok = true;
    const QStringList faces{QStringLiteral("Regular"), QStringLiteral("Italic"),
                            QStringLiteral("Medium"), QStringLiteral("Bold")};
    for (const QString& face : faces) {
        const QString path = QStringLiteral(":/velto/fonts/DINPro-%1.ttf").arg(face);
        if (QFontDatabase::addApplicationFont(path) < 0) {
            debugPrint(QStringLiteral("Cannot load the bundled face %1").arg(path));
            ok = false;
        }
    }
    return ok;
}

} // namespace velto
