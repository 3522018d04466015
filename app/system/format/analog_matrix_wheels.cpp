/*
 * Draws three overlapping colour wheels with captions and turns pointer gestures on them into
 * wheel or arc edits. Layout is worked out in unscaled units from the grid unit, then one scale
 * and a centring origin map it to the widget. Each wheel converts pointer positions back to
 * unscaled units and passes them to the group, which picks the edit mode at the press and calls
 * its own handlers. The group does not change the columns itself during a drag: new values come in
 * through setColumns(), which lays out and repaints.
 */
#include "app/system/format/analog_matrix_wheels.h"

#include "app/controls/common/palette.h"

#include "app/controls/text/mono_font.h"
#include "app/color/color_wheel_arc_state.h"
#include "app/color/color_wheel_painter.h"
#include "app/color/wheel_arc_painting.h"
#include "app/controls/layout/grid_provider.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

// Where each channel's block starts, in wheel sides.
constexpr double kChannel2Left = 0.869;
constexpr double kChannel2Top = 0.1;
constexpr double kChannel3Left = 1.738;
// This gap and the next are fixed unscaled lengths, not fractions of a wheel side.
constexpr double kWheelToName = 4;
constexpr double kNameToEntries = 2;
constexpr QRgb kEntryColours[3] = {palette::kWarmRed, 0xFF69DB7C, 0xFF74C0FC};

QFont nameFont(double u)
{
    QFont font(GridTokens::kFamily);
    // Qt needs a pixel size above zero, so a tiny grid unit still gives 1. With u = 10 the size is
    // 11.
    font.setPixelSize(std::max(1, int(std::lround(1.1 * u))));
    font.setBold(true);
    return font;
}

QFont entryFont(double u)
{
    return monoFont(std::max(1, int(std::lround(0.9 * u))));
}

QColor columnColour(const Rgb& c)
{
    return QColor(Rgb8::to8(c[0]), Rgb8::to8(c[1]), Rgb8::to8(c[2]));
}

QString channelName(int k)
{
    return QStringLiteral("Channel %1").arg(k + 1);
}

} // namespace

void paintWheelWithArc(QPainter& p, double side, double ring, const MatrixWheelPicture& picture)
{
    const QPointF c(side / 2, side / 2);
    const double ro = side / 2;
    paintArcSlot(p, c, ro, ro - ring / 2, ro - ring);
    // Maps the arc value from -2..2 to 0..1: 0 lands in the middle at 0.5 and 1 at 0.75.
    paintBipolarArc(p, c, ro - ring / 2, ro, (picture.sliderValue + 2) / 4);
    // Must agree with diskRadius(), which decides whether a press hits the disk or the arc. A side
    // of 84 and a ring of 7.2 give 32.8.
    const double r = ro - ring - 2;
    if (!(r > 0))
        return;
    p.save();
    QPainterPath disk;
    disk.addEllipse(c, r, r);
    p.setClipPath(disk, Qt::IntersectClip);
    // The wheel painter works over the full side x side square, so the square is shrunk into the
    // disk's bounding box. The clip is set before this and therefore stays in the outer
    // coordinates.
    p.translate(side / 2 - r, side / 2 - r);
    p.scale(2 * r / side, 2 * r / side);
    ColorWheelPainter(picture.primary, picture.otherA, picture.otherB, picture.index, picture.sliderValue, true)
        .paint(p, QSizeF(side, side));
    p.restore();
}

// The box's top edge is y = 0, so the shape lies at negative y. With w = 100 and r = 10 its
// corners are (100, -10), (100, 0) and (90, 0).
void paintLCornerFillet(QPainter& p, double w, double r, const QColor& color)
{
    QPainterPath path;
    path.moveTo(w, -r);
    path.lineTo(w, 0);
    path.lineTo(w - r, 0);
    // Counter-clockwise on screen from the left end of the box's top back up
    // to the panel's edge: the arc of the circle centred at (w - r, -r).
    path.arcTo(QRectF(w - 2 * r, -2 * r, 2 * r, 2 * r), 270, 90);
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
    p.restore();
}

QString matrixEntryText(double value)
{
    // -0.0 counts as zero and gets the plus sign, not "+-0.00".
    if (value >= 0)
        return QLatin1Char('+') + QString::number(std::fabs(value), 'f', 2);
    return QString::number(value, 'f', 2);
}

MatrixWheel::MatrixWheel(int index, Handlers handlers, QWidget* parent)
    : DragArea({}, nullptr, parent)
    , m_index(index)
    , m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("MatrixWheel%1").arg(index + 1));
    auto& cb = gesture().callbacks();
    cb.onDown = [this](const QPointF& local, const QPointF& window) {
        // The last argument marks the start of a gesture; the group chooses its mode on that call
        // alone.
        if (m_handlers.onDrag)
            m_handlers.onDrag(unscaled(local), window, true);
    };
    cb.onDragUpdate = [this](const QPointF& local, const QPointF& window) {
        if (m_handlers.onDrag)
            m_handlers.onDrag(unscaled(local), window, false);
    };
    cb.onDragEnd = [this] {
        if (m_handlers.onEnd)
            m_handlers.onEnd();
    };
    // A press released without a drag ends here, so the group's mode is reset in that case too.
    cb.onTap = [this](const QPointF&, const QPointF&) {
        if (m_handlers.onEnd)
            m_handlers.onEnd();
    };
}

void MatrixWheel::setPicture(const MatrixWheelPicture& picture, double side, double ring)
{
    m_picture = picture;
    m_side = side;
    m_ring = ring;
    update();
}

QPointF MatrixWheel::unscaled(QPointF local) const
{
    if (width() <= 0)
        return local;
    // Uses the widget's real width, which was rounded to whole pixels, rather than the group's
    // scale. With a side of 84 shown 42 wide, a local 21 becomes 42, the centre.
    return local * (m_side / width());
}

void MatrixWheel::cancelPointer()
{
    // The gesture reports the end of a drag itself, but not of a press that
    // never became one; the readout that press showed must go as well.
    const bool pressOnly = gesture().isPressed() && !gesture().isDragging();
    // The press state is read before this call, because cancelling may clear it.
    gesture().cancel();
    if (pressOnly && m_handlers.onEnd)
        m_handlers.onEnd();
}

void MatrixWheel::hideEvent(QHideEvent*)
{
    // A hidden wheel cannot count on getting the release, so the gesture is closed here.
    cancelPointer();
}

void MatrixWheel::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || !(m_side > 0))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / m_side, width() / m_side);
    paintWheelWithArc(p, m_side, m_ring, m_picture);
}

MatrixWheelGroup::MatrixWheelGroup(Handlers handlers, QWidget* parent)
    : PlacingWidget(parent)
    , m_handlers(std::move(handlers))
    , m_sliders{}
{
    // Channel 2 is made last so that it lies over its neighbours.
    for (int k : {0, 2, 1}) {
        m_wheels[size_t(k)] = new MatrixWheel(
            k,
            {.onDrag = [this, k](QPointF pos, QPointF window, bool start) { drag(k, pos, window, start); },
             .onEnd = [this] { end(); }},
            this);
    }
    // Identity columns stand in until setColumns() is called; relayout() below needs them for the
    // caption widths and the pictures.
    for (int k = 0; k < 3; ++k)
        m_columns[size_t(k)] = Rgb{k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
    relayout();
}

double MatrixWheelGroup::wheelSide() const
{
    return 8.4 * GridProvider::of(this).u();
}

double MatrixWheelGroup::ringThickness() const
{
    return 0.72 * GridProvider::of(this).u();
}

void MatrixWheelGroup::setColumns(const std::array<Rgb, 3>& columns, const std::array<double, 3>& sliders)
{
    m_columns = columns;
    m_sliders = sliders;
    // The entries' text sets the caption widths, so new columns can move a caption. The wheels
    // repaint through setPicture(), while the captions are painted by this widget and need the
    // update() that follows.
    relayout();
    update();
}

double MatrixWheelGroup::captionHeight() const
{
    // Asked several times a layout; only the grid unit changes it.
    const double u = GridProvider::of(this).u();
    return m_captionHeight.findOrMake(u, [u] {
        return QFontMetricsF(nameFont(u)).height() + kNameToEntries + 3 * QFontMetricsF(entryFont(u)).height()
            + kWheelToName;
    });
}

double MatrixWheelGroup::captionWidth(int k) const
{
    const double u = GridProvider::of(this).u();
    const Rgb& column = m_columns[size_t(k)];
    // The key holds the exact entries, so a changed column is measured again. The width is that of
    // the widest line, be it the name or an entry.
    return m_captionWidths.findOrMake({k, u, {column[0], column[1], column[2]}}, [&] {
        double w = QFontMetricsF(nameFont(u)).horizontalAdvance(channelName(k));
        const QFontMetricsF entries(entryFont(u));
        for (double v : column)
            w = std::max(w, entries.horizontalAdvance(matrixEntryText(v)));
        return w;
    });
}

MatrixWheelGroup::Block MatrixWheelGroup::block(int k) const
{
    const double s = wheelSide();
    const double cap = captionHeight();
    const double cw = captionWidth(k);
    Block b;
    // The outer wheels sit at the top with their captions below, the first flush left and the
    // third flush right with its wheel. The middle wheel hangs lower, with its caption centred
    // above it.
    switch (k) {
    case 0:
        b.wheel = {0, 0};
        b.caption = QRectF(0, s, cw, cap);
        break;
    case 2:
        b.wheel = {kChannel3Left * s, 0};
        b.caption = QRectF(kChannel3Left * s + s - cw, s, cw, cap);
        break;
    default:
        b.above = true;
        b.wheel = {kChannel2Left * s, kChannel2Top * s + cap};
        b.caption = QRectF(kChannel2Left * s + (s - cw) / 2, kChannel2Top * s, cw, cap);
        break;
    }
    return b;
}

QSizeF MatrixWheelGroup::naturalSize() const
{
    const double s = wheelSide();
    const double cap = captionHeight();
    // The width runs to the right edge of the third wheel: 2.738 sides, or about 230 for a side of
    // 84. The height takes the lower end of the two kinds of block.
    return {(kChannel3Left + 1) * s, std::max(s + cap, kChannel2Top * s + cap + s)};
}

QSize MatrixWheelGroup::sizeHint() const
{
    const QSizeF n = naturalSize();
    return {int(std::ceil(n.width())), int(std::ceil(n.height()))};
}

QPointF MatrixWheelGroup::origin() const
{
    const QSizeF n = naturalSize();
    // Depends on m_scale, so relayout() sets the scale before it asks for the origin.
    return {(width() - n.width() * m_scale) / 2, (height() - n.height() * m_scale) / 2};
}

void MatrixWheelGroup::relayout()
{
    const QSizeF n = naturalSize();
    // The smaller ratio keeps the proportions: a natural 230 x 150 in a space of 115 x 150 is
    // scaled by 0.5. Before the widget has a size, the scale is 1.
    m_scale = n.width() > 0 && n.height() > 0 && width() > 0 && height() > 0
        ? std::min(width() / n.width(), height() / n.height())
        : 1;
    const double s = wheelSide(), ring = ringThickness();
    const QPointF o = origin();
    for (int k = 0; k < 3; ++k) {
        const Block b = block(k);
        const int px = std::max(0, int(std::lround(s * m_scale)));
        const QPointF at = o + b.wheel * m_scale;
        m_wheels[size_t(k)]->setGeometry(int(std::lround(at.x())), int(std::lround(at.y())), px, px);
        // Picks the other two columns in channel order: 1 and 2 for wheel 0, 0 and 2 for wheel 1,
        // 0 and 1 for wheel 2.
        const size_t a = k == 0 ? 1 : 0, c = k == 2 ? 1 : 2;
        m_wheels[size_t(k)]->setPicture(
            {m_columns[size_t(k)], m_columns[a], m_columns[c], k, m_sliders[size_t(k)]}, s, ring);
    }
}

void MatrixWheelGroup::place()
{
    relayout();
}

void MatrixWheelGroup::paintCaption(QPainter& p, int k, const Block& b) const
{
    const double u = GridProvider::of(this).u();
    const QFont name = nameFont(u), entry = entryFont(u);
    const double nameH = QFontMetricsF(name).height(), entryH = QFontMetricsF(entry).height();
    const QRectF r = b.caption;
    // The gap to the wheel comes first when the caption is below; when it is above, the same gap
    // is left over at the bottom.
    double y = b.above ? r.top() : r.top() + kWheelToName;
    auto line = [&](const QString& text, const QFont& font, const QColor& colour, double h) {
        p.setFont(font);
        p.setPen(colour);
        // The 20 units of slack on both sides keep a line from being cut if it paints wider than
        // measured; centring keeps it in place.
        p.drawText(QRectF(r.left() - 20, y, r.width() + 40, h), Qt::AlignHCenter | Qt::AlignVCenter, text);
        y += h;
    };
    const Rgb& c = m_columns[size_t(k)];
    auto entries = [&] {
        for (int i = 0; i < 3; ++i)
            line(matrixEntryText(c[size_t(i)]), entry, QColor::fromRgba(kEntryColours[i]), entryH);
    };
    // The order is reversed above the wheel, so that the name is the line next to the wheel in
    // both layouts.
    if (b.above) {
        entries();
        y += kNameToEntries;
        line(channelName(k), name, columnColour(c), nameH);
    } else {
        line(channelName(k), name, columnColour(c), nameH);
        y += kNameToEntries;
        entries();
    }
}

void MatrixWheelGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(origin());
    p.scale(m_scale, m_scale);
    for (int k = 0; k < 3; ++k)
        paintCaption(p, k, block(k));
}

void MatrixWheelGroup::drag(int k, QPointF position, QPointF window, bool start)
{
    const double s = wheelSide();
    const double r = diskRadius();
    const QPointF d = position - QPointF(s / 2, s / 2);
    // Later moves keep this mode, so a drag begun on the disk stays a wheel edit after it crosses
    // into the ring. With u = 10 the limit is 32.8 from the centre.
    if (start)
        m_mode = std::hypot(d.x(), d.y()) > r ? DragMode::arc : DragMode::wheel;
    if (m_mode == DragMode::wheel) {
        if (m_handlers.onWheel)
            m_handlers.onWheel(k, d + QPointF(r, r), 2 * r, window);
    } else if (m_mode == DragMode::arc) {
        if (m_handlers.onArc)
            m_handlers.onArc(k, std::clamp(ColorWheelArcState::arcValueAt(d) * 4 - 2, -2.0, 2.0));
    }
}

void MatrixWheelGroup::end()
{
    // Cleared before the handler runs, so the handler already sees no drag in progress.
    m_mode = DragMode::none;
    if (m_handlers.onEnd)
        m_handlers.onEnd();
}

} // namespace velto
