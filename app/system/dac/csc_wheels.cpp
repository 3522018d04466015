/*
 * Edits a 3 x 3 matrix with three colour wheels, one row of the matrix per wheel. A pointer drag
 * is converted to the wheel's 96-unit picture, turned into a new RGB mix by dragWheel() and then
 * sent as three coefficients; a coefficient from the device enters through onCoefficient() and
 * changes one channel. Both ways end in setMix(), which keeps m_mixes and the canvas's copy equal.
 * The layout half sizes the wheels from the available width, and heightForWidth() and place() must
 * use the same side and gaps.
 */
#include "app/system/dac/csc_wheels.h"

#include "app/color/color_wheel_painter.h"
#include "app/color/wheel_arc_painting.h"
#include "app/controls/common/repaint_on_change.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_binding.h"
#include "app/system/dac/hover_tip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto {
namespace {

constexpr int kLabelPx = 11;
constexpr int kLabelToWheel = 4;
constexpr int kWheelToColumn = 8;
constexpr double kMinSide = 32;
// With y pointing down, 135 degrees is the lower left; the arc runs 270 degrees clockwise over the
// top to the lower right and leaves a gap at the bottom.
constexpr double kArcStart = 3 * std::numbers::pi / 4;
constexpr double kArcSweep = 3 * std::numbers::pi / 2;
// The wheels reach channels of -1.8 to 3.8; a device coefficient beyond
// this is held here, where it still shows as the wheel's edge.
constexpr double kCoefficientReach = 4;

const char* const kWheelLabels[CscWheels::kWheels] = {"R/Pr", "G/Y", "B/Pb"};
const char* const kPrimaries[CscWheels::kWheels] = {"r", "g", "b"};
const char* const kTips[CscWheels::kWheels] = {
    "R/Pr input primary \u2192 output RGB mix (CSC coefficients r2r/r2g/r2b). Drag the disk for hue/saturation, the "
    "outer arc for gain. Identity = pure red.",
    "G/Y input primary \u2192 output RGB mix (CSC coefficients g2r/g2g/g2b). Drag the disk for hue/saturation, the "
    "outer arc for gain. Identity = pure green.",
    "B/Pb input primary \u2192 output RGB mix (CSC coefficients b2r/b2g/b2b). Drag the disk for hue/saturation, the "
    "outer arc for gain. Identity = pure blue.",
};

QFont labelFont()
{
    QFont font(GridTokens::kFamily);
    font.setPixelSize(kLabelPx);
    font.setBold(true);
    return font;
}

// The gain an arc position stands for; the gap below the ring goes to the
// nearer end.
double arcGainAt(QPointF d)
{
    // Angle measured from the arc's start, brought into 0 … 2 pi. Straight up: -pi/2 - 3pi/4 =
    // -5pi/4, plus 2 pi is 3pi/4, half the sweep, so the gain is 0.5 * 4 - 2 = 0.
    double theta = std::atan2(d.y(), d.x()) - kArcStart;
    while (theta < 0)
        theta += 2 * std::numbers::pi;
    while (theta >= 2 * std::numbers::pi)
        theta -= 2 * std::numbers::pi;
    // The gap spans 3pi/2 to 2pi here, and its middle, 7pi/4, is straight down. A point just right
    // of that gets the end of the arc, gain 2; one just left gets the start, gain -2.
    if (theta > kArcSweep)
        theta = theta < 7 * std::numbers::pi / 4 ? kArcSweep : 0;
    return std::clamp(theta / kArcSweep * 4 - 2, -2.0, 2.0);
}

} // namespace

CscWheelCanvas::CscWheelCanvas(int index, QWidget* parent)
    : DragArea({}, nullptr, parent)
    , m_index(index)
{
    setObjectName(QStringLiteral("cscWheel%1").arg(index));
    // The identity mix, equal to this wheel's entry in CscWheels::m_mixes; the constructor there
    // does not call setMix(), so the two starting values have to agree.
    m_mix[size_t(index)] = 1;
    HoverTip::attach(this, QString::fromUtf8(kTips[index]));
}

void CscWheelCanvas::setMix(const Rgb& mix)
{
    repaintOnChange(this, m_mix, mix);
}

QPointF CscWheelCanvas::toPicture(QPointF local) const
{
    // One factor serves both axes because place() makes the canvas square. On a 48 px canvas the
    // point (24, 24) becomes (48, 48), the centre; a canvas without width returns the point
    // unchanged instead of dividing by zero.
    return width() > 0 ? local * (kSide / width()) : local;
}

void CscWheelCanvas::paintEvent(QPaintEvent*)
{
    if (width() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / kSide, width() / kSide);
    const double r = kSide / 2;
    const QPointF c(r, r);
    const double z = rgbToWheelCoords(m_mix).z;
    paintArcSlot(p, c, r, r - 4.5, r - 9);
    // The gain from -2 to 2 becomes a share of the arc from 0 to 1, so a gain of 0 lies at 0.5,
    // the top. This is the inverse of the mapping in arcGainAt().
    paintBipolarArc(p, c, r - 4.5, r, (z + 2) / 4);
    // The disk has radius 48 - 11 = 37. The painter draws a full 96-unit square, so it is moved to
    // the disk's corner and scaled by 74 / 96, and the clip cuts off what lies outside the circle.
    const double disk = r - 11;
    QPainterPath clip;
    clip.addEllipse(c, disk, disk);
    p.setClipPath(clip, Qt::IntersectClip);
    p.translate(c - QPointF(disk, disk));
    p.scale(2 * disk / kSide, 2 * disk / kSide);
    ColorWheelPainter(m_mix, Rgb{}, Rgb{}, m_index, z, false).paint(p, QSizeF(kSide, kSide));
}

QString CscWheels::coefficientName(int wheel, int channel)
{
    return QString::fromLatin1(kPrimaries[wheel]) + QLatin1Char('2') + QString::fromLatin1(kPrimaries[channel]);
}

CscWheels::CscWheels(const std::array<QWidget*, kWheels>& columns, QWidget* parent)
    : PlacingWidget(parent)
    , m_mixes{Rgb{1, 0, 0}, Rgb{0, 1, 0}, Rgb{0, 0, 1}}
    , m_columns(columns)
{
    for (int i = 0; i < kWheels; ++i) {
        auto* canvas = new CscWheelCanvas(i, this);
        auto& cb = canvas->gesture().callbacks();
        cb.onDown = [this, canvas, i](const QPointF& local, const QPointF&) {
            dragWheel(i, canvas->toPicture(local), true);
        };
        cb.onDragUpdate = [this, canvas, i](const QPointF& local, const QPointF&) {
            dragWheel(i, canvas->toPicture(local), false);
        };
        m_canvases[size_t(i)] = canvas;
        // A column may be null, which leaves the space under its wheel empty; a given one becomes
        // a child of this widget.
        if (QWidget* column = m_columns[size_t(i)])
            column->setParent(this);
        // Each coefficient has a binding of its own, so that it registers,
        // shows the cached value and logs what it is sent like any control.
        for (int j = 0; j < kWheels; ++j) {
            // The owner is a plain widget that is never placed. Its hidden segment puts it below
            // this widget's path, which gives the binding its address: wheel 0 and channel 1 lie
            // at "csc/r2g".
            auto* owner = new QWidget;
            auto* segment = new OscPathSegment(QStringLiteral("csc/") + coefficientName(i, j), owner, this);
            segment->hide();
            m_bindings[size_t(i)][size_t(j)]
                = new OscBinding(owner, [this, i, j](const OscArgs& args) { return onCoefficient(i, j, args); });
        }
    }
    setSizePolicy([] {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells a parent layout to ask heightForWidth(), since narrower wheels are also lower.
        policy.setHeightForWidth(true);
        return policy;
    }());
}

QString CscWheels::basePath() const
{
    return OscPathSegment::addressFor(this);
}

OscStatus CscWheels::onCoefficient(int wheel, int channel, const OscArgs& args)
{
    // The finite test must come before the clamp, which would let a NaN through into the mix.
    if (args.isEmpty() || !args.first().isNumber() || !std::isfinite(args.first().toReal()))
        return OscStatus::error;
    // One message carries one coefficient, so the wheel's other two channels are kept from the
    // current mix.
    Rgb mix = m_mixes[size_t(wheel)];
    mix[size_t(channel)] = std::clamp(args.first().toReal(), -kCoefficientReach, kCoefficientReach);
    setMix(wheel, mix);
    return OscStatus::ok;
}

void CscWheels::setMix(int i, const Rgb& mix)
{
    m_mixes[size_t(i)] = mix;
    m_canvases[size_t(i)]->setMix(mix);
}

void CscWheels::dragWheel(int i, QPointF picture, bool start)
{
    if (i < 0 || i >= kWheels)
        return;
    const double half = CscWheelCanvas::kSide / 2;
    const QPointF d = picture - QPointF(half, half);
    // Decided on the press and kept until the next one, so a drag may cross the border without
    // changing its meaning. A press at (48, 4) is 44 from the centre and takes the arc; one at
    // (48, 20) is 28 away and takes the disk.
    if (start)
        m_dragMode = std::hypot(d.x(), d.y()) > kArcRadius ? DragMode::arc : DragMode::disk;
    const WheelCoords w = rgbToWheelCoords(m_mixes[size_t(i)]);
    // The part not being dragged is kept: the arc keeps x and y, the disk keeps z. For the disk, d
    // is moved from the centre to the corner of an 80-unit square, so the centre of the wheel
    // becomes (40, 40).
    const Rgb next = m_dragMode == DragMode::arc
        ? wheelCoordsToRgb(w.x, w.y, arcGainAt(d))
        : wheelPositionToRgb(d + QPointF(kDiskSquare / 2, kDiskSquare / 2), kDiskSquare, w.z);
    // Before the path test, so that wheels without a path still follow the pointer.
    setMix(i, next);
    if (basePath().isEmpty())
        return;
    // Moving hue, saturation or gain can change more than one channel, so the wheel's whole row is
    // sent.
    for (int j = 0; j < kWheels; ++j)
        (void)m_bindings[size_t(i)][size_t(j)]->sendOsc(OscArg(next[size_t(j)]));
}

int CscWheels::labelHeight() const
{
    return QFontMetrics(labelFont()).height();
}

int CscWheels::columnWidth(int i, double side) const
{
    int w = int(std::ceil(side));
    // A long label or a wide column widget can make the column wider than its wheel; the wheel is
    // then centred in it.
    w = std::max(w, QFontMetrics(labelFont()).horizontalAdvance(QString::fromLatin1(kWheelLabels[i])));
    if (const QWidget* column = m_columns[size_t(i)])
        w = std::max(w, column->sizeHint().width());
    return w;
}

// The wheels shrink (never grow) until the three columns fit.
double CscWheels::canvasSideFor(int width) const
{
    // Three columns of 96 make 288; in a width of 240 they are 48 too wide, so each wheel loses 16
    // and becomes 80. This is a single step: a column whose width comes from its label or widget
    // does not get narrower with the wheel, and the side stops at kMinSide.
    double side = CscWheelCanvas::kSide;
    int total = 0;
    for (int i = 0; i < kWheels; ++i)
        total += columnWidth(i, side);
    if (total > width)
        side = std::max(kMinSide, side - double(total - width) / kWheels);
    return side;
}

int CscWheels::heightForWidth(int width) const
{
    const double side = canvasSideFor(width);
    int columns = 0;
    for (const QWidget* column : m_columns) {
        if (column)
            columns = std::max(columns, column->hasHeightForWidth() ? column->heightForWidth(column->sizeHint().width())
                                                                    : column->sizeHint().height());
    }
    // The gap under the wheels counts just when a column has some height.
    return labelHeight() + kLabelToWheel + int(std::ceil(side)) + (columns > 0 ? kWheelToColumn + columns : 0);
}

QSize CscWheels::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < kWheels; ++i)
        w += columnWidth(i, CscWheelCanvas::kSide);
    // One u for each of the four gaps that place() spreads before, between and after the three
    // columns.
    w += 4 * int(std::lround(GridProvider::of(this).u()));
    return {w, heightForWidth(w)};
}

QSize CscWheels::minimumSizeHint() const
{
    return {int(kMinSide) * kWheels, heightForWidth(int(kMinSide) * kWheels)};
}

void CscWheels::place()
{
    const double side = canvasSideFor(width());
    std::array<int, kWheels> widths{};
    int total = 0;
    for (int i = 0; i < kWheels; ++i) {
        widths[size_t(i)] = columnWidth(i, side);
        total += widths[size_t(i)];
    }
    // Even spacing: the same space before, between and after the columns.
    const double gap = std::max(0.0, double(width() - total) / (kWheels + 1));
    double x = gap;
    const int s = int(std::lround(side));
    const int wheelTop = labelHeight() + kLabelToWheel;
    for (int i = 0; i < kWheels; ++i) {
        const int cw = widths[size_t(i)];
        // Rounded from the running double, so rounding errors do not add up from column to column.
        const int left = int(std::lround(x));
        m_canvases[size_t(i)]->setGeometry(left + (cw - s) / 2, wheelTop, s, s);
        if (QWidget* column = m_columns[size_t(i)]) {
            const QSize hint = column->sizeHint();
            const int colW = std::min(cw, hint.width());
            const int colH = column->hasHeightForWidth() ? column->heightForWidth(colW) : hint.height();
            column->setGeometry(left + (cw - colW) / 2, wheelTop + s + kWheelToColumn, colW, colH);
        }
        x += cw + gap;
    }
    // The labels are painted by this widget from the canvases' geometry, so they must be redrawn
    // when the canvases move.
    update();
}

void CscWheels::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    for (int i = 0; i < kWheels; ++i) {
        const QRect wheel = m_canvases[size_t(i)]->geometry();
        const QRect box(wheel.center().x() - 60, 0, 120, labelHeight());
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(kWheelLabels[i]));
    }
}

} // namespace velto
