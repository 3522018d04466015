#pragma once

#include "app/controls/common/palette.h"

// The upload's progress: a sunken track with an amber bar filled from the
// left over the given fraction, easing to each new fraction over 150 ms.
#include <QVariantAnimation>
#include <QWidget>

namespace velto {

class FirmwareProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kTrackColor = palette::kTrack;
    static constexpr QRgb kFillColor = palette::kProgress;
    static constexpr int kBarHeight = 12;
    static constexpr int kPadding = 3;
    static constexpr int kAnimationMs = 150;

    // Shows `fraction` at once.
    explicit FirmwareProgressBar(qreal fraction = 0, QWidget* parent = nullptr);

    // Clamped to 0 ... 1; a value that is not finite counts as 0. Without
    // `animate` it is drawn at once.
    void setFraction(qreal fraction, bool animate = true);
    qreal fraction() const { return m_target; }
    // The fraction drawn now, on its way to fraction().
    qreal shownFraction() const { return m_shown; }

private:
    class Fill;

    qreal m_target;
    qreal m_shown;
    QVariantAnimation m_animation;
    QWidget* m_fill;
};

} // namespace velto
