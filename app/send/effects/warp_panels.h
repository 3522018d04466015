#pragma once

// The fixed panels of send 1's Warp tab. Each knob and dropdown binds below
// the page's path: "shape/warp/<name>".
#include "app/controls/surfaces/panel.h"

namespace velto {

// "Keystone": keystone and shear offsets on the 1920 × 1080 raster.
class WarpAffinePanel : public Panel {
    Q_OBJECT
public:
    explicit WarpAffinePanel(QWidget* parent = nullptr);
};

// "Lens": barrel distortion and the lens centre and radius.
class WarpLutPanel : public Panel {
    Q_OBJECT
public:
    explicit WarpLutPanel(QWidget* parent = nullptr);
};

// "Animation": the field effect and the warp's motion.
class WarpAnimationPanel : public Panel {
    Q_OBJECT
public:
    explicit WarpAnimationPanel(QWidget* parent = nullptr);
};

} // namespace velto
