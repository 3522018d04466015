/*
 * Keeps one subscription to the lighting that applies to a widget, and moves it when an event puts
 * the widget under another lighting. The constructor subscribes silently; relink() swaps the
 * subscription and then reports through the callback.
 */
#include "app/controls/surfaces/lighting_link.h"

#include "app/controls/surfaces/lighting_settings.h"

#include <QEvent>
#include <QWidget>

namespace velto {

LightingLink::LightingLink(QWidget* widget, std::function<void()> onChange)
    : QObject(widget)
    , m_widget(widget)
    , m_onChange(std::move(onChange))
{
    widget->installEventFilter(this);
    m_lighting = LightingSettings::of(widget);
    connect(m_lighting, &LightingSettings::changed, this, [this] { m_onChange(); });
}

void LightingLink::relink()
{
    LightingSettings* lighting = LightingSettings::of(m_widget);
    if (lighting == m_lighting)
        return;
    // A destroyed lighting reads as null here and took its connection with it; a living one would
    // keep calling m_onChange if left connected.
    if (m_lighting)
        disconnect(m_lighting, nullptr, this, nullptr);
    m_lighting = lighting;
    connect(lighting, &LightingSettings::changed, this, [this] { m_onChange(); });
    m_onChange();
}

bool LightingLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::ParentChange:
        case QEvent::Show:
            relink();
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace velto
