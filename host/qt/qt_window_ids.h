#pragma once

#include "host/host_types.h"

class QWidget;

namespace velto::host {

// Window ids for widgets, shared by the Qt platform and the Qt engine so that
// the engine's view and the top-level window live in one id space. An id
// never outlives its widget: a deleted widget's id finds nothing.
WindowId windowIdFor(QWidget* widget);
QWidget* widgetFor(WindowId window);

} // namespace velto::host
