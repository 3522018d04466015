#pragma once

#include <QWidget>

namespace velto {

// The rectangle-copy glitch of send 1: a source and a destination on the
// 1920 × 1080 raster, its tiling and shears, in a row of controls that wraps
// onto further lines. The controls bind below the page's path:
// "glitch/gac/<name>".
class RectCopyPanel : public QWidget {
    Q_OBJECT
public:
    // Between controls and between lines: u, or this without grid tokens.
    static constexpr int kGapWithoutTokens = 8;

    explicit RectCopyPanel(QWidget* parent = nullptr);
};

} // namespace velto
