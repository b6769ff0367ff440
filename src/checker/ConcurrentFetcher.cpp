/*
 * Fetches several pages at once over one libcurl multi handle, without starting threads itself.
 * Starting a fetch gives a ticket, which is later waited for or dropped. Transfers move on only
 * while start, wait or pump drives libcurl, so a caller that does none of these leaves them
 * standing. A transfer that ends moves from the running fetches to the finished results, which
 * gives its host's slot back, and its result stays there until its ticket is waited for or
 * dropped.
 */
#include "checker/ConcurrentFetcher.h"

#include "checker/CurlHandles.h"
#include "checker/PageRequest.h"
#include "checker/PartnerAddress.h"
#include "text/QvError.h"

#include <QHash>
#include <QUrl>
#include <map>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
QByteArray hostOf(const QByteArray& address)
{
    const QUrl url(QString::fromUtf8(address));
    const int defaultPort = url.scheme() == u"https"_s ? 443 : 80;
    return (url.host() + u':' + QString::number(url.port(defaultPort))).toUtf8();
}
} // namespace

struct ConcurrentFetcher::Private {
    // One fetch in flight. Members go in the reverse order of their declaration, so the easy
    // handle leaves the multi handle before it is freed.
    struct Fetch {
        // Members are also built in the order of their declaration: membership needs the handle
        // that request has made.
        Fetch(CURLM* multi, const QByteArray& address, const FetchLimits& fetchLimits)
            : request(address, fetchLimits)
            , host(hostOf(address))
            , membership(addToMulti(multi, request.handle()))
        {
        }

        PageRequest request;
        QByteArray host;
        MultiMembership membership;
    };

    Private(int jobs, const FetchLimits& fetchLimits)
        : multi(newMultiHandle())
        , maxInFlight(qMax(1, jobs))
        , limits(fetchLimits)
    {
        curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, long(kConnectionsPerHost));
    }

    void collectFinished();
    void releaseHost(const QByteArray& host);

    MultiHandle multi; // declared first, so it outlives every fetch on it
    int maxInFlight;
    FetchLimits limits;
    Ticket nextTicket = 1;
    std::map<Ticket, std::unique_ptr<Fetch>> running;
    std::map<Ticket, FetchResult> finished;
    // Fetches in running for each host: raised in start, lowered through releaseHost wherever a
    // fetch leaves running.
    QHash<QByteArray, int> perHost;
};

ConcurrentFetcher::ConcurrentFetcher(int maxInFlight, const FetchLimits& limits)
    : d_(std::make_unique<Private>(maxInFlight, limits))
{
}

ConcurrentFetcher::~ConcurrentFetcher() = default;

// Advice for the caller only: start does not ask it, so a page needed at once can go over
// maxInFlight. Connections over the limit per host are then held back by libcurl itself.
bool ConcurrentFetcher::canStart(const QByteArray& address) const
{
    return inFlight() < d_->maxInFlight && d_->perHost.value(hostOf(address)) < kConnectionsPerHost;
}

ConcurrentFetcher::Ticket ConcurrentFetcher::start(const QByteArray& address)
{
    const Ticket ticket = d_->nextTicket++;
    // A refused address still gets a ticket, with its failure already finished, so the caller
    // learns of it from wait as with any failed fetch.
    if (const QString fault = addressFault(address); !fault.isEmpty()) {
        d_->finished[ticket] = FetchResult::failed(fault);
        return ticket;
    }
    auto fetch = std::make_unique<Private::Fetch>(d_->multi.get(), address, d_->limits);
    const QByteArray host = fetch->host;
    d_->running[ticket] = std::move(fetch);
    ++d_->perHost[host];
    // Send the request now rather than at the next wait: the caller may have table work to do
    // first, and the server can be preparing the page meanwhile.
    int active = 0;
    curl_multi_perform(d_->multi.get(), &active);
    d_->collectFinished();
    return ticket;
}

FetchResult ConcurrentFetcher::wait(Ticket ticket, const std::function<void()>& whileWaiting)
{
    while (!d_->finished.count(ticket)) {
        if (whileWaiting)
            whileWaiting();
        // Looked at after whileWaiting, which may itself have dropped the ticket. A ticket whose
        // result was already taken ends here too, instead of waiting for ever.
        if (!d_->running.count(ticket))
            return FetchResult::failed(u"the fetch was dropped"_s);
        int active = 0;
        if (curl_multi_perform(d_->multi.get(), &active) != CURLM_OK)
            throw QvError(u"libcurl failed while fetching"_s);
        d_->collectFinished();
        // The poll ends after at most 100 ms even if nothing arrives, so whileWaiting gets its
        // turn again.
        if (!d_->finished.count(ticket))
            curl_multi_poll(d_->multi.get(), nullptr, 0, 100, nullptr);
    }
    FetchResult result = std::move(d_->finished[ticket]);
    d_->finished.erase(ticket);
    return result;
}

// One turn for all fetches, tied to no ticket: what finishes is kept for a later wait, and with
// nothing running it returns without sleeping.
void ConcurrentFetcher::pump(std::chrono::milliseconds wait)
{
    int active = 0;
    if (curl_multi_perform(d_->multi.get(), &active) != CURLM_OK)
        throw QvError(u"libcurl failed while fetching"_s);
    d_->collectFinished();
    if (!d_->running.empty())
        curl_multi_poll(d_->multi.get(), nullptr, 0, int(wait.count()), nullptr);
}

void ConcurrentFetcher::drop(Ticket ticket)
{
    d_->finished.erase(ticket);
    const auto found = d_->running.find(ticket);
    if (found == d_->running.end())
        return;
    // Before the erase, which destroys the fetch and the host name in it.
    d_->releaseHost(found->second->host);
    d_->running.erase(found);
}

int ConcurrentFetcher::inFlight() const
{
    return int(d_->running.size());
}

// A host without fetches in flight is forgotten, so a run over many hosts keeps no list of them.
void ConcurrentFetcher::Private::releaseHost(const QByteArray& host)
{
    const auto found = perHost.find(host);
    if (found != perHost.end() && --found.value() <= 0)
        perHost.erase(found);
}

void ConcurrentFetcher::Private::collectFinished()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (auto it = running.begin(); it != running.end(); ++it) {
            Fetch& fetch = *it->second;
            if (fetch.request.handle() != message->easy_handle)
                continue;
            finished[it->first] = fetch.request.finish(message->data.result);
            releaseHost(fetch.host);
            running.erase(it);
            // The erase has ended both the iterator and the fetch, so the search must stop here.
            break;
        }
    }
}

} // namespace Quorvane
