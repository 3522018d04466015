/*
 * Draws an upload fraction as a bar that glides to each new value. setFraction() sets the target
 * and either jumps to it or starts the animation, whose ticks move the shown fraction and repaint
 * the fill. The fill keeps no fraction of its own and asks the bar when it paints.
 */
#include "app/system/firmware/firmware_progress_bar.h"

#include "app/controls/surfaces/neumorphic_surface.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

qreal clampFraction(qreal f)
{
    // NaN would pass through std::clamp unchanged, and infinity would read as a full bar.
    if (!std::isfinite(f))
        return 0;
    return std::clamp<qreal>(f, 0, 1);
}

} // namespace

class FirmwareProgressBar::Fill : public QWidget {
public:
    explicit Fill(const FirmwareProgressBar* bar)
        : m_bar(bar)
    {
        setFixedHeight(kBarHeight);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal f = m_bar->shownFraction();
        if (f <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The width follows the fraction: 0.25 of a fill 200 wide paints 50.
        path.addRoundedRect(QRectF(0, 0, width() * f, height()), 2, 2);
        p.fillPath(path, QColor::fromRgba(kFillColor));
    }

private:
    const FirmwareProgressBar* m_bar;
};

FirmwareProgressBar::FirmwareProgressBar(qreal fraction, QWidget* parent)
    : QWidget(parent)
    , m_target(clampFraction(fraction))
    , m_shown(m_target)
    , m_fill(new Fill(this))
{
    auto* track = new NeumorphicInset(m_fill, QColor::fromRgba(kTrackColor), 4, 2,
                                      QMarginsF(kPadding, kPadding, kPadding, kPadding));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(track);

    // Ease-out as (0, 0, 0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_animation.setEasingCurve(easeOut);
    m_animation.setDuration(kAnimationMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toReal();
        m_fill->update();
    });
}

void FirmwareProgressBar::setFraction(qreal fraction, bool animate)
{
    const qreal target = clampFraction(fraction);
    // Compared with the target and not the shown value, so repeating a fraction does not restart
    // the easing.
    if (target == m_target)
        return;
    m_target = target;
    // A running animation would go on overwriting the shown fraction after a jump.
    m_animation.stop();
    if (!animate) {
        m_shown = target;
        m_fill->update();
        return;
    }
    // Starts from what is on screen: sent to 0.8 while showing 0.3 on the way to 0.5, the bar goes
    // on from 0.3.
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(target);
    m_animation.start();
}

} // namespace velto
