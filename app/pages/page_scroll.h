#pragma once

// The scrolling body the pages share: their content inside a padding of 3u
// on every side, in a frameless area on the theme's surface that scrolls
// vertically only.
class QScrollArea;
class QString;
class QWidget;

namespace velto {

// Puts `inner` into `scroll` that way; the padded widget is `contentName`.
// The area shows, and so polishes, the content at once: put `scroll` in its
// place first, so what is set up on polish sees the page above it.
void fillPageScroll(QScrollArea* scroll, QWidget* inner, const QString& contentName);

} // namespace velto
