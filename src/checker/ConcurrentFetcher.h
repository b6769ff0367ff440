#pragma once

#include "checker/HttpClient.h"

#include <QByteArray>
#include <QHash>
#include <curl/curl.h>
#include <functional>
#include <stdexcept>
#include <map>
#include <memory>

// Raised when a run is stopped from outside (the program is ending), not by a fetch's failure.
class RunStopped : public std::runtime_error
{
public:
    RunStopped()
        : std::runtime_error("the check run was stopped")
    {
    }
};

// Keeps several page fetches in flight at once on libcurl's multi interface, on the calling
// thread, with the same settings as HttpClient: at most maxInFlight at a time and at most two
// to one host. Results are collected per ticket and handed out in whatever order the caller
// waits for them; fetches never waited for are dropped with the fetcher.
class ConcurrentFetcher
{
public:
    using Ticket = quint64;
    static constexpr int kConnectionsPerHost = 2;

    ConcurrentFetcher(int maxInFlight, const FetchLimits& limits = FetchLimits());
    ~ConcurrentFetcher();
    ConcurrentFetcher(const ConcurrentFetcher&) = delete;
    ConcurrentFetcher& operator=(const ConcurrentFetcher&) = delete;

    // Whether a fetch of this address may start now without passing either limit.
    bool canStart(const QByteArray& address) const;
    Ticket start(const QByteArray& address);
    // Runs the transfers until this ticket's fetch has ended, and gives its result. While it
    // waits, whileWaiting is called about ten times a second; what it raises (RunStopped, say)
    // ends the wait.
    FetchResult wait(Ticket ticket, const std::function<void()>& whileWaiting = {});
    // Drops a fetch, finished or not.
    void drop(Ticket ticket);
    int inFlight() const { return int(running_.size()); }

private:
    struct Fetch;

    void collectFinished();
    void releaseHost(const QByteArray& host);

    CURLM* multi_ = nullptr;
    int maxInFlight_;
    FetchLimits limits_;
    Ticket nextTicket_ = 1;
    std::map<Ticket, std::unique_ptr<Fetch>> running_;
    std::map<Ticket, FetchResult> finished_;
    QHash<QByteArray, int> perHost_;
};
