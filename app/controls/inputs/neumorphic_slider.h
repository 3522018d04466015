#pragma once

#include "app/controls/inputs/neumorphic_slider_painter.h"
#include "app/controls/inputs/slider_track.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMouseEvent;
class QPainter;
class QPointingDevice;
class QTouchEvent;

namespace velto {

class NeumorphicSurface;

struct NeumorphicSliderConfig {
    double min = 0.0;
    double max = 1.0;
    double value = 0.0;
    // Called with every new value the user makes.
    std::function<void(double)> onChanged = {};
    double defaultValue = 0.0;  // restored by a double tap
    SliderAxis axis = SliderAxis::horizontal;
    // Slot length; without it a vertical slot is 200 and a horizontal one
    // takes the width its layout gives it.
    std::optional<double> length;
    double trackThickness = 14.0;
    double thumbLength = 36.0;
    int divisions = 10;  // intervals between graduation marks
};

// The linear fader: a sunken slot with graduations, a lit value fill and a
// thumb. A press jumps to the pointer, a drag moves the value by the
// pointer's travel, a double tap restores the default. One pointer drives
// it at a time; any other is ignored until that one is released. It never
// talks to the device: the owner gets every change through onChanged.
class NeumorphicSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr double kUnboundedLength = 200.0;

    explicit NeumorphicSlider(NeumorphicSliderConfig config = {}, QWidget* parent = nullptr);
    ~NeumorphicSlider() override;

    // A rebuild by the owner. Its value is taken unless a pointer is down,
    // in which case the user's value wins.
    void setConfig(NeumorphicSliderConfig config);
    const NeumorphicSliderConfig& config() const { return m_config; }

    double value() const { return m_value; }
    bool isDragging() const { return m_dragging; }
    // The slot length of the last layout.
    double length() const { return m_length; }
    SliderTrack track() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the next paint draws the surface behind the slider itself, so
    // that nothing below it paints.
    bool paintsAlone() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    // Off: every repaint is see-through and Qt paints what lies below, the
    // reference for the pixels of one that paints alone.
    static void setPaintsAloneForTesting(bool alone) { s_paintsAlone = alone; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One pointer: a mouse, or one finger of a touch screen.
    struct PointerKey {
        const QPointingDevice* device = nullptr;
        int id = -1;
        bool operator==(const PointerKey&) const = default;
    };

    bool handleMouse(QMouseEvent* event);
    bool handleTouch(QTouchEvent* event);
    void pointerDown(const PointerKey& key, QPointF pos);
    void pointerMove(const PointerKey& key, QPointF pos);
    void pointerUp(const PointerKey& key);
    void pointerCancel();
    void doubleTap();
    void applyLayout();
    void display(double value, bool dragging);
    SliderPaintState paintState() const;
    // Repaints what changed from `before` to the state now: nothing, the
    // value's old and new place, or everything.
    void repaintFrom(const SliderPaintState& before);
    void paintAloneNext();
    void report(double value);
    double crossSize() const;
    // Copies what lies behind the slider on `behind` with the slot over
    // it, kept as one opaque picture; false where it cannot be kept.
    bool drawBackdrop(QPainter& painter, NeumorphicSurface& behind, const QRegion& exposed);

    // What the backdrop picture was drawn from, in device pixels.
    struct BackdropKey {
        qint64 surfacePicture = 0;
        QPoint at;
        QSize size;
        int scale = 0;
        QImage::Format format = QImage::Format_Invalid;
        SliderPaintState slot;
        bool operator==(const BackdropKey&) const = default;
    };

    NeumorphicSliderConfig m_config;
    SliderSlotPicture m_slot;
    std::optional<BackdropKey> m_backdropKey;
    QImage m_backdrop;
    double m_value = 0.0;
    bool m_dragging = false;
    double m_length = kUnboundedLength;
    std::optional<PointerKey> m_active;
    QPointF m_lastPos;
    QPointF m_pressPos;
    // The press under way is the second of a double tap.
    bool m_doubleTapArmed = false;
    bool m_movedBeyondSlop = false;
    // The last finger tap, for telling double taps on a touch screen.
    std::optional<QPointF> m_lastTouchTapPos;
    quint64 m_lastTouchTapTime = 0;
    static inline bool s_paintsAlone = true;
};

} // namespace velto
