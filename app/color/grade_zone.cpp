/*
 * Assembles the panel of one tonal zone: a title with a reset button, a colour wheel and two knobs
 * inside a sunken surface. A custom layout places them, deriving the wheel's side and the knob
 * diameter from the content size on each pass, so the sizes given at construction are only
 * starting values. The static size functions serve both the placing and the height-for-width
 * answer, which keeps the two in step. Reset sets no control directly: it sends the rest values
 * through the wheel, to addresses below the zone's base.
 */
#include "app/color/grade_zone.h"

#include "app/controls/common/palette.h"

#include "app/color/color_knobs.h"
#include "app/color/grade_wheel.h"
#include "app/controls/knob/knob_spec.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/token_layout.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/text/optical_text.h"
#include "app/link/osc_path_segment.h"
#include "app/controls/common/paint_helpers.h"
#include "app/controls/common/tap_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr QRgb kZoneColor = palette::kRowShade;
// The button's clickable square; the arrow is drawn smaller, centred inside it.
constexpr int kResetBox = 20;
constexpr double kResetIcon = 14;

// The zone's sunken panel; its inner space follows u.
class ZoneInset : public NeumorphicInset {
public:
    explicit ZoneInset(QWidget* child) : NeumorphicInset(child, QColor::fromRgba(kZoneColor), 6, 3) {}

    // Read from the current tokens at each call. The left side gets u, the right and bottom half
    // of it. The title's cap inset comes off the top: u = 8 with an inset of 3 leaves 5, and an
    // inset larger than u leaves 0, not a negative margin.
    QMarginsF innerSpace() const override
    {
        const GridTokens t = GridProvider::of(this);
        const double u = t.u();
        return {u, std::max(0.0, u - CapCenteredText::capTopInset(t.textPanelTitle())), u / 2, u / 2};
    }
};

// A circular arrow in the caption colour, drawn in place of an icon font.
class ResetButton : public TapButton {
public:
    explicit ResetButton(QWidget* parent = nullptr) : TapButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(kResetBox, kResetBox);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = GridProvider::of(this).textCaption().color;
        if (isDown())
            c = c.lighter(130);
        const double r = kResetIcon / 2 - 2;
        const QPointF centre(width() / 2.0, height() / 2.0);
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        QPainterPath arc;
        // Qt counts degrees counterclockwise from three o'clock, so the arc runs from 60 to 340
        // and leaves a gap of 80 degrees at the right. Moving to the start first keeps arcTo from
        // drawing a line from the path's origin.
        arc.arcMoveTo(box, 60);
        arc.arcTo(box, 60, 280);
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arc);
        // The arrowhead at the open end, pointing along the sweep.
        const QPointF tip = arc.pointAtPercent(0);
        QPainterPath head;
        head.moveTo(tip + QPointF(3.2, -1.0));
        head.lineTo(tip + QPointF(-0.6, -2.6));
        head.lineTo(tip + QPointF(0.4, 1.6));
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(head);
    }
};

// Header, wheel, flexible space and the knob block, in the zone's content area.
class ZoneLayout : public TokenLayout {
public:
    struct Parts {
        QWidget* title;
        QWidget* reset;
        GradeWheel* wheel;
        OscRotaryKnob* contrast;
        QWidget* contrastSlot;
        OscRotaryKnob* saturation;
        QWidget* saturationSlot;
    };

    ZoneLayout(QWidget* owner, Parts parts) : TokenLayout(owner), m_parts(parts)
    {
        setContentsMargins(0, 0, 0, 0);
        // This order fixes the indices used in setGeometry: title, reset, wheel, contrast slot,
        // saturation slot. The button comes after the title, so it lies above it and gets the
        // clicks where they overlap. The knobs are placed through their slots, not as items of
        // their own.
        for (QWidget* w : {parts.title, parts.reset, static_cast<QWidget*>(parts.wheel), parts.contrastSlot,
                           parts.saturationSlot}) {
            addChildWidget(w);
            addItem(new QWidgetItem(w));
        }
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        const double w = rect.width();
        const int header = px(GradeZone::kHeaderHeight);
        const int line = std::min(header, m_parts.title->sizeHint().height());
        // The title is centred on the whole width; the button sits over its right end.
        place(m_items[0], QRect(rect.left(), rect.top() + (header - line) / 2, rect.width(), line));
        // QRect::right() is left + width - 1, hence the + 1 here and below to reach the true edge.
        place(m_items[1], QRect(rect.right() + 1 - kResetBox, rect.top() + (header - kResetBox) / 2, kResetBox,
                                kResetBox));

        const double side = GradeZone::wheelSideFor(w, double(rect.height()));
        m_parts.wheel->setSide(side);
        const int s = px(side);
        const int wheelTop = rect.top() + header + px(GradeZone::kHeaderGap);
        place(m_items[2], QRect(rect.left() + (rect.width() - s) / 2, wheelTop, s, s));

        // The knob block keeps its height; when the zone is too short it
        // runs past the bottom rather than over the wheel.
        const double diameter = 0.5 * w;
        // The diameters are set before the size hints are read below, so the slots are placed for
        // the new size.
        setColorKnobDiameter(m_parts.contrast, diameter);
        setColorKnobDiameter(m_parts.saturation, diameter);
        const int block = px(GradeZone::knobBlockHeight(w));
        // With a content area of 160 by 200 the wheel is held at 40 and ends at 28 + 40 = 68,
        // while a block of 144 would have to start at 56; it starts at 68 and ends 12 below the
        // area.
        const int blockTop = std::max(wheelTop + s, rect.bottom() + 1 - block);
        const QSize cs = m_parts.contrast->sizeHint();
        const QSize ss = m_parts.saturation->sizeHint();
        place(m_items[3], QRect(rect.left(), blockTop, cs.width(), cs.height()));
        // Contrast sits at the top left of the block and saturation at its bottom right, so the
        // two knobs are staggered.
        place(m_items[4], QRect(rect.right() + 1 - ss.width(), blockTop + block - ss.height(), ss.width(),
                                ss.height()));
    }

    bool hasHeightForWidth() const override { return true; }
    // Uses the unbounded wheel, as wide as the content: a width of 160 asks for 24 + 4 + 160 + 144
    // = 332.
    int heightForWidth(int width) const override
    {
        const double w = std::max(0, width);
        return px(GradeZone::kHeaderHeight + GradeZone::kHeaderGap + GradeZone::wheelSideFor(w, std::nullopt)
                  + GradeZone::knobBlockHeight(w));
    }
    QSize sizeHint() const override { return QSize(160, heightForWidth(160)); }
    QSize minimumSize() const override { return QSize(0, 0); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

private:
    Parts m_parts;
};

} // namespace

// One knob counts as 16 plus its diameter, half the width; the block is one and a half of those to
// make room for the stagger. For 160 that is (16 + 80) * 1.5 = 144. The 0.5 must match the
// diameter set in setGeometry.
double GradeZone::knobBlockHeight(double width) { return (16 + 0.5 * width) * 1.5; }

double GradeZone::wheelSideFor(double width, std::optional<double> height)
{
    const double w = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    if (!height || std::isinf(*height))
        return w;
    // Narrower than the smallest wheel: the zone's width is all there is.
    if (w < kMinWheelSide)
        return w;
    // A content area of 160 by 300 leaves 300 - 24 - 4 - 144 = 128 for the wheel. std::clamp needs
    // its lower bound not above the upper, which the early return for narrow zones ensures, and it
    // would pass a NaN through, so that is caught first.
    const double left = *height - kHeaderHeight - kHeaderGap - knobBlockHeight(w);
    return std::isnan(left) ? kMinWheelSide : std::clamp(left, kMinWheelSide, w);
}

GradeZone::GradeZone(QString title, QString zone, QString gradeBase, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_zone(std::move(zone))
    , m_gradeBase(std::move(gradeBase))
{
    const GridTokens tokens = GridProvider::of(this);
    auto* body = new QWidget;
    m_titleText = new OpticalCenterText(m_title.toUpper(), tokens.textPanelTitle());
    m_titleText->setMaxLines(1);
    m_titleText->setElide(true);
    m_titleText->setSoftWrap(false);
    auto* reset = new ResetButton;
    connect(reset, &TapButton::clicked, this, &GradeZone::resetZone);
    m_reset = reset;
    // base() reads the members, which are set by now; the constructor's own strings have been
    // moved from.
    m_wheel = new GradeWheel(base(), 40);

    const double diameter = 80;
    const auto zoneKnob = [diameter](const QString& label) {
        return KnobSpec{.label = label,
                        .value = 0.5,
                        .defaultValue = 0.5,
                        .snapPoints = {0.5},
                        .snapThreshold = 0.02,
                        .diameter = diameter}
            .make();
    };
    // Both knobs start at 0.5, the same value that resetZone sends for them.
    m_contrast = zoneKnob(QStringLiteral("Contrast"));
    m_saturation = zoneKnob(QStringLiteral("Saturation"));
    auto* contrastSlot = new OscPathSegment(QStringLiteral("contrast"), m_contrast);
    auto* saturationSlot = new OscPathSegment(QStringLiteral("saturation"), m_saturation);

    // The parts are matched by position, and several share a type, so a swapped pair would still
    // compile.
    new ZoneLayout(body, {m_titleText, m_reset, m_wheel, m_contrast, contrastSlot, m_saturation, saturationSlot});
    m_inset = new ZoneInset(body);
    auto* segment = new OscPathSegment(m_zone, m_inset);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(segment);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The knob values can go through the wheel too, because its base is the zone's base: "contrast"
// becomes the address the contrast knob is bound to.
void GradeZone::resetZone()
{
    m_wheel->sendValue(QStringLiteral("shift_x"), 0.0);
    m_wheel->sendValue(QStringLiteral("shift_y"), 0.0);
    m_wheel->sendValue(QStringLiteral("lift"), 0.0);
    m_wheel->sendValue(QStringLiteral("contrast"), 0.5);
    m_wheel->sendValue(QStringLiteral("saturation"), 0.5);
}

// The constructor may read the tokens before the panel has its final place in the widget tree. Qt
// sends the polish event before the first show, so the style is read again then and at each later
// grid change.
bool GradeZone::event(QEvent* event)
{
    // The title's style follows u.
    if (event->type() == QEvent::Polish || event->type() == GridProvider::changeEventType())
        m_titleText->setStyle(GridProvider::of(this).textPanelTitle());
    return QWidget::event(event);
}

// Asks the inset directly, so the answer holds only while the layout and segment around it add no
// height.
int GradeZone::heightForWidth(int width) const { return m_inset->heightForWidth(width); }

QSize GradeZone::sizeHint() const { return QSize(180, heightForWidth(180)); }

QSize GradeZone::minimumSizeHint() const { return QSize(0, 0); }

} // namespace velto
