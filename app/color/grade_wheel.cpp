#include "app/color/grade_wheel.h"

#include "app/color/color_wheel_arc.h"
#include "app/color/oklch_wheel_image.h"
#include "app/color/oklch_wheel_painter.h"
#include "app/link/debug_log.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace velto {
namespace {

double liftOf(double arcValue) { return std::clamp(2 * arcValue - 1, -1.0, 1.0); }

std::optional<double> finiteNumber(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isNumber())
        return std::nullopt;
    const double v = args.first().toReal();
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

GradeWheel::GradeWheel(QString base, double side, QWidget* parent)
    : QWidget(parent)
    , m_base(std::move(base))
    // Sends only, to absolute addresses: the wheel's own listeners follow
    // the device, so the binding needs no address of its own.
    , m_sender(new OscBinding(this, {}, false))
{
    ColorWheelArcConfig c;
    c.side = side;
    c.initialWheelX = 0;
    c.initialWheelY = 0;
    c.initialArcValue = 0.5;
    c.painterBuilder = [](const ColorWheelArcPaintValues& v) {
        // Lowered shadows show a dark wheel, lifted ones a light one.
        const double lift = liftOf(v.arcValue);
        return oklchWheelPainter(OklchWheelImageCache::gradeWheel(), 0.5 + 0.4 * lift, WheelArcKind::bipolar,
                                 (1 + lift) / 2, QPointF(v.wheelX, v.wheelY));
    };
    m_arc = new ColorWheelArc(std::move(c), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_arc, 0, Qt::AlignCenter);

    // The control's own double-tap reports (wheel to the centre, arc to the
    // middle) already send the zeros; the tap sends them once more.
    connect(m_arc, &ColorWheelArc::gestureStarted, m_sender, &OscBinding::beginGesture);
    connect(m_arc, &ColorWheelArc::gestureEnded, m_sender, &OscBinding::endGesture);
    connect(m_arc, &ColorWheelArc::wheelChanged, this, &GradeWheel::sendWheel);
    connect(m_arc, &ColorWheelArc::arcChanged, this, &GradeWheel::sendLift);
    connect(m_arc, &ColorWheelArc::doubleTapped, this, [this] {
        sendValue(QStringLiteral("shift_x"), 0.0);
        sendValue(QStringLiteral("shift_y"), 0.0);
        sendValue(QStringLiteral("lift"), 0.0);
    });

    // Earlier values are not shown: the wheel starts neutral and follows
    // what arrives from now on.
    m_listening.setOwner(this);
    listen(QStringLiteral("shift_x"), &GradeWheel::onShiftX);
    listen(QStringLiteral("shift_y"), &GradeWheel::onShiftY);
    listen(QStringLiteral("lift"), &GradeWheel::onLift);
}

GradeWheel::~GradeWheel() = default;

void GradeWheel::listen(const QString& parameter, OscStatus (GradeWheel::*handler)(const OscArgs&))
{
    const QString address = OscRegistry::normalize(addressOf(parameter));
    // Each row the log shows carries this wheel's verdict, as a bound
    // control's would; its own echoes are not news.
    // The wheel moves on the frame, unless the binding holds; every value
    // is judged and logged as it comes, so one replaced within the frame or
    // dropped still has its row.
    const OscListener show =
        m_sender->whenFree([this, handler](const OscArgs& args) { (this->*handler)(args); }, &m_frame);
    m_listening.addRegistered(address, [address, show](const OscArgs& args) {
        const OscStatus status = finiteNumber(args) ? OscStatus::ok : OscStatus::error;
        if (status == OscStatus::ok)
            show(args);
        if (!OscRegistry::instance().isLogSuppressed(address))
            logOscMessageAfterFrame(address, args, {}, Direction::received, status);
    });
}

void GradeWheel::setSide(double side)
{
    ColorWheelArcConfig c = m_arc->config();
    if (c.side == side)
        return;
    c.side = side;
    m_arc->setConfig(std::move(c));
}

double GradeWheel::side() const { return m_arc->config().side; }

void GradeWheel::sendValue(const QString& parameter, double value)
{
    try {
        (void)m_sender->sendOsc(OscArg(value), addressOf(parameter));
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("OSC send failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void GradeWheel::sendWheel(QPointF position)
{
    sendValue(QStringLiteral("shift_x"), position.x());
    sendValue(QStringLiteral("shift_y"), position.y());
}

void GradeWheel::sendLift(double arcValue) { sendValue(QStringLiteral("lift"), liftOf(arcValue)); }

OscStatus GradeWheel::onShiftX(const OscArgs& args)
{
    const std::optional<double> v = finiteNumber(args);
    if (!v)
        return OscStatus::error;
    m_arc->setWheelPosition(*v, m_arc->state().wheelY());
    return OscStatus::ok;
}

OscStatus GradeWheel::onShiftY(const OscArgs& args)
{
    const std::optional<double> v = finiteNumber(args);
    if (!v)
        return OscStatus::error;
    m_arc->setWheelPosition(m_arc->state().wheelX(), *v);
    return OscStatus::ok;
}

OscStatus GradeWheel::onLift(const OscArgs& args)
{
    const std::optional<double> v = finiteNumber(args);
    if (!v)
        return OscStatus::error;
    // Not clamped: the control holds what the device said; the painter clamps.
    m_arc->setArcValue((*v + 1) / 2);
    return OscStatus::ok;
}

} // namespace velto
