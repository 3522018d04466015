/*
 * Turns one fixed light into gradients, shadows and a noise texture for surfaces to paint with.
 * Resize events on the parent widget set m_resizing, which makes the gradient and shadow methods
 * return simpler results and hides the noise until the settle timer clears it. changed() marks
 * both ends of that phase and the arrival of the texture, so listeners must fetch their values
 * again then. of() finds the instance for a widget, or a shared fallback.
 */
#include "app/controls/surfaces/lighting_settings.h"

#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"
#include "app/link/network_clock.h"

#include <QBrush>
#include <QCoreApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPointer>
#include <QRadialGradient>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <random>

namespace velto {
namespace {

QGradientStops gradientStops(const SurfaceGradient& g)
{
    QGradientStops stops;
    // Pairs colours with stops up to the shorter list; surplus entries are dropped.
    for (qsizetype i = 0; i < g.colors.size() && i < g.stops.size(); ++i)
        stops.append({g.stops[i], g.colors[i]});
    return stops;
}

QPointF alignmentToPoint(const QPointF& a, const QRectF& box)
{
    // An alignment of 0 is the centre and 1 the far edge: in a box from x = 0 to 200, 0.5 gives
    // 100 + 0.5 * 200 / 2 = 150. Values beyond 1 lie outside the box.
    return {box.center().x() + a.x() * box.width() / 2.0, box.center().y() + a.y() * box.height() / 2.0};
}

} // namespace

QColor lerpColor(const QColor& a, const QColor& b, qreal t)
{
    // The result is clamped, not t, so a t above 1 overshoots b until the channel reaches 0 or 1.
    auto mix = [t](float x, float y) { return std::clamp(x + (y - x) * float(t), 0.0f, 1.0f); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

QColor towardsBlack(const QColor& c, qreal t)
{
    return lerpColor(c, QColor(0, 0, 0), t);
}

QBrush SurfaceGradient::brushFor(const QRectF& box) const
{
    if (kind == Kind::linear) {
        QLinearGradient g(alignmentToPoint(begin, box), alignmentToPoint(end, box));
        g.setStops(gradientStops(*this));
        return QBrush(g);
    }
    QRadialGradient g(alignmentToPoint(center, box), radius * std::min(box.width(), box.height()));
    g.setStops(gradientStops(*this));
    return QBrush(g);
}

LightingSettings::LightingSettings(QObject* parent)
    : QObject(parent)
{
    setClock(SharedObjects::clockOf(qobject_cast<QWidget*>(parent)));
    // Under the application object there is no widget to watch, so the resize flag then changes
    // only through direct calls of handleMetricsChanged().
    if (parent && parent->isWidgetType())
        parent->installEventFilter(this);
    generateNoiseImage();
}

LightingSettings::~LightingSettings() = default;

void LightingSettings::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = std::move(clock);
    m_resizeTimer = m_clock->createTimer([this] {
        if (m_resizing) {
            m_resizing = false;
            emit changed();
        }
    });
}

LightingSettings* LightingSettings::of(const QWidget* w)
{
    if (auto* lighting = SharedObjects::find<LightingSettings>(w))
        return lighting;
    static QPointer<LightingSettings> shared;
    if (!shared)
        shared = new LightingSettings(QCoreApplication::instance());
    return shared;
}

bool LightingSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal)) {
        handleMetricsChanged();
        GlobalRectResizeSignal::instance()->handleMetricsChanged(qobject_cast<const QWidget*>(watched));
    }
    return false;
}

void LightingSettings::handleMetricsChanged()
{
    m_resizeTimer->stop();
    // A burst of resizes emits changed() twice: here on the first one, and from the timer once
    // they have stopped.
    if (!m_resizing) {
        m_resizing = true;
        emit changed();
    }
    m_resizeTimer->start(std::chrono::milliseconds(kResizeSettleMs), false);
}

QPointF LightingSettings::lightDir2D() const
{
    // With the fixed angles this is about (0, 0.64); y grows downwards, so the light comes from
    // below.
    return {std::cos(m_lightAzimuth) * std::sin(m_lightPolar), -std::sin(m_lightPolar) * std::sin(m_lightAzimuth)};
}

SurfaceGradient LightingSettings::createPhongSurfaceGradient(const QColor& base, qreal s,
                                                             std::optional<QRectF> globalRect) const
{
    const QColor white(255, 255, 255), black(0, 0, 0);
    SurfaceGradient g;
    // While resizing, the window rectangle is ignored, so the fill does not depend on a fresh
    // measurement. The gradient runs from about 0.22 below the centre, in alignment units, to the
    // same distance above it.
    if (m_resizing) {
        const QPointF l = lightDir2D();
        g.kind = SurfaceGradient::Kind::linear;
        g.begin = l * 0.35;
        g.end = -l * 0.35;
        g.colors = {lerpColor(base, white, 0.45 * s), base, lerpColor(base, black, 0.35 * s)};
        g.stops = {0.0, 0.55, 1.0};
        return g;
    }
    const qreal az = m_lightAzimuth, pol = m_lightPolar, d = m_lightDistance;
    g.kind = SurfaceGradient::Kind::radial;
    // An empty rectangle would lead to divisions by zero below, so it counts as absent.
    const bool hasRect = globalRect && globalRect->left() < globalRect->right()
                         && globalRect->top() < globalRect->bottom();
    if (hasRect) {
        // The light hangs over a 1200 x 800 reference window; the rectangle is
        // taken in the real window as it is.
        const qreal lx = std::sin(pol) * d * std::cos(az) * 1200 / 2 + 600;
        const qreal ly = std::sin(pol) * (-d) * std::sin(az) * 800 / 2 + 400;
        const qreal lz = std::cos(pol) * d * 1200 / 2;
        const QRectF& r = *globalRect;
        const qreal cx = r.center().x(), cy = r.center().y();
        const qreal w = r.width(), h = r.height();
        // The cosine of the angle at which the light meets the rectangle's centre. The light is
        // near (600, 914) at height 919, so a centre at (600, 400) gives 919 / 1053 = 0.87.
        const qreal intensity =
            std::clamp(lz / std::sqrt((lx - cx) * (lx - cx) + (ly - cy) * (ly - cy) + lz * lz), 0.0, 1.0);
        g.intensity = intensity;
        // Small surfaces get the widest spread: a mean side of 150 gives 919 / 150 * 2 + 0.5 =
        // 12.8, cut to 4. The upper limit stops applying at a mean side of about 525.
        g.radius = std::clamp(lz / ((w + h) / 2) * 2 + 0.5, 0.8, 4.0);
        // The light's place in the alignment coordinates of the box: with a left edge of 500 and a
        // width of 200, x is (600 - 500) * 2 / 200 - 1 = 0. The clamp bounds how far a distant
        // light pulls the centre out of the box.
        g.center = {std::clamp((lx - r.left()) * 2 / w - 1, -3.0, 3.0),
                    std::clamp((ly - r.top()) * 2 / h - 1, -3.0, 3.0)};
        g.colors = {lerpColor(base, white, std::clamp(intensity * s * 2, 0.0, 2 * s)), base,
                    lerpColor(base, black, std::clamp(intensity * s * 2 * 0.3, 0.0, s))};
        g.stops = {0.0, 0.7, 1.0};
        return g;
    }
    // Without a rectangle the light's direction alone places the centre: y comes to about 1.29 and
    // is cut to 1, the bottom edge.
    g.center = {std::clamp(std::sin(pol) * d * std::cos(az), -1.0, 1.0),
                std::clamp(std::sin(pol) * (-d) * std::sin(az), -1.0, 1.0)};
    g.radius = 1.5;
    g.colors = {lerpColor(base, white, s), base, lerpColor(base, black, 0.5 * s)};
    g.stops = {0.0, 0.6, 1.0};
    return g;
}

QList<BoxShadow> LightingSettings::createNeumorphicShadows(qreal depth, bool inset) const
{
    if (m_resizing) {
        if (inset)
            return {};
        return {BoxShadow{QColor::fromRgbF(0, 0, 0, 0.16f), QPointF(0, 1), 2, 0}};
    }
    const QPointF l = lightDir2D();
    if (!inset) {
        // Dark falls away from the light and a faint white towards it: at depth 10 the offsets are
        // about (0, -6.4) and (0, 6.4).
        return {BoxShadow{QColor::fromRgbF(0, 0, 0, 0.22f), -l * depth, 1.2 * depth, 0},
                BoxShadow{QColor::fromRgbF(1, 1, 1, 0.045f), l * depth, 0.75 * depth, 0}};
    }
    // A sunken surface swaps the two sides and halves the offsets.
    return {BoxShadow{QColor::fromRgbF(0, 0, 0, 0.28f), l * depth / 2, 1.15 * depth, -1},
            BoxShadow{QColor::fromRgbF(1, 1, 1, 0.07f), -l * depth / 2, 0.9 * depth, -1}};
}

QImage LightingSettings::noiseImage() const
{
    return m_resizing ? QImage() : m_noise;
}

QImage LightingSettings::makeNoiseImage()
{
    constexpr int n = kNoiseSize;
    // minstd_rand's sequence is fixed by the standard; the distributions are
    // not, so the draw from 0 to 9 is done here by rejection.
    std::minstd_rand rng(12345);
    constexpr auto span = std::minstd_rand::max() - std::minstd_rand::min() + 1;
    // The span is 2147483646, so the top 6 values are drawn again; otherwise the digits 0 to 5
    // would come up slightly more often.
    constexpr auto limit = span - span % 10;
    std::vector<int> grid(size_t(n) * n);
    for (int& v : grid) {
        std::uint_fast32_t x;
        do {
            x = rng() - std::minstd_rand::min();
        } while (x >= limit);
        v = 128 + int(x % 10);
    }
    // A 3 x 3 box with the centre counted twice, wrapping at the edges; the
    // column sums of three rows make each pixel three additions.
    QImage img(n, n, QImage::Format_RGBA8888);
    std::vector<int> columns(static_cast<size_t>(n));
    for (int y = 0; y < n; ++y) {
        // Adding n - 1 instead of subtracting 1 keeps the index from going negative, so row 0
        // takes row 255 as the one above.
        const int* above = &grid[size_t((y + n - 1) % n) * n];
        const int* row = &grid[size_t(y) * n];
        const int* below = &grid[size_t((y + 1) % n) * n];
        for (int x = 0; x < n; ++x)
            columns[size_t(x)] = above[x] + row[x] + below[x];
        uchar* line = img.scanLine(y);
        for (int x = 0; x < n; ++x) {
            const int left = (x + n - 1) % n, right = (x + 1) % n;
            // Ten cells in all, hence the division by 10: eight neighbours of 128 around a centre
            // of 137 give (1024 + 274) / 10 = 129 after truncation.
            const int sum = columns[size_t(left)] + columns[size_t(x)] + columns[size_t(right)] + row[x];
            const auto grey = uchar(std::clamp(sum / 10, 0, 255));
            line[4 * x + 0] = grey;
            line[4 * x + 1] = grey;
            line[4 * x + 2] = grey;
            line[4 * x + 3] = 255;
        }
    }
    return img;
}

void LightingSettings::generateNoiseImage()
{
    if (!m_noise.isNull() || m_generating)
        return;
    m_generating = true;
    // The same texture for every instance; it is made once.
    static const QImage noise = makeNoiseImage();
    QImage img = noise;
    // The texture arrives on the next turn of the event loop, as a decoded
    // image would, with one notification.
    QMetaObject::invokeMethod(
        this,
        [this, img = std::move(img)] {
            m_noise = img;
            m_generating = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace velto
