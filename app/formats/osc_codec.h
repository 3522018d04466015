#pragma once

// OSC 1.0 messages as the device speaks them. Strings go out one byte per
// UTF-16 unit (its low 8 bits) and come in as UTF-8; blobs go out without
// trailing padding; every real goes out as float32.
#include "app/formats/osc_types.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <bit>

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

// The same encoding as OscMessage::build, into `out` from `at` on (what lies
// before stays), whose storage is reused when it is large enough. Returns
// the length written; `out` then ends with the message.
OscResult<qsizetype> encodeOscMessage(const QString& address, const OscArgs& args, QByteArray& out,
                                      qsizetype at = 0);

// One argument of a received message, read where it lies in the datagram.
// It is only good while those bytes are.
class OscArgView {
public:
    OscArgView() = default;

    // 'i', 'f', 'd', 's', 'b', 'T' or 'F'.
    char tag() const { return char(m_tag); }
    // A 'd' is a real, as in a decoded OscArg.
    OscArg::Kind kind() const;
    // Each accessor is meant for its own kind; another gives 0 or empty.
    // toReal() also converts a whole number.
    qint32 toInt() const { return m_tag == 'i' ? qFromBigEndian<qint32>(m_data) : 0; }
    double toReal() const
    {
        switch (m_tag) {
        case 'f': return std::bit_cast<float>(qFromBigEndian<quint32>(m_data));
        case 'd': return std::bit_cast<double>(qFromBigEndian<quint64>(m_data));
        case 'i': return qFromBigEndian<qint32>(m_data);
        default: return 0.0;
        }
    }
    bool toBool() const { return m_tag == 'T'; }
    // A string's bytes without its NUL: UTF-8, already checked.
    QByteArrayView text() const { return m_tag == 's' ? QByteArrayView(m_data, m_length) : QByteArrayView(); }
    QByteArrayView blob() const { return m_tag == 'b' ? QByteArrayView(m_data + 4, m_length) : QByteArrayView(); }

    // The value as the rest of the program keeps it; strings and blobs are
    // copied here and nowhere before.
    OscArg toArg() const;

private:
    friend class OscMessageView;
    OscArgView(uchar tag, const uchar* data, qsizetype length) : m_tag(tag), m_data(data), m_length(length) {}

    uchar m_tag = 0;
    const uchar* m_data = nullptr;
    qsizetype m_length = 0;  // of a string or a blob
};

// A received message read in place: parse() checks the address, the type
// tags and every argument against the end once, allocating nothing, and
// the view then hands out the address and the arguments from the bytes.
// The bytes must outlive the view.
class OscMessageView {
public:
    class Iterator {
    public:
        using value_type = OscArgView;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        OscArgView operator*() const { return OscArgView(*m_tag, m_data, m_length); }
        Iterator& operator++()
        {
            qsizetype step = 0;
            switch (*m_tag) {
            case 'i':
            case 'f': step = 4; break;
            case 'd': step = 8; break;
            case 's': step = (m_length + 4) & ~qsizetype(3); break;
            case 'b': step = (m_length + 7) & ~qsizetype(3); break;
            default: break;
            }
            // A trailing blob may end unpadded, so the last step can reach
            // past the end; it stops there.
            m_data += std::min(step, qsizetype(m_end - m_data));
            ++m_tag;
            measure();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator copy = *this;
            ++*this;
            return copy;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_tag == b.m_tag; }

    private:
        friend class OscMessageView;
        Iterator(const uchar* tag, const uchar* data, const uchar* end) : m_tag(tag), m_data(data), m_end(end)
        {
            if (m_data)
                measure();
        }
        // Measures the argument the iterator is on, once. parse() has
        // walked every argument against the end, so a string's NUL and
        // the bytes a blob's size promises are there; past the last
        // argument the tag is the tag string's NUL.
        void measure()
        {
            if (*m_tag == 's')
                m_length = stringLength(m_data, m_end);
            else if (*m_tag == 'b')
                m_length = qFromBigEndian<qint32>(m_data);
            else
                m_length = 0;
        }
        static qsizetype stringLength(const uchar* data, const uchar* end);
        const uchar* m_tag = nullptr;
        const uchar* m_data = nullptr;
        const uchar* m_end = nullptr;
        qsizetype m_length = 0;  // of a string or a blob
    };

    OscMessageView() = default;

    // The same checks, in the same order and with the same failures, as
    // decodeOscMessage.
    static OscResult<OscMessageView> parse(QByteArrayView bytes);

    // The address's bytes without its NUL: UTF-8, already checked.
    QByteArrayView addressBytes() const { return QByteArrayView(m_data, m_addressLength); }
    // The address as text; the link's few hundred addresses come from a
    // small table instead of being decoded each time.
    QString address() const;

    qsizetype argCount() const { return m_tagsEnd - m_tagsBegin; }
    Iterator begin() const { return Iterator(m_data + m_tagsBegin, m_data + m_argsBegin, m_data + m_size); }
    Iterator end() const { return Iterator(m_data + m_tagsEnd, nullptr, nullptr); }
    // Every argument copied out.
    OscArgs args() const;

private:
    const uchar* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_addressLength = 0;
    qsizetype m_tagsBegin = 0;
    qsizetype m_tagsEnd = 0;
    qsizetype m_argsBegin = 0;
};

// Reads one message. Every length and offset is checked against the bytes
// given before it is read; a fault gives a failure that says what and where.
// Reads the tags i, f, d, s, b, T and F; any other is
// "Unsupported codec typeTag: <tag>".
OscResult<OscMessage> decodeOscMessage(QByteArrayView bytes);

} // namespace velto
