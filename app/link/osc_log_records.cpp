#include "app/link/osc_log_records.h"

#include "engine/engine.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>

namespace velto {

namespace {

const QString kEllipsis = QStringLiteral("…");

OscLogEntry makeEntry(const QString& address, QString argsText, const QByteArray& bytes, Direction direction,
    OscStatus status)
{
    OscLogEntry entry;
    entry.status = status;
    entry.direction = direction;
    entry.time = QDateTime::currentDateTime();
    entry.address = oscAddressPreview(address);
    entry.argsText = std::move(argsText);
    // Built by appending; what is kept is only what is shown.
    entry.argsText.squeeze();
    entry.bytes = bytes;
    return entry;
}

// Appends at most `budget` characters of one argument's text form.
void appendArgPreview(QString& text, const OscArg& arg, qsizetype budget)
{
    if (arg.isBlob()) {
        const QByteArray& bytes = arg.toBlob();
        const qsizetype start = text.size();
        text += u'[';
        qsizetype shown = 0;
        for (; shown < bytes.size() && text.size() - start < budget; ++shown) {
            if (shown)
                text += QStringLiteral(", ");
            text += QString::number(static_cast<uchar>(bytes[shown]));
        }
        if (shown < bytes.size())
            text += QStringLiteral(", %1 %2 bytes").arg(kEllipsis).arg(bytes.size());
        text += u']';
        return;
    }
    if (arg.isString()) {
        const QString& s = arg.toString();
        if (s.size() <= budget) {
            text += s;
        } else {
            text += QStringView(s).left(budget);
            text += kEllipsis;
        }
        return;
    }
    text += arg.toText();
}

// The rows waiting for their frame, and whether a callback is on its way.
struct PendingRows {
    std::deque<OscLogEntry> rows;
    bool scheduled = false;
};

PendingRows& pending()
{
    static PendingRows queue;
    return queue;
}

void deliverPending()
{
    PendingRows& queue = pending();
    queue.scheduled = false;
    std::deque<OscLogEntry> rows;
    rows.swap(queue.rows);
    for (const OscLogEntry& row : rows) {
        // Looked up per row: a row may take the log away.
        if (OscLogSink* sink = oscLogKey().currentState())
            sink->appendOscLogEntry(row);
    }
}

} // namespace

QString oscArgsPreview(const OscArgs& args)
{
    QString text;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const qsizetype separator = i ? 2 : 0;
        const qsizetype budget = kMaxArgsChars - text.size() - separator;
        if (budget <= 0) {
            text += QStringLiteral(", %1 %2 arguments").arg(kEllipsis).arg(args.size());
            break;
        }
        if (i)
            text += QStringLiteral(", ");
        appendArgPreview(text, args[i], budget);
    }
    return text;
}

QString oscAddressPreview(const QString& address)
{
    if (address.size() <= kMaxAddressChars)
        return address;
    return address.left(kMaxAddressChars) + kEllipsis;
}

OscLogKey& oscLogKey()
{
    static OscLogKey key;
    return key;
}

void logOscMessage(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    if (OscLogSink* sink = oscLogKey().currentState())
        sink->appendOscLogEntry(makeEntry(address, oscArgsPreview(args), bytes, direction, status));
}

void logOscMessage(const QString& address, const OscArg& value, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    if (OscLogSink* sink = oscLogKey().currentState())
        sink->appendOscLogEntry(makeEntry(address, oscArgsPreview(OscArgs{value}), bytes, direction, status));
}

void logOscMessageAfterFrame(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    // The preview is made now, so nothing waits holding the arguments.
    PendingRows& queue = pending();
    queue.rows.push_back(makeEntry(address, oscArgsPreview(args), bytes, direction, status));
    while (queue.rows.size() > size_t(kMaxPendingRows))
        queue.rows.pop_front();
    if (queue.scheduled)
        return;
    auto* engine = engine::Engine::current();
    if (engine && engine->view()) {
        queue.scheduled = true;
        engine->addPostFrameCallback(deliverPending);
        return;
    }
    if (auto* app = QCoreApplication::instance()) {
        queue.scheduled = true;
        QMetaObject::invokeMethod(app, deliverPending, Qt::QueuedConnection);
    }
}

int pendingOscLogRows()
{
    return int(pending().rows.size());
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
