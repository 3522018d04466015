#pragma once

class QWidget;

namespace velto {

// The content of a card whose body is made after the card itself: an empty
// column without margins that the card fills once it exists.
[[nodiscard]] QWidget* cardContentHolder();

} // namespace velto
