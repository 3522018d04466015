#pragma once

#include "app/controls/common/palette.h"

// The 64 palette bytes of a sprite as the editor reads and writes them:
// 16 entries of [red, alpha, blue, green], colours on the 16..235 scale,
// alpha full range. Entry 0 is transparent and never shown.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace velto {

inline constexpr int kPaletteEntries = 16;

// 16..235 to 0..255, rounded half away from zero and clamped.
[[nodiscard]] int paletteFull(int v);
// 0..255 (clamped first) to 16..235.
[[nodiscard]] int paletteLim(int v);
// Whether entry i lies wholly inside the bytes.
[[nodiscard]] bool hasPaletteEntry(const QByteArray& palette, int i);
// Entry i as shown; fully transparent when the bytes do not hold it.
[[nodiscard]] QColor swatchColor(const QByteArray& palette, int i);
// The entries 1 to 15 by luma, then chroma, then entry number.
[[nodiscard]] QList<int> paletteOrder(const QByteArray& palette);
// Writes entry i from a shown colour and alpha; false when the bytes do not
// hold it.
bool writePaletteEntry(QByteArray& palette, int i, const QColor& colour, int alpha);

// 5 px squares, light where column + row is even.
void paintChecker(QPainter& p, const QRectF& area);

// The row of the 15 drawable entries in palette order, each an equal share
// of the width and square, over a checkerboard; the copper entry has a
// violet border. A tap on a swatch reports its entry.
class PaletteStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kCopperBorder = palette::kCopper;

    PaletteStrip(QByteArray palette, std::optional<int> copper, std::function<void(int)> onTap,
                 QWidget* parent = nullptr);

    const QList<int>& order() const { return m_order; }
    // The entry's swatch, in the strip's coordinates.
    QRectF swatchRect(int entry) const;
    void tapEntry(int entry);

    // The strip is 4u high, so the panels around it can size it by its
    // hint; each swatch is square within its share of the width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    qreal margin() const;

    QByteArray m_palette;
    std::optional<int> m_copper;
    std::function<void(int)> m_onTap;
    QList<int> m_order;
};

} // namespace velto
