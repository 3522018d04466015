#pragma once

#include "app/link/osc_listener.h"
#include "app/link/osc_subscription.h"
#include "app/link/paced_asks.h"
#include "app/formats/osc_types.h"
#include "app/formats/sprite_image.h"
#include "app/send/bind_once.h"
#include "app/send/sprites/palette_strip.h"
#include "app/send/sprites/palette_entry_dialog.h"
#include "app/send/sprites/sprite_memory.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace velto {

class AppButton;
class CardColumn;
class GridRow;
class NetworkClock;
class NetworkTimer;
class OscBinding;
class Panel;
class RegionChip;
class RotaryKnob;
class ShapeSelection;
template <class T>
class NeumorphicDropdown;

// The "Sprites" tab of the Shape card: for the page's send, a stored sprite
// in region 2, 3 or 4, shown or hidden, moved and scaled, its palette
// edited, and new sprites uploaded. What is chosen per send and region is
// kept in the root's SpriteMemory. Show, move, scale and
// hide are echoed locally so the canvas follows even without a device.
class SpritePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 350;
    static constexpr int kMaxRetries = 8;
    static constexpr int kPaletteSavedMs = 900;
    // The most sprites the store's area can list, their pixels aside: a
    // larger count from the device is no list at all, and nothing is asked.
    static constexpr int kMaxSprites = int((kSpriteAreaSize - kSpriteHeaderSize) / kSpriteEntrySize);
    static constexpr QRgb kShowAccent = 0xFF4E8A62;
    static constexpr int kShowWidth = 104;
    static inline const QList<int> kScales{1, 2, 4};

    explicit SpritePanel(QWidget* parent = nullptr);
    ~SpritePanel() override;

    void bindOnce() { m_bindOnce.run(); }

    int sendNumber() const { return m_send; }
    int region() const { return m_region; }
    const QStringList& names() const { return m_names; }
    bool hasSprites() const { return !m_names.isEmpty(); }
    RegionChip* regionChip(int r) const;
    RegionChip* scaleChip(int scale) const;
    NeumorphicDropdown<int>* spriteDropdown() const { return m_dropdown; }
    AppButton* uploadButton() const { return m_upload; }
    AppButton* showButton() const { return m_show; }
    RotaryKnob* xKnob() const { return m_xKnob; }
    RotaryKnob* yKnob() const { return m_yKnob; }
    Panel* palettePanel() const { return m_palettePanel; }
    PaletteStrip* paletteStrip() const { return m_strip; }
    const std::optional<QByteArray>& palette() const { return m_palette; }
    std::optional<int> paletteSprite() const { return m_paletteSprite; }
    PaletteEntryDialog* editor() const { return m_editor; }

    // The per-region state of the current send and region.
    SpriteRegion spriteRegion() const { return {m_send, m_region}; }
    int sprite() const;
    int x() const;
    int y() const;
    int scale() const;
    bool isLive() const;
    std::optional<int> copper() const;

    // The user's actions.
    void selectRegion(int r);
    void selectSprite(int index);
    void setX(int v);
    void setY(int v);
    void setScale(int s);
    void toggleLive();
    void upload();
    void refresh();

    // The palette editor's actions.
    void editSwatch(int entry);
    void applySwatch(int entry, const QColor& colour, int alpha);
    void setCopper(int entry, bool on);
    // The store's answer to the palette read for sprite `index`: 64 bytes,
    // or none when the store holds no palette for it.
    void paletteRead(int index, std::optional<QByteArray> result);

private:
    // The root's memory; a panel under no root keeps one of its own.
    SpriteMemory& memory() const;
    void bind();
    // The send and the selection of where the panel now is.
    void follow();
    void followSelection();
    void afterFirstFrame();
    void onSel();
    void takeRegion(int r);
    void startRetry();
    void onTick();
    // Asks for every info still missing again, from the first place on.
    void requestMissing();
    // The link's clock, or the system's while the panel has no link.
    std::shared_ptr<NetworkClock> clock();
    void onCount(const OscArgs& args);
    void onInfo(const OscArgs& args);
    void onMoveEcho(const OscArgs& args);
    void onReset(const OscArgs& args);
    void pushShow();
    void sendEchoed(const QString& address, const OscArgs& args);
    void sendPlain(const QString& address, const OscArgs& args);
    void rebuild();
    void buildPositionRow();
    void ensurePalette();
    void pushPaletteLive();
    void persistPalette();
    void paletteReadFailed();


    int m_send = 1;
    int m_region = 2;
    QStringList m_names;
    QSet<int> m_received;
    int m_count = 0;
    bool m_countArrived = false;
    bool m_unreadable = false;
    int m_ticks = 0;
    qsizetype m_receivedAtTick = 0;
    std::unique_ptr<NetworkTimer> m_retry;
    PacedAsks m_asks;
    QPointer<ShapeSelection> m_selection;
    BindOnce m_bindOnce{[this] { bind(); }};

    std::optional<QByteArray> m_palette;
    std::optional<int> m_paletteSprite;
    // The sprite whose read has ended with a result, palette or none: it is
    // not asked again while it stays chosen.
    std::optional<int> m_paletteAnswered;
    bool m_loading = false;

    OscBinding* m_out;

    QList<RegionChip*> m_regionChips;
    QList<RegionChip*> m_scaleChips;
    NeumorphicDropdown<int>* m_dropdown = nullptr;
    AppButton* m_upload = nullptr;
    AppButton* m_show = nullptr;
    Panel* m_palettePanel = nullptr;
    QWidget* m_paletteHost = nullptr;
    QPointer<PaletteStrip> m_strip;
    CardColumn* m_column = nullptr;
    QPointer<GridRow> m_positionRow;
    RotaryKnob* m_xKnob = nullptr;
    RotaryKnob* m_yKnob = nullptr;
    QPointer<PaletteEntryDialog> m_editor;

    friend struct SpritePanelPalette;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
    mutable QPointer<SpriteMemory> m_ownMemory;
};

} // namespace velto
