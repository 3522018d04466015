// Renders every gallery entry offscreen to PNG: velto_gallery [out-dir] [name-filter]
#include "tools/gallery/gallery.h"

#include "app/controls/text/bundled_fonts.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace velto::gallery {

std::vector<Entry>& entries()
{
    static std::vector<Entry> all;
    return all;
}

} // namespace velto::gallery

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    velto::registerBundledFonts();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);
    const qreal dpr = qEnvironmentVariableIsSet("VELTO_GALLERY_DPR") ? qgetenv("VELTO_GALLERY_DPR").toDouble() : 2.0;

    // Entries share the registry, so a picture can hang on the ones made
    // before it: files in name order, each file's in its own order, however
    // the files were compiled and linked.
    auto& all = velto::gallery::entries();
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    int written = 0;
    for (const auto& e : all) {
        if (!filter.isEmpty() && !e.name.contains(filter))
            continue;
        std::unique_ptr<QWidget> w(e.make());
        w->resize(e.size);
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->show();
        QCoreApplication::processEvents();
        QImage img(e.size * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        w->render(&img);
        const QString path = out + QLatin1Char('/') + e.name + QStringLiteral(".png");
        if (!img.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        ++written;
    }
    std::printf("%d pictures in %s\n", written, qPrintable(out));
    return 0;
}
