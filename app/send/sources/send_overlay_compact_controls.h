#pragma once

#include "app/controls/common/palette.h"
#include "app/link/osc_subscription.h"
#include "app/link/paints_nothing.h"
#include "app/send/sources/pip_mix_model.h"

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace velto {

class NeumorphicSlider;
class OscBinding;
class RotaryKnob;

// The key-reverse switch: an invert-colours glyph, amber while on.
class KeyReverseIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kOn = palette::kAccent;
    static constexpr QRgb kOff = palette::kLabelText;

    explicit KeyReverseIcon(QWidget* parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    void setGlyphSize(int size);
    QSize sizeHint() const override { return {m_size, m_size}; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
    int m_size = 18;
};

// The compact picture-in-picture block of one layer over one send: the
// layer's opacity, a luma and a chroma key and key reverse, always sent as
// the pair's five values together on their absolute addresses
// "/send/<s>/pip/<l>/…". The mixer hands it the cell's crossfade weight and
// whether the cell is in an A/B group; inside a group the weight is the
// alpha the device gets.
class SendOverlayCompactControls : public QWidget {
    Q_OBJECT
    VELTO_PAINTS_NOTHING
public:
    SendOverlayCompactControls(int send, int layer, double weight = 1.0, bool inGroup = false,
                               QWidget* parent = nullptr);
    ~SendOverlayCompactControls() override;

    int send() const { return m_send; }
    int layer() const { return m_layer; }
    const PipMixModel& model() const { return m_model; }
    QString addressOf(PipMixModel::Key key) const { return PipMixModel::addressFor(m_send, m_layer, key); }
    OscBinding* binding() const { return m_binding; }

    // A new configuration from the mixer: a change of membership resends
    // everything, a weight moved by more than 1e-4 the mix alone.
    void setMix(double weight, bool inGroup);

    // The user's changes; each sends all five values.
    void changeAlpha(double v);
    void changeYKey(double v);
    void changeCKey(double v);
    void changeKeyReverse(bool on);

    NeumorphicSlider* alphaSlider() const { return m_slider; }
    RotaryKnob* yKeyKnob() const { return m_yKnob; }
    RotaryKnob* cKeyKnob() const { return m_cKnob; }
    KeyReverseIcon* keyReverseIcon() const { return m_reverse; }

    // The knob size for a grid unit: 4u × 0.92 within 44 … 68.
    static double knobSizeFor(double u);

protected:
    bool event(QEvent* event) override;

private:
    // After one of the user's changes: shown again if it changed, then all
    // five values sent.
    void sendAll(bool shownChanged);
    void send(const QList<PipMixModel::Message>& messages);
    void refresh();
    void applyTokens();

    int m_send;
    int m_layer;
    PipMixModel m_model;
    OscBinding* m_binding;
    NeumorphicSlider* m_slider;
    RotaryKnob* m_yKnob;
    RotaryKnob* m_cKnob;
    KeyReverseIcon* m_reverse;
    QHBoxLayout* m_row;
    QVBoxLayout* m_column;
    OscSubscriptions m_listeners;
};

} // namespace velto
