/*
 * Asks that wait for a reply all end in askHeld, either directly when this object holds the
 * queue's turn or through exclusive(), which takes the turn first. query and sendNow take no turn
 * and differ only in the last flag they hand to sendRequest.
 */
#include "app/link/device_requests.h"

#include "app/link/osc_registry.h"
#include "app/link/osc_request.h"

namespace velto {
namespace {

OscReplyFilter fitsOf(const std::optional<qint64>& index)
{
    if (!index)
        return {};
    return replyNaming(*index);
}

QCoro::Task<RequestResult<OscArgs>> askHeld(QPointer<Network> network, DeviceAsk ask)
{
    // With tries at 0 or below nothing is sent, and the ask ends as a time-out.
    if (ask.tries < 1) {
        // The address is a parameter, not a capture, so the coroutine keeps its own copy after
        // this temporary lambda is gone.
        return [](QString address) -> QCoro::Task<RequestResult<OscArgs>> {
            co_return RequestResult<OscArgs>(RequestError::timeout, QStringLiteral("no reply to ") + address);
        }(OscRegistry::normalize(ask.address));
    }
    return requestReply(std::move(network), std::move(ask.address), std::move(ask.args), ask.timeout,
                        fitsOf(ask.index), ask.tries);
}

} // namespace

OscReplyFilter replyNaming(qint64 index)
{
    // For index 3, a reply starting with the int 3 fits; one starting with 2 or a non-int, or an
    // empty one, does not.
    return [index](const OscArgs& reply) { return !reply.isEmpty() && reply[0].isInt() && reply[0].toInt() == index; };
}

std::unique_ptr<ReplySeries> DeviceRequests::series(const QString& address, std::chrono::milliseconds timeout,
                                                    int tries) const
{
    return std::make_unique<ReplySeries>(m_network, address, timeout, tries);
}

QCoro::Task<RequestResult<OscArgs>> DeviceRequests::ask(DeviceAsk ask) const
{
    // A held turn asks straight away, with no frame around it: the flash
    // client asks thousands of times in a row.
    if (m_holdsTurn)
        return askHeld(m_network, std::move(ask));
    // The job owns the ask, since its turn may come after this call has returned.
    return exclusive([ask = std::move(ask)](DeviceRequests& held) { return askHeld(held.m_network, ask); });
}

RequestResult<void> DeviceRequests::query(const QString& address, const OscArgs& args) const
{
    return sendRequest(m_network.data(), address, args, false);
}

RequestResult<void> DeviceRequests::sendNow(const QString& address, const OscArgs& args) const
{
    return sendRequest(m_network.data(), address, args, true);
}

} // namespace velto
