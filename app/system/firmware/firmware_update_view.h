#pragma once

// What the firmware card shows, from the values it is given: the version row
// and, below it, either the "Firmware Update" button (idle, error) or the
// file name over the progress bar (uploading, finalizing, done).
#include "app/system/firmware/firmware_upload.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace velto {

class AppButton;
class FirmwareLineText;
class FirmwareProgressBar;

class FirmwareUpdateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAreaHeight = 46;
    static constexpr QRgb kVersionColor = 0xFFE9E9EC;
    inline static const QString kCaption = QStringLiteral("FIRMWARE");
    inline static const QString kNoVersion = QStringLiteral("\u2014");
    inline static const QString kButtonLabel = QStringLiteral("Firmware Update");

    explicit FirmwareUpdateView(std::function<void()> onUpdate, QWidget* parent = nullptr);

    // Absent or empty shows "—".
    void setVersion(const std::optional<QString>& version);
    void setStage(FirmwareStage stage);
    void setFileName(const std::optional<QString>& name);
    void setFraction(qreal fraction);
    // The button's action is there only while enabled.
    void setButtonEnabled(bool enabled);

    QString versionText() const;
    QString fileNameText() const;
    FirmwareStage stage() const { return m_stage; }
    bool showsProgress() const;
    AppButton* button() const { return m_button; }
    FirmwareProgressBar* progressBar() const { return m_bar; }

protected:
    bool event(QEvent* event) override;

private:
    void applyTokens();

    std::function<void()> m_onUpdate;
    FirmwareStage m_stage = FirmwareStage::idle;
    FirmwareLineText* m_caption;
    FirmwareLineText* m_version;
    FirmwareLineText* m_fileName;
    AppButton* m_button;
    FirmwareProgressBar* m_bar;
    QStackedLayout* m_area;
};

} // namespace velto
