/*
 * Draws a small warning triangle that takes up space only while its condition holds. Two pieces of
 * state decide that: the input send 3 shows and the connected flag of inputs 1 to 3. The
 * constructor registers their addresses, seeds the state from cached values and then adds
 * listeners, which parse each message, drop unchanged values and call refresh(). Sizing, painting
 * and the hover tooltip all ask shouldShow(), so they cannot disagree. The first show event posts
 * one round of queries to the device.
 */
#include "app/send/shape/rotation_warning_icon.h"

#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cmath>
#include <limits>

namespace velto {
namespace {

// The warning triangle.
constexpr QRgb kWarningFill = 0xFFFFB300;
constexpr int kInputs = 3;

QString send3InputAddress()
{
    return QStringLiteral("/send/3/input");
}

QString connectedAddress(int input)
{
    return QStringLiteral("/input/%1/connected").arg(input);
}

std::optional<int> toInt(qint64 v)
{
    // Compared in 64 bits before narrowing: 2147483648 gives none instead of wrapping to a
    // negative number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

} // namespace

RotationWarningIcon::RotationWarningIcon(QWidget* parent)
    : QWidget(parent)
    , m_tooltipDelay(new QTimer(this))
    , m_query(new OscBinding(this, {}, OscBindingOptions::fixed(send3InputAddress(), OscFlow::send)))
{
    // Makes Qt deliver the HoverEnter and HoverLeave events that start and stop the tooltip delay
    // in event().
    setAttribute(Qt::WA_Hover);
    m_tooltipDelay->setSingleShot(true);
    m_tooltipDelay->setInterval(kTooltipDelayMs);
    connect(m_tooltipDelay, &QTimer::timeout, this, [this] {
        if (underMouse())
            QToolTip::showText(mapToGlobal(QPoint(width() / 2, 0)), kTooltip, this, QRect(), kTooltipShowMs);
    });

    auto& registry = OscRegistry::instance();
    registry.registerAddress(send3InputAddress());
    for (int i = 1; i <= kInputs; ++i)
        registry.registerAddress(connectedAddress(i));
    // Takes over values that were cached before this icon existed, so it need not wait for the
    // next change to be right.
    seedFromRegistry();
    m_listeners.setOwner(this);
    m_listeners.add(send3InputAddress(), OscListener([this](const OscArgs& args) { handleSend3Input(args); }));
    for (int i = 1; i <= kInputs; ++i)
        m_listeners.add(connectedAddress(i),
                        OscListener([this, i](const OscArgs& args) { handleInputConnected(i, args); }));
    refresh();
}

RotationWarningIcon::~RotationWarningIcon() = default;

void RotationWarningIcon::seedFromRegistry()
{
    const OscParamMap& params = OscRegistry::instance().allParams();
    if (const OscParam* p = params.find(send3InputAddress())) {
        if (const std::optional<int> input = readWholeNumber(p->value()))
            m_send3Input = *input;
    }
    for (int i = 1; i <= kInputs; ++i) {
        if (const OscParam* p = params.find(connectedAddress(i)))
            m_connected[i] = readFlag(p->value());
    }
}

// Reads the first argument only. The real 2.9 is cut to 2, while the text "2.9" gives none because
// the text has to be a whole number; blanks around it are allowed.
std::optional<int> RotationWarningIcon::readWholeNumber(const OscArgs& args)
{
    if (args.isEmpty())
        return std::nullopt;
    const OscArg& x = args.first();
    if (x.isInt())
        return toInt(x.toInt());
    if (x.isReal()) {
        const double v = x.toReal();
        // Out of range or not a number reads as none, never as a wrapped value.
        if (!std::isfinite(v) || std::trunc(v) < std::numeric_limits<int>::min()
            || std::trunc(v) > std::numeric_limits<int>::max())
            return std::nullopt;
        // The checks above must stay ahead of this cast, since converting a double outside the
        // range of int is undefined.
        return int(std::trunc(v));
    }
    bool ok = false;
    const int v = x.toText().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// No argument reads as false, a number as true unless it is zero. Text is compared in lower case,
// so "TRUE" and "T" count, but "yes" and "on" read as false.
bool RotationWarningIcon::readFlag(const OscArgs& args)
{
    if (args.isEmpty())
        return false;
    const OscArg& x = args.first();
    if (x.isBool())
        return x.toBool();
    if (x.isNumber())
        return x.toReal() != 0;
    const QString text = x.toText().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("t") || text == QLatin1String("1");
}

void RotationWarningIcon::handleSend3Input(const OscArgs& args)
{
    const std::optional<int> input = readWholeNumber(args);
    // An unreadable value keeps the last known input; a repeated one skips the new layout and
    // repaint.
    if (!input || *input == m_send3Input)
        return;
    m_send3Input = *input;
    refresh();
}

void RotationWarningIcon::handleInputConnected(int input, const OscArgs& args)
{
    // Unlike the input number, a message with no arguments is not ignored here: it marks the input
    // as not connected.
    const bool connected = readFlag(args);
    if (connected == m_connected.value(input, false))
        return;
    m_connected[input] = connected;
    refresh();
}

bool RotationWarningIcon::shouldShow() const
{
    // The initial input 0 fails the range test, so the icon stays hidden until an input is known.
    return m_send3Input >= 1 && m_send3Input <= kInputs && m_connected.value(m_send3Input, false);
}

void RotationWarningIcon::refresh()
{
    // Hidden, the icon takes no space in the title line.
    setFixedSize(shouldShow() ? QSize(kSize, kSize) : QSize(0, 0));
    updateGeometry();
    update();
}

QSize RotationWarningIcon::sizeHint() const
{
    return shouldShow() ? QSize(kSize, kSize) : QSize(0, 0);
}

void RotationWarningIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_queried)
        return;
    m_queried = true;
    // After the frame that first shows the icon.
    QTimer::singleShot(0, this, [this] { queryDevice(); });
}

void RotationWarningIcon::queryDevice()
{
    Network* network = SharedObjects::find<Network>(this);
    if (!network || !network->isConnected())
        return;
    // One failed query stops the rest: they share its address.
    const auto unbuildable = [](const RequestResult<void>& sent) {
        // Other failures do not stop the round; the remaining inputs are still asked.
        return !sent && sent.reason() == RequestError::notBuildable;
    };
    if (unbuildable(m_query->sendOsc(OscArgs{}, {}, OscEcho::never)))
        return;
    for (int i = 1; i <= kInputs; ++i)
        if (unbuildable(m_query->sendOsc(OscArgs{}, connectedAddress(i), OscEcho::never)))
            return;
}

bool RotationWarningIcon::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Shown by the hover delay instead.
        return true;
    case QEvent::HoverEnter:
        if (shouldShow())
            m_tooltipDelay->start();
        break;
    case QEvent::HoverLeave:
        m_tooltipDelay->stop();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RotationWarningIcon::paintEvent(QPaintEvent*)
{
    if (!shouldShow())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel in from each side, 14 by 14 for a 16 pixel icon, which leaves room for the
    // smoothed edges.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kWarningFill));
    p.drawPath(triangle);
    p.setBrush(QColor(0x1C, 0x1C, 0x1E));
    const qreal cx = box.center().x();
    // The mark scales with the box. At 14 pixels the stroke is 1.82 wide, the bar runs from 5.9 to
    // 10.8 and the dot is centred at 12.48.
    const qreal stroke = box.width() * 0.13;
    p.drawRoundedRect(QRectF(cx - stroke / 2, box.top() + box.height() * 0.35, stroke, box.height() * 0.35),
                      stroke / 2, stroke / 2);
    p.drawEllipse(QPointF(cx, box.top() + box.height() * 0.82), stroke * 0.6, stroke * 0.6);
}

} // namespace velto
