#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace velto {

class KnobEditorState;
class KnobValueModel;

// What a knob's drag bar shows of it: the knob implements this, so the bar
// and its pieces need nothing else of the knob.
class KnobFace {
public:
    // The knob's widget: where the bar goes and what its alert belongs to.
    virtual QWidget* faceWidget() = 0;
    virtual double faceDiameter() const = 0;
    // The rectangle of the painted knob inside the knob's widget.
    virtual QRectF knobRect() const = 0;
    virtual const KnobValueModel& model() const = 0;
    virtual bool isBipolar() const = 0;
    virtual const QImage& noiseImage() const = 0;
    // The address the bar shows and copies; empty for none.
    virtual QString shownAddress() const = 0;
    virtual KnobEditorState& editorState() const = 0;
    // Paints the knob at the top of a column `width` wide, and the caption
    // under it raised by `captionLift`.
    virtual void paintFace(QPainter& painter, double width, double captionLift) const = 0;

protected:
    ~KnobFace() = default;
};

} // namespace velto
