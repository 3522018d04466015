#pragma once

#include "app/formats/osc_types.h"
#include "app/link/connection_watch.h"
#include "app/link/osc_subscription.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velto {

class AppButton;
class LabeledCard;
class Network;
class OscBinding;
class OscRotaryKnob;

// The "Front Panel" card: the brightness of the device's LEDs on a knob and
// the lock of its buttons. On every connection it asks the device for both.
// A lock change is sent, and echoed only once the link took it; without a
// link only the button's look changes.
class FrontPanelSection : public QWidget {
    Q_OBJECT
public:
    inline static const QString kBrightness = QStringLiteral("/device/led_brightness");
    inline static const QString kLocked = QStringLiteral("/device/buttons_locked");

    explicit FrontPanelSection(QWidget* parent = nullptr);
    ~FrontPanelSection() override;

    bool locked() const { return m_locked; }
    AppButton* lockButton() const { return m_lock; }
    OscRotaryKnob* knob() const { return m_knob; }
    LabeledCard* card() const { return m_card; }

    void setLock(bool value);

protected:
    bool event(QEvent* event) override;

private:
    void onLocked(const OscArgs& args);
    void query();
    void refresh();
    void followUnit();

    bool m_locked = false;
    ConnectionWatch m_network{this, {.connected = [this] { query(); }}};
    OscBinding* m_binding;
    OscRotaryKnob* m_knob;
    AppButton* m_lock;
    LabeledCard* m_card;
    QLabel* m_label;
    QVBoxLayout* m_body;
    qreal m_unit = 0;
    // Last, so that it goes before the members its listener uses.
    OscSubscriptions m_listeners;
};

} // namespace velto
