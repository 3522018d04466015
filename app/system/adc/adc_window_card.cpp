/*
 * Shows four numbers that share one address as four knobs, and treats them as one value on the
 * wire. Turning a knob replaces its own entry in m_values and sends the whole array; a message
 * from the device, or the echo of such a send, replaces the whole array and then moves the knobs.
 * The two cards at the end differ just in address and labels.
 */
#include "app/system/adc/adc_window_card.h"

#include "app/controls/layout/control_grid.h"

#include <QVBoxLayout>

namespace velto {
namespace {

constexpr int kHMin = -512;
constexpr int kHMax = 511;
constexpr int kVMin = -8;
constexpr int kVMax = 7;
// The pull toward 0 scales with the range: 1023 * 0.02 = 20.46 for the horizontal knobs and 15 *
// 0.02 = 0.3 for the vertical ones, less than one whole step.
constexpr double kSnapShareOfRange = 0.02;

} // namespace

AdcWindowCard::AdcWindowCard(QString address, Labels labels, QWidget* parent)
    : AdcPanel(parent)
    , m_address(std::move(address))
{
    // This order is also the order of m_values and of the sent arguments, so the knob index can be
    // used for all three; indices 0 and 1 are horizontal.
    const QString names[] = {labels.hStart, labels.hEnd, labels.vStart, labels.vEnd};
    QList<QWidget*> cells;
    for (int i = 0; i < 4; ++i) {
        const bool horizontal = i < 2;
        const int min = horizontal ? kHMin : kVMin;
        const int max = horizontal ? kHMax : kVMax;
        m_knobs[std::size_t(i)] = makeKnob({.label = names[i],
                                            .min = double(min),
                                            .max = double(max),
                                            .defaultValue = 0.0,
                                            .format = QStringLiteral("%.0f"),
                                            .integer = true,
                                            .bipolar = true,
                                            .snapPoints = {0},
                                            .snapThreshold = (max - min) * kSnapShareOfRange,
                                            .shownAddress = m_address,
                                            .onChanged = [this, i](double v) { onKnobChanged(i, v); }});
        cells << m_knobs[std::size_t(i)];
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ControlGrid(cells, 4), 0, Qt::AlignVCenter);
    listen(m_address, OscListener([this](const OscArgs& args) { onDeviceValue(args); }));
}

void AdcWindowCard::onKnobChanged(int index, double value)
{
    m_values[std::size_t(index)] = adc::roundedInto(value, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max());
    // The other three go out as held, not as their knobs show them: after a device value of 600
    // for H start, turning V end sends 600 again although that knob stops at 511.
    send(m_address, OscArgs{m_values[0], m_values[1], m_values[2], m_values[3]});
}

void AdcWindowCard::onDeviceValue(const OscArgs& args)
{
    // Too short, or a part that is not a number: the values stay.
    const std::optional<QList<int>> values = adc::truncatedList(args, 4);
    if (!values)
        return;
    for (int i = 0; i < 4; ++i) {
        m_values[std::size_t(i)] = (*values)[i];
        m_knobs[std::size_t(i)]->setValue((*values)[i], false);
    }
}

AdvDeWindowCard::AdvDeWindowCard(QWidget* parent)
    : AdcWindowCard(QStringLiteral("/adv/de"),
                    {QStringLiteral("H Start"), QStringLiteral("H End"), QStringLiteral("V Start"),
                     QStringLiteral("V End")},
                    parent)
{
}

AdvSyncAdjustCard::AdvSyncAdjustCard(QWidget* parent)
    : AdcWindowCard(QStringLiteral("/adv/sync"),
                    {QStringLiteral("HS Start"), QStringLiteral("HS End"), QStringLiteral("VS Start"),
                     QStringLiteral("VS End")},
                    parent)
{
}

} // namespace velto
