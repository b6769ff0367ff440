#pragma once

#include "checker/FetchResult.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Quorvane {

// Raised when a run is stopped from outside (the program is ending), not by a fetch's failure.
class RunStopped : public std::runtime_error
{
public:
    RunStopped()
        : std::runtime_error("the check run was stopped")
    {
    }
};

// The program's one way to fetch pages. Keeps several page fetches in flight at once on libcurl's
// multi interface, on the calling thread, each set up by PageRequest: at most maxInFlight at a
// time (one is a valid choice) and at most two to one host. Results are collected per ticket and
// handed out in whatever order the caller waits for them; fetches never waited for are dropped
// with the fetcher.
class ConcurrentFetcher
{
public:
    using Ticket = quint64;
    static constexpr int kConnectionsPerHost = 2;

    explicit ConcurrentFetcher(int maxInFlight, const FetchLimits& limits = FetchLimits());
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
    // Runs the transfers for a moment, waiting at most that long for one of them to move; for
    // a caller that waits for something else meanwhile.
    void pump(std::chrono::milliseconds wait);
    // Drops a fetch, finished or not.
    void drop(Ticket ticket);
    int inFlight() const;

private:
    // The transfers and their libcurl handles, kept out of this header.
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Quorvane
