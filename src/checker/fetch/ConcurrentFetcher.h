#pragma once

#include "checker/fetch/FetchResult.h"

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
// multi interface, moved on by a thread of the fetcher's own so that what the caller does
// between two waits never holds the transfers up, each try set up by PageRequest: at most
// maxInFlight at a time (one is a valid choice), at most the client settings' connections to one
// host, and, when the settings ask for it, a pause between two requests to one host. A fetch
// that fails in a way that comes and goes is tried again within its total time (see
// FetchLimits); its ticket's result is the last try's, and says how many tries were made. Results are collected per ticket
// and handed out in whatever order the caller waits for them; fetches never waited for are
// dropped with the fetcher. What the bodies hold together is bounded by the limits' body
// budget: beyond it, every transfer but the one waited for pauses until there is room again (a
// paused transfer is not silent, though its total time goes on).
class ConcurrentFetcher
{
public:
    using Ticket = quint64;

    // A fetch may use a connection left open by an earlier one, or must open its own and close
    // it afterwards: one more look at a page, so that no cache or stale connection on the way
    // decides it.
    enum class Connection {
        MayReuse,
        Fresh
    };
    // Where a fetch may connect: anywhere, or only to public addresses, never to one on this
    // machine or a private network (for an address a page chose; see PageRequest::Options).
    enum class Reach {
        Anywhere,
        PublicOnly
    };

    explicit ConcurrentFetcher(int maxInFlight, const FetchLimits& limits = FetchLimits());
    ~ConcurrentFetcher();
    ConcurrentFetcher(const ConcurrentFetcher&) = delete;
    ConcurrentFetcher& operator=(const ConcurrentFetcher&) = delete;

    // Whether a fetch of this address may start now without passing any limit.
    bool canStart(const QByteArray& address) const;
    // Starts a fetch of the address; one that would pass a host's limit starts as soon as it may.
    // firstBytes > 0 reads only that much of the body (PageRequest::Options::firstBytes).
    Ticket start(const QByteArray& address, Connection connection = Connection::MayReuse,
                 Reach reach = Reach::Anywhere, qint64 firstBytes = 0);
    // Starts a fetch that goes before every fetch of its host not begun yet, those queued
    // included: what many verdicts wait for (a host's robots.txt) never waits behind the pages
    // queued for that host.
    Ticket startAhead(const QByteArray& address, qint64 firstBytes = 0);
    // Queues a fetch of the address: its first try starts, in the order queued, once fewer than
    // maxInFlight tries are under way (or once it is waited for), and its total time counts
    // from then. The transfers' thread starts the queued fetches by itself, so pages asked for
    // ahead keep arriving while the caller is busy with something else.
    Ticket queue(const QByteArray& address);
    // Waits until this ticket's fetch has ended, and gives its result. While it waits,
    // whileWaiting is called whenever a fetch ends, and at least ten times a second; what it
    // raises (RunStopped, say) ends the wait. The caller is one thread at a time.
    FetchResult wait(Ticket ticket, const std::function<void()>& whileWaiting = {});
    // Waits at most that long for a fetch to end; for a caller that waits for something else
    // meanwhile.
    void pump(std::chrono::milliseconds wait);
    // Whether the fetch has ended and its result waits to be taken.
    bool ended(Ticket ticket) const;
    // Drops a fetch, finished or not.
    void drop(Ticket ticket);
    // Changes what the bodies may hold together (FetchLimits::bodyBudget at the start): a caller
    // that holds other memory meanwhile (pages being judged) leaves the transfers less.
    void setBodyBudget(qint64 bytes);
    // Lets a fetch pass the body budget, as the one waited for does: for a fetch the caller needs
    // before it can go on but waits for without wait() (robots.txt behind a verdict).
    void letPass(Ticket ticket);
    // Fetches started or queued and not yet ended, those waiting to be tried (again) included.
    int inFlight() const;
    // The bytes of the bodies held: of the fetches under way and of the ended ones not yet
    // handed out. Kept within FetchLimits::bodyBudget, but for the one fetch waited for.
    qint64 bodyBytesHeld() const;

private:
    // The transfers and their libcurl handles, kept out of this header.
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Quorvane
