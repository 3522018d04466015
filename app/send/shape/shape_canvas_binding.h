#pragma once

// Ties a shape canvas's state to the device: the base path and the send of
// its sprites, the mirrored shape and warp values (cached at once, then
// followed), the warp mesh, the device's warp table with its 66 ms poll,
// the text regions and sprites shown on its send, the resets, and the
// occupancy it writes into the card's ShapeSelection. Listeners go straight
// into the registry; everything goes out through one send-only binding.
#include "app/link/osc_subscription.h"
#include "app/link/paced_asks.h"
#include "app/send/shape/shape_canvas_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace velto {

class NetworkClock;
class NetworkTimer;
class OscBinding;
class ShapeSelection;

// The device's warp table: n × n points as fractions of the frame.
struct WarpTable {
    int size = 0;
    QList<QPointF> points;
};

// A warp-table reply [n, …, …, blob], or none when it is not one: n must be
// a finite whole number of at least 2 and the blob must hold 4n² bytes.
[[nodiscard]] std::optional<WarpTable> decodeWarpTable(const OscArgs& args);

// A number argument as a whole number, truncated and clamped to
// [low, high]; none for anything else, NaN included.
[[nodiscard]] std::optional<int> wholeNumber(const OscArg& arg, int low, int high);

class ShapeCanvasBinding : public QObject {
    Q_OBJECT
public:
    static constexpr int kLutPollMs = 66;
    // Sprite entries asked for and remembered; the device's count is capped here.
    static constexpr int kMaxSprites = 256;

    // `rebuild` repaints the canvas after a change from outside.
    ShapeCanvasBinding(QWidget* canvas, ShapeCanvasState& state, std::function<void()> rebuild);
    ~ShapeCanvasBinding() override;

    // The clock of the warp-table poll; set before the first attach.
    void setClock(std::shared_ptr<NetworkClock> clock);

    // Refreshes the selection on every call; binds on the first.
    void attach();
    // A canvas bound before it had its place, now moved: binds again at the
    // base path of where it is, from what that path holds.
    void follow();
    bool isBound() const { return m_bound; }
    const QString& basePath() const { return m_basePath; }
    int overlaySend() const { return m_overlaySend; }
    ShapeSelection* selection() const { return m_selection; }

    // To the base path + "/" + key, and to an absolute address; both echoed
    // locally, connected or not.
    void send(const QString& key, const OscArgs& args);
    void send3(const QString& address, const OscArgs& args);

    // The canvas calls this after every frame it paints.
    void afterFrame();
    void syncOccupancy();
    // Asks for the warp table when the poll's conditions hold.
    void pollTick();

private:
    void unbind();
    // Device values are held to [low, high], the range of the control that
    // sets them, so that no geometry is derived from an absurd one.
    void bindReal(const QString& key, double ShapeCanvasState::*field, double low, double high);
    void bindShape(const QString& key, double ShapeParams::*field, double low, double high);
    void bindWhole(const QString& key, int low, int high, int ShapeCanvasState::*field);
    // `set` says whether the value changed what the canvas draws.
    void bindNumber(const QString& key, std::function<bool(const OscArg&)> set);
    void bindMesh();
    void bindLut();
    void bindOverlays();
    // Registers the address and a listener, calls `handler` with a cached
    // value at once, and keeps the listener for removal; `handler` says
    // whether the message changed what the canvas draws.
    void listen(const QString& address, std::function<bool(const OscArgs&)> handler, bool query);
    void addListener(const QString& address, const OscListener& listener);
    void query(const QString& address, const OscArgs& args = {});

    void requestLut();
    void queryOverlays();
    void onPresetsReset();
    void onSpriteCount(const OscArgs& args);
    // These say whether the message changed what the canvas draws.
    bool onSpriteInfo(const OscArgs& args);
    bool onSpriteShow(const OscArgs& args);
    bool onSpriteMove(const OscArgs& args);
    bool onSpriteHide(const OscArgs& args);

    QPointer<QWidget> m_canvas;
    ShapeCanvasState& m_state;
    std::function<void()> m_rebuild;
    OscBinding* m_out;
    QPointer<ShapeSelection> m_selection;
    QString m_basePath;
    int m_overlaySend = 1;
    bool m_bound = false;
    bool m_hydrating = false;
    bool m_firstFrameDone = false;
    OscSubscriptions m_listeners;
    QStringList m_queryAddresses;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_lutTimer;
    PacedAsks m_spriteAsks;
};

} // namespace velto
