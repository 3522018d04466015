#include "app/link/osc_log_records.h"

#include "engine/engine.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velto {

namespace {

void append(const QString& address, QString argsText, const QByteArray& bytes, Direction direction,
    OscStatus status, OscLogSink* sink)
{
    OscLogEntry entry;
    entry.status = status;
    entry.direction = direction;
    entry.time = QDateTime::currentDateTime();
    entry.address = address;
    entry.argsText = std::move(argsText);
    entry.bytes = bytes;
    sink->appendOscLogEntry(entry);
}

} // namespace

OscLogKey& oscLogKey()
{
    static OscLogKey key;
    return key;
}

void logOscMessage(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    if (OscLogSink* sink = oscLogKey().currentState())
        append(address, oscArgsText(args), bytes, direction, status, sink);
}

void logOscMessage(const QString& address, const OscArg& value, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    if (OscLogSink* sink = oscLogKey().currentState())
        append(address, value.toText(), bytes, direction, status, sink);
}

void logOscMessageAfterFrame(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    auto row = [address, args, bytes, direction, status] {
        logOscMessage(address, args, bytes, direction, status);
    };
    auto* engine = engine::Engine::current();
    if (engine && engine->view()) {
        engine->setNextFrameCallback(std::move(row));
        return;
    }
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(row), Qt::QueuedConnection);
}

QString oscStatusName(OscStatus status)
{
    switch (status) {
    case OscStatus::ok: return QStringLiteral("OK");
    case OscStatus::error: return QStringLiteral("ERROR");
    case OscStatus::fail: return QStringLiteral("FAIL");
    }
    return {};
}

QString directionName(Direction direction)
{
    return direction == Direction::sent ? QStringLiteral("SENT") : QStringLiteral("RECEIVED");
}

QColor oscStatusColor(OscStatus status)
{
    switch (status) {
    case OscStatus::ok: return QColor(0xFF4CAF50u);
    case OscStatus::error: return QColor(0xFFE53935u);
    case OscStatus::fail: return QColor(0xFFFFC107u);
    }
    return QColor(0xFF4CAF50u);
}

} // namespace velto
