/*
 * Places a slider between an A and a B column and turns hand moves and AUTO taps into calls of one
 * change callback. Those calls do not alter the held value; it changes when setValue() is called,
 * and the slider then shows it. An AUTO tap passes the guard, notes the start time and starts a
 * timer, whose ticks feed the elapsed time to AutoFade and pass on the values it returns. AutoFade
 * reads no clock itself, so its steps follow from the times it is given.
 */
#include "app/system/mixer/crossfader.h"

#include "app/controls/common/palette.h"
#include "app/system/mixer/side_colours.h"

#include "app/controls/common/tap_area.h"
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/inputs/release_watch.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr QRgb kButtonFill = palette::kInset;
constexpr QRgb kButtonOutline = palette::kIdleOutline;

// The side's letters and buttons: a token style at their own size, bold.
QFont boldFont(TextStyle style, qreal size)
{
    style.size = size;
    style.weight = 700;
    return style.font();
}

// "A" or "B" above its AUTO button, in the side's accent.
class SideLetter : public QWidget {
public:
    SideLetter(QString letter, QRgb colour)
        : m_letter(std::move(letter))
        , m_colour(colour)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Pointer events pass through the letter to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The font is built from the grid tokens on every call, so measuring and painting agree and
    // nothing cached can go stale when the unit changes.
    QFont font() const
    {
        const GridTokens tokens = GridProvider::of(this);
        return boldFont(tokens.textLabel(), 1.4 * tokens.u());
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(font());
        return {int(std::ceil(m.horizontalAdvance(m_letter))) + 2, int(std::ceil(m.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(QColor::fromRgba(m_colour));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    QRgb m_colour;
};

class AutoButton : public QWidget {
public:
    AutoButton(QRgb colour, std::function<void()> onTap)
        : m_colour(colour)
    {
        new TapArea(this, std::move(onTap));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    QFont font() const
    {
        const GridTokens tokens = GridProvider::of(this);
        return boldFont(tokens.textCaption(), 0.9 * tokens.u());
    }
    // The text gets one unit of room on either side and a quarter unit above and below, rounded up
    // to whole pixels.
    QSize sizeHint() const override
    {
        const qreal u = GridProvider::of(this).u();
        const QFontMetricsF m(font());
        return {int(std::ceil(m.horizontalAdvance(QStringLiteral("AUTO")) + 2 * u)),
                int(std::ceil(m.height() + 0.5 * u))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor::fromRgba(kButtonOutline), 1));
        p.setBrush(QColor::fromRgba(kButtonFill));
        p.drawRoundedRect(box, 4, 4);
        p.setFont(font());
        p.setPen(QColor::fromRgba(m_colour));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("AUTO"));
    }

private:
    QRgb m_colour;
};

// The column is returned without a parent; adding it to the row's layout hands over its ownership.
QVBoxLayout* sideColumn(QWidget* letter, QWidget* button)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(letter, 0, Qt::AlignHCenter);
    column->addWidget(button, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

// Starting again during a fade simply replaces it. The last tick goes back to zero because elapsed
// times count from the new start.
void AutoFade::start(double fromValue, double target)
{
    from = fromValue;
    to = target;
    running = true;
    lastTick = std::chrono::microseconds(0);
}

double AutoFade::ease(double t)
{
    if (t < 0.5)
        return 2 * t * t;
    const double r = 2 - 2 * t;
    return 1 - r * r / 2;
}

// Returns the values to pass on for this moment: none when idle or too soon after the last step,
// one during the fade and two at its end.
std::vector<double> AutoFade::tick(std::chrono::microseconds elapsed)
{
    if (!running)
        return {};
    // Steps closer together than the minimum are skipped, except once the duration is over;
    // otherwise the final step could be dropped and the fade left unfinished.
    if (elapsed - lastTick < kMinStep && elapsed < kDuration)
        return {};
    lastTick = elapsed;
    // A late tick can lie beyond the duration, so the progress is held at 1.
    const double t = std::clamp(double(elapsed.count()) / double(kDuration.count()), 0.0, 1.0);
    std::vector<double> out{std::clamp(from + (to - from) * ease(t), 0.0, 1.0)};
    if (t >= 1) {
        // The target follows the eased value as it is, so the fade ends on it exactly, without a
        // rounding error from the interpolation.
        out.push_back(to);
        running = false;
    }
    return out;
}

// The starting value is read from the stored config, because the parameter has already been moved
// from. AUTO on the A side fades to 0, on the B side to 1.
Crossfader::Crossfader(Config config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_value(m_config.value)
    , m_slider(new NeumorphicSlider)
    , m_autoA(new AutoButton(mixer::kSideA, [this] { startAuto(0.0); }))
    , m_autoB(new AutoButton(mixer::kSideB, [this] { startAuto(1.0); }))
    , m_labelA(new SideLetter(QStringLiteral("A"), mixer::kSideA))
    , m_labelB(new SideLetter(QStringLiteral("B"), mixer::kSideB))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(sideColumn(m_labelA, m_autoA));
    row->addWidget(m_slider, 1, Qt::AlignVCenter);
    row->addLayout(sideColumn(m_labelB, m_autoB));

    NeumorphicSliderConfig s;
    s.min = 0;
    s.max = 1;
    s.value = m_value;
    s.defaultValue = 0.5;
    s.axis = SliderAxis::horizontal;
    s.trackThickness = 14;
    s.thumbLength = 36;
    s.divisions = 10;
    s.onChanged = [this](double v) { onSliderChanged(v); };
    m_slider->setConfig(s);
    // Once released, the thumb shows the crossfade in force, which a
    // refused move never changed.
    new ReleaseWatch(m_slider, [this] { showValue(); });
    // This creates the timer that startAuto() uses without a check, so it has to happen before any
    // button can be tapped.
    setClock(nullptr);
    applyTokens();
}

Crossfader::~Crossfader() = default;

// Targets below 0.5 belong to A; 0.5 itself counts as B.
QWidget* Crossfader::autoButton(double target) const
{
    return target < 0.5 ? m_autoA : m_autoB;
}

// A fade under way is not stopped or bent by this, since it keeps the start value it was given.
// The values it produces can therefore come back through here while it runs.
void Crossfader::setValue(double value)
{
    m_value = value;
    showValue();
}

void Crossfader::showValue()
{
    NeumorphicSliderConfig s = m_slider->config();
    s.value = m_value;
    m_slider->setConfig(s);
}

// The fade stops before the clock is replaced, because its start time was read from the old clock
// and cannot be compared with the new one. Null means the shared clock found for this widget.
void Crossfader::setClock(std::shared_ptr<NetworkClock> clock)
{
    stopAuto();
    m_clock = clock ? std::move(clock) : SharedObjects::clockOf(this);
    m_ticker = m_clock->createTimer([this] { onTick(); });
}

void Crossfader::startAuto(double target)
{
    // A guard that returns true refuses the fade, and one already running then carries on
    // untouched.
    if (m_config.guard && m_config.guard(target))
        return;
    m_ticker->stop();
    // The fade starts from the value in force, not from where the thumb may be held.
    m_fade.start(m_value, target);
    m_startedAt = m_clock->now();
    m_ticker->start(kFrame, true);
}

void Crossfader::stopAuto()
{
    // The timer is still null on the first call, which comes from the constructor by way of
    // setClock().
    if (m_ticker)
        m_ticker->stop();
    m_fade.running = false;
}

// Progress comes from the clock and not from the number of ticks, so delayed ticks make larger
// steps but do not lengthen the fade.
void Crossfader::onTick()
{
    const QPointer<Crossfader> alive(this);
    for (double v : m_fade.tick(m_clock->now() - m_startedAt)) {
        if (m_config.onChanged)
            m_config.onChanged(v);
        // The callback may delete this widget. The returned values live outside it, but the
        // config, the fade and the timer do not, so nothing of them may be touched afterwards.
        if (!alive)
            return;
    }
    if (!m_fade.running)
        m_ticker->stop();
}

// The new position goes to the callback only. If the owner refuses it, the held value is still the
// old one and the thumb returns to it on release.
void Crossfader::onSliderChanged(double v)
{
    // The hand wins over a fade under way.
    stopAuto();
    if (m_config.onChanged)
        m_config.onChanged(v);
}

void Crossfader::applyTokens()
{
    const qreal u = GridProvider::of(this).u();
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setSpacing(int(std::lround(u)));
    for (int i = 0; i < row->count(); ++i) {
        // The slider's item has no layout, so only the two side columns get the half-unit spacing.
        if (auto* column = qobject_cast<QVBoxLayout*>(row->itemAt(i)->layout()))
            column->setSpacing(int(std::lround(0.5 * u)));
    }
    // The letters and buttons derive their size hints from the grid unit, so the layout has to ask
    // for them again.
    for (QWidget* w : {m_labelA, m_labelB, m_autoA, m_autoB})
        w->updateGeometry();
}

bool Crossfader::event(QEvent* event)
{
    // A new parent can bring another grid unit, so it is handled like a change of the grid.
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        applyTokens();
    return QWidget::event(event);
}

} // namespace velto
