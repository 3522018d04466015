#pragma once

#include "app/controls/common/tap_button.h"
#include "app/controls/surfaces/surface_painter.h"

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace velto {

class GlobalRectTracking;
class LightingLink;
class SurfaceShadow;

// The application's push button: a raised face that sinks in while pressed
// or selected, with an optional accent, sized in grid units. Without an
// action it is disabled: it keeps the disabled look and ignores taps.
class AppButton : public TapButton {
    Q_OBJECT
public:
    static constexpr int kPressMs = 110;
    static constexpr qreal kPressedScale = 0.97;
    static constexpr qreal kRadius = 8;

    struct Options {
        std::function<void()> onPressed = {}; // empty: disabled
        std::optional<QString> label = std::nullopt;
        QIcon icon = {};
        bool selected = false;
        std::optional<QColor> accent = std::nullopt;
        bool compact = false;
        std::optional<QString> tooltip = std::nullopt;
        bool fill = false; // take the height the parent gives
        // A button that shows a state keeps showing it selected while disabled.
        bool selectedWhileDisabled = false;
    };

    struct Metrics {
        qreal height;
        qreal iconSize;
        qreal textSize;
        qreal sideSpace; // left and right of a label
    };

    explicit AppButton(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOnPressed(std::function<void()> onPressed);
    void setLabel(std::optional<QString> label);
    void setIcon(const QIcon& icon);
    void setSelected(bool selected);
    void setAccent(std::optional<QColor> accent);
    void setCompact(bool compact);
    void setTooltip(std::optional<QString> tooltip);

    bool hasAction() const { return bool(m_options.onPressed); }
    bool isPressed() const { return isDown(); }
    bool isHovered() const { return m_hovered; }
    bool hasPressedLook() const
    {
        return (hasAction() && isPressed()) || (m_options.selected && showsSelection());
    }
    // Whether the selected state shows: while enabled, or with
    // selectedWhileDisabled.
    bool showsSelection() const { return hasAction() || m_options.selectedWhileDisabled; }

    QColor faceColor() const;
    QColor foregroundColor() const;
    SurfaceKind surfaceKind() const { return hasPressedLook() ? SurfaceKind::sunken : SurfaceKind::raised; }
    qreal depth() const;
    qreal targetScale() const { return hasPressedLook() ? kPressedScale : 1.0; }
    qreal currentScale() const { return m_scale; }
    Metrics metrics() const;

    static QColor face(bool enabled, bool selected, bool hovered, std::optional<QColor> accent);
    static QColor foreground(bool enabled, bool selected, std::optional<QColor> accent);
    // WCAG 2.0 relative luminance.
    static qreal relativeLuminance(const QColor& color);
    static Metrics metricsFor(qreal u, bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool takesTaps() const override { return hasAction(); }
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovered(bool hovered);
    void stateChanged();
    QSizeF contentSize() const;
    void paintContent(QPainter& painter, const QRectF& area) const;

    Options m_options;
    bool m_hovered = false;
    qreal m_scale = 1.0;
    QVariantAnimation m_scaleAnimation;
    GlobalRectTracking* m_tracking;
    SurfaceShadow* m_shadow;
    LightingLink* m_lighting;
};

} // namespace velto
