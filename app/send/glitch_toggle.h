#pragma once

#include "app/formats/osc_types.h"

#include <QString>
#include <QWidget>

namespace velto {

class OscAddressMixin;

// A register switch of the glitch card: its label over a bold "ON" (red) or
// "OFF" box. A tap flips it and sends the int32 1 or 0 on the address of
// its path; the device's whole numbers set it (not 0 is on), and any other
// kind of value is refused.
class GlitchToggle : public QWidget {
    Q_OBJECT
public:
    explicit GlitchToggle(QString label, QWidget* parent = nullptr);
    ~GlitchToggle() override;

    const QString& label() const { return m_label; }
    bool isOn() const { return m_on; }
    OscAddressMixin* binding() const { return m_binding; }

    // The binding's hook.
    OscStatus onOscMessage(const OscArgs& args);

    // The box, in the toggle's own coordinates.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void toggle();
    void setOn(bool on);

    QString m_label;
    bool m_on = false;
    bool m_pressed = false;
    OscAddressMixin* m_binding;
};

} // namespace velto
