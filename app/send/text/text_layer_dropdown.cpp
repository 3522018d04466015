/*
 * Offers the layer choice of a text region and keeps it in step with the region's address. bind()
 * starts the binding, and follow() then listens at the current address, again after each address
 * change. Both a device value through onOsd and a user's choice through choose() end in m_layer
 * and rebuild(), which makes the label and dropdown anew. The row is empty until the first bind.
 */
#include "app/send/text/text_layer_dropdown.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/send/text/font_controls.h"
#include "app/send/text/font_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace velto {
namespace {

const QString kOsd = QStringLiteral("osd");

} // namespace

TextLayerDropdown::TextLayerDropdown(QWidget* parent)
    : QWidget(parent)
    , m_out(new OscBinding(this, {}, OscBindingOptions::sendOnly()))
    , m_listener([this](const OscArgs& a) { onOsd(a); })
    , m_row(new QHBoxLayout(this))
{
    m_listeners.setOwner(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_bindOnce.arm(this);
}

TextLayerDropdown::~TextLayerDropdown() = default;

bool TextLayerDropdown::event(QEvent* event)
{
    // Before binding there is nothing to restyle, and bind() builds the row with the tokens of
    // that time.
    if (event->type() == GridProvider::changeEventType() && m_bindOnce.hasRun())
        rebuild();
    return QWidget::event(event);
}

void TextLayerDropdown::bind()
{
    m_out->bind();
    connect(m_out, &OscBinding::addressChanged, this, &TextLayerDropdown::follow);
    follow();
}

void TextLayerDropdown::follow()
{
    // Cleared first, so values for the old address no longer arrive after a move. m_layer keeps
    // its last value.
    m_listeners.clear();
    m_base = m_out->oscAddress();
    if (!m_base.isEmpty())
        m_listeners.addRegistered(m_base + QLatin1Char('/') + kOsd, m_listener);
    rebuild();
}

void TextLayerDropdown::onOsd(const OscArgs& args)
{
    if (const auto v = wholeNumberOf(args)) {
        // 7 becomes 2 and -3 becomes 0. Arguments that yield no whole number change nothing.
        m_layer = std::clamp(*v, 0, 2);
        rebuild();
    }
}

void TextLayerDropdown::choose(int value)
{
    (void)m_out->sendOsc(OscArg(value), kOsd, OscEcho::never);
    // The send does not echo, so the value is dispatched here for local listeners. With an empty
    // base that is skipped, and m_layer is still set below.
    if (!m_base.isEmpty()) {
        const QString address = m_base + QLatin1Char('/') + kOsd;
        OscRegistry::instance().registerAddress(address);
        OscRegistry::instance().dispatch(address, OscArgs{value});
    }
    m_layer = value;
    rebuild();
}

void TextLayerDropdown::rebuild()
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A choice runs rebuild from the dropdown's own callback, so deleting it at once would
            // destroy a widget still in use. It is hidden because it stays a child until the event
            // loop deletes it.
            w->deleteLater();
        }
        delete item;
    }
    const GridTokens tokens = GridProvider::of(this);
    auto* label = new QLabel(QStringLiteral("Layer"));
    const TextStyle s = tokens.textLabel();
    label->setFont(s.font());
    label->setStyleSheet(QStringLiteral("color: %1").arg(s.color.name()));
    m_row->addWidget(label);
    m_row->addSpacing(int(tokens.u()));

    // Only the display maps 1 to "Above"; m_layer stays 1.
    const int shown = m_layer == 1 ? kAbove : m_layer;
    std::function<QString(const int&)> names = [](const int& v) {
        return v == kIn ? QStringLiteral("In") : QStringLiteral("Above");
    };
    std::function<void(const int&)> onChoice = [this](const int& v) { choose(v); };
    m_dropdown = fontDropdown<int>(tokens, shown, QList<int>{kIn, kAbove}, names, onChoice, false);
    m_row->addWidget(m_dropdown);
}

} // namespace velto
