/*
 * Keeps the card's tiles and genlock button in step with one ReturnSync value, which both the user
 * and the device change. A tap stores the new value, refreshes the controls and then sends it; a
 * received message is stored by the listeners, which call the same refresh. The mode also decides
 * whether genlock can be toggled, so any change of mode has to go through refresh. The layout
 * class above the card only places the four controls.
 */
#include "app/system/sync/sync_settings_section.h"

#include "app/controls/card/card_content_holder.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/card_body.h"
#include "app/controls/layout/placing_widget.h"
#include "app/link/osc_binding.h"
#include "app/system/sync/sync_tile.h"

#include <QVBoxLayout>

namespace velto {
namespace {

constexpr int kSyncGap = 12;
const QColor kAccent = QColor::fromRgba(palette::kAccent);

// The locked tile on the left (105 parts), the two cable tiles above the
// genlock button on the right (222 parts); the button takes what height is
// left.
class SyncBody : public PlacingWidget {
public:
    SyncBody(SyncTile* locked, SyncTile* component, SyncTile* external, AppButton* button)
        : m_locked(locked), m_component(component), m_external(external), m_button(button)
    {
        // Reparenting makes this widget the Qt owner of all four controls; the card's own pointers
        // to them merely refer.
        for (QWidget* w : {static_cast<QWidget*>(locked), static_cast<QWidget*>(component),
                           static_cast<QWidget*>(external), static_cast<QWidget*>(button)})
            w->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }

    // The height need is the same at every width: the tile's 147, the gap of 12 and the button's
    // own hint.
    QSize sizeHint() const override { return {400, minimumHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return minimumHeight(); }
    QSize minimumSizeHint() const override { return {200, minimumHeight()}; }

protected:
    void place() override
    {
        const qreal w = width();
        // The shares 105 and 222 add up to 327, the width without the gap. At a width of 339 the
        // left tile gets 105 and the right side 222, which splits into 105 + 12 + 105, so all
        // three tiles come out equal.
        const qreal left = (w - kSyncGap) * 105.0 / 327.0;
        const qreal rightX = left + kSyncGap;
        const qreal right = w - rightX;
        const qreal half = (right - kSyncGap) / 2;
        m_locked->setGeometry(QRectF(0, 0, left, SyncTile::kHeight).toRect());
        m_component->setGeometry(QRectF(rightX, 0, half, SyncTile::kHeight).toRect());
        m_external->setGeometry(QRectF(rightX + half + kSyncGap, 0, right - half - kSyncGap, SyncTile::kHeight).toRect());
        const int buttonTop = SyncTile::kHeight + kSyncGap;
        // The button starts at 159 and fills the rest, 61 at a height of 220. If less than its
        // hint is left it keeps the hint and runs past the bottom edge.
        m_button->setGeometry(QRectF(rightX, buttonTop, right, std::max(minimumButton(), height() - buttonTop)).toRect());
    }

private:
    int minimumButton() const { return m_button->sizeHint().height(); }
    int minimumHeight() const { return SyncTile::kHeight + kSyncGap + minimumButton(); }

    SyncTile* m_locked;
    SyncTile* m_component;
    SyncTile* m_external;
    AppButton* m_button;
};

} // namespace

SyncSettingsSection::SyncSettingsSection(QWidget* parent)
    : LabeledCard(QStringLiteral("Return Sync"), cardContentHolder(), {.expand = true}, parent)
{
    setObjectName(QStringLiteral("SyncSettingsSection"));
    // Both addresses are absolute: the binding itself names none.
    m_binding = new OscBinding(this, {}, false);
    m_locked = new SyncTile({.label = QStringLiteral("Sync locked\nto sends"),
                             .onTap = [this] { selectSyncMode(kLocked); }});
    // The highlighted numbers are positions in the cable list: 0 is the first cable here, 3 and 4
    // the last two of the external tile.
    m_component = new SyncTile({.label = QStringLiteral("Component\nsync (Y/G)"),
                                .cables = {QColor::fromRgba(0xFF22AA22), QColor::fromRgba(0xFF2266DD),
                                           QColor::fromRgba(0xFFDD2222)},
                                .highlighted = {0},
                                .onTap = [this] { selectSyncMode(kComponent); }});
    m_external = new SyncTile({.label = QStringLiteral("External H/V\nsync input"),
                               .cables = {QColor::fromRgba(0xFF22AA22), QColor::fromRgba(0xFF2266DD),
                                          QColor::fromRgba(0xFFDD2222), QColor::fromRgba(palette::kBodyText),
                                          QColor::fromRgba(palette::kDisabledText)},
                               .highlighted = {3, 4},
                               .onTap = [this] { selectSyncMode(kExternal); }});
    m_genlock = new AppButton({.label = QStringLiteral("Genlock Sends to Return"),
                               .accent = kAccent,
                               .fill = true,
                               .selectedWhileDisabled = true});
    auto* body = new CardBody(new SyncBody(m_locked, m_component, m_external, m_genlock));
    content()->layout()->addWidget(body);

    // The cached values are not read: the card keeps its start values until
    // the first message or echo.
    m_listeners.applyOnFrame(this);
    // The callback touches all three tiles and the button, so they must exist before the listeners
    // are added.
    m_sync.follow(m_listeners, [this] { refresh(); });
    // Shows the start state, locked and not genlocked, without waiting for a message.
    refresh();
}

SyncSettingsSection::~SyncSettingsSection() = default;

// Stores and shows the mode before sending, so the card does not wait for the device. The text is
// taken as given, not lower-cased: pass one of the three constants, since another text selects no
// tile yet still allows genlock.
void SyncSettingsSection::selectSyncMode(const QString& mode)
{
    m_sync.mode = mode;
    refresh();
    (void)m_binding->sendOsc(OscArg(mode), kSyncMode);
}

void SyncSettingsSection::toggleGenlock()
{
    // Also guards direct calls, which do not pass through the button's handler.
    if (!dacGenlockEnabled())
        return;
    m_sync.genlock = !m_sync.genlock;
    refresh();
    (void)m_binding->sendOsc(OscArg(m_sync.genlock), kDacGenlock);
}

void SyncSettingsSection::refresh()
{
    // The three names differ, so at most one tile is selected; an unknown mode from the device
    // leaves none.
    m_locked->setSelected(m_sync.mode == kLocked);
    m_component->setSelected(m_sync.mode == kComponent);
    m_external->setSelected(m_sync.mode == kExternal);
    // Switching to locked does not clear the genlock value, so the button goes on showing it while
    // it cannot be toggled.
    m_genlock->setSelected(m_sync.genlock);
    if (dacGenlockEnabled())
        m_genlock->setOnPressed([this] { toggleGenlock(); });
    else
        m_genlock->setOnPressed({});
}

} // namespace velto
