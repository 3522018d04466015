/*
 * Builds a widget that starts hidden and whose size hint layouts ignore.
 */
#include "app/send/color_field_editor.h"

namespace velto {

ColorFieldEditor::ColorFieldEditor(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    hide();
}

} // namespace velto
