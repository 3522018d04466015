#pragma once

// What the shape canvas suites share: a canvas under a page's path on a shown
// root, over a link to the simulator with the canvas family, on a fake clock;
// pushes and flushes that wait until the other side has seen them; drags and
// taps on the drawing surface in frame pixels.
#include "app/link/osc_registry.h"
#include "app/send/shape/shape_canvas.h"
#include "app/send/shape/shape_canvas_binding.h"
#include "app/send/shape/shape_selection.h"
#include "tests/send/send_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sim_canvas.h"
#include "tests/support/socket_wait.h"

#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(velto::ShapeCanvasMode)

namespace velto::test {

// A canvas under `segments` on a shown page, over a connected link.
struct Canvas {
    SendDevice device;
    sim::SimCanvas* family = sim::installCanvasHandlers(device.sim);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ShapeCanvas* canvas = nullptr;
    int markers = 0;
    OscListener quiet{[](const OscArgs&) {}};

    [[nodiscard]] bool open(int send, ShapeCanvasMode mode, const QStringList& segments = {"send/1"})
    {
        if (!device.connect())
            return false;
        canvas = new ShapeCanvas(send, mode);
        canvas->setClock(clock);
        QWidget* child = canvas;
        for (auto s = segments.crbegin(); s != segments.crend(); ++s)
            child = new OscPathSegment(*s, child);
        device.page->setChild(child);
        device.root.resize(820, 560);
        device.root.show();
        return QTest::qWaitForWindowExposed(&device.root) &&
               test::waitOnSocket([this] { return canvas->state().frameSize.width() > 0; });
    }
    const ShapeCanvasState& state() const { return canvas->state(); }
    ShapeSelection* selection() const { return canvas->binding()->selection(); }
    QSizeF frame() const { return state().frameSize; }
    QPointF local(QPointF framePoint) const { return framePoint + state().frameOrigin; }

    // A device value, then a marker value behind it, waited for: by then the
    // first one has been handled, whether it was taken or not.
    [[nodiscard]] bool push(const QString& address, const QVariantList& args)
    {
        device.sim.push(address, args);
        return settle();
    }
    [[nodiscard]] bool settle()
    {
        const QString marker = QStringLiteral("/test/marker");
        OscRegistry::instance().registerAddress(marker);
        OscRegistry::instance().registerListener(marker, quiet);
        const int n = ++markers;
        device.sim.push(marker, {n});
        return test::waitOnSocket(
            [&] { return OscRegistry::instance().allParams().find(marker)->value() == OscArgs{n}; });
    }
    // Everything the link has queued so far has reached the simulator.
    [[nodiscard]] bool flushed()
    {
        const int n = ++markers;
        if (!device.network.sendOscMessage(QStringLiteral("/test/flushed"), {n}))
            return false;
        return test::waitOnSocket([&] {
            const auto got = device.sim.receivedOn(QStringLiteral("/test/flushed"));
            return !got.isEmpty() && got.last().args.value(0).toInt() == n;
        });
    }
    QList<sim::SimMessage> on(const QString& address) const { return device.sim.receivedOn(address); }
    // The queries (no arguments) that reached the simulator, in order.
    QStringList queries() const
    {
        QStringList out;
        for (const sim::SimMessage& m : device.sim.received()) {
            if (m.args.isEmpty() && m.address != QLatin1String("/sync") && m.address != QLatin1String("/ack"))
                out << m.address;
        }
        return out;
    }

    // A drag on the surface: press, a move well past the drag threshold,
    // the last move, release.
    void drag(QPointF from, QPointF to)
    {
        QWidget* s = canvas->surface();
        test::press(s, local(from));
        test::sendMouse(s, QEvent::MouseMove, local(from + QPointF(25, 25)));
        test::sendMouse(s, QEvent::MouseMove, local(to));
        test::release(s, local(to));
    }
    void tap(QPointF at) { test::tap(canvas->surface(), local(at)); }
};

inline QStringList textQueries(const QString& base)
{
    QStringList out;
    for (int r = 1; r <= 4; ++r) {
        for (const char* key : {"string", "pos/x", "pos/y", "size"})
            out << QStringLiteral("%1/text/region/%2/%3").arg(base).arg(r).arg(QLatin1String(key));
    }
    return out;
}

inline QByteArray point(int x, int y)
{
    QByteArray b;
    for (int v : {x, y}) {
        b.append(char(quint16(qint16(v)) & 0xFF));
        b.append(char(quint16(qint16(v)) >> 8));
    }
    return b;
}

} // namespace velto::test
