// The 3D LUT actions against the simulator over UDP on loopback, on a fake
// clock: a .cube import as the flash sees it, byte for byte, the export of
// the simulator's colour state (read back by OpenColorIO too), the status
// chip and its clear, and the failures each reports.
#include "app/color/color_cube.h"
#include "app/color/color_lut_actions.h"
#include "app/color/color_lut_requests.h"
#include "app/formats/cube_lut.h"
#include "app/formats/lut3d_blob.h"
#include "app/link/request_queue.h"
#include "app/shell/app_root.h"
#include "app/formats/crc32.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/flash_link.h"
#include "tests/support/pointer_input.h"
#include "tests/support/sim_lut3d.h"

#include <OpenColorIO/OpenColorIO.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>

using namespace velto;
using namespace std::chrono_literals;
using velto::sim::SimMessage;
namespace OCIO = OCIO_NAMESPACE;

namespace {

// OpenColorIO's reading of the file at `path` on a 17³ grid, red fastest;
// empty, with the error, when it refuses the file.
std::vector<float> ocioGrid(const QString& path, QString* error)
{
    constexpr int n = 17;
    try {
        // OpenColorIO caches file contents by path, so the caches go first to make it read the
        // file as it is on disk now.
        OCIO::ClearAllCaches();
        const OCIO::ConstConfigRcPtr config = OCIO::Config::CreateRaw();
        const OCIO::FileTransformRcPtr transform = OCIO::FileTransform::Create();
        transform->setSrc(path.toLocal8Bit().constData());
        transform->setInterpolation(OCIO::INTERP_LINEAR);
        // A file that OpenColorIO can't read throws from getProcessor(), which the catch below
        // turns into an error text and an empty result.
        const OCIO::ConstCPUProcessorRcPtr cpu = config->getProcessor(transform)->getDefaultCPUProcessor();
        std::vector<float> pixels;
        // Blue is the outer loop and red the inner one, so the node (r, g, b) is pixel r + 17 g +
        // 289 b. exportPage() takes its index apart by the same rule.
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r)
                    pixels.insert(pixels.end(), {float(r) / (n - 1), float(g) / (n - 1), float(b) / (n - 1)});
        // The image is a view on `pixels`, one row of 4913 pixels with three channels, so apply()
        // overwrites the input colours with the results in place.
        OCIO::PackedImageDesc image(pixels.data(), long(pixels.size() / 3), 1, 3);
        cpu->apply(image);
        return pixels;
    } catch (const OCIO::Exception& e) {
        *error = QString::fromLocal8Bit(e.what());
        return {};
    }
}

const QString kErase = QStringLiteral("/assets/fonts/nor/erase");
const QString kWrite = QStringLiteral("/assets/fonts/nor/write");
const QString kVerify = QStringLiteral("/assets/fonts/nor/verify");
// These three addresses are fixed to send 1, the send whose row the import and status tests build.
const QString kApply = QStringLiteral("/send/1/color/lut3d/apply");
const QString kStatus = QStringLiteral("/send/1/color/lut3d/status");
const QString kEnable = QStringLiteral("/send/1/color/lut3d/enable");

// A cube of `n` points per axis that is no identity: red squared, green
// as it is, blue inverted; red fastest.
QByteArray cubeText(int n, const QByteArray& extraHeader = {})
{
    // `extraHeader` lands between the title and the size line and must bring its own newline, or
    // LUT_3D_SIZE would be joined to its last line.
    QByteArray text = "TITLE \"test\"\n" + extraHeader + "LUT_3D_SIZE " + QByteArray::number(n) + "\n";
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // `n` must be at least 2, since 1 would divide zero by zero. With 3 points the
                // axis is 0, 0.5, 1 and red comes out as 0, 0.25, 1; with 2 points squaring
                // changes nothing, and the inverted blue alone sets the cube apart from an
                // identity.
                const double x = double(r) / (n - 1), y = double(g) / (n - 1), z = double(b) / (n - 1);
                text += QByteArray::number(x * x, 'f', 6) + ' ' + QByteArray::number(y, 'f', 6) + ' '
                    + QByteArray::number(1 - z, 'f', 6) + '\n';
            }
    // The text ends in a newline after the last row; importRefused_data() relies on that when it
    // cuts a row off.
    return text;
}

double f32(double v)
{
    return double(float(v));
}

// The program's root with one actions row, over a link on a fake clock to
// a simulator that has the flash and the 3D LUT families.
struct Rig {
    // The link comes first because `root` is built on its network. Members are destroyed in
    // reverse order, so the link also outlives the root.
    test::FlashLink link;
    sim::SimLut3d* lut3d = nullptr;
    AppRoot root{&link.network};
    test::FakeFileDialogs dialogs;
    QTemporaryDir dir;
    ColorLutActions* actions = nullptr;
    QStringList toasts;
    int finished = 0;

    explicit Rig(int send)
    {
        lut3d = sim::installLut3dHandlers(link.sim, link.flash);
        actions = new ColorLutActions(send);
        root.setContent(actions);
        // The signals are connected before open() runs, so the end of the first status poll is
        // counted and open() can wait for it.
        QObject::connect(actions, &ColorLutActions::toastShown, [this](const QString& t) { toasts << t; });
        QObject::connect(actions, &ColorLutActions::actionFinished, [this] { ++finished; });
    }

    // Connected and shown, with the first status poll over and forgotten.
    bool open()
    {
        if (!link.connect())
            return false;
        root.resize(300, 60);
        root.show();
        if (!QTest::qWaitForWindowExposed(&root))
            return false;
        // Waiting for a first poll is for send 1 alone; a row for another send would leave this
        // loop running until its limit.
        if (actions->sendNumber() == 1 && !run([this] { return finished == 1; }))
            return false;
        // From here on the counters and lists hold what the test itself causes, so runAction()
        // counts from zero and heard() starts empty.
        link.sim.clearReceived();
        toasts.clear();
        finished = 0;
        return true;
    }

    // Runs the loop until `done`, fake time jumping to the next timer
    // whenever the link is quiet. False once `limit` of fake time has
    // passed, so nothing waits for ever.
    bool run(const std::function<bool()>& done, std::chrono::milliseconds limit = 120s)
    {
        return link.drive(done, limit);
    }
    // Until `count` runs have finished since open(); a run may end before
    // the call that started it returns.
    bool runAction(int count = 1)
    {
        // The test is "at least", because the count may already be reached, or passed, when the
        // loop first looks.
        return run([&] { return finished >= count; });
    }

    // The body runs before the members are destroyed, so the link is still there to answer or time
    // out the waiting requests. The result is dropped, as a destructor has no way to fail the
    // test.
    ~Rig()
    {
        // Requests still waiting hold the one request queue: let them run
        // out here, or the next test's requests would wait behind them.
        (void)run([] { return RequestQueue::instance().isIdle(); });
    }

    QString file(const QString& name, const QByteArray& bytes) const
    {
        // WriteOnly truncates, so a file of the same name is replaced. The folder belongs to the
        // rig and goes away with it.
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Addresses the device heard, in order, with `prefix`.
    // What the device heard, the link's keep-alives left out: they come
    // whenever fake time jumps far enough, whatever the action does.
    QStringList heard(const QString& prefix) const
    {
        QStringList out;
        // The prefix "/" matches every OSC address, so heard("/") is the whole traffic in order of
        // arrival, and an empty list means that the action sent nothing.
        for (const SimMessage& m : link.sim.received())
            if (m.address.startsWith(prefix) && m.address != QLatin1String("/ack"))
                out << m.address;
        return out;
    }
};

// A send's colour state in the simulator, and what the export must make of it.
struct ColorState {
    // What the simulator will answer, by address.
    QHash<QString, QVariantList> values;
    // The same numbers as the export should have read them. Parts that colorState() leaves alone
    // keep their defaults, as the zones do for sends other than 1.
    lut::ColorPageValues expected;
};

QVariantList floatList(const std::vector<double>& v)
{
    QVariantList out;
    // The variant is made from a float, not a double, so it has the same type as the single values
    // that colorState() stores.
    for (double x : v)
        out << QVariant::fromValue(float(x));
    return out;
}

ColorState colorState(int send)
{
    ColorState s;
    const QString base = colorBase(send);
    // One call sets the simulator's value and the expected one from the same number, so the two
    // can't drift apart.
    auto knob = [&](const char* key, double v, double& into) {
        s.values.insert(base + '/' + key, {QVariant::fromValue(float(v))});
        into = f32(v);
    };
    knob("brightness", 0.6, s.expected.knobs.brightness);
    knob("contrast", 0.45, s.expected.knobs.contrast);
    knob("saturation", 0.7, s.expected.knobs.saturation);
    knob("hue", 15, s.expected.knobs.hue);
    // The three curves differ in length on purpose of coverage: six numbers, none and four, so an
    // empty curve goes through the export as well.
    s.expected.red = {0, 0, 0.5, 0.6, 1, 1};
    s.expected.green = {};
    s.expected.blue = {0, 0.1, 1, 0.9};
    // Green is empty and needs no rounding. This must come before the lists are built below,
    // though rounding twice would change nothing.
    for (auto* v : {&s.expected.red, &s.expected.blue})
        for (double& x : *v)
            x = f32(x);
    s.values.insert(base + "/lut/R", floatList(s.expected.red));
    s.values.insert(base + "/lut/G", {});
    s.values.insert(base + "/lut/B", floatList(s.expected.blue));
    // Three zones of seven keys add 21 addresses to the seven above, which gives the 28 requests
    // that exportPage_data() expects for send 1.
    if (send == 1) {
        const char* zones[] = {"shadows", "midtones", "highlights"};
        const char* keys[] = {"shift_x", "shift_y", "lift", "contrast", "saturation", "level", "blend"};
        const double rows[3][7] = {{0.1, -0.05, 0.02, 0.5, 0.5, 0.25, 0.1},
                                   {0, 0, 0, 0.6, 0.4, 0.75, 0.1},
                                   {0, 0.1, -0.03, 0.5, 0.55, 1.0, 0.2}};
        for (int z = 0; z < 3; ++z) {
            // The index `k` ties three lists together: this one, `keys` and the columns of `rows`.
            // A change to the order of one needs the same change in the others, or a value is
            // seeded under one key and expected in another field.
            double* fields[] = {&s.expected.zones[z].shiftX, &s.expected.zones[z].shiftY, &s.expected.zones[z].lift,
                                &s.expected.zones[z].contrast, &s.expected.zones[z].saturation,
                                &s.expected.zones[z].level, &s.expected.zones[z].blend};
            for (int k = 0; k < 7; ++k)
                knob(qPrintable(QString("grade/%1/%2").arg(zones[z], keys[k])), rows[z][k], *fields[k]);
        }
    }
    return s;
}

void seed(Rig& rig, const ColorState& state)
{
    // An address that isn't seeded gets no reply, which is how exportFails() makes a request time
    // out.
    for (auto it = state.values.begin(); it != state.values.end(); ++it)
        rig.link.sim.setValue(it.key(), it.value());
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner. Each run builds a Rig of its own, so
// flash contents, simulator state and files don't carry over to the next.
class TestColorLutActions : public QObject {
    Q_OBJECT
private slots:
    void import_data();
    void import();
    void importRefused_data();
    void importRefused();
    void importFlashFailureSendsNoApply();
    void pressesDuringARunAreIgnored();
    void exportPage_data();
    void exportPage();
    void exportFails_data();
    void exportFails();
    void status_data();
    void status();
    void chipTapClears();
    void clearWithoutALinkKeepsTheChip();
    void laterSendsHaveExportOnly();
};

void TestColorLutActions::import_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fileName");
    // The LUT's name is the file name with ".cube" taken out wherever it occurs, in lower case
    // only: "a.cube.b.cube" becomes "a.b", while "Film.CUBE" stays whole.
    QTest::addColumn<QString>("name");
    QTest::newRow("2³") << 2 << "look.cube" << "look";
    QTest::newRow("5³, .cube twice in the name") << 5 << "a.cube.b.cube" << "a.b";
    QTest::newRow("3³, .CUBE is kept") << 3 << "Film.CUBE" << "Film.CUBE";
    QTest::newRow("17³, the device's own size") << 17 << "device.cube" << "device";
    QTest::newRow("65³, resampled") << 65 << "grade65.cube" << "grade65";
}

void TestColorLutActions::import()
{
    QFETCH(int, size);
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    Rig rig(1);
    QVERIFY(rig.open());
    const QByteArray text = cubeText(size);
    // The dialog's answer is queued before the press, so it is ready whenever the action asks for
    // it.
    rig.dialogs.answerOpen(rig.file(fileName, text));

    rig.actions->importCube();
    // The import, then the status poll that follows a good one.
    QVERIFY(rig.runAction(2));

    QCOMPARE(rig.dialogs.openRequests.size(), 1);
    QCOMPARE(rig.dialogs.openRequests[0].title, QStringLiteral("Import 3D LUT (.cube)"));
    QVERIFY(rig.dialogs.openRequests[0].nameFilters.isEmpty());
    // The import reads the file itself, as a stream, never whole.
    QVERIFY(!rig.dialogs.openRequests[0].readContents);
    // The list is compared whole, so the status poll that came after the import must have added no
    // message.
    QCOMPARE(rig.toasts, (QStringList{QString("uploading \"%1\" (%2^3 → 17^3)…").arg(name).arg(size),
                                      QString("LUT \"%1\" active — grade wheels are bypassed").arg(name)}));

    // The expected blob comes from the program's own parser and packer. What this comparison
    // proves is that the bytes reach the flash unchanged, not that the packing itself is right.
    const auto parsed = lut::CubeLut::parse(text);
    QVERIFY(parsed.ok());
    const QByteArray blob = lut::packLut3dBlob(parsed.value(), name);
    QCOMPARE(blob.size(), 29518);
    // 0xFE0000 is 16646144 in decimal, the form in which the erase below carries it.
    QCOMPARE(rig.link.flash->bytes(0xFE0000, blob.size()), blob);

    // Our erase, then the flash client's: erase, 33 chunks, verify; then apply and the poll.
    const QList<SimMessage> erases = rig.link.sim.receivedOn(kErase);
    // The arguments are the length and then the address. The first erase covers the whole blob in
    // one request.
    QCOMPARE(erases.size(), 2);
    QCOMPARE(erases[0].typeTags, QStringLiteral("ii"));
    QCOMPARE(erases[0].args, (QVariantList{29518, 16646144}));
    const QList<SimMessage> writes = rig.link.sim.receivedOn(kWrite);
    // 29518 bytes in chunks of 896 make 32 full chunks, 28672 bytes, and a last one of 846.
    QCOMPARE(writes.size(), 33);
    // Address, checksum and data are checked by position, so a chunk sent twice or out of order
    // fails too. mid() stops at the end of the blob, which makes the short last chunk compare
    // without a special case.
    for (int i = 0; i < writes.size(); ++i) {
        const QByteArray chunk = writes[i].args[2].toByteArray();
        QCOMPARE(writes[i].args[0].toInt(), 0xFE0000 + i * 896);
        // An OSC integer is a signed 32-bit number, so a CRC of 0x80000000 or more arrives
        // negative and has to be compared in that form.
        QCOMPARE(writes[i].args[1].toInt(), signedCrc(crc32(chunk)));
        QCOMPARE(chunk, blob.mid(i * 896, 896));
    }
    QStringList order = rig.heard("/");
    // The writes were checked one by one above. Without them the rest shows that apply waits for
    // the verify, and the poll for the apply.
    order.removeAll(kWrite);
    QCOMPARE(order, (QStringList{kErase, kErase, kVerify, kApply, kStatus}));
    QCOMPARE(rig.link.sim.receivedOn(kApply)[0].args, QVariantList());

    // The comparison is between optionals, so having no LUT would differ even from a LUT with an
    // empty name.
    QCOMPARE(rig.actions->activeLut(), std::optional<QString>(name));
    QVERIFY(rig.actions->chip()->isVisible());
    QCOMPARE(rig.actions->chip()->toolTip(), QString("Imported LUT \"%1\" active — tap to clear").arg(name));
    // The chip's 11 is a size in pixels, as every size of the design is.
    QCOMPARE(QFontInfo(rig.actions->chip()->font()).pixelSize(), 11);
}

void TestColorLutActions::importRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<lut::CubeError>("reason");  // of the file's reading; not looked at when cancelled
    QTest::newRow("1D file") << QByteArray("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n") << false
                             << QStringList{"import failed: 1D .cube files are not supported"} << lut::CubeError::oneDimensional;
    QByteArray shortCube = cubeText(2);
    // Without its final newline the text's last newline is the one before the last row. Cutting
    // after it leaves 7 of 8 rows, hence 21 values of 24.
    shortCube.chop(1);
    shortCube.truncate(shortCube.lastIndexOf('\n') + 1);
    QTest::newRow("last entry missing") << shortCube << false
                                        << QStringList{"import failed: bad .cube: size 2, 21 values (want 24)"} << lut::CubeError::badCount;
    QTest::newRow("no size line") << QByteArray("0 0 0\n1 1 1\n") << false
                                  << QStringList{"import failed: not a .cube file (no LUT_3D_SIZE line)"} << lut::CubeError::noSizeLine;
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    // The literal is split after \x7F because the E that follows is a hex digit and would be read
    // as part of the escape.
    QTest::newRow("binary junk") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE\x10\n\x03", 15) << false
                                 << QStringList{"import failed: not a .cube file (it holds binary data, not text)"} << lut::CubeError::binaryData;
    // 100000 rows of three make the 300000 values; a cube of 17 points wants 17 × 17 × 17 × 3 =
    // 14739. The message gives the full count, so counting goes on past the wanted number.
    QTest::newRow("size 17, then 300000 values")
        << QByteArray("LUT_3D_SIZE 17\n") + QByteArray("0 0.5 1\n").repeated(100000) << false
        << QStringList{"import failed: bad .cube: size 17, 300000 values (want 14739)"} << lut::CubeError::badCount;
    // The cube before it is complete and valid, and the 200000 bytes that follow are a single
    // comment line. The file must still be refused, so neither a full table nor a comment may end
    // the search for binary data.
    QTest::newRow("a control byte far past the first block")
        << cubeText(2) + QByteArray("# ").repeated(100000) + QByteArray("\x01\n") << false
        << QStringList{"import failed: not a .cube file (it holds binary data, not text)"} << lut::CubeError::binaryData;
    // The size is refused for its range, although the number of values is wrong as well.
    QTest::newRow("size above 256") << QByteArray("LUT_3D_SIZE 100000\n0 0 0\n") << false
                                    << QStringList{"import failed: bad .cube: size 100000 (want 2 to 256)"} << lut::CubeError::sizeOutOfRange;
    QTest::newRow("empty file") << QByteArray() << false
                                << QStringList{"import failed: the file is empty — not a .cube file"} << lut::CubeError::emptyFile;
    QTest::newRow("cancelled: quiet") << cubeText(2) << true << QStringList{} << lut::CubeError::readFailed;
}

void TestColorLutActions::importRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, cancel);
    QFETCH(QStringList, toasts);
    QFETCH(lut::CubeError, reason);
    Rig rig(1);
    QVERIFY(rig.open());
    if (cancel) {
        rig.dialogs.cancelOpen();
    } else {
        const QString path = rig.file("bad.cube", text);
        // The reason is checked on a direct call, since the action shows its text alone. The same
        // file then goes through the dialog to check that text.
        const Lut3dUploadResult read = prepareLut3dUpload(path);
        QVERIFY(!read.ok());
        QCOMPARE(read.reason(), reason);
        rig.dialogs.answerOpen(path);
    }

    rig.actions->importCube();
    // A cancelled dialog ends the run with a finished signal as well, so this wait serves both
    // cases.
    QVERIFY(rig.runAction());
    // One more turn of the link, so that a message sent by mistake could still arrive before the
    // checks that nothing was sent.
    rig.link.pump();
    QCOMPARE(rig.toasts, toasts);
    QCOMPARE(rig.heard("/"), QStringList());
    // Erased flash reads as 0xFF, so these bytes show that neither an erase nor a write has left
    // data there.
    QCOMPARE(rig.link.flash->bytes(0xFE0000, 4), QByteArray(4, '\xff'));
}

void TestColorLutActions::importFlashFailureSendsNoApply()
{
    Rig rig(1);
    QVERIFY(rig.open());
    // From here the erase is heard but gets no answer.
    rig.link.flash->faults().drop = 1;
    rig.dialogs.answerOpen(rig.file("look.cube", cubeText(2)));

    rig.actions->importCube();
    // Three tries of 20 s on the erase.
    QVERIFY(rig.runAction());
    QCOMPARE(rig.toasts.last(), QStringLiteral("import failed: no reply to /assets/fonts/nor/erase"));
    // All three are the first erase and its repeats. The run takes 60 s of fake time, within the
    // 120 s that run() allows, and stops before the flash client's own erase.
    QCOMPARE(rig.link.sim.receivedOn(kErase).size(), 3);
    QVERIFY(rig.link.sim.receivedOn(kApply).isEmpty());
    QVERIFY(!rig.actions->activeLut());
}

void TestColorLutActions::pressesDuringARunAreIgnored()
{
    Rig rig(1);
    QVERIFY(rig.open());
    rig.dialogs.answerOpen(rig.file("one.cube", cubeText(3)));
    // A second answer is waiting, so a second import, if one started, would go through and show up
    // in the counts below.
    rig.dialogs.answerOpen(rig.file("two.cube", cubeText(2)));

    rig.actions->importCube();
    // The action is busy as soon as importCube() returns, before the loop has run; that is what
    // turns the next two calls away.
    QVERIFY(rig.actions->isBusy());
    rig.actions->importCube();
    rig.actions->exportPage();
    QVERIFY(rig.runAction());
    QCOMPARE(rig.dialogs.openRequests.size(), 1);
    QVERIFY(rig.dialogs.saveRequests.isEmpty());
    // Two erases and one apply are the traffic of a single import, as import() lists it.
    QCOMPARE(rig.link.sim.receivedOn(kErase).size(), 2);
    QCOMPARE(rig.link.sim.receivedOn(kApply).size(), 1);
    QVERIFY(!rig.actions->isBusy());
}

void TestColorLutActions::exportPage_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<int>("requests");
    // Four knobs and three curves make 7.
    QTest::newRow("send 2: knobs and curves, default zones") << 2 << 7;
    QTest::newRow("send 1: and the three zones") << 1 << 28;
}

void TestColorLutActions::exportPage()
{
    QFETCH(int, send);
    QFETCH(int, requests);
    Rig rig(send);
    QVERIFY(rig.open());
    const ColorState state = colorState(send);
    seed(rig, state);
    const QString path = rig.dir.filePath("out.cube");
    // The target exists already, so the export has to replace it, and the byte comparison below
    // would show anything left of the old text.
    rig.file("out.cube", "an older file\n");
    rig.dialogs.answerSave(path);

    rig.actions->exportPage();
    QVERIFY(rig.runAction());

    const QString base = colorBase(send);
    QStringList asked = rig.heard(base);
    QCOMPARE(asked.size(), requests);
    // The order of the requests is part of the check: knobs, then curves, then for send 1 the
    // zones, starting with the shadows.
    QCOMPARE(asked.mid(0, 7), (QStringList{base + "/brightness", base + "/contrast", base + "/saturation",
                                           base + "/hue", base + "/lut/R", base + "/lut/G", base + "/lut/B"}));
    if (send == 1)
        QCOMPARE(asked[7], base + "/grade/shadows/shift_x");
    QCOMPARE(rig.dialogs.saveRequests.size(), 1);
    QCOMPARE(rig.dialogs.saveRequests[0].title, QStringLiteral("Export color page as .cube"));
    QCOMPARE(rig.dialogs.saveRequests[0].suggestedName, QString("velto-send%1.cube").arg(send));
    QCOMPARE(rig.toasts, (QStringList{"reading colour state…", "exported " + path}));

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The bytes can be equal because the expected values were rounded to floats like those that
    // were sent. The title is in the file too, so its wording counts.
    const lut::CubeLut expected =
        lut::composeColorCube(state.expected, QString("VELTO send %1 color page").arg(send));
    QCOMPARE(bytes, expected.format());
    const auto back = lut::CubeLut::parse(bytes);
    QVERIFY(back.ok());
    QCOMPARE(back.value().size(), 33);
    // An independent reader takes the file and agrees with ours on the device's grid.
    QString error;
    const std::vector<float> theirs = ocioGrid(path, &error);
    QVERIFY2(!theirs.empty(), qPrintable(error));
    for (std::size_t i = 0; i < theirs.size() / 3; ++i) {
        // This undoes the order of ocioGrid(). Entry 300 is r = 300 % 17 = 11, g = 17 % 17 = 0 and
        // b = 300 / 289 = 1, and 11 + 0 + 289 is 300 again.
        const int r = int(i % 17), g = int(i / 17 % 17), b = int(i / 289);
        // A step of 1/16 is two steps of 1/32 in the 33-point cube, so r = 5 lands on node 10. The
        // samples fall on nodes and the two readers' ways of interpolating between them don't
        // matter.
        const lut::Rgb ours = back.value().sample(r / 16.0, g / 16.0, b / 16.0);
        // The tolerance leaves room for OpenColorIO's 32-bit arithmetic.
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::fabs(ours[std::size_t(c)] - theirs[3 * i + std::size_t(c)]) < 1e-5,
                     qPrintable(QString("entry %1 channel %2").arg(i).arg(c)));
    }
    // The folder must hold the one file, with no temporary file left beside it.
    QVERIFY(QDir(rig.dir.path()).entryList(QDir::Files) == QStringList{"out.cube"});
}

void TestColorLutActions::exportFails_data()
{
    QTest::addColumn<QString>("drop");  // a seeded address left without a reply
    QTest::addColumn<QVariantList>("greenCurve");
    QTest::addColumn<QString>("save");  // "ok", "cancel", "unwritable"
    QTest::addColumn<QString>("failure");  // the start of the last toast; empty: no failure toast
    QTest::newRow("no reply to the hue") << "/send/2/color/hue" << QVariantList{} << "ok"
                                         << "export failed: no reply to /send/2/color/hue";
    // The list has an even length and good numbers around the text, so the type of the one item is
    // what gets it refused.
    QTest::newRow("a text in a curve") << QString() << QVariantList{0.0f, "x", 1.0f, 1.0f} << "ok"
                                       << "export failed: bad curve from /send/2/color/lut/G";
    QTest::newRow("save cancelled: quiet") << QString() << QVariantList{} << "cancel" << QString();
    // Folders can't be created under /proc on Linux, so the save fails whoever runs the test. The
    // reason's wording is left open and only the start is compared.
    QTest::newRow("folder not writable") << QString() << QVariantList{} << "unwritable" << "export failed: ";
}

void TestColorLutActions::exportFails()
{
    QFETCH(QString, drop);
    QFETCH(QVariantList, greenCurve);
    QFETCH(QString, save);
    QFETCH(QString, failure);
    Rig rig(2);
    QVERIFY(rig.open());
    ColorState state = colorState(2);
    state.values.insert("/send/2/color/lut/G", greenCurve);
    // The address is taken out, so its request goes unanswered. In the other rows `drop` is empty,
    // matches no key and removes nothing.
    state.values.remove(drop);
    seed(rig, state);
    if (save == "cancel")
        rig.dialogs.cancelSave();
    else
        rig.dialogs.answerSave(save == "ok" ? rig.dir.filePath("x.cube") : "/proc/velto/none/x.cube");

    rig.actions->exportPage();
    QVERIFY(rig.runAction());
    QCOMPARE(rig.toasts.first(), QStringLiteral("reading colour state…"));
    // A cancelled save leaves the reading message as the only one; a failure adds exactly one
    // more.
    if (failure.isEmpty()) {
        QCOMPARE(rig.toasts.size(), 1);
    } else {
        QCOMPARE(rig.toasts.size(), 2);
        QVERIFY2(rig.toasts.last().startsWith(failure), qPrintable(rig.toasts.last()));
    }
    // In the "ok" rows this is the chosen path, so a failed export must not leave a partial file
    // there.
    QVERIFY(!QFile::exists(rig.dir.filePath("x.cube")));
}

void TestColorLutActions::status_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("chip");  // empty: no chip
    QTest::newRow("on: the chip shows the name") << true << "film" << false << "film";
    QTest::newRow("off with a name: no chip") << false << "film" << false << QString();
    QTest::newRow("no answer: no chip, no message") << true << "film" << true << QString();
}

void TestColorLutActions::status()
{
    QFETCH(bool, active);
    QFETCH(QString, name);
    QFETCH(bool, silent);
    QFETCH(QString, chip);
    Rig rig(1);
    // The state has to be set before open(), whose first poll is the one that reads it.
    rig.lut3d->setActive(active, name);
    rig.lut3d->setStatusSilent(silent);
    // With a silent simulator the poll ends by running out of time, and that counts as finished
    // too, so open() still succeeds.
    QVERIFY(rig.open());
    // No LUT becomes an empty string here, so one column covers both the name and its absence.
    QCOMPARE(rig.actions->activeLut().value_or(QString()), chip);
    QCOMPARE(rig.actions->chip()->isVisible(), !chip.isEmpty());
    QVERIFY(rig.toasts.isEmpty());
}

void TestColorLutActions::chipTapClears()
{
    Rig rig(1);
    rig.lut3d->setActive(true, "film");
    QVERIFY(rig.open());
    QVERIFY(rig.actions->chip()->isVisible());

    QWidget* chip = rig.actions->chip();
    test::tap(chip, QRectF(chip->rect()).center());
    // Hidden at once, before the device heard anything.
    QVERIFY(!chip->isVisible());
    QVERIFY(!rig.actions->activeLut());
    QCOMPARE(rig.toasts, QStringList{"imported LUT cleared — grade wheels re-engaged"});
    // The hiding and the message didn't wait for the device, so the request itself has to be
    // waited for here.
    QVERIFY(rig.run([&] { return !rig.link.sim.receivedOn(kEnable).isEmpty(); }));
    const SimMessage m = rig.link.sim.receivedOn(kEnable).first();
    // The switch goes out as an integer 0, not as an OSC boolean.
    QCOMPARE(m.typeTags, QStringLiteral("i"));
    QCOMPARE(m.args, QVariantList{0});
    QVERIFY(!rig.lut3d->active());
}

void TestColorLutActions::clearWithoutALinkKeepsTheChip()
{
    Rig rig(1);
    rig.lut3d->setActive(true, "film");
    QVERIFY(rig.open());
    rig.link.network.disconnect();
    // The link may take a moment to close. QTRY_VERIFY runs the event loop in real time, not on
    // the fake clock, until it has.
    QTRY_VERIFY(!rig.link.network.isConnected());

    rig.actions->clearLut();
    // The message is there without the loop having run, so the refusal happens within the call.
    // The chip stays, since the device still has its LUT on.
    QCOMPARE(rig.toasts, QStringList{"clear failed: Not connected"});
    QCOMPARE(rig.actions->activeLut(), std::optional<QString>("film"));
    QVERIFY(rig.actions->chip()->isVisible());
}

void TestColorLutActions::laterSendsHaveExportOnly()
{
    Rig rig(3);
    QVERIFY(rig.open());
    // There is no import button for this send, so the calls below go straight to the methods,
    // which must do nothing by themselves.
    QVERIFY(!rig.actions->importButton());
    QCOMPARE(rig.actions->exportButton()->toolTip(), QStringLiteral("Export color page as .cube"));
    rig.actions->importCube();
    rig.actions->pollStatus();
    rig.link.pump();
    QVERIFY(rig.heard("/").isEmpty());
    QVERIFY(rig.dialogs.openRequests.isEmpty());
}

// The actions are widgets and the tests show a window, so the program needs the full application
// object that QTEST_MAIN creates.
QTEST_MAIN(TestColorLutActions)
#include "tst_color_lut_actions.moc"
