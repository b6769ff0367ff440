#include "checker/fetch/ConcurrentFetcher.h"

#include "checker/fetch/CurlHandles.h"
#include "checker/fetch/PageRequest.h"
#include "checker/fetch/PartnerAddress.h"
#include "text/QvError.h"

#include <QHash>
#include <QUrl>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace Quorvane {

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {
// Longest sleep between two looks at the transfers while the caller waits.
constexpr milliseconds kLongestPoll{100};

QByteArray hostOf(const QByteArray& address)
{
    const QUrl url(QString::fromUtf8(address));
    const int defaultPort = url.scheme() == u"https"_s ? 443 : 80;
    return (url.host() + u':' + QString::number(url.port(defaultPort))).toUtf8();
}

// The reason of a fetch's last try, naming the tries when there was more than one:
// "HTTP 502 Bad Gateway after 3 tries", "blocked by the server (503) after 3 tries: ...".
QString withTries(QString reason, int tries)
{
    if (tries <= 1 || reason.isEmpty())
        return reason;
    const QString count = u" after %1 tries"_s.arg(tries);
    if (isBlockedReason(reason))
        reason.insert(reason.indexOf(u')') + 1, count);
    else
        reason += count;
    return reason;
}

} // namespace

struct ConcurrentFetcher::Private {
    // One fetch from its start to its result: its tries one after the other, and the pause
    // before each retry. Members go in the reverse order of their declaration, so a try's easy
    // handle leaves the multi handle before it is freed.
    struct Fetch {
        QByteArray address;
        QByteArray host;
        bool fresh = false;
        bool publicOnly = false;
        bool passes = false;        // may pass the body budget (letPass)
        qint64 firstBytes = 0;      // of the body, all when 0
        bool queued = false;        // starts once the tries under way leave room
        bool ahead = false;         // starts before the fetches of its host not begun yet
        int tries = 0;              // tries started so far
        Clock::time_point deadline; // the end of the fetch's total time, set by its first try
        Clock::time_point due;      // no try starts before this (the pause before a retry)
        std::unique_ptr<PageRequest> request; // the try under way, if any
        MultiMembership membership;           // its place on the multi handle
    };

    Private(int jobs, const FetchLimits& fetchLimits)
        : multi(newMultiHandle())
        , maxInFlight(qMax(1, jobs))
        , limits(fetchLimits)
    {
        budget.limit = limits.bodyBudget;
        // libcurl's own limit also holds redirects to another host to it.
        // libcurl counts connections to a proxy as connections to one host, so its limit per
        // host would hold the whole run to that many requests through a proxy.
        if (!PageRequest::throughProxy(limits.client))
            curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS,
                              long(limits.client.connectionsPerHost));
    }

    void run();
    void wake();
    void rethrowFailure();
    Ticket add(const QByteArray& address, Connection connection, Reach reach, bool queued,
               qint64 firstBytes = 0, bool ahead = false);
    void startDueTries();
    bool mayBegin(Ticket ticket, const Fetch& fetch, int triesUnderWay) const;
    int triesUnderWay() const;
    bool hostFree(const QByteArray& host, Clock::time_point now) const;
    void beginTry(Ticket ticket, Fetch& fetch, Clock::time_point now);
    void perform(std::unique_lock<std::mutex>& lock);
    void shareBudget();
    FetchResult handOut(std::map<Ticket, FetchResult>::iterator entry);
    void collectFinished();
    void tryEnded(std::map<Ticket, std::unique_ptr<Fetch>>::iterator entry, CURLcode code);
    std::optional<milliseconds> pauseBeforeRetry(const Fetch& fetch,
                                                 const PageRequest::Outcome& outcome) const;
    void end(std::map<Ticket, std::unique_ptr<Fetch>>::iterator entry, FetchResult result);
    void releaseHost(const QByteArray& host);
    void forgetPassedPauses(Clock::time_point now);
    milliseconds pollTime() const;

    MultiHandle multi; // declared first, so it outlives every fetch on it
    int maxInFlight;
    FetchLimits limits;
    // The bodies' bytes: those of the tries under way (PageRequest counts them) and those of the
    // results not yet handed out (counted here). Declared before the fetches, which give their
    // bytes back as they go.
    PageRequest::BodyBudget budget;
    Ticket nextTicket = 1;
    std::map<Ticket, std::unique_ptr<Fetch>> running;
    std::map<Ticket, FetchResult> finished;
    QHash<QByteArray, int> perHost;      // fetches not ended, per host
    QHash<QByteArray, int> triesPerHost; // tries under way, per host
    // With a pause per host: when the next request to a host may go.
    QHash<QByteArray, Clock::time_point> hostFreeAt;
    Ticket waitedFor = 0; // the fetch the caller waits for, which always goes on
    // Fetches dropped while their try was under way: their handles leave the multi handle on the
    // transfers' thread, the only one that may touch it.
    std::vector<std::unique_ptr<Fetch>> dropped;

    // The transfers run on a thread of their own, so that the caller's work between two waits
    // (reading the table, stamping, judging) never holds them up. Every member above is guarded
    // by the mutex, which that thread lets go only while it sleeps in curl_multi_poll; the
    // condition tells the callers that a fetch has ended (or the thread failed).
    std::mutex mutex;
    std::condition_variable ended;
    std::exception_ptr failure; // what stopped the transfers' thread
    bool stopping = false;
    std::thread transfers; // started last, stopped first
};

ConcurrentFetcher::ConcurrentFetcher(int maxInFlight, const FetchLimits& limits)
    : d_(std::make_unique<Private>(maxInFlight, limits))
{
    d_->transfers = std::thread([d = d_.get()] { d->run(); });
}

ConcurrentFetcher::~ConcurrentFetcher()
{
    {
        const std::lock_guard lock(d_->mutex);
        d_->stopping = true;
    }
    d_->wake();
    d_->transfers.join();
    // The fetches still under way leave the multi handle here, with no other thread on it.
}

// The transfers' thread: starts the tries that are due, moves every transfer on, hands the
// ended fetches over, and sleeps until a socket moves, a try falls due, or a caller wakes it.
void ConcurrentFetcher::Private::run()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        try {
            dropped.clear();
            startDueTries();
            perform(lock);
        } catch (...) {
            failure = std::current_exception();
            ended.notify_all();
            return;
        }
        const milliseconds sleep = pollTime();
        lock.unlock();
        curl_multi_poll(multi.get(), nullptr, 0, int(sleep.count()), nullptr);
        lock.lock();
    }
}

void ConcurrentFetcher::Private::wake()
{
    curl_multi_wakeup(multi.get());
}

void ConcurrentFetcher::Private::rethrowFailure()
{
    if (failure)
        std::rethrow_exception(failure);
}

bool ConcurrentFetcher::canStart(const QByteArray& address) const
{
    const QByteArray host = hostOf(address);
    const std::lock_guard lock(d_->mutex);
    return int(d_->running.size()) < d_->maxInFlight
            && d_->perHost.value(host) < d_->limits.client.connectionsPerHost
            && d_->hostFree(host, Clock::now());
}

ConcurrentFetcher::Ticket ConcurrentFetcher::start(const QByteArray& address, Connection connection,
                                                   Reach reach, qint64 firstBytes)
{
    return d_->add(address, connection, reach, false, firstBytes);
}

ConcurrentFetcher::Ticket ConcurrentFetcher::startAhead(const QByteArray& address,
                                                        qint64 firstBytes)
{
    return d_->add(address, Connection::MayReuse, Reach::Anywhere, false, firstBytes, true);
}

ConcurrentFetcher::Ticket ConcurrentFetcher::queue(const QByteArray& address)
{
    return d_->add(address, Connection::MayReuse, Reach::Anywhere, true);
}

ConcurrentFetcher::Ticket ConcurrentFetcher::Private::add(const QByteArray& address,
                                                          Connection connection, Reach reach,
                                                          bool queued, qint64 firstBytes,
                                                          bool ahead)
{
    const QString fault = addressFault(address);
    const QByteArray host = fault.isEmpty() ? hostOf(address) : QByteArray();
    std::unique_lock lock(mutex);
    rethrowFailure();
    const Ticket ticket = nextTicket++;
    if (!fault.isEmpty()) {
        finished[ticket] = FetchResult::failed(fault);
        return ticket;
    }
    auto fetch = std::make_unique<Fetch>();
    fetch->address = address;
    fetch->host = host;
    fetch->fresh = connection == Connection::Fresh;
    fetch->publicOnly = reach == Reach::PublicOnly;
    fetch->firstBytes = firstBytes;
    fetch->queued = queued;
    fetch->ahead = ahead;
    fetch->due = Clock::now();
    ++perHost[fetch->host];
    running[ticket] = std::move(fetch);
    lock.unlock();
    // The request goes now rather than at the next wait: the caller may have table work to do
    // first, and the server can be preparing the page meanwhile.
    wake();
    return ticket;
}

FetchResult ConcurrentFetcher::wait(Ticket ticket, const std::function<void()>& whileWaiting)
{
    std::unique_lock lock(d_->mutex);
    for (;;) {
        d_->rethrowFailure();
        if (d_->finished.count(ticket))
            break;
        if (!d_->running.count(ticket)) {
            d_->waitedFor = 0;
            return FetchResult::failed(u"the fetch was dropped"_s);
        }
        // Set again at every turn: what the caller did meanwhile may have waited for another.
        // The fetch waited for may pass the budget, which the transfers' thread must hear of.
        if (d_->waitedFor != ticket) {
            d_->waitedFor = ticket;
            d_->wake();
        }
        d_->ended.wait_for(lock, kLongestPoll);
        if (whileWaiting && !d_->finished.count(ticket)) {
            // What it does may use the fetcher, and a wait of its own may end this fetch.
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
    d_->waitedFor = 0;
    return d_->handOut(d_->finished.find(ticket));
}

void ConcurrentFetcher::pump(std::chrono::milliseconds wait)
{
    std::unique_lock lock(d_->mutex);
    d_->rethrowFailure();
    if (!d_->running.empty())
        d_->ended.wait_for(lock, wait);
}

void ConcurrentFetcher::setBodyBudget(qint64 bytes)
{
    if (d_->budget.limit.exchange(bytes) < bytes) {
        // Transfers paused for room may go on.
        const std::lock_guard lock(d_->mutex);
        d_->wake();
    }
}

void ConcurrentFetcher::letPass(Ticket ticket)
{
    const std::lock_guard lock(d_->mutex);
    const auto found = d_->running.find(ticket);
    if (found == d_->running.end() || found->second->passes)
        return;
    found->second->passes = true;
    d_->wake();
}

void ConcurrentFetcher::drop(Ticket ticket)
{
    const std::lock_guard lock(d_->mutex);
    if (const auto ended = d_->finished.find(ticket); ended != d_->finished.end())
        d_->handOut(ended);
    const auto found = d_->running.find(ticket);
    if (found == d_->running.end())
        return;
    Private::Fetch& fetch = *found->second;
    if (fetch.request && --d_->triesPerHost[fetch.host] <= 0)
        d_->triesPerHost.remove(fetch.host);
    d_->releaseHost(fetch.host);
    // Its handle leaves the multi handle on the transfers' thread.
    d_->dropped.push_back(std::move(found->second));
    d_->running.erase(found);
}

bool ConcurrentFetcher::ended(Ticket ticket) const
{
    const std::lock_guard lock(d_->mutex);
    return d_->finished.count(ticket) > 0;
}

qint64 ConcurrentFetcher::bodyBytesHeld() const
{
    const std::lock_guard lock(d_->mutex);
    return d_->budget.held;
}

int ConcurrentFetcher::inFlight() const
{
    const std::lock_guard lock(d_->mutex);
    return int(d_->running.size());
}

// The transfers move with the mutex let go: meanwhile the callers may start, drop and take
// fetches, which change the bookkeeping but leave every transfer's request where it is (a
// dropped one leaves the multi handle at the next turn). Only the budget is shared with the
// transfers' callbacks, and it is atomic.
void ConcurrentFetcher::Private::perform(std::unique_lock<std::mutex>& lock)
{
    shareBudget();
    int active = 0;
    lock.unlock();
    const CURLMcode code = curl_multi_perform(multi.get(), &active);
    lock.lock();
    if (code != CURLM_OK)
        throw QvError(u"libcurl failed while fetching"_s);
    collectFinished();
}

// Lets the fetch waited for pass the budget, so that the caller always gets the page it needs
// next, and resumes paused transfers, oldest first, while the budget has room. Only the bytes of
// one page can pass it: those of the others wait, counted, until the caller takes them.
void ConcurrentFetcher::Private::shareBudget()
{
    for (auto& [ticket, fetch] : running) {
        if (!fetch->request)
            continue;
        const bool mayPass = ticket == waitedFor || fetch->passes;
        fetch->request->setMayPassBudget(mayPass);
        if (fetch->request->paused() && (mayPass || budget.held < budget.limit))
            fetch->request->resume();
    }
}

// Takes an ended fetch's result out, its bytes out of the budget with it.
FetchResult ConcurrentFetcher::Private::handOut(std::map<Ticket, FetchResult>::iterator entry)
{
    FetchResult result = std::move(entry->second);
    finished.erase(entry);
    budget.held -= result.body.size();
    return result;
}

// Starts every try whose pause is over and whose host takes another request, oldest fetch first
// but those asked for ahead of their host before all others.
void ConcurrentFetcher::Private::startDueTries()
{
    const Clock::time_point now = Clock::now();
    int tries = triesUnderWay();
    for (const bool aheadPass : {true, false}) {
        for (auto entry = running.begin(); entry != running.end();) {
            const auto current = entry++; // a try that cannot start ends its fetch
            Fetch& fetch = *current->second;
            if (fetch.ahead == aheadPass && mayBegin(current->first, fetch, tries)
                && fetch.due <= now && hostFree(fetch.host, now)) {
                beginTry(current->first, fetch, now);
                ++tries;
            }
        }
    }
}

// Whether a fetch that waits for its next try may have it now, as far as the tries under way go:
// a fetch started at once always may, a queued one while they leave room or when it is waited for.
bool ConcurrentFetcher::Private::mayBegin(Ticket ticket, const Fetch& fetch,
                                          int triesUnderWay) const
{
    if (fetch.request)
        return false;
    return !fetch.queued || triesUnderWay < maxInFlight || ticket == waitedFor;
}

int ConcurrentFetcher::Private::triesUnderWay() const
{
    int tries = 0;
    for (const int count : triesPerHost)
        tries += count;
    return tries;
}

// Whether another request may go to the host now: fewer tries under way than its connections,
// and the pause since the last one over.
bool ConcurrentFetcher::Private::hostFree(const QByteArray& host, Clock::time_point now) const
{
    if (triesPerHost.value(host) >= limits.client.connectionsPerHost)
        return false;
    const auto freeAt = hostFreeAt.constFind(host);
    return freeAt == hostFreeAt.cend() || *freeAt <= now;
}

void ConcurrentFetcher::Private::beginTry(Ticket ticket, Fetch& fetch, Clock::time_point now)
{
    if (fetch.tries++ == 0)
        fetch.deadline = now + limits.totalTimeout;
    try {
        const auto left = std::chrono::duration_cast<milliseconds>(fetch.deadline - now);
        fetch.request = std::make_unique<PageRequest>(
                fetch.address, limits,
                PageRequest::Options{left, fetch.fresh, &budget, fetch.publicOnly,
                                     fetch.firstBytes});
        fetch.membership = addToMulti(multi.get(), fetch.request->handle());
    } catch (const std::exception& error) {
        fetch.membership.reset();
        fetch.request.reset();
        end(running.find(ticket), FetchResult::failed(QString::fromUtf8(error.what())));
        return;
    }
    ++triesPerHost[fetch.host];
    if (limits.client.hostPause > milliseconds::zero()) {
        forgetPassedPauses(now);
        hostFreeAt[fetch.host] = now + limits.client.hostPause;
    }
}

void ConcurrentFetcher::Private::collectFinished()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (auto it = running.begin(); it != running.end(); ++it) {
            const Fetch& fetch = *it->second;
            if (fetch.request && fetch.request->handle() == message->easy_handle) {
                tryEnded(it, message->data.result);
                break;
            }
        }
    }
}

// A try is over: the fetch ends with its outcome, or waits to be tried again.
void ConcurrentFetcher::Private::tryEnded(std::map<Ticket, std::unique_ptr<Fetch>>::iterator entry,
                                          CURLcode code)
{
    Fetch& fetch = *entry->second;
    const PageRequest::Outcome outcome = fetch.request->finish(code);
    fetch.membership.reset();
    fetch.request.reset();
    if (--triesPerHost[fetch.host] <= 0)
        triesPerHost.remove(fetch.host);
    if (outcome.transient && fetch.tries < limits.tries) {
        if (const std::optional<milliseconds> pause = pauseBeforeRetry(fetch, outcome)) {
            fetch.due = Clock::now() + *pause;
            return;
        }
    }
    FetchResult result = outcome.result;
    result.tries = fetch.tries;
    result.error = withTries(result.error, fetch.tries);
    end(entry, std::move(result));
}

// The pause before the next try: the retry pause, doubled for each try made after the first,
// or the longer pause the server asked for. None when the server asks for more than the longest
// wait, or when the pause would not end within the fetch's total time.
std::optional<milliseconds>
ConcurrentFetcher::Private::pauseBeforeRetry(const Fetch& fetch,
                                             const PageRequest::Outcome& outcome) const
{
    milliseconds pause = limits.retryPause * (1LL << qMin(fetch.tries - 1, 16));
    if (outcome.retryAfter) {
        if (*outcome.retryAfter > limits.longestRetryAfter)
            return std::nullopt;
        pause = qMax(pause, *outcome.retryAfter);
    }
    if (Clock::now() + pause >= fetch.deadline)
        return std::nullopt;
    return pause;
}

void ConcurrentFetcher::Private::end(std::map<Ticket, std::unique_ptr<Fetch>>::iterator entry,
                                     FetchResult result)
{
    budget.held += result.body.size(); // until it is handed out
    finished[entry->first] = std::move(result);
    releaseHost(entry->second->host);
    running.erase(entry);
    ended.notify_all();
}

// A host without fetches in flight is forgotten, so a run over many hosts keeps no list of them.
void ConcurrentFetcher::Private::releaseHost(const QByteArray& host)
{
    const auto found = perHost.find(host);
    if (found != perHost.end() && --found.value() <= 0)
        perHost.erase(found);
}

// The same for the pauses per host, once there are more of them than fetches can be in flight.
void ConcurrentFetcher::Private::forgetPassedPauses(Clock::time_point now)
{
    if (hostFreeAt.size() <= 2 * qsizetype(maxInFlight) + 64)
        return;
    hostFreeAt.removeIf([now](const auto& entry) { return entry.value() <= now; });
}

// How long to sleep when nothing happens on the transfers: until the next try is due, at most
// kLongestPoll. A try held back by its host's connections waits for one of them to end, which
// the transfers wake the sleep for.
milliseconds ConcurrentFetcher::Private::pollTime() const
{
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = now + kLongestPoll;
    const int tries = triesUnderWay();
    for (const auto& [ticket, fetch] : running) {
        // A queued fetch without room waits, like one held back by its host, for a try to end.
        if (!mayBegin(ticket, *fetch, tries)
            || triesPerHost.value(fetch->host) >= limits.client.connectionsPerHost)
            continue;
        Clock::time_point due = fetch->due;
        if (const auto freeAt = hostFreeAt.constFind(fetch->host); freeAt != hostFreeAt.cend())
            due = qMax(due, *freeAt);
        wake = qMin(wake, due);
    }
    return qMax(milliseconds(0), std::chrono::duration_cast<milliseconds>(wake - now));
}

} // namespace Quorvane
