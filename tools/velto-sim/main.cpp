// The device simulator as a program, for running the controller without a device.
#include "tests/support/device_sim.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_device_settings.h"
#include "tests/support/sim_diagnostics.h"
#include "tests/support/sim_firmware.h"
#include "tests/support/sim_flash.h"
#include "tests/support/sim_hostile.h"
#include "tests/support/sim_lut3d.h"
#include "tests/support/sim_sources.h"
#include "tests/support/sim_sprite_catalog.h"
#include "tests/support/sim_sprites.h"
#include "tests/support/sim_stream.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// The flash and what the Files page, the send pages and the 3D LUT read
// from it: fonts, sprites, presets and the region usage.
void installFamilies(velto::sim::DeviceSim& sim)
{
    // The flash comes first because the asset, sprite and 3D LUT handlers all receive this one
    // pointer and so work on the same simulated flash.
    velto::sim::SimFlash* flash = velto::sim::installFlashHandlers(sim);
    velto::sim::installAssetHandlers(sim, flash)->setFontInfoSizes(QStringLiteral("16,24,32,48"));
    // The sprite handlers have to be installed before the catalog, which takes what that call
    // returns.
    velto::sim::installSpriteCatalogHandlers(sim, velto::sim::installSpriteHandlers(sim, flash));
    velto::sim::installLut3dHandlers(sim, flash);
    velto::sim::installFirmwareHandlers(sim);
    velto::sim::installDeviceSettingsHandlers(sim);
    // The text carries terminal colour codes and ends in a carriage return and line feed, like raw
    // console output.
    velto::sim::installDiagnosticsHandlers(sim)->setText(
        QByteArrayLiteral("\x1B[1;36mvelto-sim\x1B[0m  \x1B[32m[ ok ]\x1B[0m simulated device\r\n"));
    velto::sim::installSourceHandlers(sim);
}

} // namespace

// Reads the options, sets up the simulator and opens the port last, so no datagram can arrive
// before the handlers are installed. It returns 2 for a bad port, address or stream, 1 when it
// cannot listen, and otherwise the result of the event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velto-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Device simulator: answers OSC on UDP like the device."));
    parser.addHelpOption();
    // Defaults are given as text, like typed values, and take the same conversions further down.
    QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("UDP port (default 9000)."),
                            QStringLiteral("port"), QStringLiteral("9000"));
    QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                            QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    QCommandLineOption drop(QStringLiteral("drop"), QStringLiteral("Share of datagrams to drop, 0..1."),
                            QStringLiteral("share"), QStringLiteral("0"));
    QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Delay before every answer, ms."),
                             QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Receive but never answer."));
    QCommandLineOption noAck(QStringLiteral("no-ack"), QStringLiteral("Do not answer /sync and /ack."));
    QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")}, QStringLiteral("Print every message."));
    QCommandLineOption hostile(QStringLiteral("hostile"),
                               QStringLiteral("A hostile device: every answer and an unasked storm carry hostile content."));
    QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the hostile content (default 1)."),
                            QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption stormRate(QStringLiteral("storm-rate"),
                                 QStringLiteral("Unasked hostile datagrams per second (default 140)."),
                                 QStringLiteral("n"), QStringLiteral("140"));
    QCommandLineOption stormLimit(QStringLiteral("storm-limit"),
                                  QStringLiteral("Stop the storm after this many datagrams (default 0: never)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    // In the example from the help text, 300 sends a second go through the 100 steps of 0..0.4
    // there and back in a third of a second.
    QCommandLineOption stream(
        QStringLiteral("stream"),
        QStringLiteral("Send <address> <rate> times a second, unasked, to the last client heard from (repeatable). "
                       "Values: lo..hi sweeps a real there and back in 100 steps (default 0..1); one number is sent "
                       "unchanged; a,b,... goes through a list of reals, strings, booleans (T, F) and int32s (5i). "
                       "E.g. --stream /send/1/shape/crop/left:300:0..0.4"),
        QStringLiteral("address:rate[:values]"));
    parser.addOptions({port, bind, drop, delay, silent, noAck, verbose, hostile, seed, stormRate, stormLimit, stream});
    // Ends the program by itself after --help or on an unknown option, so the code below only sees
    // options that were parsed.
    parser.process(app);

    bool ok = false;
    const uint p = parser.value(port).toUInt(&ok);
    // Takes a numeric address and does no name lookup: "localhost" gives a null address and ends
    // in the error below.
    const QHostAddress address(parser.value(bind));
    // The upper limit has to be checked before the cast to quint16 further down, where 65536 would
    // turn into 0. Text such as "abc" or "-1" already fails in toUInt and clears ok.
    if (!ok || p > 65535 || address.isNull()) {
        std::fprintf(stderr, "velto-sim: bad port or address\n");
        return 2;
    }
    velto::sim::DeviceSim sim;
    // Text that is not a number converts to 0 for the share and the delay, which is also their
    // default.
    sim.setDropShare(parser.value(drop).toDouble());
    sim.setDelayMs(parser.value(delay).toInt());
    sim.setSilent(parser.isSet(silent));
    // The option is phrased as a refusal and the setter as a permission, hence the negation.
    sim.setAnswerAck(!parser.isSet(noAck));
    sim.setVerbose(parser.isSet(verbose));
    // The two modes exclude each other: a hostile device gets none of the normal handler families,
    // and the seed, storm rate and storm limit are read only in this branch.
    if (parser.isSet(hostile)) {
        auto* family = velto::sim::installHostileHandlers(sim, parser.value(seed).toUInt());
        family->setStormRate(parser.value(stormRate).toInt());
        family->setStormLimit(parser.value(stormLimit).toLongLong());
    } else {
        installFamilies(sim);
    }
    // Holds on to the simulator by reference, so it is declared after it and destroyed before it.
    // Both live in main until the event loop ends.
    velto::sim::SimStream streams(sim);
    // values returns every use of the repeatable option, where value would give only the last one.
    // The first text that does not parse ends the program before the port is opened.
    for (const QString& text : parser.values(stream)) {
        const auto spec = velto::sim::StreamSpec::parse(text);
        if (!spec) {
            std::fprintf(stderr, "velto-sim: bad stream \"%s\" (address:rate[:values])\n", qPrintable(text));
            return 2;
        }
        streams.add(*spec);
    }
    if (!sim.start(quint16(p), address)) {
        std::fprintf(stderr, "velto-sim: cannot listen on %s:%u\n", qPrintable(address.toString()), p);
        return 1;
    }
    // Prints the port the simulator reports and not the requested one: 0 passes the check above,
    // and for UDP it means that the system picks a free port.
    std::printf("velto-sim listening on %s:%u\n", qPrintable(address.toString()), unsigned(sim.port()));
    // exec blocks from here on, and output to a pipe is buffered; without the flush, a script
    // waiting for this line would not see it while the simulator runs.
    std::fflush(stdout);
    return app.exec();
}
