#pragma once

#include "app/formats/osc_types.h"

#include <QRectF>
#include <QString>
#include <QWidget>

namespace velto {

class OscBinding;
class TapArea;

// A 0/1 switch of a send card, bound to the address of its path. A tap
// flips it and sends the int32 1 or 0; the device's whole numbers set it
// (not 0 is on), and any other kind of value is refused: a boolean or a real
// is another parameter's value and must not flip it. Each look gives its
// size, its paint and where a tap counts.
class OscSwitch : public QWidget {
    Q_OBJECT
public:
    ~OscSwitch() override;

    const QString& label() const { return m_label; }
    bool isOn() const { return m_on; }
    OscBinding* binding() const { return m_binding; }
    // "" until bound, and without path segments above.
    QString oscAddress() const;

    // The binding's hook.
    OscStatus onOscMessage(const OscArgs& args);

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    explicit OscSwitch(QString label, QWidget* parent);

    // Where a tap must start and end, in the switch's own coordinates.
    virtual QRectF tapArea() const { return QRectF(rect()); }

private:
    void toggle();
    void setOn(bool on);

    QString m_label;
    bool m_on = false;
    OscBinding* m_binding;
    TapArea* m_tap;
};

} // namespace velto
