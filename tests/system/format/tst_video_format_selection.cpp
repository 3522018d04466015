// The analog format card against the device simulator over UDP on
// loopback: what each choice and wheel edit puts on the wire, what device
// values do to the card, and the genlock rule.
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"
#include "app/shell/app_root.h"
#include "app/system/format/analog_format_mode_dropdown.h"
#include "app/system/format/analog_matrix_wheels.h"
#include "app/system/format/video_format_selection_section.h"
#include "tests/support/frame_wait.h"
#include "tests/support/device_sim.h"
#include "tests/support/pointer_input.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace velto;
using velto::sim::DeviceSim;
using velto::sim::SimMessage;

namespace {

const QString kInterlaced = QStringLiteral("/analog_format/interlaced");
const QString kComposite = QStringLiteral("/analog_format/composite");
const QString kMatrix = VideoFormatSelectionSection::kColorMatrix;
const QString kColorspace = VideoFormatSelectionSection::kColorspace;
// The nine values go out row by row, so column k sits at indices k, k + 3 and k + 6. The third
// column is entries 2, 5 and 8: 1.5748, -0.4681 and 0.
const QList<float> kYuvWire{1, 0, 1.5748f, 1, -0.1873f, -0.4681f, 1, 1.8556f, 0};
const QList<float> kIdentityWire{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Collects log entries for as long as it lives. It attaches itself in the constructor and must
// detach in the destructor, or the log would keep a pointer to a dead sink.
class LogCapture : public OscLogSink {
public:
    LogCapture() { oscLogKey().attach(this); }
    ~LogCapture() { oscLogKey().detach(this); }
    void appendOscLogEntry(const OscLogEntry& e) override { rows << e; }
    // Gives the status of the first received entry for the address and skips entries of any other
    // direction. An empty result means that nothing has been logged yet, which callers must tell
    // apart from a bad status.
    std::optional<OscStatus> receivedStatus(const QString& address) const
    {
        for (const OscLogEntry& e : rows)
            if (e.address == address && e.direction == Direction::received)
                return e.status;
        return std::nullopt;
    }
    QList<OscLogEntry> rows;
};

// The program's root over a link, with the card in it, as at start-up.
struct FormatCard {
    // The device holds the root widget, and the root owns the card, so card is only a pointer into
    // that tree.
    test::SimulatedDevice device;
    VideoFormatSelectionSection* card = nullptr;

    // The order matters: the seed gives the card its starting values, the card must be in the tree
    // before bindTree() walks it, and the window is shown last. The link is not opened here; a
    // test that needs it calls device.connect().
    FormatCard()
    {
        seedAnalogFormatDefaults();
        device.root.resize(1000, 700);
        card = new VideoFormatSelectionSection(&device.root);
        card->setGeometry(20, 20, 700, card->heightForWidth(700));
        OscBinding::bindTree(&device.root);
        device.root.setAttribute(Qt::WA_DontShowOnScreen);
        device.root.show();
    }

    // What arrived on the card's addresses, in order.
    QList<SimMessage> formatMessages() const
    {
        // Filtering by prefix lets the tests compare exact message counts and positions without
        // regard to other traffic on the link.
        QList<SimMessage> out;
        for (const SimMessage& m : device.sim.received())
            if (m.address.startsWith(QLatin1String("/analog_format")))
                out << m;
        return out;
    }
    bool waitForFormatMessages(int n) const
    {
        // This returns as soon as n messages are there, so callers compare the size with n
        // afterwards to catch extra ones.
        return test::waitOnSocket([&] { return formatMessages().size() >= n; });
    }
    // Pushes a value and waits until the link has handed it to the registry
    // and the shown card took it on the frame.
    bool push(const QString& address, const QVariantList& args)
    {
        device.sim.push(address, args);
        // The wait looks at the registry, not at the control, so it also ends for a value that the
        // control refuses. It compares the argument count and the text of the first argument. A
        // value equal to the one already held ends it at once, so a push proves arrival only when
        // it changes something.
        return test::waitOnSocket([&] {
            const OscParam* p = OscRegistry::instance().allParams().find(address);
            return p && !p->value().isEmpty() && p->value().size() == args.size()
                && (args.isEmpty() || p->value().first().toText() == pushedText(args.first()));
        }) && test::waitForFrame(&device.root);
    }
    static QString pushedText(const QVariant& v)
    {
        // The float is widened to double before it becomes text, as 59.995f is not exactly 59.995
        // and the two texts must agree digit for digit. Booleans and integers also go through
        // OscArg to get the registry's own spelling.
        if (v.typeId() == QMetaType::Float)
            return OscArg(double(v.toFloat())).toText();
        if (v.typeId() == QMetaType::Bool)
            return OscArg(v.toBool()).toText();
        if (v.typeId() == QMetaType::Int)
            return OscArg(v.toInt()).toText();
        return v.toString();
    }
};

// Opens the dropdown's menu and taps row `row`, as the menu reports a tap.
void choose(NeumorphicDropdownBase* dropdown, int row)
{
    // A closed menu is deleted on the next turn of the event loop; until
    // then the dropdown will not open another.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dropdown->showDropdownMenu();
    NeumorphicMenu* menu = dropdown->menu();
    // A failed QVERIFY returns from this helper only. That protects the next line from a null
    // menu, while the calling test is marked as failed but carries on.
    QVERIFY(menu);
    // Rows count from 0; in the colour space menu they are RGB, YUV and Custom.
    menu->choose(row);
}

void verifyMatrix(const SimMessage& m, const QList<float>& expected)
{
    QCOMPARE(m.address, kMatrix);
    // All nine entries must be float32, including whole numbers such as 1 and 0.
    QCOMPARE(m.typeTags, QStringLiteral("fffffffff"));
    // Address 28, tags 12, nine float32 36.
    QCOMPARE(m.raw.size(), 76);
    // The count is checked first, since a failure returns here and keeps the loop from indexing
    // past the end.
    QCOMPARE(m.args.size(), 9);
    for (int i = 0; i < 9; ++i)
        QCOMPARE(m.args[i].toFloat(), expected[i]);
}

QPointF centreOf(const QWidget* w)
{
    // Dividing by 2.0 keeps the half pixel of an odd size. Offsets added to this point are plain
    // widget pixels.
    return QPointF(w->width() / 2.0, w->height() / 2.0);
}

} // namespace

// Each test builds a FormatCard, makes one or more choices, wheel edits or pushes, and then
// compares the messages the simulator got with what the card and the registry hold. Most of them
// open the link first; the last one leaves it closed on purpose.
class VideoFormatSelectionTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void startsFromTheSeededValues();
    void colourSpaceSendsNameThenMatrix_data();
    void colourSpaceSendsNameThenMatrix();
    void scanAndFormat_data();
    void scanAndFormat();
    void firstWheelEditSendsMatrixThenCustom();
    void customBringsBackTheLastEdit();
    void receivedValues_data();
    void receivedValues();
    void controlsDisabledWhileGenlocked_data();
    void controlsDisabledWhileGenlocked();
    void disconnectedChoicesStillEcho();
};

void VideoFormatSelectionTest::startsFromTheSeededValues()
{
    FormatCard d;
    QCOMPARE(d.card->resolution()->selected(), QStringLiteral("1920x1080"));
    // The seeded real 60.0 is shown without decimals.
    QCOMPARE(d.card->framerate()->dropdown()->valueText(), QStringLiteral("60"));
    QCOMPARE(d.card->colorspace()->selected(), QStringLiteral("YUV"));
    // Interlaced is seeded as false and composite is not seeded at all, so a missing composite has
    // to count as false.
    QCOMPARE(d.card->scanFormat()->dropdown()->valueText(), QStringLiteral("Progressive"));
    QCOMPARE(d.card->model().colorSpace(), QStringLiteral("YUV"));
    // With no genlock value received, the controls are enabled.
    QVERIFY(d.card->formatControlsEnabled());
}

void VideoFormatSelectionTest::colourSpaceSendsNameThenMatrix_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<float>>("matrix");
    // Choosing the entry that is already shown must not be dropped as no change: the device may
    // hold another matrix, and this is how the user sends the card's own.
    QTest::newRow("YUV, the one shown, is sent again with its matrix") << 1 << "YUV" << kYuvWire;
    QTest::newRow("RGB sends the identity") << 0 << "RGB" << kIdentityWire;
    QTest::newRow("Custom before any edit is the identity") << 2 << "Custom" << kIdentityWire;
}

void VideoFormatSelectionTest::colourSpaceSendsNameThenMatrix()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QList<float>, matrix);
    FormatCard d;
    QVERIFY(d.device.connect());
    choose(d.card->colorspace()->dropdown(), row);
    QVERIFY(d.waitForFormatMessages(2));
    // Nothing went out before the choice: the device keeps its own matrix until then.
    const QList<SimMessage> got = d.formatMessages();
    QCOMPARE(got.size(), 2);
    // The name goes first and the matrix second, the reverse of a first wheel edit.
    QCOMPARE(got[0].address, kColorspace);
    QCOMPARE(got[0].typeTags, QStringLiteral("s"));
    QCOMPARE(got[0].args.value(0).toString(), name);
    verifyMatrix(got[1], matrix);
    QCOMPARE(d.card->model().colorSpace(), name);
}

void VideoFormatSelectionTest::scanAndFormat_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("shown");
    // OSC carries a boolean in the type tag itself, T or F, with no argument bytes. The two
    // letters are the interlaced tag followed by the composite tag.
    QTest::newRow("Progressive F, F") << 0 << "FF" << "Progressive";
    QTest::newRow("Interlaced T, F") << 1 << "TF" << "Interlaced";
    QTest::newRow("Composite T, T") << 2 << "TT" << "Composite";
}

void VideoFormatSelectionTest::scanAndFormat()
{
    QFETCH(int, row);
    QFETCH(QString, tags);
    QFETCH(QString, shown);
    FormatCard d;
    QVERIFY(d.device.connect());
    choose(d.card->scanFormat()->dropdown(), row);
    // Both flags go out for each choice, even where one keeps its value, so the device never has
    // to combine a new flag with an old one.
    QVERIFY(d.waitForFormatMessages(2));
    const QList<SimMessage> got = d.formatMessages();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].address, kInterlaced);
    QCOMPARE(got[1].address, kComposite);
    QCOMPARE(got[0].typeTags + got[1].typeTags, tags);
    QCOMPARE(d.card->scanFormat()->dropdown()->valueText(), shown);
    // The echo reached the registry, so other screens follow.
    QCOMPARE(OscRegistry::instance().allParams().find(kComposite)->value(), OscArgs{tags[1] == QLatin1Char('T')});
}

void VideoFormatSelectionTest::firstWheelEditSendsMatrixThenCustom()
{
    FormatCard d;
    QVERIFY(d.device.connect());
    MatrixWheel* wheel = d.card->wheels()->wheel(1);
    const QPointF c = centreOf(wheel);
    // The press alone already edits the column: the readout and the active wheel are checked
    // before any move is sent.
    test::press(wheel, c + QPointF(4, 0));
    QVERIFY(d.card->kappaReadout());
    QCOMPARE(d.card->activeWheel(), 1);
    test::sendMouse(wheel, QEvent::MouseMove, c + QPointF(25, 0));
    test::sendMouse(wheel, QEvent::MouseMove, c + QPointF(30, 5));
    test::release(wheel, c + QPointF(30, 5));
    QVERIFY(!d.card->kappaReadout());
    QCOMPARE(d.card->activeWheel(), -1);

    QVERIFY(d.waitForFormatMessages(4));
    const QList<SimMessage> got = d.formatMessages();
    // The gesture gives three matrices and a single name, 3 + 1 = 4. The name follows the first
    // matrix only, because after that the card is already on Custom.
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[0].address, kMatrix);
    QCOMPARE(got[1].address, kColorspace);
    QCOMPARE(got[1].args.value(0).toString(), QStringLiteral("Custom"));
    QCOMPARE(got[2].address, kMatrix);
    QCOMPARE(got[3].address, kMatrix);
    // The last matrix is the card's own, column 2 moved, the others as YUV had them.
    const QList<double> m = d.card->model().rowMajor();
    // The model works in doubles and the wire in float32, so the model's value is narrowed before
    // the comparison.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(got[3].args[i].toFloat(), float(m[i]));
    // Entries 0 and 2 belong to the first and third columns and must still be YUV's. Entry 1 is
    // the top of the moved column; it was 0 in YUV, so any other value shows the edit.
    QCOMPARE(got[3].args[0].toFloat(), 1.0f);
    QCOMPARE(got[3].args[2].toFloat(), 1.5748f);
    QVERIFY(got[3].args[1].toFloat() != 0.0f);
    QCOMPARE(d.card->colorspace()->selected(), QStringLiteral("Custom"));
}

void VideoFormatSelectionTest::customBringsBackTheLastEdit()
{
    FormatCard d;
    QVERIFY(d.device.connect());
    // Starting from RGB makes the edit build on the identity rather than on YUV.
    choose(d.card->colorspace()->dropdown(), 0);
    MatrixWheel* wheel = d.card->wheels()->wheel(0);
    test::tap(wheel, centreOf(wheel) + QPointF(10, -6));
    // The edited matrix is saved now, because the next choice replaces the one in use.
    const QList<double> edited = d.card->model().rowMajor();
    // The dropdown takes up the new name on a frame, so its selection is read only after one has
    // passed.
    QVERIFY(test::waitForFrame(d.card));
    QCOMPARE(d.card->colorspace()->selected(), QStringLiteral("Custom"));
    choose(d.card->colorspace()->dropdown(), 0);
    choose(d.card->colorspace()->dropdown(), 2);
    // RGB, RGB's matrix, the edit's matrix, "Custom", RGB, identity, "Custom", the edit again.
    QVERIFY(d.waitForFormatMessages(8));
    const QList<SimMessage> got = d.formatMessages();
    QCOMPARE(got.size(), 8);
    QCOMPARE(got[3].args.value(0).toString(), QStringLiteral("Custom"));
    // RGB must send its own identity here; the edited columns would mean that the edit had leaked
    // into the preset.
    verifyMatrix(got[5], kIdentityWire);
    QCOMPARE(got[6].args.value(0).toString(), QStringLiteral("Custom"));
    // The saved doubles are narrowed to float32, as on the wire, to be comparable with the
    // message.
    QList<float> wire;
    for (double v : edited)
        wire << float(v);
    verifyMatrix(got[7], wire);
}

void VideoFormatSelectionTest::receivedValues_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("status");  // -1: no binding answers it
    const int ok = int(OscStatus::ok), error = int(OscStatus::error);
    // The integer 60 is refused although 60 is listed, because the frame rate has to arrive as a
    // real. The control then keeps the 50 that the test sets beforehand.
    QTest::newRow("framerate ,i 60 is refused") << "/analog_format/framerate" << QVariantList{60} << "framerate"
                                                << "50" << error;
    // A received rate need not match exactly: 59.995 is 0.005 away from 60 and still selects it.
    QTest::newRow("framerate 59.995 selects 60") << "/analog_format/framerate" << QVariantList{59.995f}
                                                 << "framerate" << "60" << ok;
    QTest::newRow("framerate 24 selects 24") << "/analog_format/framerate" << QVariantList{24.0f} << "framerate"
                                             << "24" << ok;
    QTest::newRow("framerate 29.97 is not listed") << "/analog_format/framerate" << QVariantList{29.97f}
                                                   << "framerate" << "50" << error;
    QTest::newRow("resolution 720x480") << "/analog_format/resolution" << QVariantList{"720x480"} << "resolution"
                                        << "720x480" << ok;
    QTest::newRow("resolution 640x480 is refused") << "/analog_format/resolution" << QVariantList{"640x480"}
                                                   << "resolution" << "1920x1080" << error;
    QTest::newRow("colorspace RGB moves the dropdown only") << "/analog_format/colorspace" << QVariantList{"RGB"}
                                                            << "colorspace" << "RGB" << ok;
    // For the scan format a text t counts as true, while any other text, such as yes in the next
    // row, leaves the control as it was.
    QTest::newRow("composite text t") << kComposite << QVariantList{"t"} << "scan" << "Composite" << -1;
    QTest::newRow("composite other text is ignored") << kComposite << QVariantList{"yes"} << "scan"
                                                     << "Progressive" << -1;
    // The integer 1 counts as true here, unlike for genlock, where only a boolean does.
    QTest::newRow("interlaced integer 1") << kInterlaced << QVariantList{1} << "scan" << "Interlaced" << -1;
    QTest::newRow("interlaced boolean T") << kInterlaced << QVariantList{true} << "scan" << "Interlaced" << -1;
    QTest::newRow("a value on /analog_format is ok") << "/analog_format" << QVariantList{1} << "scan"
                                                     << "Progressive" << ok;
}

void VideoFormatSelectionTest::receivedValues()
{
    QFETCH(QString, address);
    QFETCH(QVariantList, args);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    QFETCH(int, status);
    // The log is declared before the card, so it is attached before the link carries anything and
    // is detached only after the link has gone.
    LogCapture log;
    FormatCard d;
    QVERIFY(d.device.connect());
    // A frame rate other than the default, so that a refusal visibly keeps it.
    OscRegistry::instance().dispatchLocal("/analog_format/framerate", {50.0});
    QVERIFY(d.push(address, args));
    QVERIFY(test::waitForFrame(d.card));
    // Any control name other than the three tested for falls through to the scan format.
    const QString text = control == "framerate" ? d.card->framerate()->dropdown()->valueText()
        : control == "resolution"              ? d.card->resolution()->dropdown()->valueText()
        : control == "colorspace"              ? d.card->colorspace()->dropdown()->valueText()
                                               : d.card->scanFormat()->dropdown()->valueText();
    QCOMPARE(text, shown);
    // Rows with -1 skip the log, as no status is expected for those addresses.
    if (status >= 0) {
        // The log entry may come later than the value, so this runs the event loop until it is
        // there. It also makes sure that the optional is not empty before the next line reads it.
        QTRY_VERIFY(log.receivedStatus(address).has_value());
        QCOMPARE(int(*log.receivedStatus(address)), status);
    }
    // Device values never touch the matrix, and the card answers none of them.
    QCOMPARE(d.card->model().colorSpace(), QStringLiteral("YUV"));
    QCOMPARE(d.card->model().matrix().matrix(), AnalogMatrixModel::matrixForColorspace("YUV"));
    // Zero messages also covers the local change to 50 made above, which must stay off the wire.
    QCOMPARE(d.formatMessages().size(), 0);
}

void VideoFormatSelectionTest::controlsDisabledWhileGenlocked_data()
{
    QTest::addColumn<QVariant>("syncMode");
    QTest::addColumn<QVariant>("genlock");
    QTest::addColumn<bool>("enabled");
    // The controls are disabled only while genlock is true and the sync mode is something other
    // than locked, compared without regard to case.
    QTest::newRow("component, genlocked: disabled") << QVariant("component") << QVariant(true) << false;
    QTest::newRow("external, genlocked: disabled") << QVariant("external") << QVariant(true) << false;
    QTest::newRow("locked, genlocked: enabled") << QVariant("locked") << QVariant(true) << true;
    QTest::newRow("LOCKED counts as locked") << QVariant("LOCKED") << QVariant(true) << true;
    QTest::newRow("component, not genlocked: enabled") << QVariant("component") << QVariant(false) << true;
    // An integer is not taken as a boolean here, so the card behaves as if no genlock had been
    // reported.
    QTest::newRow("genlock as integer 1 changes nothing") << QVariant("component") << QVariant(1) << true;
}

void VideoFormatSelectionTest::controlsDisabledWhileGenlocked()
{
    QFETCH(QVariant, syncMode);
    QFETCH(QVariant, genlock);
    QFETCH(bool, enabled);
    FormatCard d;
    QVERIFY(d.device.connect());
    QVERIFY(d.push(VideoFormatSelectionSection::kSyncMode, {syncMode}));
    QVERIFY(d.push(VideoFormatSelectionSection::kDacGenlock, {genlock}));
    QCOMPARE(d.card->formatControlsEnabled(), enabled);
    QCOMPARE(d.card->resolution()->dropdown()->look().enabled, enabled);
    QCOMPARE(d.card->framerate()->dropdown()->look().enabled, enabled);
    QCOMPARE(d.card->scanFormat()->dropdown()->look().enabled, enabled);
    // The colour space is not tied to the sync source, so it stays enabled in every row.
    QVERIFY(d.card->colorspace()->dropdown()->look().enabled);
    // The wheels work either way.
    MatrixWheel* wheel = d.card->wheels()->wheel(2);
    test::tap(wheel, centreOf(wheel) + QPointF(-5, 5));
    // The tap is a first edit on YUV and so sends the matrix and then Custom. Checking that the
    // first message is the matrix shows that the pushes themselves drew no answer.
    QVERIFY(d.waitForFormatMessages(2));
    QCOMPARE(d.formatMessages().first().address, kMatrix);
}

void VideoFormatSelectionTest::disconnectedChoicesStillEcho()
{
    FormatCard d;
    // The link was never opened, so whatever the registry holds after this choice came from the
    // card's local echo.
    choose(d.card->colorspace()->dropdown(), 0);
    const OscParam* matrix = OscRegistry::instance().allParams().find(kMatrix);
    // The matrix is not among the seeded values, so finding it at all proves the echo.
    QVERIFY(matrix);
    QCOMPARE(matrix->value().size(), 9);
    // Entry 4 is the middle of the matrix: 1 for the identity, but -0.1873 if YUV were still in
    // place.
    QCOMPARE(matrix->value()[4], OscArg(1.0));
    QCOMPARE(OscRegistry::instance().allParams().find(kColorspace)->value(), OscArgs{QStringLiteral("RGB")});
}

// The card is made of widgets, so the tests need the full QApplication that this macro sets up.
QTEST_MAIN(VideoFormatSelectionTest)
#include "tst_video_format_selection.moc"
