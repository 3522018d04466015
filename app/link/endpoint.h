#pragma once

// A device endpoint (host and port) and its one text form, read back from
// what a user typed or from what the recent endpoints stored.
#include "app/formats/result.h"

#include <QString>

#include <optional>

namespace velto {

struct Endpoint {
    QString host;
    int port = 0;
    bool operator==(const Endpoint&) const = default;
};

// How a text is read.
enum class EndpointSyntax {
    // What the user typed. Strict: spaces around the parts are dropped, and
    // after "]" only ":" and a port may follow.
    typed,
    // What formatEndpoint wrote. Lenient: after "]" anything but ":" and a
    // valid port means the default port.
    stored,
};

enum class EndpointError {
    empty,             // nothing but white space
    unclosedBracket,   // "[" without "]"
    emptyBrackets,     // "[]"
    textAfterBracket,  // "[host]x" (typed only)
    badPort,           // not a whole number, or outside 1 to 65535
    noHost,            // nothing left of the host
};

// The endpoint, or why the text names none. The failure carries no text:
// whoever asked tells the user in its own words.
using EndpointParse = Result<Endpoint, EndpointError>;

// One ":" splits host and port; none, or two or more (a bare IPv6 address),
// means the whole text is the host on the default port. A bracketed host
// may carry a port after "]". Trailing dots of the host are dropped.
[[nodiscard]] EndpointParse parseEndpoint(const QString& text, EndpointSyntax syntax);

// "host" on the default port, otherwise "host:port", with the host in
// brackets when it holds a ":" ("[fe80::1]:9010").
QString formatEndpoint(const QString& host, int port);

// `host` without the trailing dots of a fully qualified name.
QString withoutTrailingDots(QString host);

} // namespace velto
