// The preset actions of LabeledCard: save, load and reset over the device's
// "/assets/presets/..." requests. Each request is one job on the program's
// request queue, which the flash transfers share: they use the same device
// side, and a reply on a shared address must meet only its own request.
#include "app/controls/card/labeled_card.h"

#include "app/controls/card/labeled_card_dialogs.h"
#include "app/controls/card/labeled_card_message_bar.h"
#include "app/link/device_addresses.h"
#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"

namespace velto {
namespace {

// The device has this many preset slots; a larger count is not believed.
constexpr qint64 kMaxListed = 36;
// The code of a request that got no usable reply.
constexpr qint64 kNoReply = -99;

// How long a card waits for one reply.
constexpr std::chrono::milliseconds kCardTimeout{30000};
std::optional<std::chrono::milliseconds> g_testTimeout;

QPointer<Network> networkOf(const QWidget* card)
{
    return SharedObjects::find<Network>(card);
}

// One try, waiting the card's time-out; a reply must name `index` when one
// is given. A failed ask is a missing reply: the card shows its code.
QCoro::Task<std::optional<OscArgs>> call(QPointer<Network> network, QString address, OscArgs args,
                                         std::optional<qint64> index = {})
{
    const std::chrono::milliseconds timeout = g_testTimeout.value_or(kCardTimeout);
    const DeviceRequests requests(std::move(network));
    // Named, not a temporary in the co_await: g++ 12 destroys such a
    // temporary twice.
    DeviceAsk ask{std::move(address), std::move(args), timeout, 1, index};
    RequestResult<OscArgs> reply = co_await requests.ask(std::move(ask));
    if (!reply)
        co_return std::nullopt;
    co_return reply.takeValue();
}

OscArgs argsOf(const OscArg& a);

// Drops a binding made for one send, unless its owner went first.
class TransientBinding {
public:
    explicit TransientBinding(OscBinding* binding) : m_binding(binding) {}
    ~TransientBinding() { delete m_binding.data(); }
    TransientBinding(const TransientBinding&) = delete;
    TransientBinding& operator=(const TransientBinding&) = delete;
    OscBinding* operator->() const { return m_binding.data(); }

private:
    QPointer<OscBinding> m_binding;
};

// Waits for the queue's turn, then queues the reset through a binding of
// the card to the reset address, which also echoes it to the controls that
// re-read their section on a reset. Gives whether the link took it; a card
// closed meanwhile sends nothing.
QCoro::Task<bool> queueReset(QPointer<LabeledCard> card, QString scope)
{
    const DeviceRequests requests(card ? networkOf(card) : nullptr);
    return requests.exclusive([card = std::move(card), scope = std::move(scope)](DeviceRequests&) -> QCoro::Task<bool> {
        if (!card)
            co_return false;
        // A child of the card, so a listener that closes the card during
        // the echo takes the binding with it.
        const TransientBinding binding(
            new OscBinding(card, {}, OscBindingOptions::fixed(presetAddresses::kReset, OscFlow::send)));
        co_return binding->sendOsc(argsOf(scope), {}, OscEcho::whenAccepted).ok();
    });
}

// The whole number at `index` of a reply; a missing reply, a short one or
// an argument of another kind all count as a failed reply.
qint64 codeAt(const std::optional<OscArgs>& reply, qsizetype index)
{
    if (!reply || reply->size() <= index || !reply->at(index).isInt())
        return kNoReply;
    return reply->at(index).toInt();
}

// Argument lists are built outside the coroutines: g++ 12 fails on an
// initializer list inside a coroutine body.
OscArgs argsOf(const OscArg& a)
{
    return OscArgs{a};
}
OscArgs argsOf(const OscArg& a, const OscArg& b)
{
    return OscArgs{a, b};
}

// The card's messages, after "<title>: ".
QString savedText(const QString& name)
{
    return QStringLiteral("saved \"%1\"").arg(name);
}
QString saveFailedText(qint64 code)
{
    return QStringLiteral("save failed (%1)").arg(code);
}
QString loadedText(const QString& name)
{
    return QStringLiteral("loaded \"%1\"").arg(name);
}
QString loadFailedText(qint64 code)
{
    return QStringLiteral("load failed (%1)").arg(code);
}
QString noPresetsText()
{
    return QStringLiteral("no saved presets");
}
QString unreadableText(qint64 count)
{
    return QStringLiteral("presets unreadable: the device reports %1, more than its %2 slots").arg(count).arg(kMaxListed);
}
QString resetText()
{
    return QStringLiteral("reset to defaults");
}
QString resetNotSentText()
{
    return QStringLiteral("reset not sent");
}

void tell(LabeledCard* card, const QString& message, AppAlertTone tone = AppAlertTone::success)
{
    showCardMessage(card, card->title() + QStringLiteral(": ") + message, tone);
}

// Sends a save or a load and says how it ended: the device answers with a
// code at `codeIndex`, negative when it failed, and the failure says which.
QCoro::Task<> callAndTell(QPointer<LabeledCard> card, QString address, OscArgs args, qsizetype codeIndex,
                          QString (*failed)(qint64), QString done)
{
    const auto reply = co_await call(networkOf(card), address, std::move(args));
    if (!card)
        co_return;
    const qint64 code = codeAt(reply, codeIndex);
    if (code < 0)
        tell(card, failed(code), AppAlertTone::error);
    else
        tell(card, done);
}

} // namespace

// Keeps the card's buttons inactive while an action runs and says when it
// ended, however it ended.
class LabeledCard::Busy {
public:
    explicit Busy(LabeledCard* card)
        : m_card(card)
    {
        m_card->setBusy(true);
    }
    ~Busy()
    {
        if (!m_card)
            return;
        m_card->setBusy(false);
        emit m_card->presetActionFinished();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    QPointer<LabeledCard> m_card;
};

QCoro::Task<> LabeledCard::runSave(QPointer<LabeledCard> card)
{
    const Busy busy(card);
    const QString scope = card->resolveSnapPath();
    const std::optional<QString> name = co_await askPresetName(card, card->title());
    if (!card || !name || name->isEmpty())
        co_return;

    co_await callAndTell(card, presetAddresses::kSave, argsOf(scope, *name), 2, saveFailedText, savedText(*name));
}

QCoro::Task<> LabeledCard::runLoad(QPointer<LabeledCard> card)
{
    const Busy busy(card);
    const QString scope = card->resolveSnapPath();

    const auto countReply = co_await call(networkOf(card), presetAddresses::kCount, OscArgs());
    if (!card)
        co_return;
    // A failed count reply lists nothing; one the slots cannot hold would
    // cost a request per place it claims, so nothing it lists is believed.
    const qint64 reported = codeAt(countReply, 0);
    if (reported > kMaxListed) {
        tell(card, unreadableText(reported), AppAlertTone::error);
        co_return;
    }
    const qint64 count = std::clamp<qint64>(reported, 0, kMaxListed);

    QStringList names;
    for (qint64 i = 0; i < count; ++i) {
        const auto info = co_await call(networkOf(card), presetAddresses::kInfo, argsOf(i), i);
        if (!card)
            co_return;
        // A silent device would cost 30 s per slot; the first silence ends
        // the listing.
        if (!info)
            break;
        if (info->size() < 5 || !info->at(2).isString() || !info->at(3).isString())
            continue;
        if (info->at(3).toString() == scope)
            names << info->at(2).toString();
    }

    if (names.isEmpty()) {
        tell(card, noPresetsText());
        co_return;
    }
    const std::optional<QString> name = co_await askPresetChoice(card, card->title(), names);
    if (!card || !name)
        co_return;

    co_await callAndTell(card, presetAddresses::kLoad, argsOf(*name), 1, loadFailedText, loadedText(*name));
}

QCoro::Task<> LabeledCard::runReset(QPointer<LabeledCard> card)
{
    const Busy busy(card);
    const QString scope = card->resolveSnapPath();
    const bool sent = co_await queueReset(card, scope);
    if (!card)
        co_return;
    if (card->m_options.onReset)
        card->m_options.onReset();
    if (!card)
        co_return;
    if (sent)
        tell(card, resetText());
    else
        tell(card, resetNotSentText(), AppAlertTone::error);
}

void LabeledCard::setPresetTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout)
{
    g_testTimeout = timeout;
}

} // namespace velto
