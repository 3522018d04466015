/*
 * Uses a widget's address as its id and keeps a guarded pointer beside it, so a lookup can tell a
 * live widget from a deleted one.
 */
#include "host/qt/qt_window_ids.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace velto::host {
namespace {

QHash<WindowId, QPointer<QWidget>>& ids()
{
    static QHash<WindowId, QPointer<QWidget>> table;
    return table;
}

} // namespace

WindowId windowIdFor(QWidget* widget)
{
    if (!widget)
        return 0;
    const auto id = reinterpret_cast<WindowId>(widget);
    // Inserting again replaces a dead entry when a new widget gets an old address.
    ids().insert(id, widget);
    return id;
}

QWidget* widgetFor(WindowId window)
{
    const auto it = ids().constFind(window);
    if (it == ids().constEnd())
        return nullptr;
    if (!*it) {
        ids().remove(window);
        return nullptr;
    }
    return it->data();
}

} // namespace velto::host
