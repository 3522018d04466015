#pragma once

// A listener held on one address for as long as the object lives, and a
// list of them for holders of several.
#include "app/link/osc_listener.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

namespace velto {

class FrameGate;

class OscSubscription {
public:
    // Listens on nothing.
    OscSubscription() = default;
    // Adds `listener` to the address (or keeps it waiting for the address).
    OscSubscription(QString address, OscListener listener);
    // The same, with the address registered first, so that its entry exists
    // before the listener does.
    static OscSubscription registering(const QString& address, OscListener listener);
    ~OscSubscription();

    OscSubscription(const OscSubscription&) = delete;
    OscSubscription& operator=(const OscSubscription&) = delete;
    // The registration moves along; the source listens on nothing after.
    OscSubscription(OscSubscription&& other) noexcept;
    OscSubscription& operator=(OscSubscription&& other) noexcept;

    bool isActive() const { return !m_listener.isEmpty(); }
    const QString& address() const { return m_address; }
    // Calls the listener with the address's cached value, when it has one.
    void seed() const;
    // Removes the listener now.
    void reset();

private:
    QString m_address;
    OscListener m_listener;
};

// Subscriptions kept in the order they were made. They are removed in that
// order too, when the list is cleared or goes.
class OscSubscriptions {
public:
    OscSubscriptions();
    OscSubscriptions(const OscSubscriptions&) = delete;
    OscSubscriptions& operator=(const OscSubscriptions&) = delete;
    ~OscSubscriptions();

    // Listeners added from now on take device values on the frame while
    // `owner` is shown (see FrameGate): for listeners that show values, not
    // for replies that each count.
    void applyOnFrame(QWidget* owner);
    // The widget that shows what these listeners take, for a check that
    // finds every control fed by listeners (see listenedBy()).
    void setOwner(QWidget* owner);
    // The addresses the lists owned by `owner` listen on.
    static QStringList listenedBy(const QWidget* owner);
    // Every widget that owns a list.
    static QList<QWidget*> owners();

    void add(QString address, OscListener listener);
    // See OscSubscription::registering().
    void addRegistered(const QString& address, OscListener listener);
    // Seeds each subscription with its cached value, in order.
    void seed() const;
    // Removes the subscriptions on the address; the others keep their order.
    void remove(const QString& address);
    void clear();
    bool isEmpty() const { return m_subscriptions.empty(); }
    qsizetype size() const { return qsizetype(m_subscriptions.size()); }
    QStringList addresses() const;

private:
    OscListener gated(OscListener listener) const;

    std::vector<OscSubscription> m_subscriptions;
    std::unique_ptr<FrameGate> m_gate;
    QPointer<QWidget> m_owner;
};

} // namespace velto
