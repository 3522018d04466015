/*
 * Covers the page with a veil and a warning while send 1 is rotated and send 3 shows a connected
 * input. The constructor seeds rotation, input and connected flags from the registry, then adds
 * listeners that keep them current. Each listener reads its arguments through the interlock
 * functions, stores a changed value and calls refresh(), which sets the mouse handling and asks
 * for a repaint; paintEvent() applies the same isShowingVeil() test. The query to the device is
 * put off to a later event loop turn, and waits for the link if that is down.
 */
#include "app/send/send3_rotation_overlay.h"

#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace velto {
namespace {

// The alpha is a share of 255 rounded to a whole number: 0.35 * 255 + 0.5 = 89.75, cut to 89.
const QColor kVeil(0x4E, 0x4E, 0x4E, int(0.35 * 255 + 0.5));
const QColor kInk(255, 255, 255, int(0.78 * 255 + 0.5));
constexpr int kIcon = 32;
constexpr int kIconGap = 10;

// Null when the registry holds no entry for the address, so the caller keeps its default.
const OscArgs* cached(const QString& address)
{
    const OscParam* p = OscRegistry::instance().allParams().find(address);
    return p ? &p->value() : nullptr;
}

void paintWarningTriangle(QPainter& p, const QRectF& box, const QColor& ink)
{
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top() + 2);
    triangle.lineTo(box.right() - 1, box.bottom() - 3);
    triangle.lineTo(box.left() + 1, box.bottom() - 3);
    triangle.closeSubpath();
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(triangle);
    const double cx = box.center().x();
    // The offsets are fixed pixels that suit a box of kIcon: at 32 high the stroke runs from 11 to
    // 20 and the dot is centred at 24.5.
    p.drawLine(QPointF(cx, box.top() + 11), QPointF(cx, box.bottom() - 12));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(cx, box.bottom() - 7.5), 1.6, 1.6);
}

} // namespace

namespace interlock {

double asDouble(const OscArgs& args)
{
    if (args.isEmpty())
        return 0;
    const OscArg& a = args.first();
    if (a.isNumber())
        return a.toReal();
    bool ok = false;
    const double v = a.isString() ? a.toString().trimmed().toDouble(&ok) : 0;
    return ok && std::isfinite(v) ? v : 0;
}

std::optional<qint64> asInt(const OscArgs& args)
{
    if (args.isEmpty())
        return std::nullopt;
    const OscArg& a = args.first();
    if (a.isInt())
        return a.toInt();
    if (a.isReal()) {
        // -2.7 becomes -2. The limit below stays under 2^63, about 9.22e18, so the cast is
        // defined.
        const double v = std::trunc(a.toReal());
        // Past what an integer holds there is no input number to read.
        if (!std::isfinite(v) || std::abs(v) > 9.0e18)
            return std::nullopt;
        return qint64(v);
    }
    if (!a.isString())
        return std::nullopt;
    bool ok = false;
    // Text must be a whole number: "3.5" gives none, though a real 3.5 gives 3.
    const qint64 v = a.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool asBool(const OscArgs& args)
{
    if (args.isEmpty())
        return false;
    const OscArg& a = args.first();
    if (a.isBool())
        return a.toBool();
    if (a.isNumber())
        return a.toReal() != 0;
    if (!a.isString())
        return false;
    const QString t = a.toString().trimmed().toLower();
    // Text is read more strictly than a number: "2" is false, while the number 2 is true.
    return t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1");
}

} // namespace interlock

QStringList Send3RotationOverlay::watchedAddresses()
{
    // The constructor relies on this order: rotation at 0, send 3's input at 1, and input k's flag
    // at k + 1.
    return {QStringLiteral("/send/1/shape/rotation"), QStringLiteral("/send/3/input"),
            QStringLiteral("/input/1/connected"),     QStringLiteral("/input/2/connected"),
            QStringLiteral("/input/3/connected"),     QStringLiteral("/input/4/connected")};
}

Send3RotationOverlay::Send3RotationOverlay(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("send3RotationOverlay"));
    const QStringList addresses = watchedAddresses();
    auto& registry = OscRegistry::instance();
    for (const QString& a : addresses)
        registry.registerAddress(a);
    if (const OscArgs* v = cached(addresses[0]))
        m_rotation = interlock::asDouble(*v);
    // An unreadable value leaves the input at 0, which is outside 1 to 4 and so keeps the veil
    // off.
    if (const OscArgs* v = cached(addresses[1]); v && interlock::asInt(*v))
        m_input = *interlock::asInt(*v);
    for (int k = 1; k <= 4; ++k) {
        if (const OscArgs* v = cached(addresses[k + 1]))
            m_connected[k] = interlock::asBool(*v);
    }
    m_listeners.add(addresses[0], [this](const OscArgs& args) { onRotation(args); });
    m_listeners.add(addresses[1], [this](const OscArgs& args) { onInput(args); });
    for (int k = 1; k <= 4; ++k)
        m_listeners.add(addresses[k + 1], [this, k](const OscArgs& args) { onConnected(k, args); });
    // Needed even if no value ever changes: a widget takes mouse events by default, so an unveiled
    // layer would block the page.
    refresh();
    scheduleQuery();
}

Send3RotationOverlay::~Send3RotationOverlay() = default;

bool Send3RotationOverlay::inputConnected(int input) const
{
    const auto it = m_connected.find(input);
    return it != m_connected.end() && it->second;
}

bool Send3RotationOverlay::isShowingVeil() const
{
    const bool rotated = std::abs(m_rotation - kUnrotated) > kRotationEpsilon;
    // The range is checked before the cast to int, which could otherwise turn a large 64-bit value
    // into a valid input number.
    const bool activeSource = m_input > 0 && m_input < 5 && inputConnected(int(m_input));
    return rotated && activeSource;
}

void Send3RotationOverlay::onRotation(const OscArgs& args)
{
    const double v = interlock::asDouble(args);
    // A skipped value is not stored, so slow drift adds up against the last kept one and gets
    // through in the end.
    if (std::abs(v - m_rotation) < kRotationEpsilon)
        return;
    m_rotation = v;
    refresh();
}

void Send3RotationOverlay::onInput(const OscArgs& args)
{
    const std::optional<qint64> v = interlock::asInt(args);
    // Unreadable arguments keep the last input, unlike rotation, where they count as 0.
    if (!v || *v == m_input)
        return;
    m_input = *v;
    refresh();
}

void Send3RotationOverlay::onConnected(int input, const OscArgs& args)
{
    const bool v = interlock::asBool(args);
    if (v == inputConnected(input))
        return;
    m_connected[input] = v;
    refresh();
}

void Send3RotationOverlay::refresh()
{
    // Without the veil the layer lets every pointer event through to the page.
    const bool veil = isShowingVeil();
    setAttribute(Qt::WA_TransparentForMouseEvents, !veil);
    update();
}

void Send3RotationOverlay::scheduleQuery()
{
    if (m_queryScheduled)
        return;
    // Not reset afterwards, so one object schedules one query.
    m_queryScheduled = true;
    // On the turn after the page is built, when it is in its place.
    QTimer::singleShot(0, this, [this] { queryOnce(); });
}

void Send3RotationOverlay::queryOnce()
{
    Network* network = SharedObjects::find<Network>(this);
    if (!network)
        return;
    if (!network->isConnected()) {
        // The program starts unconnected: ask once the device is there.
        if (!m_waitingForLink) {
            m_waitingForLink = true;
            // The QPointer turns null if the network is destroyed, and the flag keeps a second
            // connection from being made.
            connect(network, &Network::changed, this, [this, link = QPointer<Network>(network)] {
                if (!m_waitingForLink || !link || !link->isConnected())
                    return;
                m_waitingForLink = false;
                // Disconnected before sending, so that later link changes do not ask again.
                disconnect(link, &Network::changed, this, nullptr);
                sendQueries(link);
            });
        }
        return;
    }
    sendQueries(network);
}

void Send3RotationOverlay::sendQueries(Network* network)
{
    const DeviceRequests requests(network);
    for (const QString& a : watchedAddresses())
        (void)requests.query(a);
}

void Send3RotationOverlay::paintEvent(QPaintEvent*)
{
    if (!isShowingVeil())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kVeil);
    QFont font(QStringLiteral("DINPro"));
    font.setPixelSize(17);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    const QRect area = rect().adjusted(24, 24, -24, -24);
    const QFontMetrics fm(font);
    // Measures the wrapped text at the width it is drawn in; the flags must match those of
    // drawText() below.
    const QRect text = fm.boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, kText);
    const int total = kIcon + kIconGap + text.height();
    // Centres icon, gap and text as one block: with an area 352 high from 24 and text 20 high,
    // total is 62 and top is 24 + 145 = 169.
    const int top = area.top() + (area.height() - total) / 2;
    paintWarningTriangle(p, QRectF(area.center().x() - kIcon / 2.0, top, kIcon, kIcon), kInk);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRect(area.left(), top + kIcon + kIconGap, area.width(), text.height()),
               Qt::AlignHCenter | Qt::TextWordWrap, kText);
}

} // namespace velto
