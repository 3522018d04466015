#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace velto {

class GradeWheel;
class OpticalCenterText;
class OscRotaryKnob;

// The panel of one tonal zone ("shadows", "midtones", "highlights") under
// a grade base: the title with a reset button, the zone's wheel and arc,
// and its contrast and saturation knobs, bound through the path segments
// to "<grade base>/<zone>/contrast" and ".../saturation".
class GradeZone : public QWidget {
    Q_OBJECT
public:
    // Header line and the space under it, above the wheel.
    static constexpr double kHeaderHeight = 24;
    static constexpr double kHeaderGap = 4;
    static constexpr double kMinWheelSide = 40;

    GradeZone(QString title, QString zone, QString gradeBase, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& zone() const { return m_zone; }
    QString base() const { return m_gradeBase + QLatin1Char('/') + m_zone; }

    GradeWheel* wheel() const { return m_wheel; }
    OscRotaryKnob* contrastKnob() const { return m_contrast; }
    OscRotaryKnob* saturationKnob() const { return m_saturation; }
    QWidget* resetButton() const { return m_reset; }

    // Shift and lift to 0, contrast and saturation to 0.5, each sent and
    // echoed in that order; level and blend are not touched.
    void resetZone();

    // The height of the knob block for a content width W.
    [[nodiscard]] static double knobBlockHeight(double width);
    // The wheel's side in a content area W wide and, when bounded, H high:
    // W when unbounded, else what is left above the knobs, between 40 and
    // W. A zone narrower than 40 gets a wheel as wide as itself.
    [[nodiscard]] static double wheelSideFor(double width, std::optional<double> height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    QString m_title;
    QString m_zone;
    QString m_gradeBase;
    QWidget* m_inset;
    OpticalCenterText* m_titleText;
    QWidget* m_reset;
    GradeWheel* m_wheel;
    OscRotaryKnob* m_contrast;
    OscRotaryKnob* m_saturation;
};

} // namespace velto
