#pragma once

#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/common/palette.h"

#include <QString>

#include <optional>

namespace velto {

class OpticalCenterText;

struct PanelOptions {
    // Reserve the height of this many knob rows and lay the child over it;
    // the title, trailing element and expand are then not used.
    std::optional<int> reservedRows = std::nullopt;
    std::optional<QString> title = std::nullopt; // shown upper-cased
    QWidget* trailing = nullptr;  // at the right end of the title line
    std::optional<QColor> color = std::nullopt; // absent: palette::kInset
    bool expand = false;          // the child fills the height the panel is given
};

// A titled sunken panel inside a card: an inset of radius 6 and depth 3 with
// the content u from its left edge and 0.5u from its right; with a title,
// the capitals' top lies u below the panel's top edge.
class Panel : public NeumorphicInset {
    Q_OBJECT
public:
    static constexpr QRgb kDefaultColor = palette::kInset;

    explicit Panel(QWidget* child, PanelOptions options = {}, QWidget* parent = nullptr);

    const PanelOptions& options() const { return m_options; }
    QWidget* content() const { return m_content; }
    // The title line, or null without a title.
    OpticalCenterText* titleText() const { return m_title; }

    // Space above the content: 0.5u, or u less the cap inset of the title.
    qreal topSpace() const;
    QMarginsF innerSpace() const override;

protected:
    bool event(QEvent* event) override;

private:
    PanelOptions m_options;
    QWidget* m_content;
    OpticalCenterText* m_title = nullptr;
};

} // namespace velto
