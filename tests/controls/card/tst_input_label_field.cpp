// The input name field against the simulator over UDP: what a commit sends
// and when the new name is taken, and how names from the device are shown.
#include "app/controls/card/input_label_field.h"
#include "app/shell/app_root.h"
#include "app/link/network.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"
#include "tests/support/device_sim.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_device.h"
#include "tests/support/registry_push.h"
#include "tests/support/frame_wait.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace velto;
using velto::test::LogCapture;
using velto::sim::DeviceSim;

namespace {

// A typed name goes from the editor through a commit to the link, and from there to the simulator
// and the registry; a pushed name comes back through the link and the registry to the label. Bench
// holds the device, the window and a column for fields, while type() plays the user and sent()
// reads what arrived. The link starts closed, so a test that wants a device calls connect() first.
// The registry is shared by the process and is reset before each test. That nothing happened
// cannot be waited for, so such checks first let a marker or a frame pass.
struct Bench {
    // With reconnecting off the link stays as the test leaves it; refusedSendKeepsTheName relies
    // on it staying closed.
    test::SimulatedDevice device{{.autoReconnect = false}};
    QVBoxLayout* column = nullptr;

    Bench()
    {
        column = device.showColumn({300, 200});
    }

    InputLabelField* field(int n)
    {
        auto* f = new InputLabelField(n);
        column->addWidget(f);
        // Lets the layout give the new field its size, which type() needs to find the right edge.
        // The field belongs to the column's widget once it is added.
        QCoreApplication::processEvents();
        return f;
    }

    // The names that reached the device on `address`, with their tags.
    QStringList sent(const QString& address) const
    {
        QStringList out;
        // Gives entries such as "s:Deck". An empty name reads "s:", a message without arguments
        // just ":".
        for (const auto& m : device.sim.receivedOn(address))
            out << m.typeTags + QLatin1Char(':') + (m.args.isEmpty() ? QString() : m.args[0].toString());
        return out;
    }
};

// Opens the editor with a click 2 px from the right edge and replaces the text, without committing
// it. A failed check leaves this helper but not the test that called it.
void type(InputLabelField* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 2, field->height() / 2));
    QVERIFY(field->isEditing());
    // The old name is selected on opening, so a user's typing would replace it.
    QVERIFY(field->editor()->hasSelectedText());
    // QLineEdit cuts the text to its maximum length here, before the commit trims it.
    field->editor()->setText(text);
}

} // namespace

class InputLabelFieldTest : public QObject {
    Q_OBJECT
private slots:
    // Without this, a name cached by one test would show up at once in the next field on the same
    // address.
    void init() { OscRegistry::instance().resetForTesting(); }

    void startsWithItsOwnName();
    void commit_data();
    void commit();
    void losingFocusCommitsOnce();
    void refusedSendKeepsTheName();
    void acceptedNameReachesOtherControls();
    void deviceNames();
    void deviceNameWhileEditingIsDropped();
    void cachedNameShowsAtOnce();
    void disposalRemovesTheListener();
};

void InputLabelFieldTest::startsWithItsOwnName()
{
    Bench b;
    InputLabelField* f = b.field(3);
    QCOMPARE(f->address(), QStringLiteral("/input/3/label"));
    QCOMPARE(f->label(), QStringLiteral("Input 3"));
    QVERIFY(!f->isEditing());
    QCOMPARE(f->height(), 17);
    QCOMPARE(f->editor()->maxLength(), 16);
    // Creating the field is enough to register the address; no link is open here.
    QVERIFY(OscRegistry::instance().allParams().contains("/input/3/label"));
}

void InputLabelFieldTest::commit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("blanks around are trimmed") << "  Camera A  " << QStringList{"s:Camera A"} << "Camera A";
    QTest::newRow("20 characters are cut to 16")
        << "ABCDEFGHIJKLMNOPQRST" << QStringList{"s:ABCDEFGHIJKLMNOP"} << "ABCDEFGHIJKLMNOP";
    // The cut comes before the trim: 3 blanks and 16 letters are cut to 3 blanks and 13 letters,
    // and the trim leaves A to M.
    QTest::newRow("16 after trimming") << "   ABCDEFGHIJKLMNOP" << QStringList{"s:ABCDEFGHIJKLM"} << "ABCDEFGHIJKLM";
    QTest::newRow("unchanged name sends nothing") << "Input 2" << QStringList{} << "Input 2";
    QTest::newRow("unchanged after trimming sends nothing") << " Input 2 " << QStringList{} << "Input 2";
    // Trimmed to nothing, the name still goes to the device, but the label keeps the last name
    // that can be read.
    QTest::newRow("empty name is sent but not shown") << "   " << QStringList{"s:"} << "Input 2";
}

void InputLabelFieldTest::commit()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(QString, shown);
    Bench b;
    QVERIFY(b.device.connect());
    InputLabelField* f = b.field(2);
    b.device.sim.clearReceived();

    type(f, typed);
    QTest::keyClick(f->editor(), Qt::Key_Return);
    QVERIFY(!f->isEditing());
    QCOMPARE(f->label(), shown);
    // Whatever the field queued is out once a marker behind it is.
    QVERIFY(test::roundTrip(b.device.sim, b.device.network));
    // The whole list is compared, so a second send of the same name fails too.
    QCOMPARE(b.sent("/input/2/label"), sent);
}

void InputLabelFieldTest::losingFocusCommitsOnce()
{
    Bench b;
    QVERIFY(b.device.connect());
    InputLabelField* f = b.field(1);
    auto* other = new QLineEdit;
    b.column->addWidget(other);
    QCoreApplication::processEvents();
    // Focus moves between widgets only in an active window, and this test depends on a real focus
    // change.
    b.device.root.activateWindow();
    b.device.sim.clearReceived();

    type(f, "Deck");
    // An editor that never had the focus could not lose it, and the next line would commit
    // nothing.
    QTRY_VERIFY(f->editor()->hasFocus());
    other->setFocus();
    QTRY_VERIFY(!f->isEditing());
    QCOMPARE(f->label(), QStringLiteral("Deck"));

    // Enter, then the focus loss Enter causes: one send.
    type(f, "Deck 2");
    QTest::keyClick(f->editor(), Qt::Key_Return);
    QVERIFY(test::roundTrip(b.device.sim, b.device.network));
    // Two commits by two different ways, in order. A commit repeated on focus loss would add a
    // third entry.
    QCOMPARE(b.sent("/input/1/label"), (QStringList{"s:Deck", "s:Deck 2"}));
}

void InputLabelFieldTest::refusedSendKeepsTheName()
{
    Bench b;  // no device: the link refuses
    InputLabelField* f = b.field(4);
    int heard = 0;
    // Stands for another control on the address. It must not hear a name that the link refused.
    OscRegistry::instance().registerListener("/input/4/label", OscListener([&heard](const OscArgs&) { ++heard; }));
    type(f, "Studio");
    QTest::keyClick(f->editor(), Qt::Key_Return);
    QCOMPARE(f->label(), QStringLiteral("Input 4"));
    QCOMPARE(heard, 0);
}

void InputLabelFieldTest::acceptedNameReachesOtherControls()
{
    Bench b;
    QVERIFY(b.device.connect());
    InputLabelField* f = b.field(2);
    InputLabelField* twin = b.field(2);
    type(f, "Camera B");
    QTest::keyClick(f->editor(), Qt::Key_Return);
    QCOMPARE(f->label(), QStringLiteral("Camera B"));
    // The twin was not typed into. It gets the name through the registry, with no push from the
    // device.
    QCOMPARE(twin->label(), QStringLiteral("Camera B"));
    QCOMPARE(OscRegistry::instance().allParams().find("/input/2/label")->value(), OscArgs{"Camera B"});
}

void InputLabelFieldTest::deviceNames()
{
    Bench b;
    QVERIFY(b.device.connect());
    LogCapture log;
    InputLabelField* f = b.field(1);
    b.device.sim.push("/input/1/label", {"  VTR  "});
    QTRY_COMPARE(f->label(), QStringLiteral("VTR"));
    b.device.sim.push("/input/1/label", {"   "});
    b.device.sim.push("/input/1/label", {});
    // The blank name and the empty message before this one must leave the label alone. This third
    // push gives the wait something to see once they are through, and shows that tags stay plain
    // text.
    b.device.sim.push("/input/1/label", {"<i>Cam</i>"});
    QTRY_COMPARE(f->label(), QStringLiteral("<i>Cam</i>"));
    // Names the field handles are not entered in the log. A value nobody
    // listens to is, in the frame's rows behind any row the names made.
    const QString marker = QStringLiteral("/test/log_marker");
    b.device.sim.push(marker, {1});
    QTRY_VERIFY(!log.rows.isEmpty());
    QCOMPARE(log.rows.first().address, marker);
    // One row, the marker's: neither the two usable names nor the two ignored messages were
    // logged.
    QCOMPARE(log.rows.size(), 1);
}

void InputLabelFieldTest::deviceNameWhileEditingIsDropped()
{
    Bench b;
    QVERIFY(b.device.connect());
    InputLabelField* f = b.field(3);
    // The name is typed unchanged, so the later commit sends nothing and a changed label could
    // only come from the push.
    type(f, "Input 3");
    // Held by the link and handed on with the frame.
    QVERIFY(test::pushAndWait(b.device.sim, "/input/3/label", {"From device"}));
    QVERIFY(test::waitForFrame(f));
    QCOMPARE(f->label(), QStringLiteral("Input 3"));
    QTest::keyClick(f->editor(), Qt::Key_Return);
    // Not applied later either; only a new push is.
    QVERIFY(test::waitForFrame(f));
    QCOMPARE(f->label(), QStringLiteral("Input 3"));
    b.device.sim.push("/input/3/label", {"From device"});
    QTRY_COMPARE(f->label(), QStringLiteral("From device"));
}

void InputLabelFieldTest::cachedNameShowsAtOnce()
{
    auto& registry = OscRegistry::instance();
    registry.registerAddress("/input/2/label");
    registry.dispatch("/input/2/label", {" Satellite "});
    InputLabelField f(2);
    // No event loop runs between the constructor and this line, so the field has to read and trim
    // the stored name while it is built.
    QCOMPARE(f.label(), QStringLiteral("Satellite"));
}

void InputLabelFieldTest::disposalRemovesTheListener()
{
    auto& registry = OscRegistry::instance();
    {
        InputLabelField f(1);
        QCOMPARE(registry.allParams().find("/input/1/label")->listeners().size(), 1);
    }
    // The address stays registered after the field is gone, but its listener must not: the next
    // value would be handed to a destroyed object.
    QVERIFY(registry.allParams().find("/input/1/label")->listeners().isEmpty());
}

QTEST_MAIN(InputLabelFieldTest)
#include "tst_input_label_field.moc"
