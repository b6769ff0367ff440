#include "checker/ConcurrentFetcher.h"

#include "checker/PartnerAddress.h"
#include "text/QvError.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
QByteArray hostOf(const QByteArray& address)
{
    const QUrl url(QString::fromUtf8(address));
    return (url.host() + u':' + QString::number(url.port(80))).toUtf8();
}
} // namespace

struct ConcurrentFetcher::Fetch {
    CURL* handle = nullptr;
    QByteArray host;
    HttpClient::Transfer transfer;
};

ConcurrentFetcher::ConcurrentFetcher(int maxInFlight, const FetchLimits& limits)
    : maxInFlight_(qMax(1, maxInFlight))
    , limits_(limits)
{
    HttpClient::initialiseLibrary();
    multi_ = curl_multi_init();
    if (!multi_)
        throw QvError(u"libcurl could not start"_s);
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, long(kConnectionsPerHost));
}

ConcurrentFetcher::~ConcurrentFetcher()
{
    for (auto& [ticket, fetch] : running_) {
        curl_multi_remove_handle(multi_, fetch->handle);
        curl_easy_cleanup(fetch->handle);
    }
    curl_multi_cleanup(multi_);
}

bool ConcurrentFetcher::canStart(const QByteArray& address) const
{
    return inFlight() < maxInFlight_ && perHost_.value(hostOf(address)) < kConnectionsPerHost;
}

ConcurrentFetcher::Ticket ConcurrentFetcher::start(const QByteArray& address)
{
    const Ticket ticket = nextTicket_++;
    if (const QString fault = addressFault(address); !fault.isEmpty()) {
        finished_[ticket] = FetchResult::failed(fault);
        return ticket;
    }
    auto fetch = std::make_unique<Fetch>();
    fetch->transfer.limits = limits_;
    fetch->host = hostOf(address);
    fetch->handle = curl_easy_init();
    if (!fetch->handle)
        throw QvError(u"libcurl could not start a transfer"_s);
    try {
        HttpClient::configureEasyHandle(fetch->handle, fetch->transfer);
        if (curl_easy_setopt(fetch->handle, CURLOPT_URL, address.constData()) != CURLE_OK)
            throw QvError(u"libcurl refused the address"_s);
    } catch (...) {
        curl_easy_cleanup(fetch->handle);
        throw;
    }
    curl_multi_add_handle(multi_, fetch->handle);
    ++perHost_[fetch->host];
    running_[ticket] = std::move(fetch);
    // Send the request now rather than at the next wait: the caller may have table work to do
    // first, and the server can be preparing the page meanwhile.
    int active = 0;
    curl_multi_perform(multi_, &active);
    collectFinished();
    return ticket;
}

FetchResult ConcurrentFetcher::wait(Ticket ticket, const std::function<void()>& whileWaiting)
{
    while (!finished_.count(ticket)) {
        if (whileWaiting)
            whileWaiting();
        if (!running_.count(ticket))
            return FetchResult::failed(u"the fetch was dropped"_s);
        int active = 0;
        if (curl_multi_perform(multi_, &active) != CURLM_OK)
            throw QvError(u"libcurl failed while fetching"_s);
        collectFinished();
        if (!finished_.count(ticket))
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }
    FetchResult result = std::move(finished_[ticket]);
    finished_.erase(ticket);
    return result;
}

void ConcurrentFetcher::drop(Ticket ticket)
{
    finished_.erase(ticket);
    auto found = running_.find(ticket);
    if (found == running_.end())
        return;
    releaseHost(found->second->host);
    curl_multi_remove_handle(multi_, found->second->handle);
    curl_easy_cleanup(found->second->handle);
    running_.erase(found);
}

// A host without fetches in flight is forgotten, so a run over many hosts keeps no list of them.
void ConcurrentFetcher::releaseHost(const QByteArray& host)
{
    const auto found = perHost_.find(host);
    if (found != perHost_.end() && --found.value() <= 0)
        perHost_.erase(found);
}

void ConcurrentFetcher::collectFinished()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            Fetch& fetch = *it->second;
            if (fetch.handle != message->easy_handle)
                continue;
            finished_[it->first] = HttpClient::finishTransfer(fetch.handle, message->data.result, fetch.transfer);
            releaseHost(fetch.host);
            curl_multi_remove_handle(multi_, fetch.handle);
            curl_easy_cleanup(fetch.handle);
            running_.erase(it);
            break;
        }
    }
}
