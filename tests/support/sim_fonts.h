#pragma once

// The device's font catalogue for the simulator: "/assets/fonts/count" and
// "/assets/fonts/info". Replies go back on the request's own address:
//   count []   -> [n]
//   info [i]   -> [i, "family<0x1F>variant<0x1F>sizes"]; nothing past the end
#include "tests/support/device_sim.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto::sim {

class SimFonts : public QObject {
    Q_OBJECT
public:
    explicit SimFonts(QObject* parent = nullptr) : QObject(parent) {}

    // Each font as its info text, "family␟variant␟sizes".
    void setFonts(const QStringList& infos) { m_infos = infos; }
    void addFont(const QString& family, const QString& variant, const QString& sizes);
    // Info requests for these indices get no reply.
    void setSilentIndex(int index, bool silent);
    // Count requests get no reply.
    void setCountSilent(bool silent) { m_countSilent = silent; }
    // Count requests are answered with this count, whatever the fonts.
    void setCountOverride(std::optional<int> count) { m_countOverride = count; }
    // Info requests heard so far.
    int infoRequests() const { return m_infoRequests; }

    bool handle(DeviceSim& sim, const SimMessage& message);

private:
    QStringList m_infos;
    QSet<int> m_silent;
    bool m_countSilent = false;
    std::optional<int> m_countOverride;
    int m_infoRequests = 0;
};

// Adds the font catalogue family to `sim`; it belongs to the simulator.
SimFonts* installFontHandlers(DeviceSim& sim);

} // namespace velto::sim
