// Lit surfaces, panels and the shadow renderer, checked on rendered pixels.
#include "app/controls/common/app_button.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/surfaces/panel.h"
#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/surfaces/surface_behind.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "tests/support/fake_clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <chrono>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// Renders lit surfaces on a flat page into images at pixel ratio 1 and compares single pixels, and
// checks panel geometry, shadow blurs and the surface found behind a control. Host and Page show
// their content in the constructor without opening a window, so a test can grab or measure as soon
// as one is built. Both shadow caches are reached through ShadowRenderer::instance(), so a test
// that depends on what they hold clears them first. The test that puts a fake clock into the
// shared lighting settings hands the system clock back at its end.
const QColor kPage(0x1C, 0x1C, 0x1E);

// A page background with one surface at (50, 50), 200 x 100.
class Host : public GridProvider {
public:
    // Takes the surface over as a child, so it must come from the heap. The attribute has to be
    // set before show(), which then runs the normal show and layout steps without a window on the
    // screen. The events are processed here so that posted work is done before the first grab.
    explicit Host(NeumorphicSurface* surface)
        : m_surface(surface)
    {
        setTokens(GridTokens(1200));
        surface->setParent(this);
        // The box covers columns 50 to 249 and rows 50 to 149. The sampled pixels in the tests are
        // counted from these edges: row 149 is the last one inside, row 47 the third one above.
        surface->setGeometry(50, 50, 200, 100);
        resize(300, 200);
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QCoreApplication::processEvents();
    }
    QImage grab1x()
    {
        QImage img(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before the page paints into it.
        img.fill(Qt::transparent);
        render(&img);
        return img;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kPage);
    }

private:
    NeumorphicSurface* m_surface;
};

// A page background holding `content` at (50, 50) in its size hint, the
// way a page holds a column of cards or a row of buttons.
class Page : public GridProvider {
public:
    // The content is parented before its size hint is read, so a hint that depends on the
    // provider's tokens is already the right one. The content gets exactly that size, with no
    // slack round it for a shadow to fall into.
    explicit Page(QWidget* content)
    {
        setTokens(GridTokens(1200));
        content->setParent(this);
        resize(400, 300);
        content->setGeometry(QRect(QPoint(50, 50), content->sizeHint()));
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QCoreApplication::processEvents();
    }
    QImage grab1x()
    {
        QImage img(size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        render(&img);
        return img;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kPage);
    }
};

// What hugs the surface that casts the shadow.
enum class Tight { cardInColumn, buttonInRow };

// Weighted grey from 0 to 255, alpha ignored. The page colour gives (28 * 11 + 28 * 16 + 30 * 5) /
// 32 = 28, the value the shadow checks compare with.
int luma(QRgb c)
{
    return qGray(c);
}

// A widget that paints nothing and only reports a fixed size hint, so the sizes expected of a
// parent can be worked out by hand.
class Sized : public QWidget {
public:
    explicit Sized(QSize s)
        : m_s(s)
    {
    }
    QSize sizeHint() const override { return m_s; }

private:
    QSize m_s;
};

} // namespace

// Lets the enum travel through the test's data table as a QVariant. The macro must stand at global
// scope, after the complete type.
Q_DECLARE_METATYPE(Tight)

class TestSurfaces : public QObject {
    Q_OBJECT
private slots:
    void raisedSurfaceIsLitFromBelow();
    void insetSurfaceIsSunken();
    void surfacesFollowTheResizeFlag();
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void shadowsReachPastATightParent_data();
    void shadowsReachPastATightParent();
    void panelSpaces();
    void panelReservedRows();
    void panelColourAndTrailing();
    void nineSliceShadowMatchesADirectBlur_data();
    void nineSliceShadowMatchesADirectBlur();
    void shadowCacheIsBounded();
    void cachedBlurredPathMatchesADirectOne_data();
    void cachedBlurredPathMatchesADirectOne();
    void aControlIsOnTheSurfaceOnlyWithinItsOpaquePart_data();
    void aControlIsOnTheSurfaceOnlyWithinItsOpaquePart();
};

void TestSurfaces::raisedSurfaceIsLitFromBelow()
{
    Host host(new NeumorphicContainer(nullptr, QColor(0x34, 0x34, 0x3A), 8, 4));
    const QImage img = host.grab1x();
    // Rim: light on the lit bottom edge, dark on the top edge.
    QVERIFY(luma(img.pixel(150, 149)) > luma(img.pixel(150, 50)));
    // Fill: brighter towards the light, which hangs below and to the right
    // of this small window.
    QVERIFY(luma(img.pixel(240, 140)) > luma(img.pixel(60, 60)));
    // Shadow: dark above the box, where the offset pushes it; the page far
    // away untouched.
    QVERIFY(luma(img.pixel(150, 47)) < luma(kPage.rgb()));
    // Both points lie 45 pixels from the box and are compared as whole colours, not by luma, so
    // even a shadow one step strong would fail here.
    QCOMPARE(img.pixel(150, 5), kPage.rgb());
    QCOMPARE(img.pixel(5, 100), kPage.rgb());
}

void TestSurfaces::insetSurfaceIsSunken()
{
    Host host(new NeumorphicInset(nullptr, QColor(0x2A, 0x2A, 0x2C), 8, 3));
    const QImage img = host.grab1x();
    // The rim turns round: dark along the bottom edge, light along the top.
    QVERIFY(luma(img.pixel(150, 51)) > luma(img.pixel(150, 148)));
    // The dark shadow falls below the box, the light one above it.
    QVERIFY(luma(img.pixel(150, 151)) < luma(kPage.rgb()));
    // Equal is enough: the check only rules out that the page gets darker above the box.
    QVERIFY(luma(img.pixel(150, 49)) >= luma(kPage.rgb()));
}

// Follows the shadow lists through a resize. At rest both kinds carry two shadows; while resizing
// the raised one keeps a single shadow and the inset none, with its backdrop hidden; afterwards
// everything is back.
void TestSurfaces::surfacesFollowTheResizeFlag()
{
    auto clock = std::make_shared<test::FakeClock>();
    LightingSettings* lighting = LightingSettings::of(nullptr);
    // The fake clock is set before the surfaces exist and stands still until advanced, so the
    // resizing state lasts as long as the checks need it, however slow the machine is.
    lighting->setClock(clock);
    auto* raised = new NeumorphicContainer(nullptr, QColor(0x34, 0x34, 0x3A), 8, 4);
    Host host(raised);
    auto* inset = new NeumorphicInset(nullptr, QColor(0x2A, 0x2A, 0x2C), 8, 2, {}, &host);
    inset->setGeometry(10, 160, 100, 30);
    // The host is already visible, and Qt does not show a child that is added to a visible parent
    // by itself.
    inset->show();
    QCoreApplication::processEvents();
    QCOMPARE(raised->shadow()->shadows().size(), 2);
    QVERIFY(inset->shadow()->backdrop()->isVisible());

    // The lists are read straight after this call with no events processed between, so the
    // surfaces have to follow at once.
    lighting->handleMetricsChanged();
    QCOMPARE(raised->shadow()->shadows().size(), 1);
    QVERIFY(inset->shadow()->shadows().isEmpty());
    QVERIFY(!inset->shadow()->backdrop()->isVisible());

    // Moves the time on by 220 ms, after which the full shadows must be there again, once more
    // without a turn of the event loop.
    clock->advance(220ms);
    QCOMPARE(raised->shadow()->shadows().size(), 2);
    QCOMPARE(inset->shadow()->shadows().size(), 2);
    QVERIFY(inset->shadow()->backdrop()->isVisible());
    // The settings object is not owned by this test, so the fake clock must not stay in it for the
    // tests that follow.
    lighting->setClock(systemNetworkClock());
}

void TestSurfaces::shadowsReachPastATightParent_data()
{
    QTest::addColumn<Tight>("kind");
    QTest::newRow("a card in a CardColumn") << Tight::cardInColumn;
    QTest::newRow("a button in a row of its own size") << Tight::buttonInRow;
}

// Qt clips a child to its parent's rectangle, so a shadow drawn inside a parent that hugs its
// caster would be cut off. The test builds such a parent, then looks for shadow pixels outside it.
void TestSurfaces::shadowsReachPastATightParent()
{
    QFETCH(Tight, kind);
    QWidget* caster = nullptr;
    QWidget* tight = nullptr;
    if (kind == Tight::cardInColumn) {
        caster = new NeumorphicCard(new Sized(QSize(200, 100)));
        tight = new CardColumn({caster});
    } else {
        caster = new AppButton({.onPressed = [] {}, .label = QStringLiteral("Apply")});
        tight = new QWidget;
        auto* row = new QHBoxLayout(tight);
        // A layout brings its own margins from the style. Without this the row would be larger
        // than the button and leave room for the shadow.
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(caster);
    }
    Page page(tight);
    // The premise of the test: with a larger parent the pixels checked below could lie inside it
    // and prove nothing.
    QCOMPARE(tight->size(), caster->size());
    const QImage img = page.grab1x();
    // Mapped through all the parents between, as the caster need not be a direct child of the
    // page.
    const QRect box(caster->mapTo(&page, QPoint(0, 0)), caster->size());

    // The light hangs below: the dark shadow falls above the box.
    const int x = box.center().x();
    QVERIFY2(luma(img.pixel(x, box.top() - 1)) < luma(kPage.rgb()), "no shadow just above the box");
    // Beyond the parent's left and right edges too, not cut off there.
    int outside = 0;
    // Looks at the six rows above the box, in the second column outside on either side. right() is
    // the last column inside, so right() + 2 lies as far out as left() - 2. One changed pixel is
    // enough.
    for (int y = box.top() - 6; y < box.top(); ++y)
        outside += img.pixel(box.left() - 2, y) != kPage.rgb() || img.pixel(box.right() + 2, y) != kPage.rgb();
    QVERIFY2(outside > 0, "the shadow stops at the parent's sides");
    // The page far away untouched.
    QCOMPARE(img.pixel(5, 5), kPage.rgb());

    // Hiding the caster takes its shadow along, wherever the shadow lives.
    caster->hide();
    QCoreApplication::processEvents();
    // The page is rendered anew, and the pixel that was darker than the page must now have exactly
    // its colour.
    QCOMPARE(page.grab1x().pixel(x, box.top() - 1), kPage.rgb());
}

// With u = 10 the expected geometry is in plain pixels: the child starts u from the left and ends
// 0.5u before the right and bottom edges.
void TestSurfaces::panelSpaces()
{
    GridProvider provider;
    provider.setTokens(GridTokens(1000)); // u = 10
    auto* child = new Sized(QSize(50, 40));
    auto* panel = new Panel(child, {.title = QStringLiteral("Crop")});
    panel->setParent(&provider);
    provider.resize(400, 300);
    provider.show();
    QCoreApplication::processEvents();
    // The height is asked for at the same width the panel then gets, since the bottom space is
    // checked against it.
    const int h = panel->heightForWidth(300);
    panel->setGeometry(0, 0, 300, h);
    QCoreApplication::processEvents();

    QCOMPARE(panel->titleText()->text(), QStringLiteral("CROP"));
    // The font's ascent reaches above the capitals. Taking that gap off u puts the top of the
    // capitals, not the top of the text line, 10 below the edge.
    const qreal t = 10 - CapCenteredText::capTopInset(GridTokens(1000).textPanelTitle());
    QVERIFY(qFuzzyCompare(panel->topSpace(), t));
    QCOMPARE(panel->innerSpace(), QMarginsF(0, t, 0, 5));
    // The child's geometry counts from the content widget, so it is moved by that widget's
    // position into the panel's coordinates.
    const QRect c = child->geometry().translated(panel->content()->pos());
    QCOMPARE(c.left(), 10);
    QCOMPARE(c.right() + 1, 300 - 5);
    QCOMPARE(panel->height() - (c.bottom() + 1), 5);
    // The capitals' top lies u below the panel's top edge.
    const QFontMetricsF fm(GridTokens(1000).textPanelTitle().font());
    const qreal titleTop = panel->content()->y() + panel->titleText()->y();
    // From the text's top go down by the ascent to the baseline, then up by the cap height, 0.69 *
    // 9 = 6.21. That should be 10; up to a pixel is allowed because widgets sit at whole
    // positions.
    QVERIFY(qAbs(titleTop + fm.ascent() - 0.69 * 9 - 10) < 1.0);

    // Without a title: 0.5u above, the child right under it.
    auto* bare = new Panel(new Sized(QSize(50, 40)));
    bare->setParent(&provider);
    QCOMPARE(bare->topSpace(), 5.0);
    QVERIFY(!bare->titleText());
    QCOMPARE(bare->heightForWidth(300), 5 + 40 + 5);
}

// Checks the form whose height comes from a number of reserved rows, by adding up the parts by
// hand. The child's hint is empty and so adds nothing.
void TestSurfaces::panelReservedRows()
{
    GridProvider provider;
    provider.setTokens(GridTokens(1000));
    auto* panel = new Panel(new Sized(QSize(0, 0)), {.reservedRows = 1, .title = QStringLiteral("Ignored")});
    panel->setParent(&provider);
    const GridTokens t(1000);
    // The height of one line without the font's leading.
    auto line = [](const TextStyle& s) {
        const QFontMetricsF fm(s.font());
        return fm.ascent() + fm.descent();
    };
    // A title is not shown in this form, but it still sets the top space.
    const qreal titledTop = 10 - CapCenteredText::capTopInset(t.textPanelTitle());
    QVERIFY(!panel->titleText());
    QVERIFY(qFuzzyCompare(panel->topSpace(), titledTop));
    // From the top: the top space, a title line, 0.5u, one row of 55 plus a label line, and 0.5u
    // at the bottom.
    const qreal expected = titledTop + line(t.textPanelTitle()) + 5 + 55 + line(t.textLabel()) + 5;
    // The panel answers in whole pixels while the font metrics are fractional, hence the tolerance
    // of one.
    QVERIFY2(qAbs(panel->heightForWidth(300) - expected) <= 1.0, qPrintable(QString::number(expected)));

    // Without a title: 0.5u at the top, one row more.
    auto* two = new Panel(new Sized(QSize(0, 0)), {.reservedRows = 2});
    two->setParent(&provider);
    QCOMPARE(two->topSpace(), 5.0);
    // Swaps the titled top space for 5 and adds a second row of 55 plus a label line, set off by u
    // = 10. The title line stays in the sum although this panel has no title.
    QVERIFY(qAbs(two->heightForWidth(300) - (expected - titledTop + 5 + 10 + 55 + line(t.textLabel()))) <= 1.0);
}

void TestSurfaces::panelColourAndTrailing()
{
    // Stands without a provider, so these are the values a panel has on its own.
    Panel plain(new Sized(QSize(10, 10)));
    QCOMPARE(plain.color().rgba(), 0xFF2A2A2Cu);
    QCOMPARE(plain.radius(), 6.0);
    QCOMPARE(plain.depth(), 3.0);
    QCOMPARE(plain.kind(), SurfaceKind::sunken);
    Panel tinted(new Sized(QSize(10, 10)), {.color = QColor(0x24, 0x2C, 0x34)});
    QCOMPARE(tinted.color(), QColor(0x24, 0x2C, 0x34));

    // A trailing element needs a title line to sit on.
    auto* warn = new Sized(QSize(10, 10));
    Panel untitled(new Sized(QSize(10, 10)), {.trailing = warn});
    untitled.resize(200, 60);
    untitled.show();
    QCoreApplication::processEvents();
    QVERIFY(!warn->isVisible());

    GridProvider provider;
    provider.setTokens(GridTokens(1000));
    auto* mark = new Sized(QSize(10, 10));
    auto* titled = new Panel(new Sized(QSize(10, 10)), {.title = QStringLiteral("Sync"), .trailing = mark});
    titled->setParent(&provider);
    provider.resize(300, 200);
    provider.show();
    QCoreApplication::processEvents();
    titled->setGeometry(0, 0, 200, titled->heightForWidth(200));
    QCoreApplication::processEvents();
    QVERIFY(mark->isVisible());
    // The mark ends 0.5u before the right edge, at 195; right() is the last column inside, hence
    // the + 1.
    QCOMPARE(mark->geometry().right() + 1, 200 - 5);
    const QRect line = titled->titleText()->geometry();
    QCOMPARE(mark->geometry().center().y(), line.center().y());
}

void TestSurfaces::nineSliceShadowMatchesADirectBlur_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<qreal>("spread");
    QTest::addColumn<bool>("opaque"); // the box hides the middle: compare outside it only
    QTest::newRow("card 200 x 100, blur 4.8") << QRectF(40, 40, 200, 100) << 8.0 << 4.8 << 0.0 << false;
    QTest::newRow("card under an opaque box") << QRectF(40, 40, 200, 100) << 8.0 << 4.8 << 0.0 << true;
    QTest::newRow("inset, spread -1") << QRectF(40, 40, 150, 60) << 6.0 << 3.45 << -1.0 << false;
    QTest::newRow("inset under an opaque box") << QRectF(40, 40, 150, 60) << 6.0 << 3.45 << -1.0 << true;
    // At 12 x 10 with a blur of 6 the box is too small to be put together from slices, so this row
    // covers the other way of making the mask.
    QTest::newRow("small box: exact mask") << QRectF(60, 60, 12, 10) << 4.0 << 6.0 << 0.0 << false;
}

// Draws one shadow through the renderer's fast path and once by blurring a full-size mask, then
// compares the alpha pixel by pixel. Colour needs no check, as the shadow is black.
void TestSurfaces::nineSliceShadowMatchesADirectBlur()
{
    QFETCH(QRectF, box);
    QFETCH(qreal, radius);
    QFETCH(qreal, blur);
    QFETCH(qreal, spread);
    QFETCH(bool, opaque);
    const BoxShadow shadow{QColor(0, 0, 0, 200), QPointF(0, 3), blur, spread};
    QImage fast(320, 200, QImage::Format_ARGB32_Premultiplied);
    fast.fill(Qt::transparent);
    {
        QPainter p(&fast);
        ShadowRenderer::instance().drawBoxShadow(p, box, radius, shadow, opaque);
    }
    // The same shadow the slow way: the whole mask blurred at once.
    QImage mask(320, 200, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Offset and spread are applied before the blur. The 150 x 60 inset at (40, 40) with
        // spread -1 becomes 148 x 58 at (41, 44), and its radius shrinks from 6 to 5.
        const QRectF r = box.translated(shadow.offset).adjusted(-spread, -spread, spread, spread);
        p.drawRoundedRect(r, radius + spread, radius + spread);
    }
    // Runs after the block above has ended its painter, as the blur works on the mask's pixels
    // directly.
    ShadowRenderer::blurAlpha(mask, shadow.sigma());
    int worst = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Tests the pixel's centre. Under an opaque box the renderer may leave the middle out,
            // so those pixels may differ.
            if (opaque && box.contains(QPointF(x + 0.5, y + 0.5)))
                continue;
            // Scales the mask by the shadow's alpha of 200 and rounds: full coverage, 255, gives
            // 200, and 128 gives 100.
            const int expected = (mask.constScanLine(y)[x] * 200 + 127) / 255;
            worst = std::max(worst, std::abs(qAlpha(fast.pixel(x, y)) - expected));
        }
    }
    QVERIFY2(worst <= 6, qPrintable(QString::number(worst)));
}

void TestSurfaces::shadowCacheIsBounded()
{
    ShadowRenderer& r = ShadowRenderer::instance();
    // Earlier tests leave shadows in the shared cache, and the counts below start from nothing.
    r.clear();
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    const BoxShadow s{Qt::black, QPointF(), 3, 0};
    r.drawBoxShadow(p, QRectF(0, 0, 60, 60), 4, s);
    QCOMPARE(r.size(), 1);
    r.drawBoxShadow(p, QRectF(2, 2, 50, 40), 4, s); // another size, same slices
    // Both boxes are large enough for slices, and the entry does not depend on the box size, so
    // the second draw adds none.
    QCOMPARE(r.size(), 1);
    // Each i gives another colour: 255 is (255, 0, 0) and 256 is (0, 0, 1). The loop thus asks for
    // ten shadows more than the cache may hold.
    for (int i = 0; i < ShadowRenderer::kCapacity + 10; ++i)
        r.drawBoxShadow(p, QRectF(0, 0, 60, 60), 4, BoxShadow{QColor(i % 256, 0, i / 256), QPointF(), 3, 0});
    QCOMPARE(r.size(), ShadowRenderer::kCapacity);
}

void TestSurfaces::cachedBlurredPathMatchesADirectOne_data()
{
    // A capsule drawn at each offset in turn; every picture after the first
    // of its row could come from the cache, and only one moved by whole
    // device pixels may.
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QList<qreal>>("offsets");
    // The repeated 0 and the move by 3 may both be served from the first picture.
    QTest::newRow("in place, whole pixels") << 1.0 << QList<qreal>{0, 0, 3, 0};
    // 1.25 differs from 0.25 by a whole pixel and may share its picture; 0.5 lies between pixels
    // in another way and may not.
    QTest::newRow("quarter pixels") << 1.0 << QList<qreal>{0, 0.25, 0.5, 0.25, 1.25};
    // At ratio 2 an offset of 0.5 is one whole device pixel, so it may share with 0. 0.25 is half
    // a device pixel, and 1.75 is 3.5 of them, the same fraction.
    QTest::newRow("pixel ratio 2, half pixels") << 2.0 << QList<qreal>{0, 0.5, 0.25, 0.5, 1.75};
}

// Draws each offset with and without the cache and wants equal images, with no tolerance: a
// picture reused at the wrong fraction of a pixel shows in the antialiased edge.
void TestSurfaces::cachedBlurredPathMatchesADirectOne()
{
    QFETCH(qreal, dpr);
    QFETCH(QList<qreal>, offsets);
    ShadowRenderer& r = ShadowRenderer::instance();
    // Makes the first picture of every row a fresh one, whatever the rows before it left behind.
    r.clear();
    const auto picture = [dpr](qreal offset, bool cached) {
        QImage img(QSize(48, 64) * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(12, 10 + offset, 24, 36), 12, 12);
        const QColor colour = QColor::fromRgbF(0, 0, 0, 0.4f);
        if (cached)
            ShadowRenderer::instance().drawCachedBlurredPath(p, path, colour, 3);
        else
            ShadowRenderer::drawBlurredPath(p, path, QPen(Qt::NoPen), colour, 3);
        return img;
    };
    for (qreal offset : offsets)
        QVERIFY2(picture(offset, true) == picture(offset, false), qPrintable(QString::number(offset)));
    QVERIFY(r.blurredPathCount() <= ShadowRenderer::kBlurredPathCapacity);
}

void TestSurfaces::aControlIsOnTheSurfaceOnlyWithinItsOpaquePart_data()
{
    // The surface is 200 x 100 with radius 8: its opaque part leaves out a
    // rim 2 wide and the rounded corners, 8 x 8.
    QTest::addColumn<QRect>("control");  // the surface's coordinates
    QTest::addColumn<bool>("onSurface");

    QTest::newRow("well inside") << QRect(40, 30, 60, 40) << true;
    QTest::newRow("the whole opaque width, away from the corners") << QRect(2, 8, 196, 84) << true;
    QTest::newRow("the whole opaque height, between the corners") << QRect(8, 2, 184, 96) << true;
    // Its edges keep clear of the rim, but its corners reach into the rounded ones. The opaque
    // part is two crossing bands, not their bounding box.
    QTest::newRow("both bands at once") << QRect(2, 2, 196, 96) << false;
    QTest::newRow("into the rim on the left") << QRect(1, 30, 60, 40) << false;
    // Ends at 60 + 39 = 99, one row past the opaque part, which ends at 98.
    QTest::newRow("into the rim at the bottom") << QRect(40, 60, 60, 39) << false;
    QTest::newRow("into the top-left corner") << QRect(4, 4, 40, 40) << false;
    // Ends at (195, 96), clear of the rim, but the corner begins at (192, 92).
    QTest::newRow("into the bottom-right corner") << QRect(150, 50, 45, 46) << false;
    QTest::newRow("past the surface") << QRect(150, 50, 80, 20) << false;
}

void TestSurfaces::aControlIsOnTheSurfaceOnlyWithinItsOpaquePart()
{
    QFETCH(QRect, control);
    QFETCH(bool, onSurface);

    auto* surface = new NeumorphicContainer(nullptr, QColor(0x34, 0x34, 0x3A), 8, 4);
    Host host(surface);
    // With an empty opaque area the rows that expect false would pass for the wrong reason.
    QVERIFY(!surface->opaqueArea().isEmpty());
    // Declared after the host, so it is destroyed first and leaves its parent. The other way round
    // the host would delete a widget that lives on the stack.
    QWidget widget(surface);
    widget.setGeometry(control);
    widget.show();
    QCOMPARE(surfaceBehind(&widget) == surface, onSurface);
    // The same one level further down, in a widget that paints nothing.
    QWidget holder(surface);
    // One pixel larger on each side, so the inner widget at (1, 1) lands exactly on the control's
    // rectangle. The holder itself may stick out of the opaque part; only the inner widget's place
    // counts.
    holder.setGeometry(control.adjusted(-1, -1, 1, 1));
    holder.show();
    QWidget inner(&holder);
    inner.setGeometry(1, 1, control.width(), control.height());
    inner.show();
    // The first widget covers the same place, so it is taken away before the question is asked
    // again.
    widget.hide();
    QCOMPARE(surfaceBehind(&inner) == surface, onSurface);
}

QTEST_MAIN(TestSurfaces)
#include "tst_surfaces.moc"
