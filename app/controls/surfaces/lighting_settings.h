#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

#include "app/controls/surfaces/shadow_renderer.h"

class QBrush;
class QWidget;

namespace velto {

class NetworkClock;
class NetworkTimer;

// A surface fill: a radial or linear gradient whose geometry is in the
// alignment coordinates of the box it fills (-1 left/top, +1 right/bottom).
// A radial radius is a fraction of the box's shorter side.
struct SurfaceGradient {
    enum class Kind { linear, radial };
    Kind kind = Kind::radial;
    QPointF center;         // radial
    qreal radius = 0;       // radial
    QPointF begin, end;     // linear
    QList<QColor> colors;
    QList<qreal> stops;
    std::optional<qreal> intensity; // the light's intensity when a window rectangle was used

    QBrush brushFor(const QRectF& box) const;
    bool operator==(const SurfaceGradient&) const = default;
};

// The one light every surface is painted under: two fixed angles, the
// gradients and shadows derived from them, a shared noise texture and the
// resize flag that switches every surface to cheap drawing while the window
// is being resized.
class LightingSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int kResizeSettleMs = 220;
    static constexpr int kNoiseSize = 256;

    // With a widget parent (the app's root), resizes of that widget count as
    // window-metrics changes.
    explicit LightingSettings(QObject* parent = nullptr);
    ~LightingSettings() override;

    // The instance of the AppRoot above `w`; without one, a process-wide
    // instance that lives until exit.
    static LightingSettings* of(const QWidget* w);

    qreal lightAzimuth() const { return m_lightAzimuth; }
    qreal lightPolar() const { return m_lightPolar; }
    qreal lightDistance() const { return m_lightDistance; }

    QPointF lightDir2D() const;
    SurfaceGradient createPhongSurfaceGradient(const QColor& base, qreal strength,
                                               std::optional<QRectF> globalRect = std::nullopt) const;
    QList<BoxShadow> createNeumorphicShadows(qreal depth, bool inset = false) const;

    // Null before the texture exists and while resizing.
    QImage noiseImage() const;
    bool isResizing() const { return m_resizing; }
    bool isGeneratingNoise() const { return m_generating; }

    // The deterministic 256 x 256 grey texture (values 128 to 137).
    static QImage makeNoiseImage();

    // The clock of the 220 ms settle timer; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

public slots:
    // A window-metrics change: sets the resize flag, which clears itself
    // 220 ms after the last change.
    void handleMetricsChanged();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void generateNoiseImage();

    const qreal m_lightAzimuth = 1.5707963267948966;
    const qreal m_lightPolar = 5.585053606381854;
    const qreal m_lightDistance = 2.0;
    QImage m_noise;
    bool m_generating = false;
    bool m_resizing = false;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_resizeTimer;
};

// Mixes two colours channel by channel, alpha included.
QColor lerpColor(const QColor& a, const QColor& b, qreal t);
QColor towardsBlack(const QColor& c, qreal t);

} // namespace velto
