#include "app/link/osc_log_records.h"

#include "app/link/debug_log.h"
#include "app/link/frame_tick.h"
#include "app/link/network_clock.h"

#include <QDataStream>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <deque>
#include <optional>

namespace velto {

namespace {

const QString kEllipsis = QStringLiteral("…");

// What the packed whole holds.
enum WholePart : quint8 { wholeAddress = 1, wholeArgs = 2 };

QByteArray packWhole(const QString* address, const OscArgs* args)
{
    QByteArray packed;
    QDataStream out(&packed, QIODevice::WriteOnly);
    out << quint8((address ? wholeAddress : 0) | (args ? wholeArgs : 0));
    if (address)
        out << address->toUtf8();
    if (args) {
        out << quint32(args->size());
        for (const OscArg& arg : *args) {
            out << quint8(arg.kind());
            switch (arg.kind()) {
            case OscArg::Kind::integer: out << arg.toInt(); break;
            case OscArg::Kind::real: out << arg.toReal(); break;
            case OscArg::Kind::string: out << arg.toString().toUtf8(); break;
            case OscArg::Kind::blob: out << arg.toBlob(); break;
            case OscArg::Kind::boolean: out << arg.toBool(); break;
            case OscArg::Kind::null: break;
            }
        }
    }
    packed.squeeze();
    return packed;
}

struct Unpacked {
    std::optional<QString> address;
    std::optional<OscArgs> args;
};

Unpacked unpackWhole(const QByteArray& packed, bool wantArgs)
{
    Unpacked got;
    if (packed.isEmpty())
        return got;
    QDataStream in(packed);
    quint8 parts = 0;
    in >> parts;
    if (parts & wholeAddress) {
        QByteArray utf8;
        in >> utf8;
        got.address = QString::fromUtf8(utf8);
    }
    if (!(parts & wholeArgs) || !wantArgs || in.status() != QDataStream::Ok)
        return got;
    quint32 count = 0;
    in >> count;
    OscArgs args;
    // Each argument takes at least its kind's byte.
    args.reserve(qsizetype(std::min<quint64>(count, quint64(packed.size()))));
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint8 kind = 0;
        in >> kind;
        switch (OscArg::Kind(kind)) {
        case OscArg::Kind::integer: { qint64 v = 0; in >> v; args << v; break; }
        case OscArg::Kind::real: { double v = 0; in >> v; args << v; break; }
        case OscArg::Kind::string: { QByteArray v; in >> v; args << QString::fromUtf8(v); break; }
        case OscArg::Kind::blob: { QByteArray v; in >> v; args << v; break; }
        case OscArg::Kind::boolean: { bool v = false; in >> v; args << v; break; }
        case OscArg::Kind::null: args << OscArg(); break;
        }
    }
    if (in.status() == QDataStream::Ok)
        got.args = std::move(args);
    return got;
}

// Appends at most `budget` characters of one argument's text form; true
// when that cut it.
bool appendArgPreview(QString& text, const OscArg& arg, qsizetype budget)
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
        const bool cut = shown < bytes.size();
        if (cut)
            text += QStringLiteral(", %1 %2 bytes").arg(kEllipsis).arg(bytes.size());
        text += u']';
        return cut;
    }
    if (arg.isString()) {
        const QString& s = arg.toString();
        if (s.size() <= budget) {
            text += s;
            return false;
        }
        text += QStringView(s).left(budget);
        text += kEllipsis;
        return true;
    }
    char scalar[kMaxScalarTextChars];
    const qsizetype size = oscScalarText(arg, scalar);
    if (size < 0)
        text += arg.toText();
    else
        text += QLatin1StringView(scalar, size);
    return false;
}

// The preview, and whether it cut anything.
QString argsPreview(const OscArgs& args, bool* cut)
{
    QString text;
    *cut = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const qsizetype separator = i ? 2 : 0;
        const qsizetype budget = kMaxArgsChars - text.size() - separator;
        if (budget <= 0) {
            text += QStringLiteral(", %1 %2 arguments").arg(kEllipsis).arg(args.size());
            *cut = true;
            break;
        }
        if (i)
            text += QStringLiteral(", ");
        *cut = appendArgPreview(text, args[i], budget) || *cut;
    }
    return text;
}

// Up to this many numbers, booleans and nulls always fit the preview whole.
constexpr qsizetype kMaxScalarArgs = kMaxArgsChars / (kMaxScalarTextChars + 2);

// The preview of a few numbers, booleans or nulls, as argsPreview makes it
// but written once at its own size: a stream's values are such, each row
// another. Nothing for other arguments.
std::optional<QString> scalarPreview(const OscArgs& args)
{
    if (args.isEmpty() || args.size() > kMaxScalarArgs)
        return std::nullopt;
    char text[kMaxScalarArgs * (kMaxScalarTextChars + 2)];
    qsizetype size = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i) {
            text[size++] = ',';
            text[size++] = ' ';
        }
        const qsizetype written = oscScalarText(args[i], text + size);
        if (written < 0)
            return std::nullopt;
        size += written;
    }
    return QString::fromLatin1(text, size);
}

// Equal arguments with equal text forms: 0.0 and -0.0 are equal numbers
// and print differently.
bool sameText(const OscArgs& a, const OscArgs& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
        if (a[i].isReal() && std::signbit(a[i].toReal()) != std::signbit(b[i].toReal()))
            return false;
    }
    return true;
}

// The text of one number, boolean or null by its kind and its bits, for
// the values a stream goes through (a sweep, steps, a toggle): each comes
// back many times, and writing a real's shortest text is most of a row's
// cost. Equal bits print alike; 0.0 and -0.0 differ in them. Bounded: a
// slot per hash of the key, which a later key of that hash takes over, so
// a look-up costs a multiply and a compare rather than a table's search.
class ScalarTexts {
public:
    struct Key {
        quint64 bits = 0;
        OscArg::Kind kind = OscArg::Kind::null;
        friend bool operator==(const Key&, const Key&) = default;
    };

    static std::optional<Key> keyOf(const OscArg& arg)
    {
        switch (arg.kind()) {
        case OscArg::Kind::integer: return Key{quint64(arg.toInt()), arg.kind()};
        case OscArg::Kind::real: return Key{std::bit_cast<quint64>(arg.toReal()), arg.kind()};
        case OscArg::Kind::boolean: return Key{arg.toBool() ? 1u : 0u, arg.kind()};
        case OscArg::Kind::null: return Key{0, arg.kind()};
        default: return std::nullopt;
        }
    }
    QString find(const Key& key) const
    {
        const Slot& slot = m_slots[index(key)];
        return slot.key == key ? slot.text : QString();
    }
    void keep(const Key& key, const QString& text)
    {
        Slot& slot = m_slots[index(key)];
        slot.key = key;
        slot.text = text;
    }

private:
    static constexpr int kSlotBits = 10;
    struct Slot {
        Key key;
        QString text;  // null while the slot is empty
    };
    static size_t index(const Key& key)
    {
        const quint64 mixed = (key.bits ^ (quint64(key.kind) << 56)) * 0x9E3779B97F4A7C15ull;
        return size_t(mixed >> (64 - kSlotBits));
    }
    std::array<Slot, size_t(1) << kSlotBits> m_slots;
};

// A steady stream logs the same arguments row after row; its rows share
// one text of them instead of each making its own. Only a preview that cut
// nothing is kept, so the comparison stays as short as that preview.
QString sharedArgsPreview(const OscArgs& args, bool* cut)
{
    // Rows are made on the event loop's thread only, as they wait in one
    // queue (pending() below); kept until exit.
    struct Shared {
        std::optional<OscArgs> lastArgs;
        QString lastText;
        ScalarTexts texts;
    };
    static Shared& shared = *new Shared;
    if (shared.lastArgs && sameText(*shared.lastArgs, args)) {
        *cut = false;
        return shared.lastText;
    }
    // A lone scalar's text is looked up by its bits before it is written.
    ScalarTexts& texts = shared.texts;
    const std::optional<ScalarTexts::Key> key = args.size() == 1 ? ScalarTexts::keyOf(args.first()) : std::nullopt;
    std::optional<QString> scalars;
    if (QString kept = key ? texts.find(*key) : QString(); !kept.isNull())
        scalars = std::move(kept);
    if (!scalars) {
        scalars = scalarPreview(args);
        if (key && scalars)
            texts.keep(*key, *scalars);
    }
    *cut = false;
    QString text = scalars ? *std::move(scalars) : argsPreview(args, cut);
    // Built by appending; what is kept is only what is shown. Squeezed
    // before it is shared, as squeezing a shared text copies it.
    if (!scalars)
        text.squeeze();
    if (!*cut) {
        shared.lastArgs = args;
        shared.lastText = text;
    }
    return text;
}

void deliverPending();

// The rows waiting for their frame, and the end of that frame.
struct PendingRows {
    OscLogRows rows;
    // Bytes of the rows' packed wholes, and how many of the oldest rows no
    // longer keep one.
    qsizetype wholeBytes = 0;
    size_t stripped = 0;
    // A timer of the log's own on the frames' grid, not a request on the
    // controls' tick: rows are no work of the controls' frame, and a wait
    // for that frame to be done does not wait for them.
    std::shared_ptr<NetworkClock> clock;
    std::unique_ptr<NetworkTimer> frameEnd;

    void awaitFrameEnd()
    {
        const std::shared_ptr<NetworkClock>& now = debugLogClock();
        // The console may have moved to another clock.
        if (clock != now) {
            clock = now;
            frameEnd = clock->createTimer(deliverPending);
        }
        if (!frameEnd->isActive())
            frameEnd->start(FrameTick::kFrame - clock->now() % FrameTick::kFrame, false);
    }
};

PendingRows& pending()
{
    // Lives until exit, so that its timer is never destroyed after the
    // event loop, in a static destructor.
    static auto* queue = new PendingRows;
    return *queue;
}

void deliverPending()
{
    PendingRows& queue = pending();
    OscLogRows rows;
    rows.swap(queue.rows);
    queue.wholeBytes = 0;
    queue.stripped = 0;
    if (OscLogSink* sink = oscLogKey().currentState())
        sink->appendOscLogEntries(std::move(rows));
}

} // namespace

OscLogTime OscLogTime::now()
{
    using namespace std::chrono;
    return fromMSecsSinceEpoch(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

QDateTime OscLogTime::toDateTime() const
{
    return isValid() ? QDateTime::fromMSecsSinceEpoch(m_ms, Qt::UTC) : QDateTime();
}

QString oscArgsPreview(const OscArgs& args)
{
    bool cut = false;
    return argsPreview(args, &cut);
}

namespace {

// Fills a fresh row, where it is kept: a row waiting for its frame is made
// in its place in the queue rather than moved there.
void fillOscLogEntry(OscLogEntry& entry, const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    entry.status = status;
    entry.direction = direction;
    entry.time = OscLogTime::now();
    entry.address = oscAddressPreview(address);
    bool argsCut = false;
    entry.argsText = sharedArgsPreview(args, &argsCut);
    const bool addressCut = address.size() > kMaxAddressChars;
    if (addressCut || argsCut)
        entry.whole = packWhole(addressCut ? &address : nullptr, argsCut ? &args : nullptr);
    entry.bytes = bytes;
}

} // namespace

OscLogEntry makeOscLogEntry(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    OscLogEntry entry;
    fillOscLogEntry(entry, address, args, bytes, direction, status);
    return entry;
}

QString oscLogWholeAddress(const OscLogEntry& entry)
{
    return unpackWhole(entry.whole, false).address.value_or(entry.address);
}

QString oscLogWholeArgsText(const OscLogEntry& entry)
{
    const Unpacked got = unpackWhole(entry.whole, true);
    return got.args ? oscArgsText(*got.args) : entry.argsText;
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
        sink->appendOscLogEntry(makeOscLogEntry(address, args, bytes, direction, status));
}

void logOscMessage(const QString& address, const OscArg& value, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    if (OscLogSink* sink = oscLogKey().currentState())
        sink->appendOscLogEntry(makeOscLogEntry(address, OscArgs{value}, bytes, direction, status));
}

void logOscMessageAfterFrame(const QString& address, const OscArgs& args, const QByteArray& bytes,
    Direction direction, OscStatus status)
{
    // The row is made now, so nothing waits holding the arguments.
    PendingRows& queue = pending();
    fillOscLogEntry(queue.rows.emplace_back(), address, args, bytes, direction, status);
    queue.wholeBytes += queue.rows.back().whole.size();
    while (queue.rows.size() > size_t(kMaxPendingRows)) {
        queue.wholeBytes -= queue.rows.front().whole.size();
        queue.rows.pop_front();
        if (queue.stripped)
            --queue.stripped;
    }
    // Past the budget the oldest waiting rows keep their previews only.
    while (queue.wholeBytes > kMaxWholeBytes && queue.stripped < queue.rows.size()) {
        QByteArray& whole = queue.rows[queue.stripped++].whole;
        queue.wholeBytes -= whole.size();
        whole = QByteArray();
    }
    queue.awaitFrameEnd();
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

} // namespace velto
