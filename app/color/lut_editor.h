#pragma once

// The curves area of a page's "Color" card: four tone curves (Y, R, G, B)
// of up to 16 points each, linked or one by one, the grade handles of the
// shadows and midtones under the plot, and the posterizer of send 1.
#include "app/color/lut_curves.h"
#include "app/color/lut_grade.h"
#include "app/color/lut_posterize.h"
#include "app/color/posterize_region_dialog.h"
#include "app/link/osc_subscription.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace velto {

class AppButton;
class LutPlot;
class NetworkClock;
class NetworkTimer;
class OscBinding;
class PosterizeButton;

struct LUTEditorConfig {
    // The editor's own address; empty takes it from the path segments
    // around the editor, on the next turn of the event loop.
    QString address;
    // With a grade base the plot shows the grade handles.
    std::optional<QString> gradeBase;
    // The colour picker of the region dialog; none shows the colour only.
    RegionColorPickerFactory colorPicker;
};

class LUTEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kLockFlashMs = 200;
    static constexpr double kLongPressSlop = 10;
    static constexpr double kMargin = 20;
    static inline const QColor kFlashAccent{0xFF, 0xC1, 0x07};

    explicit LUTEditor(LUTEditorConfig config = {}, QWidget* parent = nullptr);
    ~LUTEditor() override;

    // The one-time set-up: binds, registers and listens, and sends the
    // current channel. Runs by itself on the turn after construction.
    void ensureSetUp();
    // The clock of the long press, the lock flash and the quiet time after
    // a drag; null is the one its root shares. Tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

    QString address() const;
    // Sends the curves and holds device curves off during a drag.
    OscBinding* binding() const { return m_binding; }
    const LutCurves& curves() const { return m_curves; }
    const GradeLevels& grade() const { return m_grade; }
    const PosterizeState& posterize() const { return m_poster; }
    std::optional<GradeHandle> activeHandle() const { return m_activeHandle; }
    bool lockFlash() const { return m_lockFlash; }
    bool hasGradeHandles() const { return m_config.gradeBase.has_value(); }

    LutPlot* plot() const { return m_plot; }
    AppButton* resetButton() const { return m_reset; }
    AppButton* lockButton() const { return m_lock; }
    AppButton* channelButton(LutChannel channel) const { return m_channelButtons[std::size_t(channel)]; }
    PosterizeButton* posterizeButton() const { return m_posterButton; }
    PosterizeRegionDialog* regionDialog() const { return m_dialog; }

    void resetControlPoints();
    // Shows or removes the grade handles; the curves stay as they are.
    void setGradeBase(std::optional<QString> gradeBase);

signals:
    void lockFlashChanged(bool on);

private:
    void setUpHeader();
    void refreshHeader();
    void redraw();

    // Pointer handling of the plot.
    void onPointerDown(QPointF at);
    void onPointerMove(QPointF at);
    void onPointerUp(QPointF at);
    void onPointerCancel();
    void paintPlot(QPainter& canvas, QSizeF size) const;
    QPointF normalize(QPointF at) const;
    double plotW() const;

    void beginInteractionAt(QPointF at);
    void updateInteractionAt(QPointF at);
    void endInteraction();
    void startLongPressTracking(QPointF at);
    void updateLongPressTracking(QPointF at);
    void cancelLongPressTracking();
    void onLongPress();

    void startNearestGradeDrag(QPointF at);
    void updateGradeDrag(QPointF at);
    void sendGradeValue(GradeParam param, double value);
    void onGradeMessage(GradeParam param, const OscArgs& args);

    void pressChannel(LutChannel channel);
    void toggleLinked();
    void sendCurrentChannel();
    void onCurveMessage(LutChannel channel, const OscArgs& args);

    // Posterize.
    QList<double> thresholds() const;
    void togglePosterize();
    void choosePreset(int n, int mode);
    bool inPosterColumn(QPointF at) const;
    void onPosterColumnTap(QPointF at);
    void openRegionDialog(int region);
    void pushPoster();
    void pushBand(int region);
    void pushZebra();
    void sendPoster(const PosterizeMessage& message);

    void listen(const QString& address, OscListener listener);
    void listenToGrade();
    void unlistenGrade();

    LUTEditorConfig m_config;
    OscBinding* m_binding;
    LutCurves m_curves;
    GradeLevels m_grade;
    PosterizeState m_poster;
    std::optional<GradeHandle> m_activeHandle;
    bool m_setUp = false;

    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_longPressTimer;
    std::optional<QPointF> m_longPressStart;
    bool m_longPressFired = false;
    std::unique_ptr<NetworkTimer> m_flashTimer;
    bool m_lockFlash = false;

    AppButton* m_reset = nullptr;
    AppButton* m_lock = nullptr;
    std::array<AppButton*, 4> m_channelButtons{};
    LutPlot* m_plot = nullptr;
    PosterizeButton* m_posterButton = nullptr;
    QPointer<PosterizeRegionDialog> m_dialog;

    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
