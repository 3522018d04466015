// Endpoint texts: what a typed text and a stored one mean, why a text is
// refused, and the written form reading back as itself.
#include "app/link/endpoint.h"

#include <QtTest>

using namespace velto;

// Lets the enums be columns of the data tables, fetched by type with QFETCH. The macro has to
// stand at global scope, hence the full names.
Q_DECLARE_METATYPE(velto::EndpointSyntax)
Q_DECLARE_METATYPE(velto::EndpointError)

namespace {

constexpr auto typed = EndpointSyntax::typed;
constexpr auto stored = EndpointSyntax::stored;

} // namespace

class EndpointTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void formatReadsBack_data();
    void formatReadsBack();
};

// Texts that give an endpoint. A text without a port gets 9000, and the host comes out without
// brackets, outer spaces or trailing dots.
void EndpointTest::parses_data()
{
    QTest::addColumn<EndpointSyntax>("syntax");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("typed IPv4 alone: 9000") << typed << "192.168.1.20" << "192.168.1.20" << 9000;
    QTest::newRow("typed IPv4 with :9010") << typed << "192.168.1.20:9010" << "192.168.1.20" << 9010;
    QTest::newRow("typed [fe80::1]: 9000") << typed << "[fe80::1]" << "fe80::1" << 9000;
    QTest::newRow("typed [fe80::1]:9010") << typed << "[fe80::1]:9010" << "fe80::1" << 9010;
    // With more than one colon and no brackets the whole text is the host, so the last "1" is not
    // taken for a port.
    QTest::newRow("typed bare fe80::1: 9000") << typed << "fe80::1" << "fe80::1" << 9000;
    QTest::newRow("typed trailing dot goes") << typed << " velto.local. " << "velto.local" << 9000;
    // Spaces are trimmed from each part as well as from the whole text, inside the brackets and on
    // both sides of the colon.
    QTest::newRow("typed spaces around the parts") << typed << "[ fe80::1 ] : 9010" << "fe80::1" << 9010;
    QTest::newRow("stored trimmed") << stored << "  10.0.0.1:9010 " << "10.0.0.1" << 9010;
    // A stored text is read leniently once its bracket has closed: whatever follows that is no
    // valid port falls back to 9000. The same text typed is refused with textAfterBracket.
    QTest::newRow("stored bracket, junk after: 9000") << stored << "[fe80::1]x" << "fe80::1" << 9000;
    QTest::newRow("stored bracket, bad port: 9000") << stored << "[fe80::1]:0" << "fe80::1" << 9000;
    // Both dots go, and they are removed after the port has been split off.
    QTest::newRow("stored trailing dots go") << stored << "velto.local..:9010" << "velto.local" << 9010;
    QTest::newRow("stored bare IPv6") << stored << "fe80::1" << "fe80::1" << 9000;
}

void EndpointTest::parses()
{
    QFETCH(EndpointSyntax, syntax);
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const EndpointParse r = parseEndpoint(text, syntax);
    // Checked first, as value() is meant for a parse that succeeded.
    QVERIFY(r.ok());
    QCOMPARE(r.value(), (Endpoint{host, port}));
}

// Each row pins the reason as well as the refusal, so a text with several things wrong also fixes
// which one is reported.
void EndpointTest::refuses_data()
{
    QTest::addColumn<EndpointSyntax>("syntax");
    QTest::addColumn<QString>("text");
    QTest::addColumn<EndpointError>("error");
    using E = EndpointError;
    QTest::newRow("typed empty") << typed << "  " << E::empty;
    // 0 and 65536 lie just outside the valid ports 1 to 65535.
    QTest::newRow("typed :0") << typed << "host:0" << E::badPort;
    QTest::newRow("typed :65536") << typed << "host:65536" << E::badPort;
    QTest::newRow("typed colon and letters") << typed << "host:abc" << E::badPort;
    // A colon promises a port. Leaving it out is an error here, not a request for 9000.
    QTest::newRow("typed colon and nothing") << typed << "host:" << E::badPort;
    QTest::newRow("typed bracket then junk") << typed << "[fe80::1]x" << E::textAfterBracket;
    QTest::newRow("typed bracket, colon, no port") << typed << "[fe80::1]:" << E::badPort;
    QTest::newRow("typed empty brackets") << typed << "[]" << E::emptyBrackets;
    QTest::newRow("typed unclosed bracket") << typed << "[fe80::1" << E::unclosedBracket;
    // Not the same as empty: there is text, but nothing is left for a host once the dots are gone.
    QTest::newRow("typed dots only") << typed << "..." << E::noHost;
    QTest::newRow("typed no host before the port") << typed << ":9000" << E::noHost;
    QTest::newRow("stored empty") << stored << "   " << E::empty;
    // The good port after the brackets does not help, as there is no host to go with it.
    QTest::newRow("stored empty brackets") << stored << "[]:9000" << E::emptyBrackets;
    QTest::newRow("stored missing bracket") << stored << "[fe80::1" << E::unclosedBracket;
    // The leniency for stored texts covers brackets only. With a plain host and one colon, a bad
    // port is refused just as in a typed text.
    QTest::newRow("stored one colon, port 99999") << stored << "host:99999" << E::badPort;
    QTest::newRow("stored one colon, port 0") << stored << "host:0" << E::badPort;
    QTest::newRow("stored one colon, letters") << stored << "host:abc" << E::badPort;
    QTest::newRow("stored dots only") << stored << "..." << E::noHost;
}

void EndpointTest::refuses()
{
    QFETCH(EndpointSyntax, syntax);
    QFETCH(QString, text);
    QFETCH(EndpointError, error);
    const EndpointParse r = parseEndpoint(text, syntax);
    QVERIFY(!r.ok());
    QCOMPARE(r.reason(), error);
}

// The written form is the shortest that reads back: port 9000 is left out, and brackets appear
// only around an IPv6 address that carries a port.
void EndpointTest::formatReadsBack_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");
    QTest::newRow("IPv4 on 9000") << "192.168.1.20" << 9000 << "192.168.1.20";
    QTest::newRow("IPv4 on 9010") << "192.168.1.20" << 9010 << "192.168.1.20:9010";
    QTest::newRow("IPv6 on 9000 is bare") << "fe80::1" << 9000 << "fe80::1";
    // Without brackets this would be "fe80::1:9010", which reads as a longer address on port 9000.
    QTest::newRow("IPv6 on 9010 in brackets") << "fe80::1" << 9010 << "[fe80::1]:9010";
    QTest::newRow("host name on 9010") << "velto.local" << 9010 << "velto.local:9010";
}

void EndpointTest::formatReadsBack()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, text);
    QCOMPARE(formatEndpoint(host, port), text);
    // Every text written reads back as what was written, either way.
    for (const EndpointSyntax syntax : {stored, typed}) {
        // Typed and stored reading differ on faulty texts, but must agree on anything
        // formatEndpoint writes, so that a written endpoint can be stored or typed in again.
        const EndpointParse r = parseEndpoint(text, syntax);
        QVERIFY(r.ok());
        QCOMPARE(r.value(), (Endpoint{host, port}));
    }
}

QTEST_GUILESS_MAIN(EndpointTest)
#include "tst_endpoint.moc"
