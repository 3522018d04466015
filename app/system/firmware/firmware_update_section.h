#pragma once

// The Setup page's "Firmware Update" card: shows the firmware version the
// device reports and uploads an image file chosen by the user, with its
// progress, and a dialog at the end whichever way it ended.
#include "app/link/connection_watch.h"
#include "app/link/osc_subscription.h"
#include "app/system/firmware/firmware_upload.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velto {

class FirmwareUpdateView;
class LabeledCard;
class Network;

class FirmwareUpdateSection : public QWidget {
    Q_OBJECT
public:
    inline static const QString kTitle = QStringLiteral("Firmware Update");
    inline static const QString kVersionAddress = QStringLiteral("/device/fw_version");
    inline static const QString kPickTitle = QStringLiteral("Select Firmware Image");

    explicit FirmwareUpdateSection(QWidget* parent = nullptr);
    ~FirmwareUpdateSection() override;

    FirmwareStage stage() const { return m_stage; }
    const std::optional<QString>& version() const { return m_version; }
    // The chosen image, kept after a failure until the next choice.
    const std::optional<QString>& imagePath() const { return m_path; }
    FirmwareUpload* upload() const { return m_upload; }
    FirmwareUpdateView* view() const { return m_view; }
    LabeledCard* card() const { return m_card; }
    Network* network() const;

    // The button's action: the file dialog, the image check, the upload and
    // its closing dialog. Completes once all of that has ended.
    QCoro::Task<> pickAndStart();

    // The name shown for a path: what follows its last "/" or "\".
    static QString fileNameOf(const QString& path);

signals:
    void stageChanged(velto::FirmwareStage stage);

protected:
    bool event(QEvent* event) override;

private:
    static QCoro::Task<> runPickAndStart(QPointer<FirmwareUpdateSection> self);
    static QCoro::Task<> showError(QPointer<FirmwareUpdateSection> self, QString message);
    void onConnected();
    void onFwVersion(const OscArgs& args);
    void setStage(FirmwareStage stage);
    void refreshButton();

    FirmwareUpload* m_upload;
    FirmwareUpdateView* m_view;
    LabeledCard* m_card;
    FirmwareStage m_stage = FirmwareStage::idle;
    std::optional<QString> m_path;
    std::optional<QString> m_version;
    ConnectionWatch m_network;
    bool m_busy = false;
    // Last, so that it goes before the members its listener uses.
    OscSubscription m_versionSubscription;
};

} // namespace velto
