#pragma once

// The binding of a control to the OSC address of its place in the tree.
#include "app/link/osc_types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velto {

// Owned by the control (a child QObject of its widget). It resolves the
// address once, registers it, listens, shows the cached value at once, and
// sends the control's changes with a local echo to every control on the
// address. An empty address means the control is not bound.
//
// The binding runs on the event-loop turn after the binding is made, so the
// control is in its final parent by then, whether or not its page is shown;
// bindTree() runs it at once for a finished subtree.
class OscAddressMixin : public QObject {
    Q_OBJECT
public:
    // The control's handler of values from the device and of local echoes.
    using Handler = std::function<OscStatus(const OscArgs& args)>;

    // `bindEnabled` false leaves the control unbound (address "").
    OscAddressMixin(QWidget* owner, Handler onOscMessage, bool bindEnabled = true);
    ~OscAddressMixin() override;

    // Runs the binding once; later calls do nothing.
    void bind();
    bool isBound() const { return m_bound; }
    // The resolved address; "" before binding and for an unbound control.
    const QString& oscAddress() const { return m_address; }

    // Sends to the own address, to `subAddress` when it begins with "/", or
    // to the own address + "/" + `subAddress`; then echoes locally, also when
    // the send was refused. Errors building the message reach the caller.
    void sendOsc(const OscArg& value, const QString& subAddress = {});
    // A list goes out as one message with those arguments.
    void sendOsc(const OscArgs& values, const QString& subAddress = {});

    // Binds every binding under `root` (root's own included) not bound yet.
    static void bindTree(QWidget* root);

private:
    void handleOsc(const OscArgs& args);
    QString targetFor(const QString& subAddress) const;

    QPointer<QWidget> m_owner;
    Handler m_handler;
    bool m_bindEnabled;
    bool m_bound = false;
    bool m_listening = false;
    QString m_address;
};

} // namespace velto
