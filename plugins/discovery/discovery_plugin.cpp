/*
 * Bridges an application channel to a DNS-SD back end. Calls come in through
 * DiscoveryHost::handle, which starts or stops browses by id; results go the other way, from the
 * back end's callback through push to encodeService and out as a "services" message. The back end
 * reports through postTo, on the messenger's event loop, so the host needs no lock of its own. The
 * channel's handler holds the host, and the host holds the back end.
 */
#include "plugins/discovery/discovery_plugin.h"

#include "engine/engine.h"

#include <QCborArray>
#include <QCborMap>
#include <QObject>

#include <memory>

namespace velto::plugins {
namespace {

const QString kType = QStringLiteral("type");
const QString kHandle = QStringLiteral("handle");
const QString kServices = QStringLiteral("services");

// The port is tested for presence, not for its value: a service not yet resolved sends null, while
// a resolved port of 0 would still go out as 0.
QCborValue encodeService(const dnssd::Service& s)
{
    QCborArray addresses;
    for (const auto& a : s.addresses)
        addresses.append(QCborMap{{QStringLiteral("family"), a.ipv6 ? 6 : 4},
                                  {QStringLiteral("address"), QString::fromStdString(a.text)}});
    return QCborMap{{QStringLiteral("name"), QString::fromStdString(s.instanceName)},
                    {QStringLiteral("host"), QString::fromStdString(s.hostName)},
                    {QStringLiteral("port"), s.port ? QCborValue(*s.port) : QCborValue(nullptr)},
                    {QStringLiteral("addresses"), addresses}};
}

// Owned by the channel's handler, so it lives as long as the engine's
// messenger and takes the back end down with it.
class DiscoveryHost {
public:
    DiscoveryHost(const engine::MethodChannel& channel, std::unique_ptr<dnssd::Backend> backend)
        : m_channel(channel)
        , m_backend(std::move(backend))
    {
    }

    ~DiscoveryHost()
    {
        // Stop every browse while the back end is still whole.
        m_backend.reset();
    }

    void handle(const engine::MethodCall& call, const engine::MethodChannel::Result& result)
    {
        // Arguments that are no map become an empty one, so a missing type reads as empty text and
        // a missing handle as 0; the checks below cover both.
        const QCborMap args = call.arguments.toMap();
        if (call.method == QLatin1String("startBrowse")) {
            const QString type = args.value(kType).toString();
            if (type.isEmpty() || type.size() > 255) {
                result(engine::MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("type must be a service type")));
                return;
            }
            if (!m_backend) {
                result(engine::MethodResult::error(QStringLiteral("unavailable"), QStringLiteral("no DNS-SD browser")));
                return;
            }
            // The id is only known once startBrowse returns; reports before
            // that cannot happen, since they all come on later turns.
            auto id = std::make_shared<uint64_t>(0);
            *id = m_backend->startBrowse(type.toStdString(), [this, id](const std::vector<dnssd::Service>& services) {
                push(*id, services);
            });
            if (*id == 0) {
                result(engine::MethodResult::error(QStringLiteral("unavailable"), QStringLiteral("the DNS-SD browse could not be started")));
                return;
            }
            // CBOR integers are signed, hence the cast; stopBrowse casts back.
            result(engine::MethodResult::success(QCborValue(qint64(*id))));
            return;
        }
        if (call.method == QLatin1String("stopBrowse")) {
            // 0 is what startBrowse returns on failure, so it can stand for a missing handle.
            // Negative values are dropped too, as the cast to unsigned would turn them into huge
            // ids.
            const qint64 id = args.value(kHandle).toInteger(0);
            if (m_backend && id > 0)
                m_backend->stopBrowse(uint64_t(id));
            // Stopping an unknown or already stopped browse also succeeds, so the application may
            // stop twice.
            result(engine::MethodResult::success());
            return;
        }
        result(engine::MethodResult::notImplemented());
    }

private:
    // Sends the complete list each time, so the application replaces what it holds for this handle
    // instead of merging.
    void push(uint64_t id, const std::vector<dnssd::Service>& services)
    {
        QCborArray list;
        for (const auto& s : services)
            list.append(encodeService(s));
        m_channel.invokeMethod(kServices, QCborMap{{kHandle, qint64(id)}, {kServices, list}});
    }

    engine::MethodChannel m_channel;
    std::unique_ptr<dnssd::Backend> m_backend;
};

// Hands a task from any thread to the event loop of the object's thread.
dnssd::Backend::Post postTo(QObject* context)
{
    // The context outlives the back end, which stops posting before it goes.
    return [context](std::function<void()> task) {
        // Queued even when the caller is already on that thread. A direct call could report before
        // startBrowse has returned its id, and push would then send handle 0.
        QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
    };
}

} // namespace

void installDiscoveryHandler(const engine::MethodChannel& channel, std::unique_ptr<dnssd::Backend> backend)
{
    // The host owns a unique_ptr and cannot be copied; sharing it keeps the lambda copyable, with
    // one host behind all copies.
    auto host = std::make_shared<DiscoveryHost>(channel, std::move(backend));
    channel.setMethodCallHandler([host](const engine::MethodCall& call, engine::MethodChannel::Result result) {
        host->handle(call, result);
    });
}

void registerDiscoveryPluginOn(engine::Messenger* messenger)
{
    installDiscoveryHandler(engine::MethodChannel(messenger, kDiscoveryChannel, engine::Messenger::Side::Host),
                            dnssd::makePlatformBackend(postTo(messenger)));
}

void registerDiscoveryPlugin(engine::PluginRegistrar* registrar)
{
    registerDiscoveryPluginOn(registrar->messenger());
}

} // namespace velto::plugins
