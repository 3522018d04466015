/*
 * Draws and drives the controls of the colour field: a header with the mode buttons and "Clear",
 * and a row that edits the selected point. Header and row share one ColorFieldState, which they
 * don't own; a click or drag calls into it, and its changed signal brings both back to refresh(),
 * which reads the model again. A slider knows nothing of the state: it reports through its
 * callback, and only for mouse input, so refresh() can set it without starting another edit.
 */
#include "app/send/colorfield/color_field_inspector.h"

#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_provider.h"
#include "app/send/colorfield/color_field_state.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

const QColor kAccent(palette::kAccent);
const QColor kDark(0x1E, 0x1E, 0x20);
const QColor kGrey(palette::kQuietText);
const QColor kCaption(palette::kIdleInk);
constexpr int kSwatch = 14;
constexpr int kSliderHeight = 22;
constexpr int kLabelHeight = 14;
constexpr int kPad = 10;
constexpr int kTitleWidth = 64;
constexpr int kDeleteSide = 28;

// The shown colour of a point, as the canvas draws it.
QColor pointColor(const ColorFieldPoint& point)
{
    // Brings any hue into 0..360 before the division, negative ones too: -90 becomes 270, a share
    // of 0.75.
    const double h = std::fmod(std::fmod(point.hue(), 360.0) + 360.0, 360.0);
    return QColor::fromHsvF(float(h / 360.0), 0.85f, 1.0f);
}

QFont smallFont(bool bold)
{
    QFont f(GridTokens::kFamily);
    f.setPixelSize(12);
    f.setBold(bold);
    return f;
}

// A bin outline, for the delete button.
class DeleteButton : public TapButton {
public:
    DeleteButton()
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kDeleteSide, kDeleteSide);
        setToolTip(QStringLiteral("Delete point"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isDown() ? kAccent : QColor(0xD8, 0xD8, 0xDC);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // In the 28 px square this leaves a box 12 wide and 15 high; the lid line sticks out 1.5
        // on each side and the walls lean in by 1 at the bottom.
        const QRectF r = QRectF(rect()).adjusted(8, 7, -8, -6);
        p.drawLine(QPointF(r.left() - 1.5, r.top() + 2), QPointF(r.right() + 1.5, r.top() + 2));
        p.drawLine(QPointF(r.center().x() - 2.5, r.top()), QPointF(r.center().x() + 2.5, r.top()));
        QPainterPath bin;
        bin.moveTo(r.left(), r.top() + 4);
        bin.lineTo(r.left() + 1, r.bottom());
        bin.lineTo(r.right() - 1, r.bottom());
        bin.lineTo(r.right(), r.top() + 4);
        p.drawPath(bin);
        p.drawLine(QPointF(r.center().x(), r.top() + 6), QPointF(r.center().x(), r.bottom() - 2));
    }
};

} // namespace

ColorFieldButton::ColorFieldButton(const QString& label, Look look, QWidget* parent)
    : TapButton(parent)
    , m_look(look)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ColorFieldButton::setCurrent(bool current)
{
    m_current = current;
    update();
}

QSize ColorFieldButton::sizeHint() const
{
    // Measured in bold even though only the current mode is drawn so, which keeps the width steady
    // when the mode changes. A mode button adds 20 for its filled shape, a caption 8.
    const QFontMetrics fm(smallFont(true));
    return {fm.horizontalAdvance(text()) + (m_look == Look::mode ? 20 : 8), 24};
}

void ColorFieldButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_look == Look::mode) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_current ? kAccent : kDark);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setFont(smallFont(m_current));
        p.setPen(m_current ? kDark : kGrey);
    } else {
        p.setFont(smallFont(false));
        p.setPen(isDown() ? Qt::white : kCaption);
    }
    p.drawText(rect(), Qt::AlignCenter, text());
}

ColorFieldSlider::ColorFieldSlider(QString label, double min, double max, bool hueTrack,
                                   std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_min(min)
    , m_max(max)
    , m_hue(hueTrack)
    , m_value(min)
    , m_onChanged(std::move(onChanged))
{
    setCursor(Qt::PointingHandCursor);
}

void ColorFieldSlider::setValue(double value)
{
    // Clamping would pass a NaN through, so values that aren't finite go to the minimum. The
    // callback isn't called here; that is left to the mouse handler.
    m_value = std::isfinite(value) ? std::clamp(value, m_min, m_max) : m_min;
    update();
}

QRectF ColorFieldSlider::track() const
{
    return QRectF(0, kLabelHeight + 2, width(), kSliderHeight);
}

double ColorFieldSlider::valueAt(double x) const
{
    const QRectF t = track();
    // Positions beyond either end count as the end, so a drag may leave the widget; a track
    // without width gives the minimum. On a 200 px track from 0.05 to 0.9, x = 100 gives a share
    // of 0.5 and the value 0.475.
    const double share = t.width() > 0 ? std::clamp((x - t.left()) / t.width(), 0.0, 1.0) : 0;
    return m_min + share * (m_max - m_min);
}

QSize ColorFieldSlider::sizeHint() const
{
    return {120, kLabelHeight + 2 + kSliderHeight};
}

QSize ColorFieldSlider::minimumSizeHint() const
{
    return {40, kLabelHeight + 2 + kSliderHeight};
}

void ColorFieldSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(smallFont(false));
    p.setPen(kGrey);
    p.drawText(QRectF(0, 0, width(), kLabelHeight), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    const QRectF t = track();
    // The groove takes the middle 10 of the track's 22 px, leaving room for the thumb, which is 14
    // across.
    const QRectF groove = t.adjusted(0, 6, 0, -6);
    if (m_hue) {
        QLinearGradient g(groove.topLeft(), groove.topRight());
        // Seven stops a sixth apart put each hue 60 degrees from the next; red stands at both ends
        // because 0 and 360 are the same hue.
        const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red};
        for (int i = 0; i < 7; ++i)
            g.setColorAt(i / 6.0, stops[i]);
        p.setBrush(g);
    } else {
        p.setBrush(QColor(0x14, 0x14, 0x16));
    }
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(groove, groove.height() / 2, groove.height() / 2);
    const double share = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
    if (!m_hue) {
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(groove.left(), groove.top(), groove.width() * share, groove.height()),
                          groove.height() / 2, groove.height() / 2);
    }
    const QPointF thumb(t.left() + share * t.width(), t.center().y());
    p.setBrush(QColor(0xEE, 0xEE, 0xF0));
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.drawEllipse(thumb, 7.0, 7.0);
}

void ColorFieldSlider::mousePressEvent(QMouseEvent* event)
{
    // A press takes the same path as a move, so a plain click already sets the value.
    mouseMoveEvent(event);
}

void ColorFieldSlider::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() holds the buttons down at the time, the new one included on a press, so this test
    // serves both events.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    setValue(valueAt(event->position().x()));
    if (m_onChanged)
        m_onChanged(m_value);
}

ColorFieldHeader::ColorFieldHeader(ColorFieldState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_falloff(new ColorFieldButton(QStringLiteral("Falloff"), ColorFieldButton::Look::mode))
    , m_fill(new ColorFieldButton(QStringLiteral("Fill"), ColorFieldButton::Look::mode))
    , m_clear(new ColorFieldButton(QStringLiteral("Clear"), ColorFieldButton::Look::caption))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(m_falloff);
    row->addWidget(m_fill);
    m_clearGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addItem(m_clearGap);
    row->addWidget(m_clear);
    connect(m_falloff, &TapButton::clicked, this, [this] { m_state->setMode(ColorFieldMode::falloff); });
    connect(m_fill, &TapButton::clicked, this, [this] { m_state->setMode(ColorFieldMode::fill); });
    connect(m_clear, &TapButton::clicked, this, [this] { m_state->clear(); });
    connect(m_state, &ColorFieldState::changed, this, &ColorFieldHeader::refresh);
    // Comes after the buttons, the gap and the layout exist, since refresh() uses all three.
    refresh();
}

void ColorFieldHeader::refresh()
{
    m_falloff->setCurrent(m_state->model().mode() == ColorFieldMode::falloff);
    m_fill->setCurrent(m_state->model().mode() == ColorFieldMode::fill);
    // The gap counts the row's own spacing as part of it: with a gap of 12 and a spacing of 6 the
    // spacer is 6 wide, and a gap below 6 gives 0.
    const bool points = !m_state->model().points().empty();
    m_clear->setVisible(points);
    // The gap goes with "Clear", so the mode buttons keep the right end.
    m_clearGap->changeSize(points ? std::max(0, m_gap - layout()->spacing()) : 0, 0, QSizePolicy::Fixed,
                           QSizePolicy::Minimum);
    // Resizing a spacer doesn't tell the layout, which would go on using its cached sizes.
    layout()->invalidate();
}

void ColorFieldHeader::setClearGap(int gap)
{
    m_gap = gap;
    refresh();
}

ColorFieldInspector::ColorFieldInspector(ColorFieldState* state, QWidget* parent)
    : PlacingWidget(parent)
    , m_state(state)
    , m_delete(new DeleteButton)
{
    m_delete->setParent(this);
    // The order is fixed, as refresh() fills the sliders by index. The callbacks are handed the
    // point at each edit instead of holding one, since points can be deleted or moved in memory.
    m_sliders[0] = new ColorFieldSlider(QStringLiteral("Colour"), 0, 360, true, [this](double v) {
        m_state->edit([v](ColorFieldPoint& p) { p.setHue(v); });
    });
    m_sliders[1] = new ColorFieldSlider(QStringLiteral("Amount"), 0, 1, false, [this](double v) {
        m_state->edit([v](ColorFieldPoint& p) { p.amount = v; });
    });
    m_sliders[2] = new ColorFieldSlider(QStringLiteral("Falloff"), 0.05, 0.9, false, [this](double v) {
        m_state->edit([v](ColorFieldPoint& p) { p.falloff = v; });
    });
    for (ColorFieldSlider* s : m_sliders)
        s->setParent(this);
    connect(m_delete, &TapButton::clicked, this, [this] { m_state->deleteSelected(); });
    connect(m_state, &ColorFieldState::changed, this, &ColorFieldInspector::refresh);
    refresh();
}

QString ColorFieldInspector::title() const
{
    const std::optional<int> s = m_state->model().selected();
    return s ? QStringLiteral("Point %1").arg(*s + 1) : QString();
}

void ColorFieldInspector::refresh()
{
    const ColorFieldPoint* p = m_state->model().selectedPoint();
    // Without a selection the row hides and the sliders keep their old values until a point is
    // picked.
    setVisible(p != nullptr);
    if (!p)
        return;
    // A stored hue may lie outside 0..360, and setValue() would clamp it to an end instead of
    // turning it: 370 has to show as 10.
    m_sliders[0]->setValue(std::fmod(std::fmod(p->hue(), 360.0) + 360.0, 360.0));
    m_sliders[1]->setValue(p->amount);
    m_sliders[2]->setValue(p->falloff);
    update();
}

double ColorFieldInspector::gap() const
{
    return 1.5 * GridProvider::of(this).u();
}

QSize ColorFieldInspector::sizeHint() const
{
    return {480, 2 * kPad + kLabelHeight + 2 + kSliderHeight};
}

void ColorFieldInspector::place()
{
    // The sliders share what lies between the title and the delete button in three equal parts
    // with a gap between. At a width of 480 and a gap of 12, left is 96 and right 430, so each is
    // 103 wide, starting at 96, 211 and 326.
    const int left = kPad + kSwatch + 8 + kTitleWidth;
    const int right = width() - kPad - kDeleteSide - int(gap());
    const double g = gap();
    const double each = std::max(0.0, (right - left - 2 * g) / 3);
    for (int i = 0; i < 3; ++i)
        m_sliders[size_t(i)]->setGeometry(int(left + i * (each + g)), kPad, int(each), kLabelHeight + 2 + kSliderHeight);
    m_delete->move(width() - kPad - kDeleteSide, (height() - kDeleteSide) / 2);
}

void ColorFieldInspector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 26), 1));
    p.setBrush(QColor(0x18, 0x18, 0x1A));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const ColorFieldPoint* point = m_state->model().selectedPoint();
    if (!point)
        return;
    const QRectF swatch(kPad, (height() - kSwatch) / 2.0, kSwatch, kSwatch);
    p.setPen(Qt::NoPen);
    p.setBrush(pointColor(*point));
    p.drawRoundedRect(swatch, 3, 3);
    p.setPen(Qt::white);
    p.setFont(smallFont(true));
    p.drawText(QRectF(swatch.right() + 8, 0, kTitleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, title());
}

} // namespace velto
