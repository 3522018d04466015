#pragma once

#include "app/controls/common/bounded_cache.h"
#include "app/controls/common/palette.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace velto {

// The product's emblem in a 100 x 60 design space: a dark rounded plate
// with a groove along three routes (the main route from the upper right to
// a junction in the lower middle, and two mirrored branches from there),
// along which an amber light runs, fills the emblem and fades out.
class VeMarkPainter {
public:
    static constexpr qreal kWidth = 100;
    static constexpr qreal kHeight = 60;
    static constexpr qreal kMainShare = 0.66; // of the head's run spent on the main route

    struct Phases {
        qreal head;           // 0..1: how far the light has run
        qreal fade;           // 1 = fully lit, 0 = gone
        qreal mainFraction;   // lit fraction of the main route
        qreal branchFraction; // lit fraction of each branch
    };

    explicit VeMarkPainter(qreal progress, const QColor& color = QColor::fromRgba(palette::kAccent),
                           qreal strokeWidth = 4);

    static Phases phases(qreal progress);

    // Routes in the design space before the groove's shift by (5, 5).
    static QPainterPath mainRoute(qreal fraction = 1);
    static QPainterPath leftBranch(qreal fraction = 1);
    static QPainterPath rightBranch(qreal fraction = 1);
    static QPainterPath fullRoute();

    // Plate, groove and light, scaled so the design width fills size.width().
    void paint(QPainter& painter, const QSizeF& size) const;
    // The parts that do not move: plate and groove.
    void paintBase(QPainter& painter, const QSizeF& size) const;
    void paintLight(QPainter& painter, const QSizeF& size) const;

    qreal progress() const { return m_progress; }
    bool shouldRepaint(const VeMarkPainter& old) const { return m_progress != old.m_progress; }

private:
    qreal m_progress;
    QColor m_color;
    qreal m_strokeWidth;
};

// The busy indicator: the emblem, its light running once every 2.2 s for as
// long as the spinner is shown. Drawn whole in a box `size` wide and 0.6 of
// that high.
class VeSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSize = 84;
    static constexpr int kPeriodMs = 2200;

    explicit VeSpinner(QWidget* parent = nullptr);
    explicit VeSpinner(qreal size, QWidget* parent = nullptr);

    // 0..1 through the current cycle.
    qreal progress() const;
    // The emblem's box.
    QSizeF box() const { return {m_size, m_size * VeMarkPainter::kHeight / VeMarkPainter::kWidth}; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_size = kSize;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    // Plate and groove, under the pixel ratio they were drawn at.
    BoundedCache<ExactReal, QImage> m_base{1};
};

} // namespace velto
