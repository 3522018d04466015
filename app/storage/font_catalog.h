#pragma once

// The fonts the device has installed, as it reports them on
// "/assets/fonts/count" and "/assets/fonts/info". Asks for the count every
// 1500 ms on the link's clock until every font's info has arrived; a count
// reply at any time that changes the count drops every entry and asks again.
#include "app/link/network.h"
#include "app/link/osc_listener.h"

#include <QList>
#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velto {

struct FontEntry {
    int index = 0;  // the font's place in the device's font directory
    QString family;
    QString variant;
    QList<int> sizes;

    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

class FontCatalog : public QObject {
    Q_OBJECT
public:
    static inline const QString kCountAddress = QStringLiteral("/assets/fonts/count");
    static inline const QString kInfoAddress = QStringLiteral("/assets/fonts/info");
    static constexpr std::chrono::milliseconds kPollInterval{1500};
    // The font store's count is 16 bits; a larger report is cut to it
    // before any place is made or asked for.
    static constexpr int kMaxFonts = 0xFFFF;

    explicit FontCatalog(QObject* parent = nullptr);
    ~FontCatalog() override;

    // Clears the list and (re)starts loading over `network`.
    void loadWith(Network* network);

    bool isLoaded() const;
    QList<FontEntry> entries() const;
    QStringList families() const;
    QList<FontEntry> variantsOf(const QString& family) const;
    std::optional<FontEntry> entryByIndex(int index) const;

    // The handlers the registry calls; public so a reply someone else asked
    // for is handled the same way.
    void onCount(const OscArgs& args);
    void onInfo(const OscArgs& args);

signals:
    void changed();

private:
    void requestCount();
    void onTick();
    int presentCount() const;

    QList<std::optional<FontEntry>> m_table;
    int m_count = 0;
    bool m_countReceived = false;
    bool m_wired = false;
    QPointer<Network> m_network;
    std::unique_ptr<NetworkTimer> m_poll;
    OscListener m_countListener;
    OscListener m_infoListener;
};

} // namespace velto
