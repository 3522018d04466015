/*
 * Runs a firmware update from the card's button to the reboot message. A press picks a file,
 * checks its size and header, then hands its path to FirmwareUpload, whose stage and progress
 * signals feed the view while the coroutine waits for the result. Apart from that flow, the
 * section shows the version the device reports and enables the button only while a network is
 * connected. The section can be destroyed during a wait, so the flow holds it through a QPointer
 * and tests that after resuming.
 */
#include "app/system/firmware/firmware_update_section.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/dialogs/file_dialogs.h"
#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/formats/firmware_image.h"
#include "app/system/firmware/firmware_message_dialog.h"
#include "app/system/firmware/firmware_update_view.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {

FirmwareUpdateSection::FirmwareUpdateSection(QWidget* parent)
    : QWidget(parent)
    , m_upload(new FirmwareUpload(this))
    , m_view(new FirmwareUpdateView([this] { auto started = pickAndStart(); }))
    , m_card(new LabeledCard(kTitle, m_view, {.expand = true}))
    , m_network(this,
                {.connected = [this] { onConnected(); },
                 .changed = [this] { refreshButton(); },
                 .attached =
                     [this](Network* network) {
                         m_upload->setNetwork(network);
                         refreshButton();
                     }})
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);

    connect(m_upload, &FirmwareUpload::stageChanged, this, &FirmwareUpdateSection::setStage);
    connect(m_upload, &FirmwareUpload::progressChanged, this, [this](qint64 sent, qint64 total) {
        // A total of 0 would divide by zero; 512 of 2048 gives 0.25.
        m_view->setFraction(total > 0 ? qreal(sent) / qreal(total) : 0);
    });

    auto& registry = OscRegistry::instance();
    const OscParam& version = registry.registerAddress(kVersionAddress);
    m_versionSubscription = OscSubscription(kVersionAddress, OscListener::bind(this, &FirmwareUpdateSection::onFwVersion));
    // A value the registry already holds is shown at once instead of waiting for the next reply.
    if (!version.value().isEmpty())
        onFwVersion(OscArgs(version.value()));

    refreshButton();
    // By the next turn the card sits in its final place under the root.
    QTimer::singleShot(0, this, [this] { m_network.attach(); });
}

FirmwareUpdateSection::~FirmwareUpdateSection() = default;

Network* FirmwareUpdateSection::network() const
{
    return m_network;
}

QString FirmwareUpdateSection::fileNameOf(const QString& path)
{
    // lastIndexOf() gives -1 when a separator is absent, so a bare name is kept whole. Both kinds
    // count on every platform: "C:\fw\a.bin" gives "a.bin".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

bool FirmwareUpdateSection::event(QEvent* event)
{
    // The card can get another parent after the constructor's timer has run, so the network is
    // looked for again.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        m_network.attach();
    return QWidget::event(event);
}

// Also when the card first meets a link already up: pages built after the
// link connected would otherwise show no version all session.
void FirmwareUpdateSection::onConnected()
{
    (void)DeviceRequests(m_network.get()).query(kVersionAddress);
}

// An empty reply keeps the version shown so far, while a blank text or a wrong type clears it.
void FirmwareUpdateSection::onFwVersion(const OscArgs& args)
{
    if (args.isEmpty())
        return;
    // A version is a text, or a number sent for one; a flag, bytes or a
    // number that is not finite is no version at all.
    const OscArg& v = args.first();
    const bool versionLike = v.isString() || v.isInt() || (v.isReal() && std::isfinite(v.toReal()));
    const QString text = versionLike ? v.toText().trimmed() : QString();
    m_version = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    m_view->setVersion(m_version);
}

void FirmwareUpdateSection::setStage(FirmwareStage stage)
{
    if (stage == m_stage)
        return;
    m_stage = stage;
    m_view->setStage(stage);
    // Sent last, so that listeners find the section and its view already at the new stage.
    emit stageChanged(stage);
}

void FirmwareUpdateSection::refreshButton()
{
    // Having no network yet counts as not connected.
    m_view->setButtonEnabled(m_network && m_network->isConnected());
}

QCoro::Task<> FirmwareUpdateSection::pickAndStart()
{
    // A weak pointer and not `this`, as the coroutine goes on after the button's callback has
    // dropped its task object.
    return runPickAndStart(QPointer<FirmwareUpdateSection>(this));
}

QCoro::Task<> FirmwareUpdateSection::runPickAndStart(QPointer<FirmwareUpdateSection> self)
{
    // The button is gone from the start of an upload until its dialog
    // closed; this keeps a second start out all the same.
    if (!self || self->m_busy || self->m_upload->isRunning())
        co_return;
    self->m_busy = true;
    // Clears the flag on every way out, early returns included; if the section is gone there is
    // nothing to clear.
    const auto idleAgain = qScopeGuard([self] {
        if (self)
            self->m_busy = false;
    });

    const OpenFileResult picked =
        co_await fileDialogs().openFile(self, OpenFileRequest{kPickTitle, {}, /*readContents=*/false});
    if (!self)
        co_return;
    if (picked.outcome == DialogOutcome::cancelled)
        co_return;
    // Neither cancelled nor chosen means the picking itself failed; a cancel has already ended
    // silently above.
    if (!picked.chosen()) {
        const QString why = picked.error.isEmpty() ? QStringLiteral("no file dialog") : picked.error;
        co_await showError(self, QStringLiteral("File selection failed: ") + why);
        co_return;
    }
    // The size first: nothing of a file too large for the device is read.
    if (const std::optional<QString> tooLarge = FirmwareUpload::sizeRefusal(QFileInfo(picked.path).size())) {
        co_await showError(self, *tooLarge);
        co_return;
    }
    const bool valid = FirmwareImage::fileHasHeader(picked.path);
    if (!self)
        co_return;
    if (!valid) {
        co_await showError(self, FirmwareImage::kInvalidText);
        co_return;
    }

    self->m_path = picked.path;
    self->m_view->setFileName(fileNameOf(picked.path));
    // Back to 0 so that a new upload does not start from the last one's fraction.
    self->m_view->setFraction(0);
    const FirmwareResult result = co_await self->m_upload->run(picked.path);
    if (!self)
        co_return;
    if (!result.ok()) {
        co_await showError(self, result.error());
        co_return;
    }
    // The stage and file name stay as the upload left them until this message is closed; only then
    // does the card return to idle.
    co_await showFirmwareMessage(self, FirmwareMessageDialog::kRebootTitle, FirmwareMessageDialog::kRebootText);
    if (!self)
        co_return;
    self->setStage(FirmwareStage::idle);
    self->m_path.reset();
    self->m_view->setFileName(std::nullopt);
    self->m_view->setFraction(0);
}

// Errors found before the upload starts, such as a refused size, can come while the stage is not
// error; it is then left alone. After a failed upload the stage returns to idle only once the
// dialog has closed.
QCoro::Task<> FirmwareUpdateSection::showError(QPointer<FirmwareUpdateSection> self, QString message)
{
    co_await showFirmwareMessage(self, FirmwareMessageDialog::kErrorTitle, message);
    if (self && self->m_stage == FirmwareStage::error)
        self->setStage(FirmwareStage::idle);
}

} // namespace velto
