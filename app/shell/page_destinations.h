#pragma once

#include "app/controls/common/icons.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace velto {

// One entry of the navigation rail and the page it shows.
struct PageDestination {
    QString label;
    Icon icon;
    std::optional<QColor> colour;  // none: the rail's own label colours
    // Builds the page once; the shell keeps it for the life of the window.
    std::function<QWidget*(QWidget* parent)> makePage;
};

// The nine destinations in rail order.
const std::vector<PageDestination>& pageDestinations();

// The index of the destination whose page takes an active flag, or -1.
inline constexpr int kSetupIndex = 6;
inline constexpr int kFilesIndex = 7;
inline constexpr int kOscLogIndex = 8;

// Tells a page kept by the shell whether it is the one shown, for the pages
// that care (Setup, Files, OSC Log).
void setPageActive(QWidget* page, bool active);

} // namespace velto
