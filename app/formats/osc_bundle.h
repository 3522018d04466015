#pragma once

// OSC bundles as the link uses them: built from encoded messages with time
// tag 1 (immediately) and split one level deep on receipt.
#include "app/formats/osc_codec.h"

#include <QByteArrayView>
#include <QList>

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

// The elements of a received bundle, as views into `datagram`. The walk ends
// at an element size of 0, at one that runs past the end, or when fewer
// than 4 bytes remain; elements that are bundles themselves are skipped.
// Sizes need not be multiples of 4.
QList<QByteArrayView> splitOscBundle(QByteArrayView datagram);

} // namespace velto
