#pragma once

#include "app/system/adc/adc_panel.h"

#include <array>

namespace velto {

// Four window edges of the capture sent together as 4 × int32 on one
// address: start and end of the horizontal (−512 … 511) and vertical
// (−8 … 7) window. The device's values are kept as they come, the knobs
// show them clamped to their ranges, and every turn sends all four.
class AdcWindowCard : public AdcPanel {
    Q_OBJECT
public:
    struct Labels {
        QString hStart, hEnd, vStart, vEnd;
    };

    AdcWindowCard(QString address, Labels labels, QWidget* parent = nullptr);

    const QString& address() const { return m_address; }
    // H start, H end, V start, V end, as held.
    const std::array<int, 4>& values() const { return m_values; }
    const std::array<OscRotaryKnob*, 4>& knobs() const { return m_knobs; }

private:
    void onKnobChanged(int index, double value);
    void onDeviceValue(const OscArgs& args);

    QString m_address;
    std::array<int, 4> m_values{};
    std::array<OscRotaryKnob*, 4> m_knobs{};
};

// "DE Window": the data-enable window, on "/adv/de".
class AdvDeWindowCard : public AdcWindowCard {
    Q_OBJECT
public:
    explicit AdvDeWindowCard(QWidget* parent = nullptr);
};

// "Sync Adjust": the sync window, on "/adv/sync".
class AdvSyncAdjustCard : public AdcWindowCard {
    Q_OBJECT
public:
    explicit AdvSyncAdjustCard(QWidget* parent = nullptr);
};

} // namespace velto
