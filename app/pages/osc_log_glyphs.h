#pragma once

// What the log's header and rows share: the cells' geometry, the colours and
// fonts, the small pictures, and the cache of row glyphs drawn once per
// pixel ratio.
#include "app/controls/common/palette.h"
#include "app/link/osc_log_records.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <array>
#include <functional>

namespace velto {

// The cells of a row, left to right, after the 24-pixel toggle column.
enum class OscLogColumn { status, direction, time, address, args, download };

// Widths and positions shared by the header and the rows.
struct OscLogGeometry {
    static constexpr int kToggleWidth = 24;
    static constexpr int kLineHeight = 22;
    static constexpr int kBannerHeight = 26;
    // The cell's left and right edge for a row of the given width.
    static QPair<int, int> columnSpan(OscLogColumn column, int width);
    static QRect cellRect(OscLogColumn column, int width, int top);
};

namespace osc_log_style {

inline const QColor kAccent(palette::kAccent);
inline const QColor kRowText(palette::kLabelText);
inline const QColor kHeaderText(palette::kBrightText);
inline const QColor kRowLine(255, 255, 255, 20);
inline const QColor kSentArrow(0xFFEE7DA3u);
inline const QColor kReceivedArrow(0xFF9CCCF3u);
inline const QColor kTipBox(0xF0202024u);
inline const QColor kTipText(palette::kBrightText);
constexpr int kCellPad = 6;
constexpr int kToggleAreaHeight = 15;

// "Courier", falling back to "Courier New" and "monospace", 11 pixels.
QFont logFont(bool bold = false);
QFont tipFont();
// The small arrow of a header cell that opens a menu.
void drawDropArrow(QPainter& p, const QPointF& at, const QColor& color);

} // namespace osc_log_style

// The row's small pictures, drawn once per pixel ratio, and text fitting
// that skips shaping where the font's fixed pitch already tells the width.
struct OscLogGlyphs {
    qreal ratio = 1;
    std::array<QPixmap, 3> dot;
    QPixmap sent, received, download, expand, compress;
    qreal fixedAdvance = 0;  // 0: not a fixed-pitch font

    // One set per pixel ratio in use, kept while a few other ratios come
    // and go.
    static const OscLogGlyphs& forRatio(qreal ratio);
    // Centred on `centre`.
    void draw(QPainter& p, const QPixmap& pm, const QPointF& centre) const;
    // The text cut with an ellipsis to `width`.
    QString fit(const QString& text, int width, const QFontMetrics& fm) const;

private:
    static QPixmap make(qreal ratio, QSize size, const std::function<void(QPainter&)>& draw);
    static bool isPlainLatin1(const QString& text);
};

} // namespace velto
