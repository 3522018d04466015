#pragma once

#include "app/formats/osc_types.h"

#include <QWidget>

namespace velto {

class OscBinding;

// One send's frame-buffer and video-path registers as raw whole values, 51
// controls in eight panels below the segment "glitch": "/send/<n>/glitch/<key>".
// The card itself is bound to the path above, "/send/<n>", where it accepts
// no value, and which is the base of its reset.
class SendGlitch : public QWidget {
    Q_OBJECT
public:
    explicit SendGlitch(QWidget* parent = nullptr);
    ~SendGlitch() override;

    OscBinding* binding() const { return m_binding; }

    // The binding's hook: every value on the card's own address is refused.
    OscStatus onOscMessage(const OscArgs& args);

    // Returns the device's glitch, warp and colour stages to their defaults:
    // six messages to the device, and the registers' default values put in
    // the registry as local echoes so every control (and the cache) shows
    // them. Does nothing while the card is unbound.
    void reset();

private:
    OscBinding* m_binding;
};

} // namespace velto
