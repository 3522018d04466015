#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace velto {

// A text style as the kit's tokens describe it. Sizes and spacings are in
// logical pixels; an unset size counts as 14 and an unset weight as 400.
struct TextStyle {
    static constexpr qreal kDefaultSize = 14;

    QString family; // empty: the platform's default
    std::optional<qreal> size;
    std::optional<int> weight;
    QColor color = QColor(0xFF, 0xFF, 0xFF);
    std::optional<qreal> letterSpacing;
    std::optional<qreal> height; // line height as a multiple of the size
    // Only documents the wish: Qt 6.4 cannot switch "tnum" on, so the
    // bundled face has tabular figures by default.
    bool tabularFigures = false;

    qreal fontSize() const { return size.value_or(kDefaultSize); }
    int fontWeight() const { return weight.value_or(400); }
    qreal spacing() const { return letterSpacing.value_or(0); }

    // The QFont for this style (the bundled faces are registered first).
    QFont font() const;

    TextStyle withColor(const QColor& c) const
    {
        TextStyle s = *this;
        s.color = c;
        return s;
    }
    TextStyle withHeight(std::optional<qreal> h) const
    {
        TextStyle s = *this;
        s.height = h;
        return s;
    }

    bool operator==(const TextStyle&) const = default;
};

} // namespace velto
