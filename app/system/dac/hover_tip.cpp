/*
 * Shows a help text in a floating label after the pointer has rested on a control. An event filter
 * on the control drives it: entering or moving arms a timer, the timer's end shows the label, and
 * leaving, pressing, scrolling or hiding the control stops both. Timer and label are made on first
 * use and then reused.
 */
#include "app/system/dac/hover_tip.h"

#include "app/controls/common/palette.h"
#include "app/link/network_clock.h"
#include "app/link/shared_objects.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <chrono>

namespace velto {
namespace {

constexpr int kMaxWidth = 320;
constexpr int kOffset = 14;

} // namespace

HoverTip* HoverTip::attach(QWidget* control, const QString& text)
{
    if (HoverTip* existing = of(control)) {
        // The bubble takes its text in show(), so one already on screen keeps the old text until
        // it shows again.
        existing->m_text = text;
        return existing;
    }
    return new HoverTip(control, text);
}

HoverTip* HoverTip::of(const QWidget* control)
{
    // Direct children only, so that a container is not handed the tip of a control nested inside
    // it.
    return control ? control->findChild<HoverTip*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

HoverTip::HoverTip(QWidget* control, QString text)
    : QObject(control)
    , m_control(control)
    , m_text(std::move(text))
{
    // Makes Qt send the HoverMove events that eventFilter() relies on, without mouse tracking.
    m_control->setAttribute(Qt::WA_Hover);
    m_control->installEventFilter(this);
}

HoverTip::~HoverTip()
{
    // The bubble is a window without a parent, so the control's deletion would not take it along.
    delete m_bubble.data();
}

bool HoverTip::isShowing() const
{
    return m_bubble && m_bubble->isVisible();
}

QLabel* HoverTip::bubble() const
{
    return isShowing() ? m_bubble.data() : nullptr;
}

void HoverTip::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = std::move(clock);
    // The old timer came from the previous clock; arm() makes a new one from this one.
    m_timer.reset();
}

bool HoverTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        arm();
        break;
    case QEvent::HoverMove:
        // A moving pointer has not come to rest yet.
        if (!isShowing())
            arm();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
    case QEvent::Wheel:
        // A later move over the control arms the timer again.
        hide();
        break;
    default:
        break;
    }
    return false;
}

void HoverTip::arm()
{
    if (!m_timer) {
        if (!m_clock)
            m_clock = SharedObjects::clockOf(m_control);
        m_timer = m_clock->createTimer([this] { show(); });
    }
    m_timer->start(std::chrono::milliseconds(kDelayMs), false);
}

void HoverTip::show()
{
    if (m_text.isEmpty() || !m_control->isVisible())
        return;
    if (!m_bubble) {
        m_bubble = new QLabel;
        m_bubble->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        m_bubble->setObjectName(QStringLiteral("hoverTipBubble"));
        m_bubble->setTextFormat(Qt::PlainText);
        m_bubble->setWordWrap(true);
        m_bubble->setMaximumWidth(kMaxWidth);
        m_bubble->setMargin(6);
        m_bubble->setStyleSheet(QStringLiteral(
            "QLabel#hoverTipBubble { background: #1F1F21; color: %1; border: 1px solid #55555A;"
            " border-radius: 4px; font-size: 12px; }")
                                    .arg(palette::styleName(palette::kPaleText)));
    }
    m_bubble->setText(m_text);
    // Sized before it is placed, because the screen limits below use its width and height.
    m_bubble->adjustSize();
    QPoint at = m_control->mapToGlobal(QPoint(0, m_control->height() + 4));
    if (m_control->underMouse())
        at = QCursor::pos() + QPoint(kOffset, kOffset);
    if (const QScreen* screen = m_control->screen()) {
        const QRect area = screen->availableGeometry();
        // With a right edge at 1919 and a bubble 320 wide, x is at most 1599.
        at.setX(std::min(at.x(), area.right() - m_bubble->width()));
        at.setY(std::min(at.y(), area.bottom() - m_bubble->height()));
    }
    m_bubble->move(at);
    m_bubble->show();
}

void HoverTip::hide()
{
    if (m_timer)
        m_timer->stop();
    if (m_bubble)
        m_bubble->hide();
}

} // namespace velto
