#include "checker/ConcurrentFetcher.h"
#include "fixtures/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace std::chrono_literals;

namespace {

QByteArray partnerHost(int n, const LoopbackHttpServer& server, const QByteArray& path)
{
    return "http://p" + QByteArray::number(n) + ".localhost:" + QByteArray::number(server.port())
            + path;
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
