#pragma once

// Each gallery_*.cpp adds its pictures with VELTO_GALLERY_ENTRY; the gallery
// program renders every entry offscreen to <out>/<name>.png.
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace velto::gallery {

struct Entry {
    QString name;        // file name without ".png"
    QSize size;          // logical size of the rendered widget
    std::function<QWidget*()> make;  // builds the widget in the state to show
    QString file;        // the source that added it
};

std::vector<Entry>& entries();

struct Registrar {
    Registrar(QString name, QSize size, std::function<QWidget*()> make, const char* file)
    {
        entries().push_back({std::move(name), size, std::move(make), QString::fromUtf8(file)});
    }
};

} // namespace velto::gallery

#define VELTO_GALLERY_CONCAT2(a, b) a##b
#define VELTO_GALLERY_CONCAT(a, b) VELTO_GALLERY_CONCAT2(a, b)
#define VELTO_GALLERY_ENTRY(name, width, height, ...) \
    static ::velto::gallery::Registrar VELTO_GALLERY_CONCAT(galleryEntry_, __COUNTER__)(name, QSize(width, height), \
                                                                                      __VA_ARGS__, __FILE__)
