/*
 * Animates a spinning arc while the widget is visible. The show and hide events start and stop the
 * ticker, whose callback advances m_phase and asks for a repaint; paintEvent derives the whole arc
 * from m_phase. Hiding keeps the phase, so the arc resumes where it stopped.
 */
#include "app/shell/busy_indicator.h"

#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"

#include <QPainter>

#include <cmath>

namespace velto {
namespace {

constexpr auto kBusyFrame = std::chrono::milliseconds(16);

} // namespace

BusyIndicator::BusyIndicator(int size, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_ticker(SharedObjects::clockOf(parent)->createTimer([this] {
        // Runs from 0 to 89, so t in paintEvent stays below 1.
        m_phase = (m_phase + 1) % 90;
        update();
    }))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BusyIndicator::~BusyIndicator() = default;

void BusyIndicator::showEvent(QShowEvent*)
{
    m_ticker->start(kBusyFrame, true);
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    m_ticker->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = std::max(2.0, width() / 9.0);
    QPen pen(m_colour, w);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    // One turn every 1.44 s, the arc breathing between a quarter and three.
    const double t = m_phase / 90.0;
    // Negative angles turn clockwise. At phase 45, t is 0.5: the start is -180 degrees and the
    // span 90 + 180 = 270.
    const int start = int(-t * 360 * 16);
    const int span = int((90 + 180 * std::sin(t * M_PI)) * 16);
    p.drawArc(r, start, span);
}

} // namespace velto
