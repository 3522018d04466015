// A lit surface keeps its picture: a control that repaints on it takes the
// surface behind it from the picture, which is made again only when what it
// shows changes, and looks exactly as a direct paint.
#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "tests/support/fake_clock.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <chrono>

using namespace velto;
using namespace std::chrono_literals;

namespace {

const QColor kPage(0x1C, 0x1C, 0x1E);

class Page : public GridProvider {
public:
    Page() { setTokens(GridTokens(1200)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kPage);
    }
};

// A small control that repaints, as a knob does when its value changes.
class Dot : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xE0, 0x60, 0x30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

// The regions the surface was asked to paint.
class PaintLog : public QObject {
public:
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

QImage render(QWidget& w, int dpr)
{
    QImage img(w.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    w.render(&img);
    return img;
}

// A part well inside the widget, as a control on it repaints.
void renderInside(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QRect inside = w.rect().adjusted(20, 20, -20, -20);
    w.render(&img, inside.topLeft(), QRegion(inside));
}

struct Pictures {
    explicit Pictures(bool keep) { NeumorphicSurface::setKeepsPicturesForTesting(keep); }
    ~Pictures() { NeumorphicSurface::setKeepsPicturesForTesting(true); }
};

enum class Change { none, resizeFlag, cardResized, cardMoved, colour, radius };

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(SurfaceKind)

class TestSurfacePictures : public QObject {
    Q_OBJECT
private slots:
    void pictureLooksLikeADirectPaint_data();
    void pictureLooksLikeADirectPaint();
    void smallRepaintKeepsThePicture_data();
    void smallRepaintKeepsThePicture();
    void picturesStayInTheirBudget();
};

void TestSurfacePictures::pictureLooksLikeADirectPaint_data()
{
    QTest::addColumn<SurfaceKind>("kind");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("dpr");
    QTest::addColumn<bool>("kept"); // a picture is made at all
    const QColor card(0x34, 0x34, 0x3A), inset(0x2A, 0x2A, 0x2C);
    QTest::newRow("card at 1x") << SurfaceKind::raised << card << 8.0 << QRect(50, 50, 200, 100) << 1 << true;
    QTest::newRow("card at 2x") << SurfaceKind::raised << card << 8.0 << QRect(50, 50, 200, 100) << 2 << true;
    QTest::newRow("inset at 3x, odd place") << SurfaceKind::sunken << inset << 6.0 << QRect(37, 61, 151, 57) << 3
                                            << true;
    QTest::newRow("square corners") << SurfaceKind::raised << card << 0.0 << QRect(50, 50, 200, 100) << 2 << true;
    QTest::newRow("pill: radius past half the height")
        << SurfaceKind::sunken << inset << 40.0 << QRect(20, 80, 260, 30) << 2 << true;
    QTest::newRow("translucent: painted directly")
        << SurfaceKind::raised << QColor(0x34, 0x34, 0x3A, 160) << 8.0 << QRect(50, 50, 200, 100) << 2 << false;
}

void TestSurfacePictures::pictureLooksLikeADirectPaint()
{
    QFETCH(SurfaceKind, kind);
    QFETCH(QColor, colour);
    QFETCH(qreal, radius);
    QFETCH(QRect, box);
    QFETCH(int, dpr);
    QFETCH(bool, kept);
    Page page;
    page.resize(300, 200);
    auto* surface = new NeumorphicSurface(kind, nullptr, colour, radius, 4, {}, &page);
    surface->setGeometry(box);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    QCoreApplication::processEvents();

    QImage direct;
    {
        Pictures off(false);
        direct = render(page, dpr);
    }
    // A whole paint paints every row directly, from where a direct paint
    // starts it.
    QCOMPARE(render(page, dpr), direct);
    QCOMPARE(surface->pictureRemakes(), 0);

    // A part inside the box, as a control on it asks, comes from the picture.
    const int corner = std::max(3, int(std::ceil(std::min(radius, std::min(box.width(), box.height()) / 2.0))));
    const QRegion part(box.adjusted(corner, 3, -corner, -3));
    for (int i = 0; i < 2; ++i) {
        QImage partly = direct.copy();
        page.render(&partly, part.boundingRect().topLeft(), part);
        QCOMPARE(partly, direct);
    }
    // Made once, and taken from twice.
    QCOMPARE(surface->pictureRemakes(), int(kept));
}

void TestSurfacePictures::smallRepaintKeepsThePicture_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("remakes");
    QTest::newRow("the control repaints, nothing else") << Change::none << 0;
    QTest::newRow("the window is being resized: painted directly, then the same picture")
        << Change::resizeFlag << 0;
    QTest::newRow("the card is resized") << Change::cardResized << 1;
    QTest::newRow("the card moves in the window: the light falls otherwise") << Change::cardMoved << 1;
    QTest::newRow("another colour") << Change::colour << 1;
    QTest::newRow("another radius") << Change::radius << 1;
}

void TestSurfacePictures::smallRepaintKeepsThePicture()
{
    QFETCH(Change, change);
    QFETCH(int, remakes);
    auto clock = std::make_shared<test::FakeClock>();
    LightingSettings* lighting = LightingSettings::of(nullptr);
    lighting->setClock(clock);

    Page window;
    window.resize(420, 300);
    auto* content = new QWidget;
    auto* dot = new Dot;
    dot->setParent(content);
    dot->setGeometry(60, 40, 24, 24);
    auto* card = new NeumorphicCard(content);
    card->setParent(&window);
    card->setGeometry(40, 50, 260, 160);
    PaintLog log;
    card->installEventFilter(&log);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(dot->paints > 0 && !log.regions.isEmpty());
    // A whole paint makes no picture.
    QCOMPARE(card->pictureRemakes(), 0);

    const auto repaintDot = [&] {
        for (int i = 0; i < 5; ++i) {
            const int paints = dot->paints;
            log.regions.clear();
            dot->update();
            QTRY_VERIFY(dot->paints > paints);
            // Only the control's rectangle of the card was painted.
            QVERIFY(!log.regions.isEmpty());
            for (const QRegion& r : std::as_const(log.regions))
                QCOMPARE(r, QRegion(dot->geometry()));
        }
    };
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    repaintDot();
    const int before = card->pictureRemakes();
    QCOMPARE(before, 1);

    switch (change) {
    case Change::none:
        break;
    case Change::resizeFlag:
        lighting->handleMetricsChanged();
        settle();
        repaintDot();
        QCOMPARE(card->pictureRemakes(), before);
        clock->advance(220ms);
        break;
    case Change::cardResized:
        card->resize(280, 170);
        break;
    case Change::cardMoved:
        card->move(70, 90);
        break;
    case Change::colour:
        card->setColor(QColor(0x3A, 0x34, 0x34));
        break;
    case Change::radius:
        card->setRadius(12);
        break;
    }
    settle();
    repaintDot();
    QCOMPARE(card->pictureRemakes(), before + remakes);
    repaintDot();
    QCOMPARE(card->pictureRemakes(), before + remakes);

    // What the window holds after the repaints from the picture is what a
    // direct paint of everything puts there.
    QScreen* screen = window.windowHandle()->screen();
    const QImage kept = screen->grabWindow(window.winId()).toImage();
    {
        Pictures off(false);
        const int paints = dot->paints;
        window.update();
        QTRY_VERIFY(dot->paints > paints);
        QCOMPARE(screen->grabWindow(window.winId()).toImage(), kept);
    }
    card->removeEventFilter(&log);
    lighting->setClock(systemNetworkClock());
}

void TestSurfacePictures::picturesStayInTheirBudget()
{
    // Surfaces whose pictures together pass the budget: the oldest give
    // theirs up, and painting them again makes them anew.
    Page page;
    const int side = 1024;
    const int n = int(NeumorphicSurface::kPictureBudget / (qsizetype(side) * side * 4)) + 3;
    page.resize(side, side);
    QList<NeumorphicSurface*> surfaces;
    for (int i = 0; i < n; ++i) {
        auto* s = new NeumorphicContainer(nullptr, QColor(0x34, 0x34, 0x3A), 8, 4, {}, &page);
        s->setGeometry(0, 0, side, side);
        surfaces.append(s);
    }
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    QCoreApplication::processEvents();
    for (NeumorphicSurface* s : surfaces)
        renderInside(*s);
    for (NeumorphicSurface* s : surfaces)
        QCOMPARE(s->pictureRemakes(), 1);
    // The newest still holds its picture, the first gave its up.
    renderInside(*surfaces.back());
    QCOMPARE(surfaces.back()->pictureRemakes(), 1);
    renderInside(*surfaces.front());
    QCOMPARE(surfaces.front()->pictureRemakes(), 2);
}

QTEST_MAIN(TestSurfacePictures)
#include "tst_surface_pictures.moc"
