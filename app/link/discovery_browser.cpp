/*
 * Turns the plugin's CBOR messages into bounded lists of services and keeps the latest list for
 * each browse. A handle enters m_services once the start call has answered and leaves it before
 * the stop call goes out, so an entry there means that reports for it are wanted. Reports come in
 * through the channel's call handler, are decoded and compared with the stored list, and are
 * announced by servicesChanged only when they differ. Listeners then fetch the list through
 * services().
 */
#include "app/link/discovery_browser.h"

#include <QCborArray>
#include <QCborMap>
#include <QPointer>

namespace velto {
namespace {

// Everything here comes off the local network through the plugin.
constexpr qsizetype kMaxServices = 64;
constexpr qsizetype kMaxAddresses = 16;
// Counted in QString's UTF-16 units, and applied to address texts as well as names.
constexpr qsizetype kMaxNameLength = 255;

const QString kStartBrowse = QStringLiteral("startBrowse");
const QString kStopBrowse = QStringLiteral("stopBrowse");
const QString kTypeKey = QStringLiteral("type");
const QString kHandleKey = QStringLiteral("handle");

// An absent or null field is acceptable and reads as empty; a wrong type or an over-long text
// returns false. In the over-long case `out` already holds the text, so the result must be checked
// before it is used.
bool textField(const QCborMap& m, const QString& key, QString* out)
{
    const QCborValue v = m.value(key);
    if (v.isUndefined() || v.isNull()) {
        out->clear();
        return true;
    }
    if (!v.isString())
        return false;
    *out = v.toString();
    return out->size() <= kMaxNameLength;
}

// Only a non-map entry or a malformed name or host rejects the whole service. A bad port or
// address costs just that part: with port 70000 the service stays, but without a port, and
// devicesFromServices then passes over it.
std::optional<DiscoveredService> decodeService(const QCborValue& value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap m = value.toMap();
    DiscoveredService s;
    if (!textField(m, QStringLiteral("name"), &s.instanceName) || !textField(m, QStringLiteral("host"), &s.hostName))
        return std::nullopt;
    const QCborValue port = m.value(QStringLiteral("port"));
    // A port outside 1..65535 cannot be connected to: treat it as unresolved.
    if (port.isInteger() && port.toInteger() >= 1 && port.toInteger() <= 65535)
        s.port = int(port.toInteger());
    const QCborArray addresses = m.value(QStringLiteral("addresses")).toArray();
    for (const QCborValue& a : addresses) {
        // Counts the addresses kept, so skipped entries do not use up the cap.
        if (s.addresses.size() == kMaxAddresses)
            break;
        // An entry that is not a map becomes an empty one here, gets family 0 and is skipped
        // below.
        const QCborMap am = a.toMap();
        const qint64 family = am.value(QStringLiteral("family")).toInteger(0);
        QString text;
        if ((family != 4 && family != 6) || !textField(am, QStringLiteral("address"), &text) || text.isEmpty())
            continue;
        s.addresses.append(DiscoveredAddress{family == 6, text});
    }
    return s;
}

} // namespace

// The handle and the array must both be there with the right types. A malformed service inside the
// array is left out and the others are kept.
std::optional<ServicesEvent> decodeServicesEvent(const QCborValue& arguments)
{
    if (!arguments.isMap())
        return std::nullopt;
    const QCborMap m = arguments.toMap();
    const QCborValue handle = m.value(QStringLiteral("handle"));
    const QCborValue services = m.value(QStringLiteral("services"));
    if (!handle.isInteger() || !services.isArray())
        return std::nullopt;
    ServicesEvent event;
    event.handle = handle.toInteger();
    for (const QCborValue& v : services.toArray()) {
        if (event.services.size() == kMaxServices)
            break;
        if (auto s = decodeService(v))
            event.services.append(std::move(*s));
    }
    return event;
}

ChannelServiceBrowser::ChannelServiceBrowser(engine::MethodChannel channel, QObject* parent)
    : ServiceBrowser(parent)
    , m_channel(std::move(channel))
{
    // The handler outlives no check on the browser: through the QPointer, a call that comes after
    // its destruction is declined instead of reaching a dead object.
    QPointer<ChannelServiceBrowser> self(this);
    m_channel.setMethodCallHandler([self](const engine::MethodCall& call, engine::MethodChannel::Result result) {
        if (!self) {
            result(engine::MethodResult::notImplemented());
            return;
        }
        self->onCall(call, result);
    });
}

ChannelServiceBrowser::~ChannelServiceBrowser()
{
    m_channel.setMethodCallHandler({});
}

QCoro::Task<std::optional<ServiceBrowser::Handle>> ChannelServiceBrowser::startBrowse(QString serviceType)
{
    // The browser may be destroyed while the call is pending. The channel is therefore copied into
    // the coroutine, and `self` is tested before a member is touched again.
    QPointer<ChannelServiceBrowser> self(this);
    const engine::MethodChannel channel = m_channel;
    // Built apart from the co_await: g++ 12 trips over literals in there.
    QCborMap args;
    args.insert(kTypeKey, serviceType);
    const engine::MethodResult r = co_await channel.call(kStartBrowse, args);
    if (!self || !r.ok() || !r.value.isInteger())
        co_return std::nullopt;
    const Handle handle = r.value.toInteger();
    // The empty entry is what lets onCall accept reports for this handle.
    self->m_services.insert(handle, {});
    co_return handle;
}

QCoro::Task<> ChannelServiceBrowser::stopBrowse(Handle handle)
{
    // Removed before the wait, so that onCall drops reports arriving while the stop is pending.
    // After the wait no member is used, which is why there is no QPointer here.
    m_services.remove(handle);
    const engine::MethodChannel channel = m_channel;
    QCborMap args;
    args.insert(kHandleKey, handle);
    co_await channel.call(kStopBrowse, args);
}

QList<DiscoveredService> ChannelServiceBrowser::services(Handle handle) const
{
    return m_services.value(handle);
}

void ChannelServiceBrowser::onCall(const engine::MethodCall& call, const engine::MethodChannel::Result& result)
{
    if (call.method != QLatin1String("services")) {
        result(engine::MethodResult::notImplemented());
        return;
    }
    const auto event = decodeServicesEvent(call.arguments);
    if (!event) {
        result(engine::MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("malformed services")));
        return;
    }
    // Well-formed reports are acknowledged before the handle is looked up, so one for a stopped
    // browse still counts as a success.
    result(engine::MethodResult::success());
    // Reports for a browse that was stopped meanwhile are old news.
    auto it = m_services.find(event->handle);
    if (it == m_services.end())
        return;
    if (*it == event->services)
        return;
    *it = event->services;
    // Comes last because slots read the stored list, and a slot that stops the browse removes the
    // entry `it` points to.
    emit servicesChanged(event->handle);
}

} // namespace velto
