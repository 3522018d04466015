#pragma once

// Request and reply over the device link, and the client side of the NOR
// flash transfer. The device answers a request on the request's own
// address; nothing else marks a message as a reply. Every operation gives
// a RequestResult: a time-out once every try ran out, a refusal for a reply
// that refuses or does not fit, and not buildable, as the link says, for a
// message that cannot be built.
//
// Every operation runs as one exclusive job on the device requests
// (device_requests.h), so two flash operations never wait on the same
// address at once. An operation of several steps (read a store, change it,
// write it back) runs its steps through exclusive(), which holds the queue
// for all of them.
#include "app/formats/osc_types.h"
#include "app/link/device_addresses.h"
#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/request_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace velto {

class NorClient {
public:
    static constexpr int kChunkSize = 896;
    static constexpr int kTries = 3;
    static constexpr std::chrono::milliseconds kReplyTimeout{3000};
    static constexpr std::chrono::milliseconds kEraseTimeout{10000};
    static constexpr std::chrono::milliseconds kVerifyTimeout{10000};

    using Progress = std::function<void(double)>;

    // Sends through `network`; with none, every request fails at once.
    explicit NorClient(Network* network) : m_requests(QPointer<Network>(network)) {}

    // Sends `args` on `address` at once and gives the first reply on that
    // address; with `index`, only a reply whose first argument names it.
    // Up to three tries of `timeout` each, then a time-out "no reply to
    // <address>".
    [[nodiscard]] QCoro::Task<RequestResult<OscArgs>> call(QString address, OscArgs args,
                                            std::chrono::milliseconds timeout = kReplyTimeout,
                                            std::optional<qint64> index = {}) const;
    // `length` bytes of flash from `address`, in chunks of 896.
    [[nodiscard]] QCoro::Task<RequestResult<QByteArray>> read(quint32 address, qint64 length) const;
    // Erases the blob's length at `address`, writes it chunk by chunk with
    // each chunk's CRC-32 and verifies the whole. `onProgress` gets the share
    // done, in (0, 1], after each acknowledged chunk.
    [[nodiscard]] QCoro::Task<RequestResult<void>> writeBlob(quint32 address, QByteArray bytes,
                                                             Progress onProgress = {}) const;
    // The same for a blob whose first chunk makes the device list it (a
    // store's header, a preset's magic): that chunk goes last, once the rest
    // is written and verified, so a failure on the way leaves nothing listed
    // that is not all there. A whole that then fails its verify has its
    // first bytes cleared, which unlists it, before the failure is given.
    [[nodiscard]] QCoro::Task<RequestResult<void>> writeListed(quint32 address, QByteArray bytes,
                                                               Progress onProgress = {}) const;

    // Runs `job(client)` once every earlier operation is done, holding the
    // queue until it ends; the client it gets runs its requests straight
    // away. A job that is already inside exclusive() simply runs.
    template <class Job>
    auto exclusive(Job job) const -> decltype(job(std::declval<NorClient&>()))
    {
        return m_requests.exclusive([job = std::move(job)](DeviceRequests& held) { return runAs(held, job); });
    }

    // The reply list as failures print it: "[a, b, [1, 2]]".
    static QString printed(const OscArgs& reply);

private:
    explicit NorClient(DeviceRequests requests) : m_requests(std::move(requests)) {}

    // The client lives in the job's frame for as long as the job runs.
    template <class Job>
    static auto runAs(DeviceRequests held, Job job) -> decltype(job(std::declval<NorClient&>()))
    {
        NorClient client(std::move(held));
        co_return co_await job(client);
    }

    DeviceRequests m_requests;
};

} // namespace velto
