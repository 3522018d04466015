#pragma once

#include "app/system/adc/adc_panel.h"

namespace velto {

// "Timebase Corrector": the return's TBC switch, sent as a boolean on
// "/return/tbc/enabled". It can be switched only in component sync (the
// device's "/sync_mode"); otherwise it is shown read-only at half opacity.
class ReturnTbcToggle : public AdcPanel {
    Q_OBJECT
public:
    static constexpr double kReadOnlyOpacity = 0.5;

    explicit ReturnTbcToggle(QWidget* parent = nullptr);

    const QString& syncMode() const { return m_syncMode; }
    bool tbcEnabled() const { return m_enabled; }
    bool isEditable() const { return m_syncMode == QLatin1String("component"); }
    OscCheckbox* checkbox() const { return m_box; }
    double opacity() const;

private:
    void takeSyncMode(const OscArgs& args);
    void takeEnabled(const OscArgs& args);
    void refresh();

    QString m_syncMode;
    bool m_enabled = true;
    OscCheckbox* m_box;
    AdcText* m_text;
    AdcVeil* m_fade = nullptr;
};

} // namespace velto
