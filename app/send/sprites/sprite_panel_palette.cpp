// The sprite panel's palette: read once per chosen sprite, edited entry by
// entry in the dialog, pushed live while the sprite is shown, and written
// back to the sprite store when the dialog closes.
#include "app/send/sprites/sprite_panel.h"

#include "app/controls/card/labeled_card_message_bar.h"
#include "app/link/device_addresses.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"
#include "app/link/top_level_guard.h"
#include "app/send/sprites/sprite_memory.h"
#include "app/send/sprites/palette_strip.h"
#include "app/controls/dialogs/dialog_runner.h"
#include "app/send/sprites/palette_entry_dialog.h"
#include "app/storage/nor_client.h"
#include "app/storage/sprite_store.h"

namespace velto {

struct SpritePanelPalette {
    static QCoro::Task<> read(QPointer<SpritePanel> panel, QPointer<Network> network, int index)
    {
        const SpriteStore store{NorClient(network.data())};
        RequestResult<std::optional<QByteArray>> result = co_await store.fetchPalette(index);
        if (!result) {
            if (panel)
                panel->paletteReadFailed();
            co_return;
        }
        if (panel)
            panel->paletteRead(index, result.takeValue());
    }

    static QCoro::Task<> save(QPointer<QWidget> host, QPointer<Network> network, int index, QByteArray palette)
    {
        const SpriteStore store{NorClient(network.data())};
        const RequestResult<void> saved = co_await store.savePalette(index, std::move(palette));
        if (!saved) {
            if (host)
                showCardMessage(host, QStringLiteral("Palette save failed"), AppAlertTone::error);
            co_return;
        }
        if (host)
            showCardMessage(host, QStringLiteral("Palette saved"), AppAlertTone::success, SpritePanel::kPaletteSavedMs);
    }
};

void SpritePanel::ensurePalette()
{
    if (!hasSprites() || m_loading)
        return;
    const int index = sprite();
    if (m_palette && m_paletteSprite == index)
        return;
    // A sprite whose palette cannot be read is not asked again on every
    // rebuild; choosing it anew, or showing the tab again, asks again.
    if (m_paletteAnswered == index)
        return;
    m_loading = true;
    spawn(SpritePanelPalette::read(this, SharedObjects::find<Network>(this), index));
}

void SpritePanel::paletteRead(int index, std::optional<QByteArray> result)
{
    m_loading = false;
    m_palette = std::move(result);
    m_paletteSprite = index;
    m_paletteAnswered = index;
    rebuild();
}

void SpritePanel::paletteReadFailed()
{
    m_loading = false;
}

void SpritePanel::editSwatch(int entry)
{
    if (!m_palette || !hasPaletteEntry(*m_palette, entry) || m_editor)
        return;
    const QByteArray& p = *m_palette;
    const int at = entry * 4;
    const QColor colour(paletteFull(quint8(p[at])), paletteFull(quint8(p[at + 3])), paletteFull(quint8(p[at + 2])));
    const int alpha = quint8(p[at + 1]);
    QPointer<SpritePanel> self(this);
    PaletteEntryDialog::Hooks hooks;
    hooks.onEdit = [self, entry](const QColor& c, int a) {
        if (self)
            self->applySwatch(entry, c, a);
    };
    hooks.onCopper = [self, entry] {
        if (self)
            self->setCopper(entry, self->copper() != entry);
    };
    hooks.isCopper = [self, entry] { return self && self->copper() == entry; };
    m_editor = new PaletteEntryDialog(entry, colour, alpha, std::move(hooks), this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_editor, &QDialog::finished, this, [this] { persistPalette(); });
    openDialog(m_editor, this);
}

void SpritePanel::applySwatch(int entry, const QColor& colour, int alpha)
{
    if (!m_palette || !writePaletteEntry(*m_palette, entry, colour, alpha))
        return;
    rebuild();
    pushPaletteLive();
}

void SpritePanel::pushPaletteLive()
{
    if (m_palette && isLive())
        sendPlain(spriteAddresses::kPalette, {m_send, m_region, *m_palette});
}

void SpritePanel::setCopper(int entry, bool on)
{
    const std::optional<int> before = copper();
    memory().edit(spriteRegion()).copper = on ? std::optional<int>(entry) : std::nullopt;
    sendPlain(spriteAddresses::kCopper, {m_send, m_region, entry, on ? 1 : 0});
    if (!on || (before && *before != entry))
        pushPaletteLive();
    rebuild();
}

void SpritePanel::persistPalette()
{
    if (!m_palette || !m_paletteSprite)
        return;
    showCardMessage(this, QStringLiteral("Saving palette…"));
    // The store joins saves that come while one waits for the flash and
    // keeps the latest palette of each sprite, so closes never overlap.
    spawn(SpritePanelPalette::save(window(), SharedObjects::find<Network>(this), *m_paletteSprite, *m_palette));
}

} // namespace velto
