/*
 * Builds a row of small buttons and runs their work as coroutines: export reads the page, composes
 * a cube and saves it; import picks a file, packs it, uploads it and then polls the status. The
 * coroutines are static and hold the widget through a QPointer, because it can be destroyed during
 * a wait, so they test it again before touching it. Export and import share one busy flag, which a
 * scope object sets and clears. Polls ignore that flag. Results reach the user as toasts and the
 * owner as signals.
 */
#include "app/color/color_lut_actions.h"

#include "app/controls/common/icons.h"
#include "app/color/color_lut_requests.h"
#include "app/controls/common/tap_button.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/dialogs/file_dialogs.h"
#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"
#include "app/link/top_level_guard.h"
#include "app/storage/nor_client.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QSaveFile>

#include <functional>

namespace velto {
namespace {

// A flat button of the row: it runs `onTap` on a click and is lit under
// the pointer and more while down.
void takeTaps(TapButton* button, std::function<void()> onTap)
{
    // The button is also the connection's context object, so the handler goes away with it.
    QObject::connect(button, &TapButton::clicked, button, std::move(onTap));
    button->setCursor(Qt::PointingHandCursor);
    // With this attribute Qt repaints the button as the pointer enters or leaves; paintHover reads
    // the pointer state only while painting.
    button->setAttribute(Qt::WA_Hover);
}

void paintHover(const TapButton& button, QPainter& p, const QRectF& area, double radius)
{
    if (!button.isDown() && !button.underMouse())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, button.isDown() ? 40 : 20));
    p.drawRoundedRect(area, radius, radius);
}

// A compact icon button: the 15 px icon centred in a small square.
class IconAction final : public TapButton {
public:
    IconAction(Icon icon, const QString& tip, std::function<void()> onTap, QWidget* parent)
        : TapButton(parent)
        , m_icon(icon)
    {
        takeTaps(this, std::move(onTap));
        setToolTip(tip);
        setFixedSize(ColorLutActions::kButtonSide, ColorLutActions::kButtonSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // At a side of 32 the area is 28 by 28 and the radius 32 / 2 - 2 = 14, which makes the
        // highlight a circle.
        paintHover(*this, p, QRectF(rect()).adjusted(2, 2, -2, -2), height() / 2.0 - 2);
        // A double, so that the centring keeps its half pixel: (32 - 15) / 2 is 8.5, not 8.
        const double s = ColorLutActions::kIconSize;
        paintIcon(p, m_icon, QRectF((width() - s) / 2, (height() - s) / 2, s, s), ColorLutActions::kIconColor);
    }

private:
    Icon m_icon;
};

// The active imported LUT: a grain icon and its name, 4 px in on either side.
class LutChip final : public TapButton {
public:
    static constexpr int kInset = 4;
    static constexpr int kGap = 3;

    LutChip(std::function<void()> onTap, QWidget* parent) : TapButton(parent)
    {
        takeTaps(this, std::move(onTap));
        QFont f = font();
        f.setPixelSize(11);
        setFont(f);
    }

    void setName(const QString& name)
    {
        m_name = name;
        setToolTip(QStringLiteral("Imported LUT \"%1\" active — tap to clear").arg(name));
        // The width follows the name, so the layout has to ask for the size hint again.
        updateGeometry();
        update();
    }
    const QString& name() const { return m_name; }

    QSize sizeHint() const override
    {
        const int text = fontMetrics().horizontalAdvance(m_name);
        // A name 40 px wide gives 4 + 15 + 3 + 40 + 4 = 66 px. paintEvent places the icon and the
        // text by the same constants, so the two must change together.
        return {kInset + ColorLutActions::kIconSize + kGap + text + kInset, ColorLutActions::kButtonSide};
    }
    // The same as the hint, so a layout that respects minimum sizes does not squeeze the name.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintHover(*this, p, QRectF(rect()).adjusted(0, 4, 0, -4), 6);
        const double s = ColorLutActions::kIconSize;
        paintIcon(p, Icon::grain, QRectF(kInset, (height() - s) / 2, s, s), ColorLutActions::kChipColor);
        p.setPen(ColorLutActions::kChipColor);
        const QRectF text(kInset + s + kGap, 0, width() - kInset - s - kGap, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_name);
    }

private:
    QString m_name;
};

} // namespace

// Marks the actions busy for as long as one export or import runs, and says
// when it is over, however it ends.
class ColorLutActions::Busy {
public:
    explicit Busy(QPointer<ColorLutActions> actions) : m_actions(std::move(actions))
    {
        if (m_actions)
            m_actions->m_busy = true;
    }
    ~Busy()
    {
        // The widget may have been destroyed while the coroutine waited; then there is no flag to
        // clear and nobody to signal.
        if (!m_actions)
            return;
        // Cleared before the signal, so a slot connected to it can start the next action at once.
        m_actions->m_busy = false;
        emit m_actions->actionFinished();
    }
    // A copy would clear the flag early and emit the signal a second time.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    QPointer<ColorLutActions> m_actions;
};

ColorLutActions::ColorLutActions(int sendNumber, QWidget* parent)
    : QWidget(parent)
    , m_send(sendNumber)
    , m_base(colorBase(sendNumber))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Created hidden; it appears once setActiveLut gets a name.
    m_chip = new LutChip([this] { clearLut(); }, this);
    m_chip->hide();
    row->addWidget(m_chip);
    m_export = new IconAction(Icon::lutExport, QStringLiteral("Export color page as .cube"),
        [this] { exportPage(); }, this);
    row->addWidget(m_export);
    // Elsewhere m_import stays null, and importCube and pollStatus return without doing anything.
    if (m_send == 1) {
        m_import = new IconAction(Icon::lutImport, QStringLiteral("Import .cube 3D LUT"),
            [this] { importCube(); }, this);
        row->addWidget(m_import);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

NorClient ColorLutActions::nor() const
{
    return NorClient(SharedObjects::find<Network>(this));
}

void ColorLutActions::toast(const QString& text, bool failure)
{
    // The bar needs a host around this widget; the signal below goes out with or without one.
    if (BottomBarHost* host = BottomBarHost::of(this)) {
        host->show({.message = text,
            .tone = failure ? AppAlertTone::error : AppAlertTone::success,
            .policy = BarPolicy::replace,
            .durationMs = kToastMs,
            .objectName = QStringLiteral("lutActionsToast")});
    }
    emit toastShown(text);
}

void ColorLutActions::setActiveLut(std::optional<QString> name)
{
    m_active = std::move(name);
    // The constructor stores nothing but a LutChip here, so the cast holds. The member is a plain
    // QWidget because the chip's type is local to this source file.
    auto* chip = static_cast<LutChip*>(m_chip);
    if (m_active)
        chip->setName(*m_active);
    chip->setVisible(m_active.has_value());
    // The size policy is fixed, so when the chip comes, goes or is renamed, the row takes its new
    // size itself and then tells the parent layout.
    adjustSize();
    updateGeometry();
}

void ColorLutActions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_polledOnce)
        return;
    // Set before the poll is queued, so hiding and showing the card again does not ask a second
    // time.
    m_polledOnce = true;
    // Queued, so the request starts from the event loop and not in the middle of the show event.
    QMetaObject::invokeMethod(this, &ColorLutActions::pollStatus, Qt::QueuedConnection);
}

void ColorLutActions::exportPage()
{
    // The flag itself is set by the Busy object at the top of the coroutine, not here.
    if (!m_busy)
        spawn(runExport(this));
}

void ColorLutActions::importCube()
{
    if (m_send == 1 && !m_busy)
        spawn(runImport(this));
}

void ColorLutActions::pollStatus()
{
    if (m_send == 1)
        spawn(runPoll(this));
}

void ColorLutActions::clearLut()
{
    Network* network = SharedObjects::find<Network>(this);
    // No reply is waited for: once the request is accepted, the chip is hidden. Without a network
    // the query is skipped and the case counts as not sent.
    const bool sent = network && DeviceRequests(network).query(m_base + QStringLiteral("/lut3d/enable"), OscArgs{0});
    // The chip says what the device runs; a disable that never left changes nothing.
    if (!sent) {
        toast(QStringLiteral("clear failed: Not connected"), true);
        return;
    }
    toast(QStringLiteral("imported LUT cleared — grade wheels re-engaged"));
    setActiveLut(std::nullopt);
}

QCoro::Task<> ColorLutActions::runExport(QPointer<ColorLutActions> self)
{
    const Busy busy(self);
    // Copied out before the first wait, since the widget may be gone after it; the cube's title
    // uses the number before self is tested again.
    const int send = self->m_send;
    const QString base = self->m_base;
    const NorClient client = self->nor();
    self->toast(QStringLiteral("reading colour state…"));

    std::optional<QString> failure;
    // Only send 1 has its grade zones read; for the others the page keeps the default zones, which
    // leave the colours as they are.
    auto read = readColorPage(client, base, send == 1);
    const RequestResult<lut::ColorPageValues> values = co_await std::move(read);
    // The toast tells a request's failure by its message alone.
    if (!values) {
        failure = values.error();
    } else {
        const lut::ColorPageValues& page = values.value();
        const lut::CubeLut cube = lut::composeColorCube(page, QStringLiteral("VELTO send %1 color page").arg(send));
        // Nobody is left to ask where the file goes.
        if (!self)
            co_return;
        SaveFileRequest request;
        request.title = QStringLiteral("Export color page as .cube");
        request.suggestedName = QStringLiteral("velto-send%1.cube").arg(send);
        auto ask = fileDialogs().saveFile(self, request);
        const SaveFileResult chosen = co_await std::move(ask);
        // A dialog closed without a choice matches neither branch: no toast appears, yet Busy
        // still reports the end.
        if (chosen.outcome == DialogOutcome::failed) {
            failure = chosen.error;
        } else if (chosen.chosen()) {
            // Written beside the target and renamed over it: an earlier
            // file is never left half replaced.
            QSaveFile file(chosen.path);
            // The calls run left to right and stop at the first failure. Only commit() puts the
            // file in place; if it is not reached, QSaveFile discards what was written. The save
            // does not need the widget, only the toast after it does.
            if (!file.open(QIODevice::WriteOnly) || file.write(cube.format()) < 0 || !file.commit())
                failure = file.errorString();
            else if (self)
                self->toast(QStringLiteral("exported ") + chosen.path);
        }
    }
    if (failure && self)
        self->toast(QStringLiteral("export failed: ") + *failure, true);
}

QCoro::Task<> ColorLutActions::runImport(QPointer<ColorLutActions> self)
{
    const Busy busy(self);
    const QString base = self->m_base;
    const NorClient client = self->nor();

    OpenFileRequest request;
    request.title = QStringLiteral("Import 3D LUT (.cube)");
    // The file is read as a stream below, never whole.
    request.readContents = false;
    auto ask = fileDialogs().openFile(self, request);
    const OpenFileResult file = co_await std::move(ask);
    if (!self)
        co_return;
    // A file can be chosen and still carry an error, so both cases count as a failed import.
    if (file.outcome == DialogOutcome::failed || (file.chosen() && !file.error.isEmpty())) {
        self->toast(QStringLiteral("import failed: ") + file.error, true);
        co_return;
    }
    if (!file.chosen())
        co_return;
    // Reading and packing run to the end right here, before any request goes out, so a refused
    // file leaves the device's flash untouched.
    const Lut3dUploadResult prepared = prepareLut3dUpload(file.path);
    if (!prepared.ok()) {
        self->toast(QStringLiteral("import failed: ") + prepared.error(), true);
        co_return;
    }
    const Lut3dUpload& upload = prepared.value();
    self->toast(QStringLiteral("uploading \"%1\" (%2^3 → 17^3)…").arg(upload.name).arg(upload.sourceSize));

    auto write = writeLut3d(client, base, upload.blob);
    const RequestResult<void> written = co_await std::move(write);
    if (!self)
        co_return;
    if (!written) {
        self->toast(QStringLiteral("import failed: ") + written.error(), true);
        co_return;
    }
    self->toast(QStringLiteral("LUT \"%1\" active — grade wheels are bypassed").arg(upload.name));
    // The chip is set from the device's own status, not from the name just uploaded. After a
    // successful import actionFinished is therefore emitted twice, by Busy and by the poll.
    self->pollStatus();
}

QCoro::Task<> ColorLutActions::runPoll(QPointer<ColorLutActions> self)
{
    const QString base = self->m_base;
    auto ask = queryLut3dStatus(self->nor(), base);
    const Lut3dStatus status = co_await std::move(ask);
    if (!self)
        co_return;
    // A valid status without a name hides the chip; an invalid one leaves it as it was. The signal
    // below follows in both cases.
    if (status.valid)
        self->setActiveLut(status.active);
    emit self->actionFinished();
}

} // namespace velto
