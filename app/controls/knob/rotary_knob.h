#pragma once

#include "app/controls/knob/knob_face.h"
#include "app/controls/knob/knob_painter.h"
#include "app/controls/knob/knob_value_model.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/text/text_style.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velto {

class KnobDragOverlay;
class KnobEditorState;
class KnobGesture;
class KnobValueEditor;
class NeumorphicSurface;

// Everything a knob is built with, in the order callers usually give it.
struct RotaryKnobConfig {
    double min = 0.0;
    double max = 1.0;
    double value = 0.0;
    QString format = QStringLiteral("%.2f");
    QString label;                       // caption; empty means none
    std::optional<double> defaultValue;  // what a long press restores
    bool bipolar = false;                // arc drawn from the position of 0
    SnapConfig snapConfig;
    std::vector<MappingSegment> segments;  // empty means linear
    double diameter = 66.0;
    bool integer = false;
    std::vector<double> allowedValues;   // when non-empty, the only values taken
    std::optional<TextStyle> labelStyle;  // else the grid's label style, else white 14 px
    QString oscAddress;                  // only shown by the drag bar; the knob never sends
};

// The value knob: dragged horizontally, 400 px for the whole travel. A long
// press restores the default value, a double tap pins the drag bar open with
// the value ready to type, and Control held during a drag bypasses the snap
// points. A tap on the centre value edits it in place.
//
// The knob never talks to the device. It reports user changes (drag, long
// press, typed value) through changed().
class RotaryKnob : public PlacingWidget, public KnobFace {
    Q_OBJECT
public:
    enum class KnobState {
        idle,      // no gesture
        armed,     // a pan began but has not yet moved more than 3 px sideways
        dragging,  // the value follows the pointer
    };
    Q_ENUM(KnobState)

    static constexpr double kDragPixels = 400.0;
    static constexpr double kDragStartPixels = 3.0;

    explicit RotaryKnob(RotaryKnobConfig config = {}, QWidget* parent = nullptr);
    ~RotaryKnob() override;

    // A rebuild with new fields. The value is taken only when it differs
    // from the previous config's value; a change of range, format or integer
    // mode alone leaves the current value as it is.
    void setConfig(RotaryKnobConfig config);
    const RotaryKnobConfig& config() const { return m_config; }
    // Moves the value alone; the rest of the config stays as it is.
    void setValue(double value);

    double value() const { return m_model.value(); }
    const KnobValueModel& model() const override { return m_model; }
    KnobState pointerState() const { return m_state; }
    bool isPinned() const { return m_pinned; }
    bool isSnapCaptured() const { return m_model.capturedPoint().has_value(); }
    // The formatted value as the centre shows it.
    QString valueText() const;
    // The painter for the current state at a device pixel ratio; the drag
    // bar's copy of the knob draws with the same one.
    KnobPainter painterFor(double devicePixelRatio) const;
    // Paints the knob at the top of a column `width` wide, and the caption
    // under it raised by `captionLift`: 4 here, 0 in the drag bar's copy.
    void paintFace(QPainter& painter, double width, double captionLift) const override;

    // What the drag bar shows.
    QWidget* faceWidget() override { return this; }
    double faceDiameter() const override { return m_config.diameter; }
    QRectF knobRect() const override;
    bool isBipolar() const override { return m_config.bipolar; }
    const QImage& noiseImage() const override { return m_noise; }
    QString shownAddress() const override { return m_config.oscAddress; }

    // The drag bar, while it is shown.
    KnobDragOverlay* dragBar() const { return m_overlay.get(); }
    // The centre editor on the knob itself.
    KnobValueEditor* valueEditor() const { return m_editor; }
    // The centre editor's text and flags, shared by the knob's own editor
    // and the one in the drag bar.
    KnobEditorState& editorState() const override { return *m_editorState; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the knob's next repaint paints the surface behind it, so that
    // it reaches none of the widgets below.
    bool paintsAlone() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    // Off: every knob paints see-through, as a reference for the pictures.
    static void setPaintsAloneForTesting(bool alone) { s_paintsAlone = alone; }

signals:
    // After every user change (drag update, long press), also when the
    // value stayed the same.
    void changed(double value);
    // A pan turned into a drag; the drag bar shows from here.
    void gestureStarted();
    // A drag ended (the pan that carried it was released).
    void gestureEnded();
    // A double tap pinned the drag bar open, or a double tap or a commit
    // unpinned it.
    void pinnedChanged(bool pinned);
    // The drag bar is about to be made; the owner can still fix its address.
    void aboutToShowDragBar();

protected:
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    void applyConfigToModel();
    void onPanStart(QPointF windowPos);
    void onPanUpdate(QPointF windowPos, Qt::KeyboardModifiers modifiers);
    void onPanEnd();
    void resetToDefault();
    void onDoubleTap();
    void onTap(QPointF windowPos);
    void onEditorCommitted(double typed);
    void unpin();
    void showDragBar();
    void removeDragBar();
    void rebuildDragBar();
    void placeEditor();
    TextStyle captionStyle() const;
    double captionHeight() const;
    struct Caption;
    // The caption's face and line for `style`, kept while it stays.
    Caption& captionFor(const TextStyle& style) const;
    // The picture of the dial, by what makes it.
    KnobPictureKey dialKey() const;
    KnobPictureKey dialKey(double devicePixelRatio) const;
    // Repaints the dial alone, and only when its picture is no longer the
    // one of `before`; the knob paints alone when the dial or the centre
    // text (`textBefore`) changed.
    void updateDial(const KnobPictureKey& before, const QString& textBefore);
    // What of the dial a change of its picture repaints: where the two
    // pictures differ when both are at hand, else all of it.
    QRect changedDialArea(const KnobPictureKey& before, const KnobPictureKey& after);
    // The device pixels where the pictures of two keys differ, none when
    // they are the same; unknown while either picture is not at hand.
    std::optional<std::optional<QRect>> dialDifference(const KnobPictureKey& before, const KnobPictureKey& after);
    // The face for a repaint of `reached` alone (null: all of it), its
    // pictures at `dpr`.
    void paintFace(QPainter& painter, double width, double captionLift, const QRegion* reached,
                   double dpr) const;
    // The pixel ratio the face's pictures are drawn at on `painter`.
    static double faceRatio(const QPainter& painter);
    // The next paint draws the surface behind the knob itself, when it can.
    void paintAloneNext();

    RotaryKnobConfig m_config;
    KnobValueModel m_model;
    KnobGesture* m_gesture;
    QImage m_noise;
    KnobState m_state = KnobState::idle;
    double m_startPosition = 0.0;
    double m_startX = 0.0;
    bool m_pinned = false;
    KnobEditorState* m_editorState = nullptr;
    KnobValueEditor* m_editor = nullptr;
    std::unique_ptr<KnobDragOverlay> m_overlay;
    mutable std::unique_ptr<Caption> m_caption;
    // What of the dial waits for the next paint.
    QRect m_dialDirty;
    class DialDifferences;
    // Where the pictures of two keys differ, kept: a key draws the same
    // picture every time, and a stream brings the same pairs back.
    std::unique_ptr<DialDifferences> m_dialDifferences;
    // While set, what of the centre asked to be repainted.
    std::optional<QRect> m_heldCentre;
    // The pixel ratio of the last paint on the knob itself.
    std::optional<double> m_paintedRatio;
    static inline bool s_paintsAlone = true;
};

} // namespace velto
