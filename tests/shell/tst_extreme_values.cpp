// Every address the built window listens to gets the extreme finite values a
// device can send, with every page shown and painted. Meant to run under the
// sanitizers, where an overflowed geometry aborts; in any build a painter
// that is handed a non-finite or absurd geometry warns, and that fails too.
#include "app/link/osc_registry.h"
#include "app/shell/page_destinations.h"
#include "tests/shell/seeded_shell.h"
#include "tests/support/log_capture.h"
#include "tests/support/frame_wait.h"

#include <QtEndian>
#include <QTest>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

using namespace velto;
using namespace velto::test;
using velto::sim::DeviceSim;

namespace {

// One argument as it goes on the wire: its type tag and its bytes.
struct WireArg {
    char tag;
    QByteArray bytes;
};

WireArg int32(qint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return {'i', b};
}

WireArg float32(float v)
{
    QByteArray b(4, '\0');
    qToBigEndian(std::bit_cast<quint32>(v), b.data());
    return {'f', b};
}

WireArg float64(double v)
{
    QByteArray b(8, '\0');
    qToBigEndian(std::bit_cast<quint64>(v), b.data());
    return {'d', b};
}

WireArg int64(qint64 v)
{
    QByteArray b(8, '\0');
    qToBigEndian(v, b.data());
    return {'h', b};
}

void appendPadded(QByteArray& out, const QByteArray& text)
{
    out += text;
    out += '\0';
    while (out.size() % 4)
        out += '\0';
}

// A message whose arguments are `arity` copies of `arg`, so that handlers
// that read several numbers get the extreme value in each.
QByteArray message(const QString& address, const WireArg& arg, int arity)
{
    QByteArray out;
    appendPadded(out, address.toUtf8());
    appendPadded(out, QByteArray(1, ',') + QByteArray(arity, arg.tag));
    for (int i = 0; i < arity; ++i)
        out += arg.bytes;
    return out;
}

// Messages packed into bundles of about 8 KB, well inside one datagram.
QList<QByteArray> bundles(const QList<QByteArray>& messages)
{
    QList<QByteArray> out;
    QByteArray current;
    const auto begin = [&current] {
        current = QByteArray("#bundle", 8);
        current += QByteArray::fromHex("0000000000000001");
    };
    begin();
    for (const QByteArray& m : messages) {
        if (current.size() > 16 && current.size() + 4 + m.size() > 8000) {
            out << current;
            begin();
        }
        QByteArray size(4, '\0');
        qToBigEndian(qint32(m.size()), size.data());
        current += size + m;
    }
    if (current.size() > 16)
        out << current;
    return out;
}

const QString kMarkerAddress = QStringLiteral("/device/fw_version");

bool markerArrived(const QString& marker)
{
    const OscParam* param = OscRegistry::instance().allParams().find(kMarkerAddress);
    return param && param->value().size() == 1 && param->value().first().isString()
        && param->value().first().toString() == marker;
}

// Every registered address but the catalogue counts: a count starts a
// series of requests whose bound is a matter of its own, and would only make
// this run long.
QStringList registeredAddresses()
{
    QStringList out;
    for (const OscParam& param : OscRegistry::instance().allParams()) {
        const QString& a = param.address();
        if (!(a.startsWith(QLatin1String("/assets/")) && a.endsWith(QLatin1String("/count"))))
            out << a;
    }
    return out;
}

// What a painter or the image code says when it is handed a geometry it
// cannot draw.
QStringList paintComplaints(const QStringList& warnings)
{
    QStringList out;
    for (const QString& w : warnings) {
        if (w.contains(QLatin1String("QPainter")) || w.contains(QLatin1String("QImage"))
            || w.contains(QLatin1String("QPixmap")) || w.contains(QLatin1String("QRect"))
            || w.contains(QLatin1String("NaN")) || w.contains(QLatin1String("nan")))
            out << w;
    }
    return out;
}

} // namespace

class ExtremeValuesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // One value, then five of them in one message: two functions, so that
    // CTest can run them side by side.
    void everyAddressOnce_data() { rows(1); }
    void everyAddressOnce() { everyAddressEveryPage(); }
    void everyAddressFiveTimes_data() { rows(5); }
    void everyAddressFiveTimes() { everyAddressEveryPage(); }

private:
    static void rows(int arity);
    void everyAddressEveryPage();

    // One window for all rows, as a device sends one value after another
    // to the same program.
    std::unique_ptr<SeededShell> m_window;
    QStringList m_addresses;
};

void ExtremeValuesTest::initTestCase()
{
    OscRegistry::instance().resetForTesting();
    m_window = std::make_unique<SeededShell>();
    QVERIFY(m_window->open(QSize(1400, 1000)));
    // Every page is built with the window; showing each once, until its
    // first frame has run, lets what binds late (tabs, catalogues) register
    // too.
    for (int i = 0; i < int(pageDestinations().size()); ++i) {
        QVERIFY(test::waitForFrame(m_window->show(i)));
    }
    m_addresses = registeredAddresses();
    QVERIFY(m_addresses.size() > 100);
}

void ExtremeValuesTest::cleanupTestCase()
{
    m_window.reset();
}

void ExtremeValuesTest::rows(int arity)
{
    QTest::addColumn<char>("tag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("arity");
    const auto row = [arity](const char* name, const WireArg& a) {
        QTest::addRow("%s", name) << a.tag << a.bytes << arity;
    };
    row("float32 max", float32(FLT_MAX));
    row("float32 lowest", float32(-FLT_MAX));
    row("float32 smallest denormal", float32(std::numeric_limits<float>::denorm_min()));
    row("float64 max", float64(DBL_MAX));
    row("float64 lowest", float64(-DBL_MAX));
    row("float64 1e308", float64(1e308));
    row("float64 smallest denormal", float64(std::numeric_limits<double>::denorm_min()));
    row("float64 2^31", float64(2147483648.0));
    row("float64 -2^31", float64(-2147483648.0));
    row("int32 max", int32(INT_MAX));
    row("int32 min", int32(INT_MIN));
    row("int64 2^31", int64(qint64(1) << 31));
    row("int64 min", int64(std::numeric_limits<qint64>::min()));
}

void ExtremeValuesTest::everyAddressEveryPage()
{
    QFETCH(char, tag);
    QFETCH(QByteArray, bytes);
    QFETCH(int, arity);
    QVERIFY(m_window);
    SeededShell& w = *m_window;
    DeviceSim& sim = w.device.sim;

    ConsoleCapture console;
    QList<QByteArray> messages;
    for (const QString& address : m_addresses)
        messages << message(address, WireArg{tag, bytes}, arity);
    for (const QByteArray& datagram : bundles(messages))
        sim.sendRaw(sim.peer(), sim.peerPort(), datagram);
    // Loopback keeps the order, so once the marker is in, all before it has
    // been handled.
    const QString marker = QStringLiteral("%1 %2").arg(QString::fromLatin1(QTest::currentDataTag())).arg(arity);
    sim.push(kMarkerAddress, {marker});
    QTRY_VERIFY_WITH_TIMEOUT(markerArrived(marker), 30000);
    for (int i = 0; i < int(pageDestinations().size()); ++i) {
        w.show(i);
        QVERIFY2(!w.device.root.grab().isNull(), qPrintable(pageDestinations()[size_t(i)].label));
    }
    QCOMPARE(paintComplaints(console.warnings).mid(0, 5), QStringList());
    QVERIFY(w.device.network.isConnected());
}

QTEST_MAIN(ExtremeValuesTest)
#include "tst_extreme_values.moc"
