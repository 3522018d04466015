#pragma once

// OSC bundles as the link uses them: built from encoded messages with time
// tag 1 (immediately) and split one level deep on receipt.
#include "app/formats/osc_codec.h"

#include <QByteArrayView>
#include <QList>

#include <functional>

namespace velto {

// A bundle is begun anew when the next element would take it past this.
inline constexpr qsizetype kOscBundleLimit = 1400;
// "#bundle", its NUL and the 8-byte time tag.
inline constexpr qsizetype kOscBundleHeaderSize = 16;

// At least a header's worth of bytes that begin with "#bundle" and a NUL.
bool isOscBundle(QByteArrayView datagram);

// Packs the messages, in order, into bundles of at most kOscBundleLimit bytes.
// Each element is the message's 4-byte length and its bytes. A message too
// big to share still goes out, alone in a bundle larger than the limit.
// An empty list gives no bundles.
QList<QByteArray> packOscBundles(const QList<OscMessage>& messages);

// Packs bundles in a buffer the caller keeps, so once it has grown,
// building messages and packing them allocates nothing. Each finished
// bundle goes to the sink, a view that is good until the next element is
// added.
class OscBundleWriter {
public:
    using Sink = std::function<void(QByteArrayView bundle)>;

    OscBundleWriter(QByteArray& buffer, Sink sink);
    OscBundleWriter(const OscBundleWriter&) = delete;
    OscBundleWriter& operator=(const OscBundleWriter&) = delete;

    // Encodes the message straight into the bundle as its next element,
    // with the same checks and failures as OscMessage::build; on a failure
    // nothing is added.
    OscResult<qsizetype> add(const QString& address, const OscArgs& args);
    // A message encoded already.
    void add(QByteArrayView message);
    // Hands the bundle being packed, if it holds anything, to the sink.
    void finish();

private:
    // Called once the element at m_used is written: it stays, or begins
    // the next bundle when it would take this one past the limit.
    void place(qsizetype length);

    QByteArray& m_buffer;
    Sink m_sink;
    qsizetype m_used = kOscBundleHeaderSize;
    int m_elements = 0;
};

// The same bundles, one after the other in `buffer`, each handed to `sink`.
void packOscBundles(const QList<OscMessage>& messages, QByteArray& buffer, const OscBundleWriter::Sink& sink);

// The elements of a received bundle, as views into `datagram`. The walk ends
// at an element size of 0, at one that runs past the end, or when fewer
// than 4 bytes remain; elements that are bundles themselves are skipped.
// Sizes need not be multiples of 4.
QList<QByteArrayView> splitOscBundle(QByteArrayView datagram);

} // namespace velto
