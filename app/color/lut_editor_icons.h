#pragma once

// The curves editor's icons, drawn from paths so that the button tints them.
#include <QIcon>

namespace velto::lut_icons {

QIcon refresh();
QIcon lockClosed();
QIcon lockOpen();
QIcon columns();
QIcon triangleUp();

} // namespace velto::lut_icons
