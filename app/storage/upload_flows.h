#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {

// The user flows that change the device's font and sprite stores. `context`
// is the calling screen's widget: the flows find the link through it and end
// quietly once it has gone.

// Chooses a TrueType file, checks and names it, appends it to the font
// store, then reloads the font catalogue. Completes whatever the outcome.
QCoro::Task<> uploadFontFlow(QWidget* context);

// Chooses a picture, converts and names it, puts it into the sprite store.
// True when a sprite was written.
QCoro::Task<bool> uploadSpriteFlow(QWidget* context);

// Removes the sprite at `index` of the store. True when it was removed.
QCoro::Task<bool> deleteSpriteFlow(QWidget* context, int index);

} // namespace velto
