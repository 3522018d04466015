#pragma once

// The cards' transient message bars: each message shows for 2 s unless told, centred at
// the bottom of the window, and waits behind any bar already on screen.
// Unlike the app alert, which replaces the bar on screen, nothing here is
// dropped. The window's BottomBarHost shows both kinds, one at a time.
#include "app/controls/dialogs/app_alert_bar.h"

#include <QString>

class QWidget;

namespace velto {

inline constexpr int kCardMessageMs = 2000;
// The message box is at most this wide.
inline constexpr int kCardMessageMaxWidth = 560;

// Queues `message` in `context`'s window; without a window nothing is shown.
void showCardMessage(QWidget* context, const QString& message, AppAlertTone tone = AppAlertTone::success,
                     int durationMs = kCardMessageMs);

} // namespace velto
