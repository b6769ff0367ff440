// A run's robots.txt files over more hosts than it keeps: the oldest that no verdict waits for
// are let go and fetched again when a partner comes up on their host, and every verdict still
// hears what its host's file says.
#include "checker/run/RunCaches.h"
#include "checker/fetch/ConcurrentFetcher.h"
#include "fixtures/LoopbackHttpServer.h"

#include <QUrl>
#include <chrono>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A judged verdict with a link on page /links/x of a host.
PartnerVerdict linkedVerdict(const QString& host, quint16 port)
{
    PartnerVerdict verdict;
    verdict.pageAddress = u"http://%1:%2/links/x"_s.arg(host).arg(port).toUtf8();
    verdict.link.made = true;
    verdict.link.count = 1;
    return verdict;
}

// What the run does with a verdict: asks, waits until what it needs is known, notes it.
QString robotsSaidTo(RunCaches& caches, ConcurrentFetcher& fetcher, PartnerVerdict verdict)
{
    caches.askAboutLink(verdict);
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!caches.known(verdict) && std::chrono::steady_clock::now() < giveUp)
        fetcher.pump(100ms);
    caches.note(verdict);
    return verdict.link.robots;
}

qsizetype robotsRequests(const LoopbackHttpServer& server, const QString& host)
{
    qsizetype count = 0;
    for (const QByteArray& request : server.requests()) {
        if (request.contains("GET /robots.txt")
            && request.toLower().contains((u"host: "_s + host).toUtf8()))
            ++count;
    }
    return count;
}

} // namespace

TEST(RunCaches, RobotsFilesBeyondThoseKeptAreLetGoAndFetchedAgain)
{
    LoopbackHttpServer server;
    server.serve("/robots.txt", LoopbackHttpServer::page("User-agent: *\nDisallow: /links/\n"));
    ConcurrentFetcher fetcher(4);
    RunCaches caches(FetchLimits(), 2);
    caches.begin(fetcher);
    const QString blocked = u"blocked by robots.txt (Disallow: /links/)"_s;
    // Three hosts with two kept: the first is let go when the third comes, the second when the
    // first comes again; the third, still kept, is not fetched again.
    for (const char* host :
         {"a.localhost", "b.localhost", "c.localhost", "a.localhost", "c.localhost"}) {
        EXPECT_EQ(robotsSaidTo(caches, fetcher,
                               linkedVerdict(QString::fromLatin1(host), server.port())),
                  blocked)
                << host;
    }
    caches.end();
    EXPECT_EQ(robotsRequests(server, u"a.localhost"_s), 2);
    EXPECT_EQ(robotsRequests(server, u"b.localhost"_s), 1);
    EXPECT_EQ(robotsRequests(server, u"c.localhost"_s), 1);
}

// A file some verdict still waits for is kept, whatever the bound: it is let go only once noted.
TEST(RunCaches, ARobotsFileAVerdictWaitsForIsKept)
{
    LoopbackHttpServer server;
    server.serve("/robots.txt", LoopbackHttpServer::page("User-agent: *\nDisallow: /links/\n"));
    ConcurrentFetcher fetcher(4);
    RunCaches caches(FetchLimits(), 1);
    caches.begin(fetcher);
    PartnerVerdict first = linkedVerdict(u"a.localhost"_s, server.port());
    caches.askAboutLink(first); // asked, not yet noted
    const QString second
            = robotsSaidTo(caches, fetcher, linkedVerdict(u"b.localhost"_s, server.port()));
    EXPECT_EQ(second, u"blocked by robots.txt (Disallow: /links/)"_s);
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!caches.known(first) && std::chrono::steady_clock::now() < giveUp)
        fetcher.pump(100ms);
    caches.note(first);
    caches.end();
    EXPECT_EQ(first.link.robots, u"blocked by robots.txt (Disallow: /links/)"_s);
    EXPECT_EQ(robotsRequests(server, u"a.localhost"_s), 1);
}
