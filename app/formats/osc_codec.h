#pragma once

// OSC 1.0 messages as the device speaks them. Strings go out one byte per
// UTF-16 unit (its low 8 bits) and come in as UTF-8; blobs go out without
// trailing padding; every real goes out as float32.
#include "app/formats/osc_types.h"

#include <QByteArrayView>

namespace velto {

// An address with its arguments. A built message keeps the bytes it was
// encoded to, so the queue, the bundles and the log share one encoding;
// a decoded message has no bytes of its own (bytes() is empty).
class OscMessage {
public:
    OscMessage() = default;

    // Checks the address and encodes the arguments. Fails with
    // "Invalid address: <address>" or "Unsupported codec type: <kind>".
    static OscResult<OscMessage> build(const QString& address, const OscArgs& args = {});

    const QString& address() const { return m_address; }
    const OscArgs& args() const { return m_args; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    friend OscResult<OscMessage> decodeOscMessage(QByteArrayView bytes);
    OscMessage(QString address, OscArgs args, QByteArray bytes)
        : m_address(std::move(address))
        , m_args(std::move(args))
        , m_bytes(std::move(bytes))
    {
    }

    QString m_address;
    OscArgs m_args;
    QByteArray m_bytes;
};

// The same encoding as OscMessage::build, into `out`, whose storage is
// reused when it is large enough. Returns the length written.
OscResult<qsizetype> encodeOscMessage(const QString& address, const OscArgs& args, QByteArray& out);

// Reads one message. Every length and offset is checked against the bytes
// given before it is read; a fault gives a failure that says what and where.
// Reads the tags i, f, d, s, b, T and F; any other is
// "Unsupported codec typeTag: <tag>".
OscResult<OscMessage> decodeOscMessage(QByteArrayView bytes);

} // namespace velto
