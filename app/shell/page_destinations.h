#pragma once

#include <QColor>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace velto {

enum class DestinationIcon { chip, outputArrow, tuningSliders, inputArrow, gear, openFolder, list };

// One entry of the navigation rail and the page it shows.
struct PageDestination {
    QString label;
    DestinationIcon icon;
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

// Draws `icon` into `box` with `colour`.
void paintDestinationIcon(QPainter& p, DestinationIcon icon, const QRectF& box, const QColor& colour);

} // namespace velto
