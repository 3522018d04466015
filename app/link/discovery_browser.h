#pragma once

// The DNS-SD service browser as discovery sees it. The real one lives in the
// discovery plugin on the host's side and is reached through an engine
// channel; tests put a fake in its place.
#include "engine/method_channel.h"

#include <QCborValue>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velto {

inline const QString kDiscoveryChannel = QStringLiteral("velto/discovery");

struct DiscoveredAddress {
    bool ipv6 = false;
    QString text;  // numeric form
    bool operator==(const DiscoveredAddress&) const = default;
};

// One service as the browser lists it.
struct DiscoveredService {
    QString instanceName;
    QString hostName;
    std::optional<int> port;  // none until resolved
    QList<DiscoveredAddress> addresses;
    bool operator==(const DiscoveredService&) const = default;
};

class ServiceBrowser : public QObject {
    Q_OBJECT
public:
    using Handle = qint64;

    using QObject::QObject;

    // A browse with automatic resolution for both address families; none
    // when it cannot be started.
    virtual QCoro::Task<std::optional<Handle>> startBrowse(QString serviceType) = 0;
    virtual QCoro::Task<> stopBrowse(Handle handle) = 0;
    // The browse's current services, in the browser's order.
    virtual QList<DiscoveredService> services(Handle handle) const = 0;

signals:
    void servicesChanged(qint64 handle);
};

// The browser behind the discovery plugin's channel. The plugin pushes each
// browse's list with "services"; this side keeps the latest one.
class ChannelServiceBrowser : public ServiceBrowser {
    Q_OBJECT
public:
    explicit ChannelServiceBrowser(engine::MethodChannel channel, QObject* parent = nullptr);
    ~ChannelServiceBrowser() override;

    QCoro::Task<std::optional<Handle>> startBrowse(QString serviceType) override;
    QCoro::Task<> stopBrowse(Handle handle) override;
    QList<DiscoveredService> services(Handle handle) const override;

private:
    void onCall(const engine::MethodCall& call, const engine::MethodChannel::Result& result);

    engine::MethodChannel m_channel;
    QHash<Handle, QList<DiscoveredService>> m_services;
    QSet<Handle> m_stopped;
};

// The plugin's "services" arguments as a list; none when they are malformed.
// Lists and texts are capped, since their content comes off the network.
struct ServicesEvent {
    ServiceBrowser::Handle handle = 0;
    QList<DiscoveredService> services;
};
std::optional<ServicesEvent> decodeServicesEvent(const QCborValue& arguments);

} // namespace velto
