#pragma once

#include <QWidget>

namespace velto {

// Takes `value` into `field` and repaints `widget`, only when it is new: a
// setter called with what the widget already shows costs no paint.
template <class T>
void repaintOnChange(QWidget* widget, T& field, const T& value)
{
    if (value == field)
        return;
    field = value;
    widget->update();
}

} // namespace velto
