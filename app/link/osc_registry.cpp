#include "app/link/osc_registry.h"

#include "app/link/debug_log.h"
#include "app/link/osc_log_records.h"

#include <QFile>
#include <QSaveFile>

namespace velto {

namespace {

// Removes the local-echo mark also when a listener throws. Counted, so that
// an echo of the same address from inside a listener does not clear the
// outer mark early.
class LocalDispatchMark {
public:
    LocalDispatchMark(QHash<QString, int>& marks, const QString& address)
        : m_marks(marks)
        , m_address(address)
    {
        ++m_marks[m_address];
    }
    ~LocalDispatchMark()
    {
        auto it = m_marks.find(m_address);
        if (it != m_marks.end() && --it.value() <= 0)
            m_marks.erase(it);
    }
    LocalDispatchMark(const LocalDispatchMark&) = delete;
    LocalDispatchMark& operator=(const LocalDispatchMark&) = delete;

private:
    QHash<QString, int>& m_marks;
    QString m_address;
};

// The registry's rows carry one zero byte; shared, so a row allocates none.
const QByteArray& registryRowBytes()
{
    static const QByteArray bytes(1, '\0');
    return bytes;
}

// Made once: a view of a literal otherwise counts its length at every call.
constexpr QStringView kDispatchKind = u"OSC dispatch key";

void logUnhandled(const QString& address, const OscArgs& args, const char* why)
{
    debugPrintRepeated(kDispatchKind, [&] {
        return QStringLiteral("OSC dispatch key:\"%1\" %2").arg(address, QLatin1String(why));
    });
    logOscMessageAfterFrame(address, args, registryRowBytes(), Direction::received, OscStatus::ok);
}

} // namespace

const OscParam* OscParamMap::find(const QString& address) const
{
    return lookup(OscRegistry::normalize(address));
}

OscRegistry& OscRegistry::instance()
{
    // Never destroyed: it must outlive every page, and the process ends
    // without tearing it down.
    static OscRegistry* registry = new OscRegistry;
    return *registry;
}

QString OscRegistry::normalize(const QString& address)
{
    if (address.startsWith(u'/'))
        return address;
    return u'/' + address;
}

OscParam& OscRegistry::registerAddress(const QString& address)
{
    const QString key = normalize(address);
    if (OscParam* existing = m_params.lookup(key))
        return *existing;
    if (sameAddressText(key, m_lastMissing))
        m_lastMissing = QString();
    m_params.m_order.push_back(std::make_unique<OscParam>(key));
    OscParam* param = m_params.m_order.back().get();
    m_params.m_index.insert(key, param);
    const QList<OscListener> waiting = m_pendingListeners.take(key);
    for (const OscListener& listener : waiting)
        param->registerListener(listener);
    emit changed();
    return *param;
}

void OscRegistry::registerListener(const QString& address, const OscListener& listener)
{
    const QString key = normalize(address);
    if (OscParam* param = m_params.lookup(key))
        param->registerListener(listener);
    else
        m_pendingListeners[key].append(listener);
}

void OscRegistry::unregisterListener(const QString& address, const OscListener& listener)
{
    const QString key = normalize(address);
    if (OscParam* param = m_params.lookup(key)) {
        param->unregisterListener(listener);
        return;
    }
    auto it = m_pendingListeners.find(key);
    if (it == m_pendingListeners.end())
        return;
    it.value().removeAll(listener);
    if (it.value().isEmpty())
        m_pendingListeners.erase(it);
}

void OscRegistry::dispatch(const QString& address, const OscArgs& args)
{
    // The device's addresses come with their "/": they are used as they are.
    const QString prefixed = address.startsWith(u'/') ? QString() : normalize(address);
    const QString& key = prefixed.isNull() ? address : prefixed;
    // Replies to a series of requests come on one address, thousands in a
    // row, and a stream nobody shows on one address too: the entry found
    // last, and the address found missing last, are tried before the table.
    // Entries are never removed but all at once.
    OscParam* param = nullptr;
    if (m_lastDispatched && sameAddressText(key, m_lastDispatched->address())) {
        param = m_lastDispatched;
    } else if (!sameAddressText(key, m_lastMissing)) {
        param = m_params.lookup(key);
        if (param)
            m_lastDispatched = param;
        else
            m_lastMissing = key;
    }
    if (!param) {
        logUnhandled(key, args, "NO PARAMS (untracked)");
        return;
    }
    if (!param->dispatch(args))
        logUnhandled(key, args, "NO LISTENERS (cached)");
}

void OscRegistry::dispatchLocal(const QString& address, const OscArgs& args)
{
    const QString key = normalize(address);
    OscParam* param = m_params.lookup(key);
    if (!param)
        return;
    const LocalDispatchMark mark(m_localDispatch, key);
    param->dispatch(args);
}

bool OscRegistry::isLogSuppressed(const QString& address) const
{
    return m_localDispatch.contains(normalize(address));
}

ConfigFileResult OscRegistry::saveToFile(const QString& path) const
{
    const Result<QByteArray, ConfigFileError> encoded = OscConfigFile::encode(m_params);
    if (!encoded.ok())
        return encoded.failure();
    const QByteArray& text = encoded.value();
    // Written beside the target and renamed over it, so a failed save never
    // leaves a truncated file.
    QSaveFile file(path);
    const auto unwritable = [&] {
        return Failure<ConfigFileError>{ConfigFileError::unwritable,
                                        QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return unwritable();
    // A full disk first shows as a short write with no error set; only the
    // write after it fails, with the reason ("No space left on device").
    qint64 written = 0;
    while (written < text.size()) {
        const qint64 n = file.write(text.constData() + written, text.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != text.size()) {
        const Failure<ConfigFileError> failure = unwritable();
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return unwritable();
    return QStringList();
}

ConfigFileResult OscRegistry::loadFromFile(const QString& path)
{
    QFile file(path);
    const auto unreadable = [&] {
        return Failure<ConfigFileError>{ConfigFileError::unreadable,
                                        QStringLiteral("Cannot read %1: %2").arg(path, file.errorString())};
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    auto tooLarge = [&] {
        return Failure<ConfigFileError>{
            ConfigFileError::tooLarge,
            QStringLiteral("Cannot read %1: the file is larger than %2 MiB, which no configuration is")
                .arg(path)
                .arg(OscConfigFile::kMaxFileBytes / (1024 * 1024))};
    };
    // Refused before it is read: parsing a huge file would hold the event
    // loop and gigabytes of memory.
    if (file.size() > OscConfigFile::kMaxFileBytes)
        return tooLarge();
    // A file that grows meanwhile, or one that reports no size, is read only
    // up to the limit.
    const QByteArray text = file.read(OscConfigFile::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    if (text.size() > OscConfigFile::kMaxFileBytes)
        return tooLarge();
    Result<OscConfigFile::Parsed, ConfigFileError> read = OscConfigFile::parse(text);
    if (!read.ok())
        return read.failure();
    OscConfigFile::Parsed parsed = read.takeValue();
    for (const QString& line : parsed.skipped)
        debugPrint(QStringLiteral("Configuration value skipped: ") + line);
    // Straight to each entry: loading is neither a device value nor an echo.
    for (OscConfigFile::Entry& entry : parsed.entries)
        registerAddress(entry.address).dispatch(std::move(entry.args));
    return parsed.skipped;
}

void OscRegistry::resetForTesting()
{
    m_lastDispatched = nullptr;
    m_lastMissing = QString();
    m_params.m_index.clear();
    m_params.m_order.clear();
    m_pendingListeners.clear();
    m_localDispatch.clear();
    resetDebugLogForTesting();
}

} // namespace velto
