#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <memory>

class QPainter;

namespace velto {

class KnobDragBar;
class KnobFace;
class KnobValueEditor;

// Where the drag bar goes for a knob: below it when it fits in the window,
// else above, kept 8 px inside the window.
struct DragBarPlacement {
    static constexpr double kBarWidth = 400.0;
    static constexpr double kBarHeight = 60.0;
    static constexpr double kMargin = 8.0;
    static constexpr double kGap = 4.0;

    QRectF knobBox;      // the knob's widget (knob and caption), window coordinates
    double centreX = 0.0;
    double centreY = 0.0;
    double knobRadius = 0.0;
    double barLeft = 0.0;
    double barTop = 0.0;
    bool below = true;

    QRectF barRect() const { return {barLeft, barTop, kBarWidth, kBarHeight}; }
    // The address row: overlapping the bar's bottom when below, its top when above.
    QRectF addressRect() const
    {
        return {barLeft, below ? barTop + kBarHeight - 8.0 : barTop - 16.0, kBarWidth, 24.0};
    }
};

// A window too small for the bar pins it to the top-left margins instead of
// giving the clamps an empty range.
DragBarPlacement placeDragBar(const QRectF& knobBox, double diameter, QSizeF window);

// The dark shape behind the overlay: a circle around the knob joined by
// curved necks to a padded, rounded rectangle around the bar.
struct KnobDragBackgroundPainter {
    DragBarPlacement placement;

    QPainterPath outline() const;
    void paint(QPainter& painter) const;
};

// The drag bar of one knob in its window's overlay: the background, a copy
// of the knob with an editable centre, the bar and, when the knob has an
// address, the row that copies it. Made by show(), gone when destroyed; the
// knob owns it.
class KnobDragOverlay : public QObject {
    Q_OBJECT
public:
    // Null when the knob is not laid out in a shown window.
    static std::unique_ptr<KnobDragOverlay> show(KnobFace* knob);
    ~KnobDragOverlay() override;

    // Follows the knob's value, editor and address.
    void rebuild();

    const DragBarPlacement& placement() const { return m_placement; }
    KnobValueEditor* editor() const;
    KnobDragBar* bar() const;
    // Null without an address.
    QWidget* addressRow() const { return m_addressRow; }
    QWidget* background() const { return m_background; }
    QWidget* knobCopy() const { return m_copy; }
    QString address() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KnobDragOverlay(KnobFace* knob, QWidget* window, const DragBarPlacement& placement);
    void syncAddressRow();
    // The knob, while its widget lives.
    KnobFace* face() const { return m_knobWidget ? m_knob : nullptr; }

    KnobFace* m_knob;
    QPointer<QWidget> m_knobWidget;
    QPointer<QWidget> m_window;
    DragBarPlacement m_placement;
    QPointer<QWidget> m_background;
    QPointer<QWidget> m_copy;
    QPointer<KnobValueEditor> m_editor;
    QPointer<KnobDragBar> m_bar;
    QPointer<QWidget> m_addressRow;
};

} // namespace velto
