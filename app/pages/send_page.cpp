/*
 * Builds the page of one send as cards in a scrolling column, grouped below two OSC path segments,
 * one for the send and one for its DAC. The constructor makes the cards first, wraps them in their
 * segments and only then hands the whole to setContent(), so the controls find their path above
 * them when they are polished. The send number decides the extras: send 1 gets grading, a Rect
 * Copy panel and a rotation address, send 3 an overlay that place() keeps at the page's size.
 */
#include "app/pages/send_page.h"

#include "app/color/color_lut_actions.h"
#include "app/color/send_color.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/send/effects/rect_copy_panel.h"
#include "app/send/send3_rotation_overlay.h"
#include "app/send/effects/send_glitch.h"
#include "app/send/sources/send_source_selector.h"
#include "app/send/effects/send_texture.h"
#include "app/send/shape/shape.h"
#include "app/controls/layout/unit_layouts.h"
#include "app/system/dac/dac_parameters.h"

#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

constexpr UnitLength kCardGap{2, 24};

QWidget* fullRow(QWidget* child)
{
    return new GridRow({{child, 12}}, true);
}

// Each pair is a widget and the space above it, so the first item of a column passes {} to sit at
// the top edge.
QWidget* columnOf(std::initializer_list<std::pair<QWidget*, UnitLength>> items)
{
    auto* box = new QWidget;
    auto* column = new UnitColumnLayout(box);
    for (const auto& [widget, above] : items)
        column->addSpaced(widget, above);
    return box;
}

} // namespace

SendPage::SendPage(int sendNumber, QWidget* parent)
    : ScrolledPage(parent)
    , m_sendNumber(sendNumber)
{
    setObjectName(QStringLiteral("SendPage%1").arg(sendNumber));
    // The addresses are registered before any card of this page is made.
    registerLegacyAddresses();

    m_source = new SendSourceSelector(sendNumber);
    m_inputCard = new LabeledCard(QStringLiteral("Input Source"), m_source,
                                  {.borderColor = QColor(255, 255, 255, 128)});
    m_shapeCard = new LabeledCard(QStringLiteral("Shape"), buildShapeBody(), {.snapshotPath = QStringLiteral("shape")});
    const bool grading = sendNumber == 1;
    // Only send 1 has grading, and its grade address is absolute; the other sends pass no address.
    m_color = new SendColor(grading, grading ? std::optional<QString>(QStringLiteral("/send/1/color/grade"))
                                             : std::nullopt);
    m_lutActions = new ColorLutActions(sendNumber);
    m_colorCard = new LabeledCard(QStringLiteral("Color"), m_color,
                                  {.trailing = m_lutActions, .snapshotPath = QStringLiteral("color")});
    // The lambda reads m_glitchReset when the reset is used, not now, so a hook set later through
    // setGlitchReset() takes effect. The check covers an empty function, which would throw if
    // called.
    m_textureCard = new LabeledCard(QStringLiteral("Texture"), buildTextureBody(),
                                    {.snapshotPath = QStringLiteral("texture"), .onReset = [this] {
                                         if (m_glitchReset)
                                             m_glitchReset();
                                     }});
    m_dac = new DacParameters;
    m_dacCard = new LabeledCard(QStringLiteral("DAC"), m_dac);

    m_content = new OscPathSegment(QStringLiteral("send/%1").arg(sendNumber),
                                   columnOf({{fullRow(m_inputCard), {}},
                                             {fullRow(m_shapeCard), kCardGap},
                                             {fullRow(m_colorCard), kCardGap},
                                             {fullRow(m_textureCard), kCardGap}}));
    // Inside a column: the segment's box layout would hold a row at the
    // height of its size hint instead of the height it needs at its width.
    m_dacSegment = new OscPathSegment(QStringLiteral("dac/%1").arg(sendNumber), columnOf({{fullRow(m_dacCard), {}}}));

    setContent(columnOf({{m_content, {}}, {m_dacSegment, kCardGap}}), QStringLiteral("sendPageContent"));

    if (sendNumber == 3) {
        // Outside the scrolling area, so it stays over the visible page.
        m_overlay = new Send3RotationOverlay(this);
        m_overlay->raise();
    }
}

QWidget* SendPage::buildShapeBody()
{
    m_shape = new Shape(m_sendNumber);
    return m_shape;
}

// Also sets m_glitch and the default m_glitchReset, which the Texture card's reset uses.
QWidget* SendPage::buildTextureBody()
{
    m_texture = new SendTexture;
    m_glitch = new SendGlitch;
    // The reset follows the card: once it has gone, the hook does nothing.
    QPointer<SendGlitch> glitch(m_glitch);
    m_glitchReset = [glitch] {
        if (glitch)
            glitch->reset();
    };
    // Sends 2 and 3 end with the glitch card; send 1 adds the Rect Copy panel below it.
    if (m_sendNumber != 1)
        return columnOf({{m_texture, {}}, {m_glitch, kCardGap}});
    auto* rectCopy = fullRow(new Panel(new RectCopyPanel, {.title = QStringLiteral("Rect Copy")}));
    return columnOf({{m_texture, {}}, {m_glitch, kCardGap}, {rectCopy, kCardGap}});
}

// Registers full addresses, as no path segment is involved here: send 2 gives "/send/2/scaleX" and
// three more, send 1 those four and its rotation.
void SendPage::registerLegacyAddresses()
{
    auto& registry = OscRegistry::instance();
    const QString base = QStringLiteral("/send/%1/").arg(m_sendNumber);
    for (const char* name : {"scaleX", "scaleY", "posX", "posY"})
        registry.registerAddress(base + QLatin1String(name));
    if (m_sendNumber == 1)
        registry.registerAddress(QStringLiteral("/send/1/rotation"));
}

void SendPage::place()
{
    ScrolledPage::place();
    // The overlay is null on sends 1 and 2, and on send 3 until the constructor has reached its
    // end.
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

} // namespace velto
