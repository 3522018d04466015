#pragma once

#include "app/controls/layout/placing_widget.h"

#include <QRectF>
#include <QRegion>

class QPainter;

namespace velto {

class NeumorphicInset;

// The common frame of the overview's status tiles: a sunken inset 4 inside
// the box and a layer above it that the tile paints. Tiles paint in their
// own unscaled units; a scale below 1 shrinks the drawing with the diagram.
class StatusTile : public PlacingWidget {
    Q_OBJECT
public:
    explicit StatusTile(QWidget* parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    NeumorphicInset* frame() const { return m_frame; }

protected:
    // `box` is the tile and `frame` the inset, in unscaled units.
    virtual void paintContent(QPainter& p, const QRectF& box, const QRectF& frame) = 0;
    // Where children of the content go after a resize or a new scale.
    virtual void placeChildren() {}
    // While paintContent runs: whether the paint reaches `unscaled`, with
    // the two pixels around it that antialiasing may touch.
    bool exposes(const QRectF& unscaled) const;
    QRectF unscaledBox() const;
    QRectF unscaledFrame() const;
    QWidget* layer() const;
    void place() override;

private:
    class Layer;
    NeumorphicInset* m_frame;
    Layer* m_layer;
    qreal m_scale = 1;
    // What the layer's paint covers, in its pixels.
    QRegion m_exposed;
};

} // namespace velto
