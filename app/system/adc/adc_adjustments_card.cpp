/*
 * Stacks seven panels in four rows inside one labelled card. Each panel's body is made here and
 * does its own device traffic, so this card holds no state and forwards nothing.
 */
#include "app/system/adc/adc_adjustments_card.h"

#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/system/adc/adc_aa_card.h"
#include "app/system/adc/adc_agc_card.h"
#include "app/system/adc/adc_offset_card.h"
#include "app/system/adc/adc_phase_card.h"
#include "app/system/adc/adc_window_card.h"
#include "app/system/adc/return_tbc_toggle.h"

namespace velto {
namespace {

QWidget* panel(const QString& title, QWidget* body)
{
    return new Panel(body, {.title = title});
}

GridRow* row(std::vector<GridRow::Cell> cells)
{
    return new GridRow(std::move(cells), true);
}

// Runs before the base class is constructed, because its result is an argument to that
// constructor; it therefore cannot use the card itself.
QWidget* adcContent()
{
    // The numbers in each row add up to 12, as in 8 + 4 or 5 + 7; keep that sum when changing one.
    return new CardColumn({
        row({{panel(QStringLiteral("Timebase Corrector"), new ReturnTbcToggle), 12}}),
        row({{panel(QStringLiteral("DE Window"), new AdvDeWindowCard), 8},
             {panel(QStringLiteral("Offset"), new AdcOffsetCard), 4}}),
        row({{panel(QStringLiteral("Sync Adjust"), new AdvSyncAdjustCard), 8},
             {panel(QStringLiteral("LLC Phase"), new AdcPhaseCard), 4}}),
        row({{panel(QStringLiteral("ADC Anti-Alias Filter"), new AdcAaCard), 5},
             {panel(QStringLiteral("Input Gain (AGC)"), new AdcAgcCard), 7}}),
    });
}

} // namespace

AdcAdjustmentsCard::AdcAdjustmentsCard(QWidget* parent)
    : LabeledCard(QStringLiteral("ADC Adjustments"), adcContent(), {}, parent)
{
}

} // namespace velto
