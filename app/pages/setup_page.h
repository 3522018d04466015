#pragma once

#include <QWidget>

namespace velto {

class FileManagementSection;
class FirmwareUpdateSection;

// The Setup page; `active` is true while its destination is selected. It
// holds the "Configuration" and "Firmware Update" cards.
class SetupPage : public QWidget {
    Q_OBJECT
public:
    explicit SetupPage(QWidget* parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    FileManagementSection* configuration() const { return m_configuration; }
    FirmwareUpdateSection* firmware() const { return m_firmware; }

private:
    bool m_active = false;
    FileManagementSection* m_configuration;
    FirmwareUpdateSection* m_firmware;
};

} // namespace velto
