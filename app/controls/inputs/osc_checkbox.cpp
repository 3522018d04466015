/*
 * Paints a small square lamp from radial gradients shifted along the current light direction, and
 * keeps its shadows in step with the lighting. The OscSwitch base holds the state and handles
 * clicks and device messages; paintEvent reads that state through isOn, and chosen passes a click
 * on to the owner. Owner rebuilds enter through setConfig, which touches state or layout only
 * where the config differs.
 */
#include "app/controls/inputs/osc_checkbox.h"

#include "app/controls/surfaces/lighting_link.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/controls/common/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace velto {
namespace {

constexpr qreal kBoxRadius = 4;
constexpr QRgb kLampYellow = palette::kPrimary;

QPainterPath rounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    const qreal rr = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, rr, rr);
    return path;
}

// R grown (positive) or shrunk (negative) by `by`, its corners with it.
QPainterPath roundedAround(const QRectF& r, qreal by)
{
    // Shrinking by 3.64 leaves a corner radius of 0.36; shrinking by 4 or more gives square
    // corners.
    return rounded(r.adjusted(-by, -by, by, by), std::max(0.0, kBoxRadius + by));
}

// A radial gradient over the square: its centre in alignment coordinates
// (-1 to 1 on each axis) and its radius as a fraction of the edge.
QRadialGradient radial(const QRectF& square, QPointF alignment, qreal radius,
                       std::initializer_list<std::pair<qreal, QColor>> stops)
{
    // Alignment 0 is the middle and 1 the edge, so 0.4 on a 22 pixel square moves the gradient's
    // centre by 4.4 pixels.
    const QPointF c(square.center().x() + alignment.x() * square.width() / 2,
                    square.center().y() + alignment.y() * square.height() / 2);
    QRadialGradient g(c, radius * square.width());
    for (const auto& [at, color] : stops)
        g.setColorAt(at, color);
    return g;
}

void paintCheckbox(QPainter& p, const QRectF& square, const LightingSettings& lighting, bool on)
{
    const qreal s = square.width();
    const QPointF l = lighting.lightDir2D();
    const QPointF a = l * 0.4;
    const QPointF b = l * -0.5;
    const QPainterPath r = rounded(square, kBoxRadius);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The noise at the end fills the whole square and would spill over the rounded corners without
    // this clip.
    p.setClipPath(r);
    p.setPen(Qt::NoPen);
    p.setBrush(radial(square, a, 0.7,
                      {{0, QColor(0x68, 0x68, 0x68)}, {0.5, QColor(0x48, 0x48, 0x48)}, {1, QColor(0x38, 0x38, 0x38)}}));
    p.drawPath(r);

    // For an edge of 22 this is 2.64: the dark stroke runs 1.64 pixels inside the square, the
    // second stroke 3.64. The face shares that second outline and is painted later, covering the
    // stroke's inner half.
    const qreal i = 0.12 * s;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(radial(square, a, 0.6,
                                {{0, QColor(0x0C, 0x0C, 0x0C)}, {0.3, QColor(0x04, 0x04, 0x04)}, {0.8, Qt::transparent}})),
                  2.5));
    p.drawPath(roundedAround(square, -i + 1));
    p.setPen(QPen(QBrush(radial(square, b, 0.6,
                                {{0, QColor(0x45, 0x45, 0x45)}, {0.2, QColor(0x35, 0x35, 0x35)}, {0.5, Qt::transparent}})),
                  2));
    p.drawPath(roundedAround(square, -i - 1));

    const QPainterPath face = roundedAround(square, -i - 1);
    p.setPen(Qt::NoPen);
    if (on) {
        const QColor y = QColor::fromRgba(kLampYellow);
        p.setBrush(radial(square, a, 0.7, {{0, y}, {0.5, towardsBlack(y, 0.1)}, {1, towardsBlack(y, 0.2)}}));
        p.drawPath(face);
        p.setBrush(radial(square, l * 0.6, 0.5,
                          {{0, QColor::fromRgbF(1, 1, 1, 0.35f)}, {0.3, QColor::fromRgbF(1, 1, 1, 0.1f)},
                           {0.7, Qt::transparent}}));
        p.drawPath(face);
    } else {
        p.setBrush(radial(square, a, 0.7,
                          {{0, QColor(0x1A, 0x1A, 0x1A)}, {0.5, QColor(0x14, 0x14, 0x14)}, {1, QColor(0x0E, 0x0E, 0x0E)}}));
        p.drawPath(face);
    }

    const QImage noise = lighting.noiseImage();
    if (!noise.isNull()) {
        // Overlay blends with the pixels already there, so the noise has to follow the face; the
        // restore below resets the mode.
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.fillRect(square, QBrush(noise));
    }
    p.restore();
}

} // namespace

// The base is built before m_config, so oscBindEnabled is read while config has not yet been moved
// from. The starting value goes through setOn, which neither sends it nor calls onChanged.
OscCheckbox::OscCheckbox(OscCheckboxConfig config, QWidget* parent)
    : OscSwitch(QString(), OscSwitchWire::boolean, parent, config.oscBindEnabled)
    , m_config(std::move(config))
    , m_shadow(new SurfaceShadow(this))
    , m_lighting(new LightingLink(this, [this] {
        refreshShadows();
        update();
    }))
{
    setOn(m_config.value);
    applyConfig();
    refreshShadows();
}

OscCheckbox::~OscCheckbox() = default;

void OscCheckbox::setConfig(OscCheckboxConfig config)
{
    // Read before the move below replaces the old config.
    const bool previous = m_config.value;
    // Owners rebuild often with nothing new; that costs no layout.
    const bool looks = config.size != m_config.size || config.readOnly != m_config.readOnly;
    m_config = std::move(config);
    if (m_config.value != previous)
        setOn(m_config.value);
    if (looks)
        applyConfig();
}

void OscCheckbox::applyConfig()
{
    // Rounds to whole pixels, 22.5 to 23; a negative, infinite or NaN size gives 0.
    const int edge = std::isfinite(m_config.size) ? int(std::lround(std::max(0.0, m_config.size))) : 0;
    setFixedSize(edge, edge);
    setReadOnly(m_config.readOnly);
    setCursor(m_config.readOnly ? Qt::ArrowCursor : Qt::PointingHandCursor);
    updateGeometry();
    update();
}

QSize OscCheckbox::sizeHint() const
{
    return size();
}

// Called by toggle once the state is set; a device message stops at setOn and does not reach
// onChanged.
void OscCheckbox::chosen(bool on)
{
    // The owner may rebuild the checkbox from inside its callback.
    const auto onChanged = m_config.onChanged;
    if (onChanged)
        onChanged(on);
}

void OscCheckbox::refreshShadows()
{
    // Without lighting the shadows stay as they were, and paintEvent draws nothing.
    if (LightingSettings* l = m_lighting->lighting())
        m_shadow->setShadows(l->createNeumorphicShadows(2, true), kBoxRadius, true);
}

void OscCheckbox::paintEvent(QPaintEvent*)
{
    LightingSettings* l = m_lighting->lighting();
    if (!l)
        return;
    QPainter p(this);
    paintCheckbox(p, QRectF(rect()), *l, isOn());
}

} // namespace velto
