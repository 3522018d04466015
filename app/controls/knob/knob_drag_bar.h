#pragma once

#include "app/controls/knob/knob_painter.h"
#include "app/controls/knob/knob_value_model.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace velto {

// The range end texts of the bar: the knob's decimals and sign flag, the sign
// and whole part padded on the left with spaces, so that on a -50 to 50 knob
// "%.0f" writes -50 and " 50".
QString formatDragBarValue(const KnobValueModel& model, double x);

// The bar's 376 x 16 scale: a dark groove with the amber fill up to the
// value (from 0 for a bipolar knob), notches rising above it at the snap
// points, and edges lit from the knobs' light.
struct DragBarScalePainter {
    static constexpr double kWidth = 376.0;
    static constexpr double kHeight = 16.0;

    double position = 0.0;  // normalised position of the value
    bool bipolar = false;
    double min = 0.0;
    double max = 1.0;
    std::vector<double> snapPoints;  // in value units; placed linearly on the range
    double lightAzimuth = KnobPainter::kLightAzimuth;
    double lightPolar = KnobPainter::kLightPolar;
    QImage noise;  // null when there is none

    // Paints into (0, 0, w, h); the notches reach 4 above it.
    void paint(QPainter& painter, QSizeF size = {kWidth, kHeight}) const;
};

// The bar itself: 400 x 60, the range's end values above the scale.
class KnobDragBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 60;
    static constexpr double kPadX = 12.0;
    static constexpr double kPadY = 8.0;

    explicit KnobDragBar(QWidget* parent = nullptr);

    // What the bar shows: the knob's range, format, value and snap points.
    void setState(const KnobValueModel& model, bool bipolar, const QImage& noise);
    const DragBarScalePainter& scale() const { return m_scale; }
    const QString& minText() const { return m_minText; }
    const QString& maxText() const { return m_maxText; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DragBarScalePainter m_scale;
    QString m_minText;
    QString m_maxText;
};

} // namespace velto
