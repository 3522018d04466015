#pragma once

#include "app/formats/osc_types.h"

#include <QColor>
#include <QWidget>

namespace velto {

class OklchColorPicker;
class OscBinding;

// The overlay text's colour: an OKLCH picker bound to the address of its
// path, sending [red, green, blue] as three int32 on every change. Device
// colours move the picker, except while the user drags it and for the
// binding's quiet time after.
class OscColorControl : public QWidget {
    Q_OBJECT
public:
    OscColorControl(int red = 255, int green = 255, int blue = 255, double pickerSize = 200, QWidget* parent = nullptr);
    ~OscColorControl() override;

    QColor color() const { return m_color; }
    OklchColorPicker* picker() const { return m_picker; }
    OscBinding* binding() const { return m_binding; }
    void setPickerSize(double size);

    // The binding's hook.
    OscStatus onOscMessage(const OscArgs& args);

    QSize sizeHint() const override;

private:
    void onColorChanged(const QColor& colour);

    QColor m_color;
    double m_size;
    OklchColorPicker* m_picker;
    OscBinding* m_binding;
};

} // namespace velto
