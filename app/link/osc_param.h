#pragma once

// The state of one registered address: its last value, a notifier for
// displays that watch it, and the listeners called on every dispatch.
#include "app/link/osc_listener.h"

#include <QList>
#include <QObject>

namespace velto {

// Holds the same list as the param's value and says when it was replaced.
class OscValueNotifier : public QObject {
    Q_OBJECT
public:
    const OscArgs& value() const { return m_value; }
    void setValue(const OscArgs& value)
    {
        m_value = value;
        emit changed();
    }

signals:
    void changed();

private:
    OscArgs m_value;
};

class OscParam {
public:
    explicit OscParam(QString address) : m_address(std::move(address)) {}
    OscParam(const OscParam&) = delete;
    OscParam& operator=(const OscParam&) = delete;

    const QString& address() const { return m_address; }
    // The last list dispatched here; empty until the first dispatch.
    const OscArgs& value() const { return m_value; }
    OscValueNotifier* valueNotifier() { return &m_notifier; }
    const QList<OscListener>& listeners() const { return m_listeners; }

    // A listener already held is not added again.
    void registerListener(const OscListener& listener);
    void unregisterListener(const OscListener& listener);

    // Stores the value, tells the notifier and calls every listener in the
    // order they were added. Returns whether at least one listener ran.
    // The listeners are those held when the dispatch began; one removed by
    // an earlier listener in the meantime is not called. An exception from a
    // listener ends the dispatch and passes to the caller.
    bool dispatch(OscArgs args);

private:
    QString m_address;
    OscArgs m_value;
    OscValueNotifier m_notifier;
    QList<OscListener> m_listeners;
    quint64 m_removals = 0;
};

} // namespace velto
