#pragma once

#include "app/controls/card/labeled_card.h"
#include "app/controls/common/arrows_painter.h"
#include "app/link/osc_subscription.h"

#include <QPointer>

#include <array>
#include <memory>

namespace velto {

class InputTile;
class NetworkClock;
class NetworkTimer;
class OverviewSectionBox;
class VideoFormatTile;

// The "System Overview" card: the device's signal flow. Inputs 1-4 above
// sends 1-3 on the left, Out above Return on the right, and arrows for the
// source of each send (read from the registry's "/send/<s>/input") and from
// Return to Out. The diagram is laid out at least 895 wide and scaled down,
// never up, to the width it is given. It sends nothing.
class SystemOverview : public LabeledCard {
    Q_OBJECT
public:
    static constexpr qreal kMinDiagramWidth = 895;
    static constexpr qreal kTileHeight = 100;
    static constexpr qreal kFixedTileWidth = 151;
    static constexpr qreal kMaxTileWidth = 151 * 2.2;
    static constexpr qreal kColumnGap = 60;
    static constexpr int kDebounceMs = 180;
    static constexpr int kSends = 3;
    static constexpr int kInputs = 4;

    explicit SystemOverview(QWidget* parent = nullptr);
    ~SystemOverview() override;

    // The diagram's width for a width available to it, and the width of the
    // input and send tiles in that diagram at grid unit u.
    static qreal diagramWidth(qreal maxWidth);
    static qreal tileWidth(qreal diagramWidth, qreal u);

    InputTile* inputTile(int n) const { return m_inputs[size_t(n - 1)]; }
    VideoFormatTile* sendTile(int s) const { return m_sends[size_t(s - 1)]; }
    VideoFormatTile* outTile() const { return m_out; }
    VideoFormatTile* returnTile() const { return m_return; }
    QWidget* diagram() const { return m_diagram; }

    // The arrows drawn now, in the diagram's unscaled units.
    QList<Arrow> arrows() const { return m_arrows ? *m_arrows : QList<Arrow>(); }
    int arrowUpdates() const { return m_updates; }
    // The layout's numbers: the diagram width, the tile width and the scale.
    qreal laidOutWidth() const { return m_width; }
    qreal laidOutTileWidth() const { return m_tileWidth; }
    qreal diagramScale() const { return m_scale; }
    // A point of a tile's box, as a fraction of its width and height, in the
    // diagram's unscaled units.
    QPointF anchorOf(const QWidget* tile, QPointF fraction) const;

    // The debounce clock; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

signals:
    void arrowsUpdated();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Area;
    class ArrowLayer;

    void layoutDiagram(int areaWidth);
    int heightFor(int areaWidth) const;
    void scheduleArrowUpdate();
    void updateArrows();
    void watchWindow();
    void onMetricsChanged();
    void useClock(std::shared_ptr<NetworkClock> clock);
    int sourceOf(int send) const;
    // What the tiles' places follow from: the diagram and tile widths, the
    // scale and the grid unit.
    std::array<qreal, 4> layoutKey() const;

    Area* m_area;
    QWidget* m_diagram;
    std::array<OverviewSectionBox*, 4> m_sections{};
    std::array<InputTile*, kInputs> m_inputs{};
    std::array<VideoFormatTile*, kSends> m_sends{};
    VideoFormatTile* m_out = nullptr;
    VideoFormatTile* m_return = nullptr;
    ArrowLayer* m_arrowLayer = nullptr;
    ArrowList m_arrows;
    int m_updates = 0;
    bool m_updatePending = false;
    bool m_laidOut = false;
    // An update came while the overview was hidden: a hidden page is not
    // laid out, so its tiles' places were not to be trusted then.
    bool m_arrowsStale = false;
    std::array<qreal, 4> m_arrowsKey{};
    qreal m_width = 0;
    qreal m_tileWidth = 0;
    qreal m_scale = 1;
    QPointer<QWidget> m_window;
    std::shared_ptr<NetworkClock> m_clock;
    bool m_clockGiven = false;
    std::unique_ptr<NetworkTimer> m_debounce;
    // Last, so that they go before the members their listener uses.
    OscSubscriptions m_sourceListeners;
};

} // namespace velto
