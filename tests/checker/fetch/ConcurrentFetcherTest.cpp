#include "checker/fetch/ConcurrentFetcher.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/Waits.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

using namespace Quorvane;

using namespace std::chrono_literals;

namespace {

QByteArray partnerHost(int n, const LoopbackHttpServer& server, const QByteArray& path)
{
    return "http://p" + QByteArray::number(n) + ".localhost:" + QByteArray::number(server.port())
            + path;
}

// Waits, without moving the fetcher, until the condition holds or 30 s are up; whether it held.
template <typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace

// Three partners redirect to one host that takes 6 s to answer. libcurl lets two connections go
// to that host at a time, so the third request waits about 6 s for a free connection before it is
// even sent, then 6 s for its answer: 12 s after its start, but never 10 s of silence.
TEST(ConcurrentFetcherTest, TimeQueuedForAConnectionIsNotSilence)
{
    LoopbackHttpServer first;
    LoopbackHttpServer second;
    LoopbackHttpServer::Reply late = LoopbackHttpServer::page("<html>worth the wait</html>");
    late.delay = 6s;
    second.serve("/late", late);
    first.serveByDefault(LoopbackHttpServer::redirect(second.url("/late")));

    ConcurrentFetcher fetcher(8);
    QList<ConcurrentFetcher::Ticket> tickets;
    for (int n = 0; n < 3; ++n)
        tickets.append(fetcher.start(partnerHost(n, first, "/moved")));

    for (const ConcurrentFetcher::Ticket ticket : tickets) {
        const FetchResult result = fetcher.wait(ticket);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.body, "<html>worth the wait</html>");
    }
    EXPECT_EQ(second.requestCount(), 3);
}

// A dropped fetch gives its host's connection slot back and waits no longer; a fetch still held
// back by the server when the fetcher goes is freed with it (the sanitizers report a handle that
// leaks or is freed twice).
TEST(ConcurrentFetcherTest, DropFreesTheFetchAndItsHostSlot)
{
    LoopbackHttpServer server;
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/held", LoopbackHttpServer::gated("<html>held back</html>", gate));
    server.serve("/page", LoopbackHttpServer::page("<html>served</html>"));
    const QByteArray held = partnerHost(1, server, "/held");

    ConcurrentFetcher fetcher(8);
    const ConcurrentFetcher::Ticket dropped = fetcher.start(held);
    fetcher.start(held); // still under way when the fetcher goes
    EXPECT_FALSE(fetcher.canStart(held));
    fetcher.drop(dropped);

    EXPECT_TRUE(fetcher.canStart(held));
    const FetchResult gone = fetcher.wait(dropped);
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.error.toStdString(), "the fetch was dropped");
    const FetchResult served = fetcher.wait(fetcher.start(partnerHost(2, server, "/page")));
    ASSERT_TRUE(served.ok) << served.error.toStdString();
    EXPECT_EQ(served.body, "<html>served</html>");
    EXPECT_EQ(fetcher.inFlight(), 1);
}

namespace {
constexpr qint64 kKiB = 1024;

// A page of pages × 1 KiB of 'x', streamed with a pause before each KiB.
LoopbackHttpServer::Reply largePage(int kibibytes, std::chrono::milliseconds pause = 0ms)
{
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::page("<html>");
    reply.filler = QByteArray(kKiB, 'x');
    reply.fillerRepeats = kibibytes;
    reply.fillerPause = pause;
    reply.trailer = "</html>";
    return reply;
}

qint64 largePageSize(int kibibytes)
{
    return 6 + kibibytes * kKiB + 7;
}
} // namespace

// Twelve pages of 1 MiB under a budget of 2 MiB, the last one waited for first: the bodies never
// hold more than the budget and the page waited for, and every page still arrives whole. Without
// the budget the eleven others would be read whole meanwhile and held until taken (12 MiB).
TEST(ConcurrentFetcherTest, ManyLargePagesStayWithinTheBodyBudgetAndArriveWhole)
{
    LoopbackHttpServer server;
    server.serveByDefault(largePage(1024));
    FetchLimits limits;
    limits.bodyBudget = 2 * 1024 * kKiB;
    ConcurrentFetcher fetcher(12, limits);
    QList<ConcurrentFetcher::Ticket> tickets;
    for (int n = 0; n < 12; ++n)
        tickets.append(fetcher.start(partnerHost(n, server, "/large")));

    qint64 most = 0;
    const auto note = [&] { most = qMax(most, fetcher.bodyBytesHeld()); };
    std::reverse(tickets.begin(), tickets.end());
    for (const ConcurrentFetcher::Ticket ticket : tickets) {
        const FetchResult result = fetcher.wait(ticket, note);
        note();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.body.size(), largePageSize(1024));
    }
    // A transfer takes at most one more chunk (libcurl's buffer, 1 KiB here) than there is room.
    EXPECT_LE(most, limits.bodyBudget + largePageSize(1024) + 16 * kKiB);
    EXPECT_GT(most, 0);
    EXPECT_EQ(fetcher.bodyBytesHeld(), 0); // every byte handed out is given back
}

// While the page waited for trickles in for seconds, the other transfers wait for room in the
// budget far longer than the silence allowed: waiting for room is not the server's silence.
TEST(ConcurrentFetcherTest, ATransferPausedForTheBudgetIsNotTimedOutAsSilent)
{
    LoopbackHttpServer server;
    server.serve("/slow", largePage(12, 300ms));
    server.serveByDefault(largePage(1024));
    FetchLimits limits;
    limits.bodyBudget = 256 * kKiB;
    limits.silenceTimeout = 1500ms;
    limits.tries = 1;
    ConcurrentFetcher fetcher(4, limits);
    const ConcurrentFetcher::Ticket slow = fetcher.start(partnerHost(0, server, "/slow"));
    QList<ConcurrentFetcher::Ticket> others;
    for (int n = 1; n < 4; ++n)
        others.append(fetcher.start(partnerHost(n, server, "/large")));

    const FetchResult first = fetcher.wait(slow);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.body.size(), largePageSize(12));
    for (const ConcurrentFetcher::Ticket ticket : others) {
        const FetchResult result = fetcher.wait(ticket);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.body.size(), largePageSize(1024));
    }
}

// The transfers go on while the caller does other work and asks the fetcher nothing: pages a
// caller started end without a wait or a pump, and a fetch dropped meanwhile is let go on the
// transfers' thread. (A fetcher moved on only by its caller's waits would leave them unsent.)
TEST(ConcurrentFetcherTest, TransfersGoOnWhileTheCallerDoesOtherWork)
{
    LoopbackHttpServer server;
    server.serveByDefault(LoopbackHttpServer::page("<html>fetched meanwhile</html>"));
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/held", LoopbackHttpServer::gated("<html>held back</html>", gate));

    ConcurrentFetcher fetcher(8);
    QList<ConcurrentFetcher::Ticket> tickets;
    for (int n = 0; n < 6; ++n)
        tickets.append(fetcher.start(partnerHost(n, server, "/page")));
    const ConcurrentFetcher::Ticket held = fetcher.start(partnerHost(9, server, "/held"));
    fetcher.drop(held);

    // Only ended() is asked, which moves nothing.
    ASSERT_TRUE(eventually([&] {
        return std::all_of(tickets.begin(), tickets.end(),
                           [&](ConcurrentFetcher::Ticket ticket) { return fetcher.ended(ticket); });
    }));
    EXPECT_EQ(fetcher.inFlight(), 0);
    for (const ConcurrentFetcher::Ticket ticket : tickets) {
        const FetchResult result = fetcher.wait(ticket);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.body, "<html>fetched meanwhile</html>");
    }
    EXPECT_EQ(fetcher.wait(held).error, QStringLiteral("the fetch was dropped"));
    gate->open();
}

// Queued fetches start on the transfers' thread as the tries under way leave room, never more
// of them at once than the fetcher's limit, and without the caller waiting for any.
TEST(ConcurrentFetcherTest, QueuedFetchesStartByThemselvesWithinTheLimit)
{
    LoopbackHttpServer server;
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serveByDefault(LoopbackHttpServer::gated("<html>queued</html>", gate));

    ConcurrentFetcher fetcher(2);
    QList<ConcurrentFetcher::Ticket> tickets;
    for (int n = 0; n < 5; ++n)
        tickets.append(fetcher.queue(partnerHost(n, server, "/page")));
    ASSERT_TRUE(eventually([&] { return server.requestCount() >= 2; }));
    // Time enough for the other three to go, were the limit not kept.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(fetcher.inFlight(), 5);

    gate->open();
    EXPECT_TRUE(eventually([&] {
        return std::all_of(tickets.begin(), tickets.end(),
                           [&](ConcurrentFetcher::Ticket ticket) { return fetcher.ended(ticket); });
    }));
    for (const ConcurrentFetcher::Ticket ticket : tickets) {
        const FetchResult result = fetcher.wait(ticket);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.body, "<html>queued</html>");
    }
    EXPECT_EQ(server.requestCount(), 5);
    EXPECT_LE(server.mostPendingRequests(), 2);
}

// The queued fetch waited for does not wait for room: with the one try allowed held by a slow
// server, it goes at once; the other queued one still waits.
TEST(ConcurrentFetcherTest, AQueuedFetchWaitedForStartsAtOnce)
{
    LoopbackHttpServer server;
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/held", LoopbackHttpServer::gated("<html>held back</html>", gate));
    server.serve("/page", LoopbackHttpServer::page("<html>needed now</html>"));

    ConcurrentFetcher fetcher(1);
    const ConcurrentFetcher::Ticket held = fetcher.start(partnerHost(1, server, "/held"));
    // The held page takes the only slot before anything is queued: on a busy machine its
    // request could otherwise reach the server after the one waited for.
    QV_TRY_COMPARE(server.pageRequestCount(), 1, 10000);
    const ConcurrentFetcher::Ticket behind = fetcher.queue(partnerHost(2, server, "/page"));
    const ConcurrentFetcher::Ticket needed = fetcher.queue(partnerHost(3, server, "/page"));
    const FetchResult result = fetcher.wait(needed);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, "<html>needed now</html>");
    EXPECT_FALSE(fetcher.ended(held));
    EXPECT_FALSE(fetcher.ended(behind));
    EXPECT_EQ(server.pageRequestCount(), 2); // the held page and the one waited for

    gate->open();
    EXPECT_TRUE(fetcher.wait(held).ok);
    EXPECT_TRUE(fetcher.wait(behind).ok);
}

// A queued fetch's total time counts from its first try, not from the queue: behind a server
// that holds the only try until that try's own total time is up, the queued page still comes.
TEST(ConcurrentFetcherTest, TimeInTheQueueIsNotTheFetchsTime)
{
    LoopbackHttpServer server;
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/held", LoopbackHttpServer::gated("<html>held back</html>", gate));
    // Answered after a moment, which a fetch whose time ran out in the queue would not have.
    LoopbackHttpServer::Reply page = LoopbackHttpServer::page("<html>after the queue</html>");
    page.delay = 300ms;
    server.serve("/page", page);
    FetchLimits limits;
    limits.totalTimeout = 2s;
    limits.tries = 1;

    ConcurrentFetcher fetcher(1, limits);
    const ConcurrentFetcher::Ticket held = fetcher.start(partnerHost(1, server, "/held"));
    const ConcurrentFetcher::Ticket queued = fetcher.queue(partnerHost(2, server, "/page"));
    // Only ended() is asked, so the queued fetch is not waited for and keeps its place.
    ASSERT_TRUE(eventually([&] { return fetcher.ended(held); }));
    EXPECT_FALSE(fetcher.wait(held).ok);
    const FetchResult result = fetcher.wait(queued);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, "<html>after the queue</html>");
    gate->open();
}

// A fetch of an address a page chose reaches only public addresses: one on this machine is
// refused before a byte is sent, by name or by number, and says why; the same address fetched
// for anything else is reached.
TEST(ConcurrentFetcherTest, AFetchForPublicAddressesOnlyNeverReachesThisMachine)
{
    LoopbackHttpServer server;
    server.serveByDefault(LoopbackHttpServer::page("<html>admin</html>"));
    const QByteArray port = QByteArray::number(server.port());
    ConcurrentFetcher fetcher(4);
    for (const QByteArray& address :
         {"http://127.0.0.1:" + port + "/admin/delete?id=1",
          "http://me.localhost:" + port + "/admin/delete?id=1", "http://127.7.7.7:" + port + "/"}) {
        const FetchResult refused
                = fetcher.wait(fetcher.start(address, ConcurrentFetcher::Connection::MayReuse,
                                             ConcurrentFetcher::Reach::PublicOnly));
        EXPECT_FALSE(refused.ok) << address.constData();
        EXPECT_EQ(refused.error, u"not fetched: an address on this machine or a private network")
                << address.constData();
        EXPECT_EQ(refused.tries, 1) << address.constData();
    }
    EXPECT_EQ(server.requestCount(), 0);
    const FetchResult reached = fetcher.wait(fetcher.start("http://127.0.0.1:" + port + "/"));
    EXPECT_TRUE(reached.ok) << reached.error.toStdString();
    EXPECT_EQ(server.requestCount(), 1);
}

// A fetch that needs only the start of a body (robots.txt, a link's target) reads that much and
// ends with the answer, however long the page.
TEST(ConcurrentFetcherTest, AFetchOfTheFirstBytesEndsWithThemAndTheAnswer)
{
    LoopbackHttpServer server;
    server.serveByDefault(LoopbackHttpServer::page(QByteArray(4 * 1024 * 1024, 'r')));
    ConcurrentFetcher fetcher(2);
    const FetchResult start = fetcher.wait(fetcher.start(server.url("/robots.txt"),
                                                         ConcurrentFetcher::Connection::MayReuse,
                                                         ConcurrentFetcher::Reach::Anywhere, 1000));
    EXPECT_TRUE(start.ok) << start.error.toStdString();
    EXPECT_EQ(start.httpStatus, 200);
    EXPECT_EQ(start.body, QByteArray(1000, 'r'));
    const FetchResult whole = fetcher.wait(fetcher.start(server.url("/page")));
    EXPECT_EQ(whole.body.size(), 4 * 1024 * 1024);
}

// The caller may leave the transfers less room for bodies while it holds other memory, and give
// it back: a transfer paused for room goes on once there is room again.
TEST(ConcurrentFetcherTest, ABodyBudgetMadeSmallerPausesTransfersUntilItGrowsAgain)
{
    LoopbackHttpServer server;
    server.serveByDefault(LoopbackHttpServer::page(QByteArray(2 * 1024 * 1024, 'b')));
    ConcurrentFetcher fetcher(2);
    fetcher.setBodyBudget(256 * 1024);
    const ConcurrentFetcher::Ticket ahead = fetcher.queue(server.url("/ahead"));
    ASSERT_TRUE(eventually([&] { return fetcher.bodyBytesHeld() >= 128 * 1024; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fetcher.ended(ahead));
    EXPECT_LE(fetcher.bodyBytesHeld(), 256 * 1024 + 64 * 1024);
    fetcher.setBodyBudget(64 * 1024 * 1024);
    EXPECT_TRUE(eventually([&] { return fetcher.ended(ahead); }));
    EXPECT_EQ(fetcher.wait(ahead).body.size(), 2 * 1024 * 1024);
}

// A fetch started ahead of its host (a host's robots.txt, which many verdicts wait for) goes
// before every page queued for that host: with both of the host's connections held and ten pages
// queued behind them, it takes the first connection that frees, not the last. (The two held
// answers free both connections at once, so the next page may reach the server first.)
TEST(ConcurrentFetcherTest, AFetchStartedAheadGoesBeforeTheHostsQueuedPages)
{
    LoopbackHttpServer server;
    const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    server.serveByDefault(LoopbackHttpServer::gated("<html>a page of the host</html>", gate));
    server.serve("/robots.txt", LoopbackHttpServer::page("User-agent: *\nAllow: /\n"));

    ConcurrentFetcher fetcher(32);
    QList<ConcurrentFetcher::Ticket> pages;
    for (int n = 0; n < 10; ++n)
        pages.append(fetcher.queue(partnerHost(1, server, "/page" + QByteArray::number(n))));
    ASSERT_TRUE(eventually([&] { return server.requestCount() == 2; }));
    const ConcurrentFetcher::Ticket robots
            = fetcher.startAhead(partnerHost(1, server, "/robots.txt"));
    gate->open();
    EXPECT_TRUE(fetcher.wait(robots).ok);
    for (const ConcurrentFetcher::Ticket ticket : pages)
        EXPECT_TRUE(fetcher.wait(ticket).ok);
    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 11);
    const auto robotsAt = std::find_if(requests.begin(), requests.end(), [](const QByteArray& r) {
        return r.startsWith("GET /robots.txt ");
    });
    EXPECT_LE(robotsAt - requests.begin(), 3);
}
