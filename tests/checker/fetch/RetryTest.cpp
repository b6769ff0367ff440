#include "checker/fetch/ConcurrentFetcher.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/Waits.h"

#include <QDateTime>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = LoopbackHttpServer::Reply;
using std::chrono::milliseconds;

namespace {

const QByteArray kPage = "<html>the partner's page, at last</html>";

FetchLimits retrying(milliseconds pause, milliseconds silence = 10000ms)
{
    FetchLimits limits;
    limits.retryPause = pause;
    limits.silenceTimeout = silence;
    return limits;
}

Reply statusWith(const QByteArray& status, const QByteArray& header = {})
{
    Reply reply = LoopbackHttpServer::status(status);
    if (!header.isEmpty())
        reply.headers.append(header);
    return reply;
}

Reply resetReply()
{
    Reply reply;
    reply.reset = true;
    return reply;
}

Reply silentReply()
{
    Reply reply;
    reply.silent = true;
    return reply;
}

Reply cutReply()
{
    Reply reply = LoopbackHttpServer::page(kPage);
    reply.cutAfter = 20; // in the middle of the headers
    return reply;
}

milliseconds gap(const QList<std::chrono::steady_clock::time_point>& times, qsizetype from)
{
    return std::chrono::duration_cast<milliseconds>(times.at(from + 1) - times.at(from));
}

struct FlapCase {
    const char* name;
    Reply failure;
};

void PrintTo(const FlapCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailsTwiceTest : public testing::TestWithParam<FlapCase>
{ };

// A server that fails twice in a way that comes and goes, then answers: the result is the page,
// after three tries.
TEST_P(FailsTwiceTest, GetsThePageAtTheThirdTry)
{
    LoopbackHttpServer server;
    server.serveInTurn("/flaky",
                       {GetParam().failure, GetParam().failure, LoopbackHttpServer::page(kPage)});
    ConcurrentFetcher fetcher(4, retrying(20ms, 400ms));

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/flaky")));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, kPage);
    EXPECT_EQ(result.tries, 3);
    EXPECT_FALSE(result.blocked);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(fetcher.inFlight(), 0);
}

INSTANTIATE_TEST_SUITE_P(
        Failures, FailsTwiceTest,
        testing::Values(FlapCase{"ConnectionReset", resetReply()},
                        FlapCase{"Silence", silentReply()}, FlapCase{"HeadersCutShort", cutReply()},
                        FlapCase{"InternalServerError", statusWith("500 Internal Server Error")},
                        FlapCase{"BadGateway", statusWith("502 Bad Gateway")},
                        FlapCase{"ServiceUnavailable", statusWith("503 Service Unavailable")},
                        FlapCase{"TooManyRequests", statusWith("429 Too Many Requests")}),
        [](const testing::TestParamInfo<FlapCase>& instance) {
            return std::string(instance.param.name);
        });

TEST(RetryTest, GivesUpAfterThreeTriesAndSaysSo)
{
    LoopbackHttpServer server;
    server.serve("/down", resetReply());
    ConcurrentFetcher fetcher(1, retrying(20ms));

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/down")));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.tries, 3);
    EXPECT_TRUE(result.error.endsWith(u" after 3 tries"_s)) << result.error.toStdString();
    EXPECT_EQ(server.requestCount(), 3);
}

struct FinalCase {
    const char* name;
    Reply reply;
    const char* reason;
};

void PrintTo(const FinalCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotRetriedTest : public testing::TestWithParam<FinalCase>
{ };

TEST_P(NotRetriedTest, TriesOnce)
{
    LoopbackHttpServer server;
    server.serveInTurn("/page", {GetParam().reply, LoopbackHttpServer::page(kPage)});
    ConcurrentFetcher fetcher(1, retrying(20ms));

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/page")));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.toStdString(), GetParam().reason);
    EXPECT_EQ(result.tries, 1);
    EXPECT_EQ(server.requestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
        Answers, NotRetriedTest,
        testing::Values(
                FinalCase{"NotFound", statusWith("404 Not Found"), "HTTP 404 Not Found"},
                FinalCase{"Forbidden", statusWith("403 Forbidden"),
                          "blocked by the server (403): it may refuse automated checks; try "
                          "another user agent"},
                // A server that asks to be left alone for an hour is not asked again in this run;
                // it is down for maintenance, not turning robots away.
                FinalCase{"RetryAfterAnHour",
                          statusWith("503 Service Unavailable", "Retry-After: 3600"),
                          "the site is down for maintenance (HTTP 503 Service Unavailable; it asks "
                          "to be tried again in 3600 s)"},
                FinalCase{"RetryAfterTwoMinutes",
                          statusWith("503 Service Unavailable", "Retry-After: 120"),
                          "the site is down for maintenance (HTTP 503 Service Unavailable; it asks "
                          "to be tried again in 120 s)"},
                // A wall's challenge page is a wall, whatever the server says of coming back.
                FinalCase{"ChallengeWithRetryAfter",
                          [] {
                              Reply r = statusWith("503 Service Unavailable", "Retry-After: 120");
                              r.body = "<html><title>Just a moment...</title><script>window."
                                       "_cf_chl_opt={};</script></html>";
                              return r;
                          }(),
                          "blocked by the server (503): it may refuse automated checks; try "
                          "another user agent"},
                FinalCase{"NotImplementedBody",
                          [] {
                              Reply r = statusWith("400 Bad Request");
                              r.body = "<html>try again later</html>";
                              return r;
                          }(),
                          "HTTP 400 Bad Request"}),
        [](const testing::TestParamInfo<FinalCase>& instance) {
            return std::string(instance.param.name);
        });

TEST(RetryTest, DoesNotRetryARefusedConnection)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)) + "/";
    ConcurrentFetcher fetcher(1, retrying(20ms));

    const FetchResult result = fetcher.wait(fetcher.start(url));
    ::close(socket);

    EXPECT_EQ(result.error.toStdString(), "connection refused");
    EXPECT_EQ(result.tries, 1);
}

struct RetryAfterCase {
    const char* name;
    std::function<QByteArray()> value;
    milliseconds least; // the shortest gap the value allows
};

void PrintTo(const RetryAfterCase& c, std::ostream* out)
{
    *out << c.name;
}

class RetryAfterTest : public testing::TestWithParam<RetryAfterCase>
{ };

// The own pause is 20 ms; the server's Retry-After makes the fetcher wait longer before asking
// again. Only the lower bound is checked: a busy machine can only make the gap longer.
TEST_P(RetryAfterTest, WaitsAsLongAsAsked)
{
    LoopbackHttpServer server;
    server.serveInTurn("/busy",
                       {statusWith("503 Service Unavailable", "Retry-After: " + GetParam().value()),
                        LoopbackHttpServer::page(kPage)});
    ConcurrentFetcher fetcher(1, retrying(20ms));

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/busy")));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.tries, 2);
    const auto times = server.requestTimes();
    ASSERT_EQ(times.size(), 2);
    EXPECT_GE(gap(times, 0), GetParam().least);
}

INSTANTIATE_TEST_SUITE_P(
        Values, RetryAfterTest,
        testing::Values(RetryAfterCase{"OneSecond", [] { return QByteArray("1"); }, 1000ms},
                        // An HTTP date two seconds ahead, cut to the second: at least one.
                        RetryAfterCase{"HttpDate",
                                       [] {
                                           return QDateTime::currentDateTimeUtc()
                                                   .addSecs(2)
                                                   .toString(Qt::RFC2822Date)
                                                   .toLatin1();
                                       },
                                       1000ms}),
        [](const testing::TestParamInfo<RetryAfterCase>& instance) {
            return std::string(instance.param.name);
        });

TEST(RetryTest, ThePauseGrows)
{
    LoopbackHttpServer server;
    server.serve("/down", statusWith("502 Bad Gateway"));
    ConcurrentFetcher fetcher(1, retrying(300ms));

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/down")));

    EXPECT_EQ(result.tries, 3);
    const auto times = server.requestTimes();
    ASSERT_EQ(times.size(), 3);
    EXPECT_GE(gap(times, 0), 300ms);
    EXPECT_GE(gap(times, 1), 600ms);
}

// The fetch's total time holds its retries too: with 3 s in all and pauses of 1 s and 2 s, the
// second pause would end at or after the end of the total time, so there is no third try.
TEST(RetryTest, RetriesOnlyWithinTheTotalTime)
{
    LoopbackHttpServer server;
    server.serve("/down", statusWith("500 Internal Server Error"));
    FetchLimits limits = retrying(1000ms);
    limits.totalTimeout = 3000ms;
    ConcurrentFetcher fetcher(1, limits);

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/down")));

    EXPECT_EQ(result.error.toStdString(), "HTTP 500 Internal Server Error after 2 tries");
    EXPECT_EQ(server.requestCount(), 2);
}

// Fetches after a flapping one are not held up by its pause, and each ticket gets its own result:
// the steady pages (on hosts of their own) all arrive while the flapping one still waits for its
// second try.
TEST(RetryTest, OthersGoOnDuringThePause)
{
    LoopbackHttpServer server;
    server.serveInTurn("/flaky",
                       {statusWith("503 Service Unavailable"), LoopbackHttpServer::page(kPage)});
    server.serveByDefault(LoopbackHttpServer::page("<html>a steady page</html>"));
    ConcurrentFetcher fetcher(8, retrying(3000ms));

    const ConcurrentFetcher::Ticket flaky = fetcher.start(server.url("/flaky"));
    QList<ConcurrentFetcher::Ticket> steady;
    for (int i = 0; i < 4; ++i)
        steady.append(fetcher.start("http://p" + QByteArray::number(i) + ".localhost:"
                                    + QByteArray::number(server.port()) + "/steady"));
    for (const ConcurrentFetcher::Ticket ticket : steady) {
        const FetchResult page = fetcher.wait(ticket);
        ASSERT_TRUE(page.ok) << page.error.toStdString();
        EXPECT_EQ(page.body, "<html>a steady page</html>");
        EXPECT_EQ(page.tries, 1);
    }
    // The flaky page's first request may reach the server's count after the steady pages on a
    // busy machine; its second comes only after the pause of 3 s.
    QV_TRY_COMPARE(server.requestCount(), 5, 2500);
    const FetchResult first = fetcher.wait(flaky);

    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.body, kPage);
    EXPECT_EQ(first.tries, 2);
    EXPECT_EQ(server.requestCount(), 6);
}

} // namespace
