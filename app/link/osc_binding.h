#pragma once

// The binding of a control to the OSC address of its place in the tree.
#include "app/formats/osc_types.h"
#include "app/link/osc_listener.h"
#include "app/link/osc_path_segment.h"
#include "app/link/request_result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velto {

class FrameGate;
class FrameRequest;
class NetworkClock;
class NetworkTimer;

// Which way values go between a control and its address.
enum class OscFlow {
    both,     // listens, shows the cached value and sends
    send,     // sends only: no listener, nothing shown from the registry
    receive,  // listens only: sendOsc sends nothing
};

// Whether a send is echoed to the other controls on the address.
enum class OscEcho {
    always,        // also when the link refused the send
    whenAccepted,  // only when the link took the message
    never,
};

// When the user's changes of a control's value go out.
enum class OscSendTiming {
    everyChange,  // each change as it is made
    onRelease,    // the value the user let go at
    none,         // never by the binding: the owner sends for the control
};

// How a control's number goes on the wire.
enum class OscWire {
    float32,
    int32,  // rounded half away from zero; a value with no int32 is not sent
};

struct OscBindingOptions {
    OscFlow flow = OscFlow::both;
    OscSendTiming timing = OscSendTiming::everyChange;
    OscWire wire = OscWire::float32;
    // False leaves the control unbound (address "").
    bool bindEnabled = true;
    // An absolute address that does not come from the path segments; the
    // binding then binds at once instead of on the next turn.
    QString fixedAddress;

    // A binding to an absolute address, whatever the tree above.
    static OscBindingOptions fixed(QString address, OscFlow flow)
    {
        OscBindingOptions options;
        options.flow = flow;
        options.fixedAddress = std::move(address);
        return options;
    }

    // Sends the control's changes; takes nothing from the device.
    static OscBindingOptions sendOnly()
    {
        OscBindingOptions options;
        options.flow = OscFlow::send;
        return options;
    }
};

// Owned by the control (a child QObject of its widget). It resolves the
// address once, registers it, listens, shows the cached value at once, and
// sends the control's changes with a local echo to the other controls on the
// address; the sender shows its value already and skips its own echo. An
// empty address means the control is not bound. Controls reach the device
// only through here.
//
// A control that holds one number hands the user's changes to
// userChanged(): the binding holds device values off for the quiet time,
// and sends as the timing and the wire type say. Nothing comes back into
// the control from its own change.
//
// Values for a shown control reach it on the frame tick of its clock: the
// binding holds the newest and hands it over once a frame, so a stream
// costs one change and one paint a frame and the last value wins. A hidden
// control takes each value at once; it paints nothing. So does a shown one
// handed the value it took last, with nothing held: that costs a compare.
//
// A send answers ok when the link took the message; refused when nothing
// went out (no link, not connected, nowhere to send, a control that does
// not send); notBuildable, with the codec's reason, when the message could
// not be built, which the binding has logged already. A control looks at
// the result only when it acts on whether the link took the message.
//
// The binding runs on the event-loop turn after the binding is made, so the
// control is in its final parent by then, whether or not its page is shown;
// bindTree() runs it at once for a finished subtree. A bound control that
// is moved later (its subtree polished or bound before it had its place)
// takes the address of where it now is, and shows that address's value.
class OscBinding : public AncestryFollower {
    Q_OBJECT
public:
    // The control's handler of values from the device and of local echoes.
    using Handler = std::function<OscStatus(const OscArgs& args)>;

    // Device values are dropped until this long after the user's latest
    // change.
    static constexpr int kQuietMs = 50;

    // `bindEnabled` false leaves the control unbound (address "").
    OscBinding(QWidget* owner, Handler onOscMessage, bool bindEnabled = true);
    OscBinding(QWidget* owner, Handler onOscMessage, OscBindingOptions options);
    ~OscBinding() override;

    // Runs the binding once; later calls do nothing.
    void bind();
    bool isBound() const { return m_bound; }
    // The resolved address; "" before binding and for an unbound control.
    const QString& oscAddress() const { return m_address; }
    OscFlow flow() const { return m_options.flow; }
    OscSendTiming timing() const { return m_options.timing; }
    // The wire type can follow the control's mode (a knob set to whole numbers).
    void setWire(OscWire wire) { m_options.wire = wire; }

    // Sends to the own address, to `subAddress` when it begins with "/", or
    // to the own address + "/" + `subAddress`, then echoes locally as `echo`
    // says. A control that does not send, or is unbound and names no
    // absolute address, sends and echoes nothing. A message that cannot be
    // built fails before the echo, with "OSC send failed: <reason>" on the
    // debug console; an error inside the echo goes to the top-level guard's
    // line.
    RequestResult<void> sendOsc(const OscArg& value, const QString& subAddress = {}, OscEcho echo = OscEcho::always);
    // A list goes out as one message with those arguments.
    RequestResult<void> sendOsc(const OscArgs& values, const QString& subAddress = {}, OscEcho echo = OscEcho::always);
    // Several messages at once, past the send queue, as bundles of at most
    // 1400 bytes. Each sub-address is resolved as sendOsc resolves it; none
    // is echoed. Ok when a connected link took them. When one message
    // cannot be built, the send fails as sendOsc's does and nothing goes out.
    struct BundleItem {
        QString subAddress;
        OscArgs args;
    };
    RequestResult<void> sendOscBundle(const QList<BundleItem>& items);

    // The value path of a control that holds one number. A user change
    // starts the quiet time and goes out when the timing is every change;
    // the release of the gesture sends the value let go at when the timing
    // is on release. sendValue sends a value the page set, at any timing
    // but none. Each goes out once, as the wire type says, and is echoed to
    // the other controls on the address.
    RequestResult<void> userChanged(double value);
    RequestResult<void> userReleased();
    RequestResult<void> sendValue(double value);
    // The number such a control takes from a message: the first argument,
    // whole or real but not NaN (it has no place on a scale); none for
    // anything else, which the control refuses.
    [[nodiscard]] static std::optional<double> numberOf(const OscArgs& args);
    // While true, device values for the control are dropped.
    bool isInteracting() const { return m_interacting; }

    // A drag of the control, from press to release. While it lasts and for
    // the quiet time after it, the control takes no device value and no
    // other control's echo, on its own address or through whenFree(): they
    // are dropped, not deferred, and a value waiting for the frame is
    // dropped when the gesture begins. An end without a beginning does
    // nothing.
    void beginGesture();
    void endGesture();
    // A gesture lasts or the quiet time runs.
    bool isHolding() const { return m_gesture || m_interacting; }
    // `listener` for an address the control listens on itself (one it
    // sends to besides its own), passed values only while the binding does
    // not hold; this binding's own echoes always pass. Behind `gate` it
    // takes them on the frame, and one waiting there when the hold begins
    // is dropped.
    OscListener whenFree(OscListener listener, const FrameGate* gate = nullptr);
    // The last value sent through the value path, in the control's units.
    std::optional<double> lastSent() const { return m_lastSent; }
    // The clock of the quiet time; null is the one its root shares. Tests
    // pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

    // Binds every binding under `root` (root's own included) not bound yet.
    static void bindTree(QWidget* root);

signals:
    // The resolved address changed after binding; controls that listen on
    // addresses of their own below it move them.
    void addressChanged();

protected:
    void ancestryChanged() override;

private:
    void listen();
    void stopListening();
    void handleOsc(const OscArgs& args);
    QString targetFor(const QString& subAddress) const;
    void echoLocally(const QString& target, const OscArgs& values);
    void deliver(const OscArgs& args, bool local);
    void took(const OscArgs& args, OscStatus status);
    void deliverHeld();
    void dropHeld();
    void noteUserChange();

    QPointer<QWidget> m_owner;
    Handler m_handler;
    OscBindingOptions m_options;
    bool m_bound = false;
    bool m_listening = false;
    QString m_address;

    bool m_interacting = false;
    bool m_gesture = false;
    // Set while this binding echoes its own send: its own listener skips it.
    bool m_echoing = false;
    // Set while it echoes a send to any address: whenFree() lets it pass.
    bool m_echoingAny = false;
    std::optional<double> m_lastSent;
    std::optional<double> m_releaseValue;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_quietTimer;

    // The values of this frame, oldest first, each with whether it was a
    // local echo; the newest the control takes is shown.
    struct Held {
        OscArgs args;
        bool local = false;
    };
    std::unique_ptr<FrameRequest> m_frame;
    QList<Held> m_held;
    // Emptied storage of an earlier frame's list, for the next.
    QList<Held> m_heldSpare;
    // The value the control took last, until a change of the user's, an own
    // send or another address may have moved the control off it.
    std::optional<OscArgs> m_taken;
};

} // namespace velto
