#pragma once

#include "app/controls/layout/grid_provider.h"

class QScrollArea;

namespace velto {

class AboutSection;
class DeviceDiagnosticsSection;
class FileManagementSection;
class FirmwareUpdateSection;
class FrontPanelSection;
class NetworkSetupSection;

// The Setup page: About across the top; Network Setup beside the
// Configuration card with Front Panel and Firmware Update under it; the
// device's Diagnostics across the foot. `active` is true while its
// destination is selected; only the diagnostics poll depends on it.
class SetupPage : public GridProvider {
    Q_OBJECT
public:
    explicit SetupPage(QWidget* parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    FileManagementSection* configuration() const { return m_configuration; }
    FirmwareUpdateSection* firmware() const { return m_firmware; }
    AboutSection* about() const { return m_about; }
    NetworkSetupSection* networkSetup() const { return m_network; }
    FrontPanelSection* frontPanel() const { return m_frontPanel; }
    DeviceDiagnosticsSection* diagnostics() const { return m_diagnostics; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTokens();

    bool m_active = false;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_right;
    FileManagementSection* m_configuration;
    FirmwareUpdateSection* m_firmware;
    AboutSection* m_about;
    NetworkSetupSection* m_network;
    FrontPanelSection* m_frontPanel;
    DeviceDiagnosticsSection* m_diagnostics;
};

} // namespace velto
