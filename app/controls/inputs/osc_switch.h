#pragma once

#include "app/formats/osc_types.h"

#include <QRectF>
#include <QString>
#include <QWidget>

namespace velto {

class OscBinding;

// How a switch's state goes on the wire.
enum class OscSwitchWire {
    // int32 1 or 0; only whole numbers set it (not 0 is on): a boolean or a
    // real is another parameter's value and must not flip it.
    int32,
    // T or F; whole numbers set it too (not 0 is on).
    boolean,
};

// The kit's 0/1 switch, bound to the address of its place in the tree. A tap
// flips it and sends the new state; the device's values set it, and any
// other kind of value is refused. Without path segments above it, or with
// binding switched off, it is a local switch whose owner hears chosen().
// Each look gives its size, its paint and where a tap counts.
class OscSwitch : public QWidget {
    Q_OBJECT
public:
    ~OscSwitch() override;

    const QString& label() const { return m_label; }
    bool isOn() const { return m_on; }
    OscSwitchWire wire() const { return m_wire; }
    OscBinding* binding() const { return m_binding; }
    // "" until bound, and without path segments above.
    QString oscAddress() const;

    // The binding's hook.
    OscStatus onOscMessage(const OscArgs& args);

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    OscSwitch(QString label, OscSwitchWire wire, QWidget* parent, bool bindEnabled = true);

    // Where a tap must start and end, in the switch's own coordinates.
    virtual QRectF tapArea() const { return QRectF(rect()); }
    // After a tap flipped it and the state was sent. The owner may rebuild
    // the switch from here: nothing of it is touched after.
    virtual void chosen(bool) {}
    // Shows `on` without sending it.
    void setOn(bool on);
    // Taps leave it as it is.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

private:
    void toggle();

    QString m_label;
    OscSwitchWire m_wire;
    bool m_on = false;
    bool m_readOnly = false;
    OscBinding* m_binding;
};

} // namespace velto
