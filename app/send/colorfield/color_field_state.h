#pragma once

#include "app/link/connection_watch.h"
#include "app/send/colorfield/color_field_model.h"
#include "app/send/colorfield/shape_color_field.h"

#include <QObject>
#include <QWidget>

#include <memory>

namespace velto {

class Network;
class NetworkClock;
class NetworkTimer;
class OscBinding;

// The colour field of one canvas: the model, the 90 ms check that sends the
// cells when they have changed, and the two messages that switch the field
// on with the first point. It lives as a child of the widget it serves and
// reaches the device through that widget's place in the tree.
class ColorFieldState : public QObject, public ShapeColorField {
    Q_OBJECT
public:
    static constexpr int kFlushMs = 90;
    inline static const QString kCellsAddress = QStringLiteral("/send/1/color/field/cells");
    inline static const QString kFxAddress = QStringLiteral("/send/1/color/field/fx");
    inline static const QString kEnableAddress = QStringLiteral("/send/1/color/field/enable");

    explicit ColorFieldState(QWidget* context);
    ~ColorFieldState() override;

    ColorFieldModel& model() { return m_model; }
    const ColorFieldModel& model() const { return m_model; }

    // Send 1's canvas is bound: the tables fill with unity and the check
    // starts. Later calls do nothing.
    void bind();
    bool isBound() const { return m_bound; }

    // The gestures and edits of the canvas and the inspector; each tells
    // the owner to repaint through changed().
    void start(QPointF position, QSizeF frame);
    void update(QPointF position, QSizeF frame);
    void endDrag();
    void setMode(ColorFieldMode mode);
    void edit(const std::function<void(ColorFieldPoint&)>& change);
    void deleteSelected();
    void clear();

    // The canvas's side: what it draws and its drags.
    const ColorFieldPicture& picture() const override;
    bool dragStart(QPointF p, QSizeF frame) override;
    void dragUpdate(QPointF p, QSizeF frame) override { update(p, frame); }
    void dragEnd() override { endDrag(); }

    // One tick of the check: sends the cells when they changed. They stay
    // marked until a connected link has taken them.
    void flush();

    // The clock of the check; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

signals:
    void changed();

private:
    bool sendCells();

    QWidget* m_context;
    ColorFieldModel m_model;
    OscBinding* m_cells;
    OscBinding* m_switches;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_timer;
    ConnectionWatch m_network;
    bool m_bound = false;
    mutable ColorFieldPicture m_picture;
};

} // namespace velto
