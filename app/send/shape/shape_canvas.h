#pragma once

// The interactive shape canvas of a send's Shape card: a header with the
// mode's title and its tools, and a drawing surface where the pointer drags
// the shape's handles, the warp-mesh points, the text regions and the
// sprites, and taps select a text region or a sprite in the card's
// ShapeSelection. It mirrors the device's values through its binding.
#include "app/link/frame_tick.h"
#include "app/send/shape/shape_canvas_state.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace velto {

class CanvasToolChip;
class ColorFieldHeader;
class ColorFieldInspector;
class ColorFieldState;
class NetworkClock;
class OpticalCenterText;
class ShapeCanvasBinding;
class ShapeColorField;
class ShapeSelection;
class WarpToolButton;

class ShapeCanvas : public QWidget {
    Q_OBJECT
public:
    // Text positions go out at most this often while a region is dragged.
    static constexpr int kTextThrottleMs = 33;
    // Device values are drawn at most once in this long: the window's frame.
    static constexpr int kFrameUs = int(FrameTick::kFrame.count());

    ShapeCanvas(int send, ShapeCanvasMode mode, QWidget* parent = nullptr);
    ~ShapeCanvas() override;

    int send() const { return m_state.send; }
    ShapeCanvasMode mode() const { return m_state.mode; }
    void setMode(ShapeCanvasMode mode);
    const ShapeCanvasState& state() const { return m_state; }
    ShapeCanvasBinding* binding() const { return m_binding.get(); }

    // The clock of the text throttle and the warp-table poll; set it before
    // the canvas binds.
    void setClock(std::shared_ptr<NetworkClock> clock);
    // The colour field drawn and dragged in colour-field mode; none draws
    // no cells. Send 1's canvas starts with its own.
    void setColorField(ShapeColorField* field);
    // Send 1's own colour field, its header buttons and its point inspector
    // (none on the other sends). They live as long as the canvas, so the
    // points survive switching tabs.
    ColorFieldState* colorFieldState() const { return m_field; }
    ColorFieldHeader* colorFieldHeader() const { return m_fieldHeader; }
    ColorFieldInspector* colorFieldInspector() const { return m_fieldInspector; }

    // Binds to the device once; later calls only look up the selection again.
    void attach();

    // The surface that takes the pointer, in whose coordinates the frame's
    // origin lies.
    QWidget* surface() const;
    CanvasToolChip* moveButton() const { return m_moveButton; }
    WarpToolButton* warpButton() const { return m_warpButton; }
    // The handle drawn highlighted now ("" for none).
    QString hoverHandle() const;
    QString title() const;
    QString overlayHint() const;

protected:
    bool event(QEvent* event) override;

private:
    friend class ShapeCanvasSurface;

    void hover(QPointF local);
    void panStart(QPointF p);
    void panUpdate(QPointF p);
    void dragEnd();
    void tapSelect(QPointF p);
    void textStart(QPointF p);
    void textUpdate(QPointF p);
    void sendTextPos(int i, double x, double y);
    void spriteStart(QPointF p);
    void spriteUpdate(QPointF p);
    void selectWarp(int meshSize);
    void setMeshSize(int n);
    void followSelection();
    void applyTokens();
    void rebuild();
    // After a change from the device: the header if it shows something
    // else now, and the picture at most once a frame.
    void deviceChanged();
    // Sets the header again when what it shows changed.
    void refreshHeader();
    void applyHeader();
    void painted();
    // The frame tick's repaint: only what a crop moved where nothing else
    // moved, else the whole picture.
    void repaintDeviceValues();
    QPointF toFrame(QPointF local) const { return local - m_state.frameOrigin; }

    ShapeCanvasState m_state;
    std::unique_ptr<ShapeCanvasBinding> m_binding;
    std::shared_ptr<NetworkClock> m_clock;
    std::optional<std::chrono::microseconds> m_lastTextSend;
    ShapeColorField* m_colorField = nullptr;
    ColorFieldState* m_field = nullptr;
    ColorFieldHeader* m_fieldHeader = nullptr;
    ColorFieldInspector* m_fieldInspector = nullptr;
    QWidget* m_fieldRow = nullptr;
    QPointer<ShapeSelection> m_followed;
    QMetaObject::Connection m_selectionLink;

    QWidget* m_header = nullptr;
    OpticalCenterText* m_title = nullptr;
    QWidget* m_tools = nullptr;
    CanvasToolChip* m_moveButton = nullptr;
    WarpToolButton* m_warpButton = nullptr;
    OpticalCenterText* m_hint = nullptr;
    QWidget* m_inset = nullptr;
    QWidget* m_surface = nullptr;
    QWidget* m_picture = nullptr;

    // What the header shows, set last.
    struct HeaderView {
        ShapeCanvasMode mode = ShapeCanvasMode::transform;
        QString tool;
        int meshSize = 0;
        bool fieldRow = false;
        QString hint;
        bool operator==(const HeaderView&) const = default;
    };
    std::optional<HeaderView> m_shownHeader;
    // What the last paint showed.
    struct Shown {
        ShapeCanvasState state;
        QString hover;
        std::pair<int, int> selection;
        QSize size;
    };
    std::optional<Shown> m_shown;
    // The picture's repaint for device values, on the window's frame tick.
    FrameRequest m_frame{[this] { repaintDeviceValues(); }};
};

} // namespace velto
