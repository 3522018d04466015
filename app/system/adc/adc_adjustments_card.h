#pragma once

#include "app/controls/card/labeled_card.h"

namespace velto {

// "ADC Adjustments": the return input's analog front end in seven panels:
// timebase corrector, data-enable window, offsets, sync window, LLC phase,
// anti-alias filter and input gain. Every panel talks to the device on
// absolute addresses of its own, so the page's path does not apply.
class AdcAdjustmentsCard : public LabeledCard {
    Q_OBJECT
public:
    explicit AdcAdjustmentsCard(QWidget* parent = nullptr);
};

} // namespace velto
