#pragma once

#include "app/pages/scrolled_page.h"

#include <functional>

namespace velto {

class ColorLutActions;
class DacParameters;
class LabeledCard;
class OscPathSegment;
class Send3RotationOverlay;
class SendColor;
class SendGlitch;
class SendSourceSelector;
class SendTexture;
class Shape;

// The page of one send (1, 2 or 3): a scrolling column of the cards "Input
// Source", "Shape", "Color", "Texture" and "DAC". The first four bind below
// "send/<n>", the DAC card below "dac/<n>". The grid unit follows the
// page's width. On send 3 a layer over the page shuts it while send 1 is
// rotated.
class SendPage : public ScrolledPage {
    Q_OBJECT
public:
    explicit SendPage(int sendNumber, QWidget* parent = nullptr);

    int sendNumber() const { return m_sendNumber; }
    // Controls placed here bind under "/send/<n>/".
    OscPathSegment* content() const { return m_content; }
    OscPathSegment* dacSegment() const { return m_dacSegment; }

    LabeledCard* inputSourceCard() const { return m_inputCard; }
    LabeledCard* shapeCard() const { return m_shapeCard; }
    LabeledCard* colorCard() const { return m_colorCard; }
    LabeledCard* textureCard() const { return m_textureCard; }
    LabeledCard* dacCard() const { return m_dacCard; }

    SendSourceSelector* sourceSelector() const { return m_source; }
    Shape* shape() const { return m_shape; }
    ColorLutActions* lutActions() const { return m_lutActions; }
    SendGlitch* glitch() const { return m_glitch; }
    SendColor* sendColor() const { return m_color; }
    SendTexture* sendTexture() const { return m_texture; }
    DacParameters* dacParameters() const { return m_dac; }
    // Send 3 only, else null.
    Send3RotationOverlay* rotationOverlay() const { return m_overlay; }

    // What "Reset to defaults" of "Texture" also resets; the glitch card's
    // own reset unless replaced.
    void setGlitchReset(std::function<void()> reset) { m_glitchReset = std::move(reset); }

protected:
    void place() override;

private:
    QWidget* buildShapeBody();
    QWidget* buildTextureBody();
    void registerLegacyAddresses();

    int m_sendNumber;
    OscPathSegment* m_content = nullptr;
    OscPathSegment* m_dacSegment = nullptr;
    LabeledCard* m_inputCard = nullptr;
    LabeledCard* m_shapeCard = nullptr;
    LabeledCard* m_colorCard = nullptr;
    LabeledCard* m_textureCard = nullptr;
    LabeledCard* m_dacCard = nullptr;
    SendSourceSelector* m_source = nullptr;
    Shape* m_shape = nullptr;
    ColorLutActions* m_lutActions = nullptr;
    SendGlitch* m_glitch = nullptr;
    SendColor* m_color = nullptr;
    SendTexture* m_texture = nullptr;
    DacParameters* m_dac = nullptr;
    Send3RotationOverlay* m_overlay = nullptr;
    std::function<void()> m_glitchReset;
};

} // namespace velto
