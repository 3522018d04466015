/*
 * Shows a short coloured message at the bottom of a window and removes it when its time is up.
 * Each bar is a direct child of the top-level window, and that child list is the only record of
 * what is on screen. showFlowMessage expires the old bars before making a new one, while
 * showFlowMessageAfter waits for the shown bar to be destroyed and then tries again.
 */
#include "app/storage/flow_message_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace velto {
namespace {

constexpr int kMargin = 16;
constexpr int kPadding = 14;
constexpr int kMaxWidth = 640;
constexpr qreal kBarRadius = 4;

} // namespace

FlowMessageBar::FlowMessageBar(const QString& text, FlowTone tone, int durationMs, QWidget* window)
    : QWidget(window)
    , m_text(text)
    , m_tone(tone)
    , m_durationMs(durationMs)
{
    setObjectName(QStringLiteral("flowMessageBar"));
    // Clicks pass through to whatever lies beneath the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FlowMessageBar::expire);
    m_timer.start(durationMs);
    window->installEventFilter(this);
    // Needs the font set above, because the height is measured with it.
    place();
    raise();
    show();
}

void FlowMessageBar::expire()
{
    m_timer.stop();
    // Hidden at once, since deletion waits for the event loop and current() must skip the bar
    // until then.
    hide();
    deleteLater();
}

FlowMessageBar* FlowMessageBar::current(QWidget* context)
{
    if (!context)
        return nullptr;
    // isHidden() is true only for a bar hidden itself, so one in a minimised window still counts
    // as shown.
    for (FlowMessageBar* bar : context->window()->findChildren<FlowMessageBar*>(Qt::FindDirectChildrenOnly)) {
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

bool FlowMessageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void FlowMessageBar::place()
{
    const QWidget* window = parentWidget();
    // A window 1000 wide gives a bar of 640 at x 180; one 500 wide gives 468 at x 16.
    const int width = std::max(0, std::min(kMaxWidth, window->width() - 2 * kMargin));
    const QFontMetrics fm(font());
    const QRect text = fm.boundingRect(QRect(0, 0, width - 2 * kPadding, 1000), Qt::TextWordWrap, m_text);
    const int height = text.height() + 2 * kPadding;
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

void FlowMessageBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kBarRadius, kBarRadius);
    p.fillPath(box, background());
    p.setPen(Qt::white);
    // Device and file names reach this text: plain text only.
    p.drawText(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::TextWordWrap | Qt::AlignVCenter,
               m_text);
}

void showFlowMessageAfter(QWidget* context, const QString& text, FlowTone tone, int durationMs)
{
    FlowMessageBar* shown = FlowMessageBar::current(context);
    if (!shown) {
        showFlowMessage(context, text, tone, durationMs);
        return;
    }
    QPointer<QWidget> owner(context);
    // `context` cannot be null here, or no bar would have been found. The retry looks for a shown
    // bar again, so of two messages waiting on the same bar the second then waits for the first.
    QObject::connect(shown, &QObject::destroyed, context, [owner, text, tone, durationMs] {
        if (owner)
            showFlowMessageAfter(owner, text, tone, durationMs);
    });
}

void showFlowMessage(QWidget* context, const QString& text, FlowTone tone, int durationMs)
{
    if (!context)
        return;
    QWidget* window = context->window();
    for (FlowMessageBar* old : window->findChildren<FlowMessageBar*>(Qt::FindDirectChildrenOnly))
        old->expire();
    new FlowMessageBar(text, tone, durationMs, window);
}

} // namespace velto
