#pragma once

// The fonts the device has installed, as it reports them on
// "/assets/fonts/count" and "/assets/fonts/info". Asks for the count every
// 1500 ms on the link's clock until every font's info has arrived; a count
// reply at any time that changes the count drops every entry and asks again.
// Infos are asked for a few at a time and spaced out, however many fonts
// the device claims, so a large count cannot flood the link.
#include "app/link/device_addresses.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_subscription.h"
#include "app/formats/font_table.h"

#include <QList>
#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velto {

class FontCatalog : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{1500};
    static constexpr int kMaxFonts = FontTable::kMaxFonts;
    // Info requests waiting for their replies at one time, and the least
    // time between two of them.
    static constexpr int kMaxInFlight = 8;
    static constexpr std::chrono::milliseconds kAskSpacing{10};

    explicit FontCatalog(QObject* parent = nullptr);
    ~FontCatalog() override;

    // Clears the list and (re)starts loading over `network`.
    void loadWith(Network* network);

    bool isLoaded() const;
    QList<FontEntry> entries() const;
    QStringList families() const;
    QList<FontEntry> variantsOf(const QString& family) const;
    std::optional<FontEntry> entryByIndex(int index) const;
    // Why the list cannot be read, when the device's count is not one its
    // font store could hold; nothing otherwise.
    const std::optional<QString>& problem() const { return m_table.problem(); }

    // The handlers the registry calls; public so a reply someone else asked
    // for is handled the same way.
    void onCount(const OscArgs& args);
    void onInfo(const OscArgs& args);

signals:
    void changed();

private:
    void requestCount();
    void onTick();
    // Asks for the next missing info when the window and the spacing allow,
    // and comes back when they will.
    void askMore();

    FontTable m_table;
    std::optional<std::chrono::microseconds> m_lastAsk;
    QPointer<Network> m_network;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_poll;
    std::unique_ptr<NetworkTimer> m_pace;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_subscriptions;
};

} // namespace velto
