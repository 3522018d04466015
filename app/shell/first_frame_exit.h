#pragma once

// For the start-up benchmark only. With VELTO_EXIT_AFTER_FIRST_FRAME set, the
// program writes "first frame" on standard output once `root`'s window has
// painted for the first time, then quits; otherwise nothing happens.
class QWidget;

namespace velto {

inline constexpr char kExitAfterFirstFrameEnv[] = "VELTO_EXIT_AFTER_FIRST_FRAME";

void exitAfterFirstFrameIfAsked(QWidget* root);

} // namespace velto
