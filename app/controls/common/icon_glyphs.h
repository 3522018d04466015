#pragma once

// The drawings behind the icon set, shared by its files. Each draws on the
// 24-unit grid with the pen and brush paintIcon has set.
#include "app/controls/common/icons.h"

#include <QPainterPath>
#include <QPointF>

#include <initializer_list>

class QPainter;

namespace velto::icon_glyphs {

// Adds a run of lines from the first point through the others to `path`,
// closed when asked.
void addRun(QPainterPath& path, std::initializer_list<QPointF> points, bool closed = false);
[[nodiscard]] QPainterPath pathThrough(std::initializer_list<QPointF> points, bool closed = false);

// Narrows paintIcon's pen for the finer line art of the rail and the Files
// page.
void useFinePen(QPainter& p);

// The pages' own icons: the Setup and Files pages, the overlay controls
// and the curves editor.
void drawPageIcon(QPainter& p, Icon icon, const QColor& colour);

} // namespace velto::icon_glyphs
