// The send pages against the device simulator over UDP on loopback: the
// cards and their paths, the legacy addresses, the texture reset, and send
// 3's rotation interlock with its queries.
#include "app/color/color_lut_actions.h"
#include "app/color/send_color.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/pages/send_page.h"
#include "app/send/text/osc_text_field.h"
#include "app/send/effects/send_glitch.h"
#include "app/send/sources/send_source_selector.h"
#include "app/send/shape/shape.h"
#include "app/send/effects/rect_copy_panel.h"
#include "app/send/send3_rotation_overlay.h"
#include "app/system/dac/dac_parameters.h"
#include "tests/support/simulated_device.h"
#include "tests/support/registry_push.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace velto;
using Device = velto::test::SimulatedDevice;

namespace {

// Titles come back in the fixed order of the list below, not in layout order, so a comparison with
// them proves which cards exist and what they are called, not where they sit.
QStringList cardTitles(const SendPage& page)
{
    QStringList titles;
    for (LabeledCard* c : {page.inputSourceCard(), page.shapeCard(), page.colorCard(), page.textureCard(),
                           page.dacCard()})
        titles << c->title();
    return titles;
}

// Returns the first descendant of type T whose binding holds exactly this address, or null. A
// shared prefix is no match, and root itself is not searched. The binding is dereferenced
// unchecked, so T must be a control type that has one on each instance below root.
template <class T>
T* boundOn(const QWidget* root, const QString& address)
{
    for (T* c : root->findChildren<T*>()) {
        if (c->binding()->oscAddress() == address)
            return c;
    }
    return nullptr;
}

// Puts a value straight into the registry, with no device or socket involved. Called before a page
// is built, it stands for a value that arrived earlier. The address is registered first so that
// the dispatch finds a known parameter.
void seed(const QString& address, const OscArgs& args)
{
    auto& registry = OscRegistry::instance();
    registry.registerAddress(address);
    registry.dispatch(address, args);
}

// Picks the messages on the overlay's watched addresses out of the simulator's log. Arrival order
// and duplicates are kept, so the size reveals a repeated query. Arguments are not looked at here;
// a caller that needs bare queries checks them itself.
QList<sim::SimMessage> queriesIn(const sim::DeviceSim& sim)
{
    QList<sim::SimMessage> out;
    const QStringList watched = Send3RotationOverlay::watchedAddresses();
    for (const auto& m : sim.received()) {
        if (watched.contains(m.address))
            out << m;
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. The column names and types there must match the QFETCH lines of the test.
class TestSendPage : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The registry is one instance for the whole process,
    // so without this a value seeded by one row would decide the veil in the next.
    void init() { OscRegistry::instance().resetForTesting(); }

    void cardsOfEachSend_data();
    void cardsOfEachSend();
    void pathsOfTheCards_data();
    void pathsOfTheCards();
    void legacyAddresses();
    void textureResetRunsTheGlitchReset();
    void interlock_data();
    void interlock();
    void interlockFollowsTheDevice();
    void sixQueriesOnceWhenConnected();
    void sixQueriesOnceTheLinkComesUp();
    void overlayStaysOverTheScrolledPage();
};

void TestSendPage::cardsOfEachSend_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<bool>("rectCopy");
    QTest::addColumn<bool>("grading");
    QTest::addColumn<bool>("overlay");
    QTest::newRow("send 1") << 1 << true << true << false;
    QTest::newRow("send 2") << 2 << false << false << false;
    QTest::newRow("send 3") << 3 << false << false << true;
}

void TestSendPage::cardsOfEachSend()
{
    QFETCH(int, send);
    QFETCH(bool, rectCopy);
    QFETCH(bool, grading);
    QFETCH(bool, overlay);
    // Declared before the page so that it outlives it: locals are destroyed in reverse order.
    Device device;
    SendPage page(send);
    QCOMPARE(cardTitles(page), (QStringList{"Input Source", "Shape", "Color", "Texture", "DAC"}));
    QCOMPARE(page.textureCard()->findChildren<RectCopyPanel*>().size(), rectCopy ? 1 : 0);
    QCOMPARE(page.sendColor()->grading(), grading);
    // The literal can name send 1 because the only row with grading is send 1; the other sends
    // must report no base at all.
    QCOMPARE(page.sendColor()->gradeBase(),
             grading ? std::optional<QString>(QStringLiteral("/send/1/color/grade")) : std::nullopt);
    QCOMPARE(page.rotationOverlay() != nullptr, overlay);
    QCOMPARE(page.shape()->tabLabels().contains(QStringLiteral("Color Field")), send == 1);
    // Must come before the next check, which dereferences the optional. A failed QVERIFY leaves
    // the function.
    QVERIFY(page.inputSourceCard()->options().borderColor.has_value());
    // Half opacity as an 8-bit alpha: 128 / 255 is about 0.502. The float divisor avoids an
    // integer division, which would give 0.
    QCOMPARE(page.inputSourceCard()->options().borderColor->alphaF(), 128 / 255.0f);
    QCOMPARE(page.inputSourceCard()->findChildren<SendSourceSelector*>().size(), 1);
    QCOMPARE(page.shapeCard()->findChildren<Shape*>().size(), 1);
    QCOMPARE(page.textureCard()->findChildren<SendGlitch*>().size(), 1);
    QCOMPARE(page.colorCard()->options().trailing, page.lutActions());
    QCOMPARE(page.dacCard()->resolveSnapPath(), QString());
    QCOMPARE(page.inputSourceCard()->resolveSnapPath(), QString());
}

// The kind column selects the check: a label of a Shape tab, "knob" for a bound knob anywhere on
// the page, or a lower-case card name for the card's snapshot path. Case matters, since "Text" has
// to match the tab label while "shape" must not match one.
void TestSendPage::pathsOfTheCards_data()
{
    QTest::addColumn<int>("send");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kind");
    QTest::newRow("texture knob on send 3") << 3 << "/send/3/texture/blur/h/amount" << "knob";
    QTest::newRow("colour knob on send 2") << 2 << "/send/2/color/brightness" << "knob";
    QTest::newRow("DAC register on send 3") << 3 << "/dac/3/dtg1/spec_a" << "knob";
    QTest::newRow("rect copy on send 1, outside texture") << 1 << "/send/1/glitch/gac/size" << "knob";
    QTest::newRow("colour field on send 1, its Shape tab") << 1 << "/send/1/color/field/bias" << "Color Field";
    QTest::newRow("text on send 2, its Shape tab") << 2 << "/send/2/text/region/1/string" << "Text";
    QTest::newRow("snapshot of Shape") << 2 << "/send/2/shape" << "shape";
    QTest::newRow("snapshot of Color") << 1 << "/send/1/color" << "color";
    QTest::newRow("snapshot of Texture") << 3 << "/send/3/texture" << "texture";
}

void TestSendPage::pathsOfTheCards()
{
    QFETCH(int, send);
    QFETCH(QString, address);
    QFETCH(QString, kind);
    Device device;
    auto* page = new SendPage(send);
    device.root.setContent(page);
    // Bind before searching, since boundOn compares the addresses held by the bindings.
    OscBinding::bindTree(page);
    // Tab labels are tried first. For "Text" on send 2 the Text tab is selected, and then
    // /send/2/text/region/1/string must be bound to a knob or a text field. The tab is made
    // current before the lookup.
    if (page->shape()->tabLabels().contains(kind)) {
        page->shape()->selectTab(int(page->shape()->tabLabels().indexOf(kind)));
        QVERIFY2(boundOn<OscRotaryKnob>(page, address) || boundOn<OscTextField>(page, address), qPrintable(address));
        return;
    }
    if (kind == QLatin1String("knob")) {
        QVERIFY2(boundOn<OscRotaryKnob>(page, address), qPrintable(address));
        // Nothing of the DAC binds below the send's path.
        for (OscRotaryKnob* k : page->dacParameters()->findChildren<OscRotaryKnob*>())
            QVERIFY(k->binding()->oscAddress().startsWith(QStringLiteral("/dac/%1/").arg(send)));
        return;
    }
    // Any kind other than "shape" and "color" ends at the Texture card, so a misspelt kind in a
    // new row would be compared with that card's path.
    LabeledCard* card = kind == QLatin1String("shape") ? page->shapeCard()
        : kind == QLatin1String("color")               ? page->colorCard()
                                                       : page->textureCard();
    QCOMPARE(card->resolveSnapPath(), address);
}

void TestSendPage::legacyAddresses()
{
    // No link and no bindTree here: building the pages must be enough to register the addresses.
    // All three pages live under the root together, so one look at the registry covers them.
    Device device;
    for (int n = 1; n <= 3; ++n)
        new SendPage(n, &device.root);
    // Held by reference across the dispatch below. The last check reads the new value through it,
    // so it has to be a live view of the registry.
    const auto& params = OscRegistry::instance().allParams();
    for (int n = 1; n <= 3; ++n) {
        for (const char* name : {"scaleX", "scaleY", "posX", "posY"}) {
            const QString a = QStringLiteral("/send/%1/").arg(n) + QLatin1String(name);
            QVERIFY2(params.contains(a), qPrintable(a));
            // Registered but empty: an address has no value until one is dispatched. The contains
            // check above keeps find from returning the end iterator.
            QVERIFY(params.find(a)->value().isEmpty());
        }
    }
    QVERIFY(params.contains(QStringLiteral("/send/1/rotation")));
    QVERIFY(!params.contains(QStringLiteral("/send/2/rotation")));
    QVERIFY(!params.contains(QStringLiteral("/send/3/rotation")));
    // A device value there is kept, not reported as untracked.
    OscRegistry::instance().dispatch(QStringLiteral("/send/2/posX"), {0.25});
    QCOMPARE(params.find(QStringLiteral("/send/2/posX"))->value(), (OscArgs{0.25}));
}

void TestSendPage::textureResetRunsTheGlitchReset()
{
    Device device;
    // The link comes first because this test reads what the simulator received, and a reset has to
    // travel over the socket to be counted.
    QVERIFY(device.connect());
    auto* page = new SendPage(2);
    device.root.setContent(page);
    OscBinding::bindTree(page);
    // The page's own glitch card resets with the Texture card.
    page->textureCard()->resetPreset();
    QTRY_COMPARE(device.sim.receivedOn(QStringLiteral("/send/2/glitch/reset")).size(), 1);
    QTRY_COMPARE(device.sim.receivedOn(QStringLiteral("/poster/enable")).size(), 1);
    QTRY_COMPARE(device.sim.receivedOn(QStringLiteral("/assets/presets/reset")).size(), 1);
    // Empties the log so that the counts below start at zero: one preset reset after the second
    // press, two after the third.
    device.sim.clearReceived();

    int glitchResets = 0;
    int resetsSentBefore = -1;
    // A counting callback takes the place of the glitch reset. It captures locals by reference,
    // and the empty function set further down drops it before they go out of scope.
    page->setGlitchReset([&] {
        ++glitchResets;
        resetsSentBefore = int(device.sim.receivedOn(QStringLiteral("/assets/presets/reset")).size());
    });
    page->textureCard()->resetPreset();
    QTRY_COMPARE(glitchResets, 1);
    QTRY_COMPARE(device.sim.receivedOn(QStringLiteral("/assets/presets/reset")).size(), 1);
    const auto reset = device.sim.receivedOn(QStringLiteral("/assets/presets/reset")).first();
    // The first argument names the subtree to reset, the same path the Texture card resolves for
    // its snapshots.
    QCOMPARE(reset.args.first().toString(), QStringLiteral("/send/2/texture"));
    Q_UNUSED(resetsSentBefore);
    // Without a glitch reset, only the preset reset happens.
    page->setGlitchReset({});
    page->textureCard()->resetPreset();
    // The log was not cleared since the previous press, so 1 + 1 = 2. Waiting for this message
    // first gives a wrongly kept callback its chance to run before the counter is checked.
    QTRY_COMPARE(device.sim.receivedOn(QStringLiteral("/assets/presets/reset")).size(), 2);
    QCOMPARE(glitchResets, 1);
}

// The veil shows when send 3's input is 1 to 4, that same input is connected, and send 1's shape
// rotation is not 180. The values are OscArgs so that rows can vary the type as well as the
// number, and connectedInput says whose flag is seeded.
void TestSendPage::interlock_data()
{
    QTest::addColumn<OscArgs>("rotation");
    QTest::addColumn<OscArgs>("input");
    QTest::addColumn<int>("connectedInput");
    QTest::addColumn<OscArgs>("connected");
    QTest::addColumn<bool>("shows");

    // The match with 180 has a tolerance: a difference of 0.00005 still counts as 180, while 0.1
    // in the next row does not.
    QTest::newRow("180.00005, input 2 connected: hidden") << OscArgs{180.00005} << OscArgs{2} << 2 << OscArgs{true}
                                                            << false;
    QTest::newRow("179.9, input 2 connected: shown") << OscArgs{179.9} << OscArgs{2} << 2 << OscArgs{true} << true;
    QTest::newRow("input 4 connected, rotated: shown") << OscArgs{90.0} << OscArgs{4} << 4 << OscArgs{true} << true;
    QTest::newRow("input 1 connected, rotated: shown") << OscArgs{0.0} << OscArgs{1} << 1 << OscArgs{true} << true;
    // Input 4 is connected here, so a veil would mean that 5 had been clamped to 4.
    QTest::newRow("the return, input 5: hidden") << OscArgs{90.0} << OscArgs{5} << 4 << OscArgs{true} << false;
    QTest::newRow("input 3 not connected: hidden") << OscArgs{90.0} << OscArgs{3} << 3 << OscArgs{false} << false;
    // Only input 2 has a flag; the selected input 3 has none, and a missing flag counts as not
    // connected.
    QTest::newRow("another input connected: hidden") << OscArgs{90.0} << OscArgs{3} << 2 << OscArgs{true} << false;
    QTest::newRow("connected as integer 1: shown") << OscArgs{90.0} << OscArgs{2} << 2 << OscArgs{1} << true;
    QTest::newRow("connected as text T: shown") << OscArgs{90.0} << OscArgs{2} << 2 << OscArgs{" T "} << true;
    QTest::newRow("connected as text yes: hidden") << OscArgs{90.0} << OscArgs{2} << 2 << OscArgs{"yes"} << false;
    // Truncation and rounding differ here: 2.7 rounded would be 3, whose flag is not seeded, and
    // the veil would stay hidden.
    QTest::newRow("input as real 2.7 reads 2: shown") << OscArgs{90.0} << OscArgs{2.7} << 2 << OscArgs{true} << true;
    QTest::newRow("input as text \"2\": shown") << OscArgs{90.0} << OscArgs{"2"} << 2 << OscArgs{true} << true;
    QTest::newRow("rotation as text \"180\": hidden") << OscArgs{"180"} << OscArgs{2} << 2 << OscArgs{true} << false;
    QTest::newRow("unreadable rotation counts as 0: shown") << OscArgs{"abc"} << OscArgs{2} << 2 << OscArgs{true}
                                                             << true;
    QTest::newRow("no input reported: hidden") << OscArgs{90.0} << OscArgs{} << 2 << OscArgs{true} << false;
}

// From cached values, as when the page is built after they arrived.
void TestSendPage::interlock()
{
    QFETCH(OscArgs, rotation);
    QFETCH(OscArgs, input);
    QFETCH(int, connectedInput);
    QFETCH(OscArgs, connected);
    QFETCH(bool, shows);
    seed(QStringLiteral("/send/1/shape/rotation"), rotation);
    // The row without an input leaves the address unseeded rather than dispatching an empty list.
    if (!input.isEmpty())
        seed(QStringLiteral("/send/3/input"), input);
    seed(QStringLiteral("/input/%1/connected").arg(connectedInput), connected);
    Device device;
    // Built after the seeding, and the veil is checked without running the event loop, so the
    // overlay has to evaluate the cached values during construction.
    SendPage page(3);
    Send3RotationOverlay* overlay = page.rotationOverlay();
    QCOMPARE(overlay->isShowingVeil(), shows);
    // The veil takes the page's pointer; without it the page gets it.
    QCOMPARE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents), !shows);
}

void TestSendPage::interlockFollowsTheDevice()
{
    Device device;
    QVERIFY(device.connect());
    auto* page = new SendPage(3);
    device.root.setContent(page);
    Send3RotationOverlay* overlay = page->rotationOverlay();
    // Nothing reported yet: the rotation counts as 0, but no input is known.
    QVERIFY(!overlay->isShowingVeil());
    // The input alone is not enough; the veil waits for the flag pushed next. The rotation, still
    // unreported, counts as 0 and so is off 180.
    device.sim.push(QStringLiteral("/send/3/input"), {2});
    device.sim.push(QStringLiteral("/input/2/connected"), {true});
    QTRY_VERIFY(overlay->isShowingVeil());
    device.sim.push(QStringLiteral("/send/1/shape/rotation"), {180.0});
    QTRY_VERIFY(!overlay->isShowingVeil());
    device.sim.push(QStringLiteral("/send/1/shape/rotation"), {179.0});
    QTRY_VERIFY(overlay->isShowingVeil());
    device.sim.push(QStringLiteral("/input/2/connected"), {0});
    QTRY_VERIFY(!overlay->isShowingVeil());
    // An unreadable input leaves the stored one.
    device.sim.push(QStringLiteral("/send/3/input"), {QStringLiteral("x")});
    // The veil was already down, so the unreadable input changes nothing visible. Reconnecting
    // input 2 gives the test something to wait for: the veil can return only if 2 is still the
    // stored input.
    device.sim.push(QStringLiteral("/input/2/connected"), {1});
    QTRY_VERIFY(overlay->isShowingVeil());
    QCOMPARE(overlay->send3Input(), 2);
}

void TestSendPage::sixQueriesOnceWhenConnected()
{
    Device device;
    QVERIFY(device.connect());
    auto* page = new SendPage(3);
    device.root.setContent(page);
    QTRY_COMPARE(queriesIn(device.sim).size(), 6);
    // The wait above ends as soon as six have arrived. A full round trip afterwards lets a surplus
    // query reach the log, so that the second count can catch a seventh.
    QVERIFY(test::roundTrip(device.sim, device.network));
    const auto queries = queriesIn(device.sim);
    QCOMPARE(queries.size(), 6);
    QStringList order;
    for (const auto& q : queries) {
        order << q.address;
        QVERIFY(q.args.isEmpty());
    }
    QCOMPARE(order, Send3RotationOverlay::watchedAddresses());
}

void TestSendPage::sixQueriesOnceTheLinkComesUp()
{
    Device device;
    auto* page = new SendPage(3);
    device.root.setContent(page);
    // Lets deferred start-up work run while there is still no link, so the six queries counted
    // below have to be triggered by the connection.
    QCoreApplication::processEvents();
    QVERIFY(device.connect());
    QTRY_COMPARE(queriesIn(device.sim).size(), 6);
    device.network.disconnect();
    // Reconnects to the same simulator without clearing its log. The total must stay at six, as
    // the page asks once in its life and not once per connection; a second round would make
    // twelve.
    QVERIFY(QCoro::waitFor(device.network.connect(QStringLiteral("127.0.0.1"), device.sim.port())).ok());
    QTRY_VERIFY(device.network.isConnected());
    QVERIFY(test::roundTrip(device.sim, device.network));
    QCOMPARE(queriesIn(device.sim).size(), 6);
    // Sends 1 and 2 ask nothing.
    Device other;
    QVERIFY(other.connect());
    other.root.setContent(new SendPage(1));
    // An absence cannot be waited for, so the round trip gives a stray query time to arrive before
    // the log is checked.
    QVERIFY(test::roundTrip(other.sim, other.network));
    QVERIFY(queriesIn(other.sim).isEmpty());
}

void TestSendPage::overlayStaysOverTheScrolledPage()
{
    // Rotation 10 with input 1 connected puts the veil up from the start, so the visibility check
    // at the end has something to see.
    seed(QStringLiteral("/send/1/shape/rotation"), {10.0});
    seed(QStringLiteral("/send/3/input"), {1});
    seed(QStringLiteral("/input/1/connected"), {true});
    Device device;
    auto* page = new SendPage(3);
    device.root.setContent(page);
    device.root.resize(1200, 800);
    device.root.show();
    // Geometry is compared only once the window is exposed, when the layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(&device.root));
    Send3RotationOverlay* overlay = page->rotationOverlay();
    QCOMPARE(overlay->geometry(), page->rect());
    // The scroll bar clamps the value to its range. The overlay is a child of the page and not of
    // the scrolled content, so its geometry must not move with the scroll.
    page->scrollArea()->verticalScrollBar()->setValue(600);
    QCOMPARE(overlay->geometry(), page->rect());
    QCOMPARE(overlay->parentWidget(), page);
    QVERIFY(overlay->isVisible());
}

// Supplies main with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSendPage)
#include "tst_send_page.moc"
