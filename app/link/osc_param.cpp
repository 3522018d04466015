#include "app/link/osc_param.h"

namespace velto {

void OscParam::registerListener(const OscListener& listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void OscParam::unregisterListener(const OscListener& listener)
{
    if (m_listeners.removeOne(listener))
        ++m_removals;
}

bool OscParam::dispatch(OscArgs args)
{
    m_value = args;
    m_notifier.setValue(args);
    if (m_listeners.isEmpty())
        return false;
    // A listener may add or remove listeners here, or dispose of an object
    // whose listener is still in the snapshot; the removal count tells when
    // the snapshot has to be checked against the live list.
    const QList<OscListener> snapshot = m_listeners;
    const quint64 removals = m_removals;
    bool ran = false;
    for (const OscListener& listener : snapshot) {
        if (m_removals != removals && !m_listeners.contains(listener))
            continue;
        ran = true;
        listener(args);
    }
    return ran;
}

} // namespace velto
