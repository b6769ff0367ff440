#include "checker/fetch/ConcurrentFetcher.h"
#include "fixtures/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = LoopbackHttpServer::Reply;

namespace {

const QByteArray kPage = "<html>a partner's page</html>";

QList<QByteArray> headerLines(const QByteArray& request)
{
    QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

FetchLimits withClient(const ClientSettings& client)
{
    FetchLimits limits;
    limits.client = client;
    return limits;
}

QByteArray requestWith(const ClientSettings& client)
{
    LoopbackHttpServer server;
    server.serve("/page", LoopbackHttpServer::page(kPage));
    ConcurrentFetcher fetcher(1, withClient(client));
    const FetchResult result = fetcher.wait(fetcher.start(server.url("/page")));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    return server.requests().value(0);
}

TEST(ClientSettingsFetchTest, SendsTheUserAgentGiven)
{
    ClientSettings client;
    client.userAgent = ClientSettings::ownUserAgent();

    const QList<QByteArray> lines = headerLines(requestWith(client));

    EXPECT_EQ(lines.count("User-Agent: Quorvane/1.6"), 1);
    EXPECT_EQ(lines.value(0), "GET /page HTTP/1.0");
}

TEST(ClientSettingsFetchTest, AddsTheExtraHeaders)
{
    ClientSettings client;
    client.headers = {u"Accept-Language: de, en;q=0.5"_s, u"X-Partner-Check: yes"_s};

    const QList<QByteArray> lines = headerLines(requestWith(client));

    EXPECT_EQ(lines.count("Accept-Language: de, en;q=0.5"), 1);
    EXPECT_EQ(lines.count("X-Partner-Check: yes"), 1);
    EXPECT_EQ(lines.count("Accept: text/html, */*"), 1);
}

TEST(ClientSettingsFetchTest, AnAcceptHeaderGivenReplacesTheClassicOne)
{
    ClientSettings client;
    client.headers = {u"Accept: text/html"_s};

    const QList<QByteArray> lines = headerLines(requestWith(client));

    EXPECT_EQ(lines.count("Accept: text/html"), 1);
    EXPECT_EQ(lines.count("Accept: text/html, */*"), 0);
}

TEST(ClientSettingsFetchTest, AsksInTheNewestVersion)
{
    ClientSettings client;
    client.httpVersion = ClientSettings::HttpVersion::Newest;

    EXPECT_EQ(headerLines(requestWith(client)).value(0), "GET /page HTTP/1.1");
}

// Two fetches from a server that keeps its connections open: the second uses the first one's
// connection, unless it asks for a fresh one.
TEST(ClientSettingsFetchTest, AFreshFetchOpensItsOwnConnection)
{
    for (const auto connection :
         {ConcurrentFetcher::Connection::MayReuse, ConcurrentFetcher::Connection::Fresh}) {
        LoopbackHttpServer server;
        Reply kept = LoopbackHttpServer::page(kPage);
        kept.headers.append("Connection: keep-alive");
        kept.keepAlive = true;
        server.serve("/page", kept);
        ClientSettings client;
        client.httpVersion = ClientSettings::HttpVersion::Newest;
        ConcurrentFetcher fetcher(1, withClient(client));

        ASSERT_TRUE(fetcher.wait(fetcher.start(server.url("/page"))).ok);
        const FetchResult again = fetcher.wait(fetcher.start(server.url("/page"), connection));

        ASSERT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_EQ(server.requestCount(), 2);
        EXPECT_EQ(server.connectionCount(),
                  connection == ConcurrentFetcher::Connection::Fresh ? 2 : 1);
    }
}

// Six pages of one host, held by the server until more requests than allowed could have come:
// never more connections at once than the setting allows.
TEST(ClientSettingsFetchTest, KeepsToTheConnectionsPerHost)
{
    for (const int perHost : {1, 3}) {
        LoopbackHttpServer server;
        const auto gate = std::make_shared<LoopbackHttpServer::Gate>();
        server.serveByDefault(LoopbackHttpServer::gated(kPage, gate));
        ClientSettings client;
        client.connectionsPerHost = perHost;
        ConcurrentFetcher fetcher(8, withClient(client));
        const QByteArray address = server.url("/p");
        QList<ConcurrentFetcher::Ticket> tickets;
        for (int i = 0; i < 6; ++i)
            tickets.append(fetcher.start(address + QByteArray::number(i)));
        EXPECT_FALSE(fetcher.canStart(address));

        // The gate opens a few looks after the allowed number of requests has arrived, time
        // enough for any request beyond it to arrive too.
        int looksAfter = 0;
        const FetchResult first = fetcher.wait(tickets.first(), [&] {
            if (server.requestCount() >= perHost && ++looksAfter > 3)
                gate->open();
        });
        ASSERT_TRUE(first.ok) << first.error.toStdString();
        for (const ConcurrentFetcher::Ticket ticket : tickets.mid(1))
            EXPECT_TRUE(fetcher.wait(ticket).ok);

        EXPECT_EQ(server.requestCount(), 6);
        EXPECT_EQ(server.mostPendingRequests(), perHost) << perHost << " per host";
    }
}

// The n-th request to the host cannot go out before n pauses have passed since the first
// fetch started. Only this lower bound is checked: a busy machine can only make it later.
TEST(ClientSettingsFetchTest, PausesBetweenRequestsToOneHost)
{
    LoopbackHttpServer server;
    server.serveByDefault(LoopbackHttpServer::page(kPage));
    ClientSettings client;
    client.hostPause = 300ms;
    ConcurrentFetcher fetcher(8, withClient(client));

    const auto started = std::chrono::steady_clock::now();
    QList<ConcurrentFetcher::Ticket> tickets;
    for (int i = 0; i < 3; ++i)
        tickets.append(fetcher.start(server.url("/p" + QByteArray::number(i))));
    for (const ConcurrentFetcher::Ticket ticket : tickets)
        EXPECT_TRUE(fetcher.wait(ticket).ok);

    const auto times = server.requestTimes();
    ASSERT_EQ(times.size(), 3);
    for (qsizetype i = 1; i < times.size(); ++i)
        EXPECT_GE(times.at(i) - started, i * 300ms) << "request " << i + 1;
}

} // namespace
