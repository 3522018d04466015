/*
 * Passes a card's message to the bottom bar host found for its context, as a queued bar with the
 * cards' own width limit and object name.
 */
#include "app/controls/card/labeled_card_message_bar.h"

#include "app/controls/dialogs/bottom_bar_host.h"

namespace velto {

void showCardMessage(QWidget* context, const QString& message, AppAlertTone tone, int durationMs)
{
    if (auto* host = BottomBarHost::of(context))
        host->show({.message = message, .tone = tone, .policy = BarPolicy::queue, .durationMs = durationMs,
                    .maxBoxWidth = kCardMessageMaxWidth, .objectName = QStringLiteral("CardMessage")});
}

} // namespace velto
