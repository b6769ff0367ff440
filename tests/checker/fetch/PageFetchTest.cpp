/*
 * Fetches pages one at a time from a loopback HTTP server through ConcurrentFetcher and checks
 * both ends: the FetchResult the caller gets and the raw requests the server recorded. A test
 * registers its replies with serve(), fetches, and then compares the body, status, error text and
 * number of tries with what was served. The fixture shares one server and one fetcher between its
 * helpers; tests that need other limits build a local fetcher against the same server. Error texts
 * are compared whole, so a suffix such as "after 3 tries", or its absence, also shows whether a
 * failure was tried again.
 */
#include "checker/fetch/ConcurrentFetcher.h"
#include "checker/fetch/PartnerAddress.h"
#include "fixtures/LoopbackHttpServer.h"

#include <QTemporaryFile>
#include <algorithm>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = LoopbackHttpServer::Reply;

namespace {

// The request line and header lines of a raw request, without their line ends.
QList<QByteArray> headerLines(const QByteArray& request)
{
    // Without a blank line indexOf() gives -1, left() then returns nothing, and the list holds a
    // single empty line, so a truncated request fails the comparisons instead of passing by
    // chance.
    QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    // Splitting at the line feed leaves a carriage return on each line, which would defeat the
    // exact count() comparisons of the tests.
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

// Header names are case-insensitive in HTTP, so both sides are lowered before comparing.
bool hasHeader(const QByteArray& request, const char* name)
{
    // The colon belongs to the prefix so that a longer name does not match: "Accept" must not be
    // found in "Accept-Encoding: gzip".
    const QByteArray prefix = QByteArray(name) + ':';
    const QList<QByteArray> lines = headerLines(request);
    return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
        return line.toLower().startsWith(prefix.toLower());
    });
}

// A socket bound to a loopback port but not listening: connecting to it is refused.
class ClosedPort
{
public:
    ClosedPort()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port asks the system for any free one, which getsockname() reads back after
        // the bind.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Both the size given to bind() and, for getsockname(), the room available on entry and
        // the size written on return.
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        // The port is in network byte order in the address and must be turned round before it is
        // printed in a URL.
        port_ = ntohs(address.sin_port);
    }
    // The socket stays open as long as the object lives: while it is bound, no other program is
    // handed the port and starts listening there. Keep the object alive until the fetch has ended.
    ~ClosedPort() { ::close(socket_); }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(port_) + '/'; }

private:
    int socket_ = -1;
    quint16 port_ = 0;
};

// One page through the program's own fetch path, waited for on its own.
FetchResult fetchPage(ConcurrentFetcher& fetcher, const QByteArray& address)
{
    // Blocks until the ticket just started has its result, so a test can look at the server's
    // requests right afterwards.
    return fetcher.wait(fetcher.start(address));
}

// The run's limits with short pauses between tries, so tests of other things do not wait for
// the retries of answers that are tried again.
FetchLimits quickRetries(FetchLimits limits = {})
{
    // Nothing but the pause is changed, so limits passed in stay in force: the 300 ms silence
    // limit of a test below still applies, as does the default number of tries.
    limits.retryPause = 20ms;
    return limits;
}

// Every test fetches through a ConcurrentFetcher with one job, the way a run of one job does.
class PageFetchTest : public testing::Test
{
protected:
    FetchResult get(const QByteArray& address) { return fetchPage(fetcher, address); }

    // Goes through partnerAddress() first, so the conversion of a partner field to an address is
    // tested along with the fetch; get() takes its address as it stands.
    FetchResult fetchField(const QByteArray& path)
    {
        return get(partnerAddress(QString::fromUtf8(server.partnerField(path))));
    }

    // Serves /chain/0 .. /chain/<hops - 1> as redirects, each to the next, and /chain/<hops>
    // as the page.
    void serveChain(int hops, const QByteArray& page)
    {
        // With 15 hops, /chain/0 to /chain/14 redirect and /chain/15 is the page, which makes 16
        // requests for a fetch that follows them all. With 0 hops the loop does nothing and
        // /chain/0 is the page itself.
        for (int i = 0; i < hops; ++i)
            server.serve("/chain/" + QByteArray::number(i),
                         LoopbackHttpServer::redirect(
                                 server.url("/chain/" + QByteArray::number(i + 1))));
        server.serve("/chain/" + QByteArray::number(hops), LoopbackHttpServer::page(page));
    }

    // Declared before the fetcher, hence destroyed after it: transfers still under way when a test
    // ends have their server until the fetcher is gone.
    LoopbackHttpServer server;
    ConcurrentFetcher fetcher{1, quickRetries()};
};

// A failed fetch must hand out no part of a page, even when some of the body had arrived. The
// reason is compared exactly, including any count of tries at its end.
void expectFailure(const FetchResult& result, const QString& reason)
{
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_EQ(result.error, reason);
}

TEST_F(PageFetchTest, SendsTheFixedRequest)
{
    server.serve("/links.html?id=7", LoopbackHttpServer::page("<html>partner page</html>"));

    const FetchResult result = fetchField("/links.html?id=7");

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // An assertion that stops the test, since constFirst() below needs a list that is not empty.
    ASSERT_EQ(server.requestCount(), 1);
    const QByteArray request = server.requests().constFirst();
    const QList<QByteArray> lines = headerLines(request);
    EXPECT_EQ(lines.value(0), "GET /links.html?id=7 HTTP/1.0");
    EXPECT_EQ(lines.count("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT"), 1);
    EXPECT_EQ(lines.count("Accept: text/html, */*"), 1);
    EXPECT_EQ(lines.count("Host: www.localhost:" + QByteArray::number(server.port())), 1);
    // The exact counts above would miss a second line with the same name but another value, such
    // as a libcurl default sent beside the header set here. Counting by name alone finds it.
    for (const char* header : {"Accept", "User-Agent", "Host"})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const QByteArray& line) {
                                    return line.startsWith(QByteArray(header) + ':');
                                }),
                  1)
                << header;
    EXPECT_FALSE(hasHeader(request, "Cookie"));
    // Asking for no encoding goes with handing out bodies as received: the body tests below expect
    // even a gzip label to change nothing.
    EXPECT_FALSE(hasHeader(request, "Accept-Encoding"));
    EXPECT_FALSE(hasHeader(request, "Authorization"));
    // A GET carries no body, so nothing may follow the blank line that ends its headers.
    EXPECT_TRUE(request.endsWith("\r\n\r\n"));
}

TEST_F(PageFetchTest, KeepsNoCookies)
{
    // The cookie comes with a redirect, so it could return in two ways: in the same fetch when the
    // redirect is followed, and in a later fetch on the same fetcher.
    Reply setter = LoopbackHttpServer::redirect(server.url("/after"));
    setter.headers.append("Set-Cookie: session=abc; Path=/");
    server.serve("/set", setter);
    server.serve("/after", LoopbackHttpServer::page("<html>after the cookie</html>"));

    ASSERT_TRUE(get(server.url("/set")).ok);
    ASSERT_TRUE(get(server.url("/after")).ok);

    const QList<QByteArray> requests = server.requests();
    // /set, then /after through the redirect, then /after fetched directly.
    ASSERT_EQ(requests.size(), 3);
    for (const QByteArray& request : requests)
        EXPECT_FALSE(hasHeader(request, "Cookie")) << request.toStdString();
}

TEST_F(PageFetchTest, IgnoresProxyEnvironment)
{
    // A proxy that refuses connections: if the fetch heeded one of the variables it would fail,
    // instead of quietly arriving by a detour.
    const ClosedPort proxy;
    const char* variables[]
            = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* variable : variables)
        qputenv(variable, proxy.url());
    server.serve("/", LoopbackHttpServer::page("<html>direct</html>"));

    const FetchResult result = get(server.url("/"));

    // The environment belongs to the whole process, so the variables are removed before the
    // checks, and nothing between setting and removing them may leave the test early. Other tests
    // would otherwise run with the dead proxy set.
    for (const char* variable : variables)
        qunsetenv(variable);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(server.requestCount(), 1);
}

// The name becomes part of the test's name, so it must be unique in its table and made of letters
// and digits.
struct BodyCase {
    const char* name;
    Reply reply;
};

Reply withHeader(const QByteArray& body, const QByteArray& header)
{
    Reply reply = LoopbackHttpServer::page(body);
    reply.headers.append(header);
    return reply;
}

// Without a length the client learns where the body ends from the closing of the connection. The
// size tests use this too, because no header then announces a page that is too long.
Reply withoutLength(const QByteArray& body)
{
    Reply reply = LoopbackHttpServer::page(body);
    reply.contentLength = false;
    return reply;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const BodyCase& c, std::ostream* out)
{
    *out << c.name;
}

class BodyTest : public PageFetchTest, public testing::WithParamInterface<BodyCase>
{ };

TEST_P(BodyTest, ReturnsTheBodyAsReceived)
{
    const Reply& reply = GetParam().reply;
    server.serve("/page", reply);

    const FetchResult result = fetchField("/page");

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, reply.body);
    // The status text starts with its three-digit code: "204 No Content" gives 204.
    EXPECT_EQ(result.httpStatus, reply.status.left(3).toLong());
    EXPECT_TRUE(result.error.isEmpty());
}

// The length is given because the data contains zero bytes, at the first of which a plain C string
// would end.
const QByteArray kGzipBytes("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\xCB\x48\xCD\xC9\xC9\x07\x00",
                            17);

// BinaryBytes holds a zero byte and a blank line, neither of which may end the body; its length of
// 10 is counted by hand and must follow any change to the literal. The Latin-1 literal is split
// before the "e", which would otherwise be read as one more digit of the hex escape. The two
// labelled cases check that a header describing the content does not make the fetcher convert it.
INSTANTIATE_TEST_SUITE_P(
        Bodies, BodyTest,
        testing::Values(BodyCase{"NineBytes", LoopbackHttpServer::page("123456789")},
                        BodyCase{"TenBytes", LoopbackHttpServer::page("1234567890")},
                        BodyCase{"Empty", LoopbackHttpServer::page({})},
                        BodyCase{"NoContent",
                                 [] {
                                     Reply r;
                                     r.status = "204 No Content";
                                     return r;
                                 }()},
                        BodyCase{"BinaryBytes",
                                 LoopbackHttpServer::page(QByteArray("a\0b\xFF\xFE\r\n\r\nz", 10))},
                        BodyCase{"GzipLabelledNotDecoded",
                                 withHeader(kGzipBytes, "Content-Encoding: gzip")},
                        BodyCase{"Latin1LabelledNotConverted",
                                 withHeader("<p>Gr\xFC\xDF"
                                            "e &amp; &uuml;</p>",
                                            "Content-Type: text/html; charset=iso-8859-1")},
                        BodyCase{"EndsAtClose", withoutLength(QByteArray(5000, 'x') + "end")}),
        [](const testing::TestParamInfo<BodyCase>& instance) {
            return std::string(instance.param.name);
        });

TEST_F(PageFetchTest, FollowsFifteenRedirects)
{
    serveChain(15, "<html>the final page</html>");

    const FetchResult result = get(server.url("/chain/0"));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, "<html>the final page</html>");
    EXPECT_EQ(result.httpStatus, 200);
    // Fifteen redirects and the final page.
    EXPECT_EQ(server.requestCount(), 16);
}

TEST_F(PageFetchTest, RefusesTheSixteenthRedirect)
{
    serveChain(16, "<html>the final page</html>");

    const FetchResult result = get(server.url("/chain/0"));

    expectFailure(result, u"too many redirects"_s);
    // /chain/0 to /chain/15 are all asked for and all answer with a redirect; the one in the last
    // answer is not followed. The count equals that of the successful test above, so the check for
    // /chain/16 below is what tells the two apart.
    EXPECT_EQ(server.requestCount(), 16);
    const QList<QByteArray> requests = server.requests();
    EXPECT_FALSE(std::any_of(requests.begin(), requests.end(),
                             [](const QByteArray& r) { return r.startsWith("GET /chain/16 "); }));
}

TEST_F(PageFetchTest, FollowsARedirectToHttps)
{
    // The server speaks no TLS, so the fetch fails, but only after libcurl opened a TLS session.
    server.serve("/",
                 LoopbackHttpServer::redirect(
                         "https://127.0.0.1:" + QByteArray::number(server.port()) + "/secure"));

    const FetchResult result = get(server.url("/"));

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    const QList<QByteArray> requests = server.requests();
    // The redirect and a single TLS attempt, whose opening bytes the server records as if they
    // were a request. The size is asserted before at(1) is read.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).at(0), '\x16') << "expected a TLS handshake record";
}

// What a scheme outside http and https is refused with, before any connection is made.
QString unsupportedProtocol()
{
    // Taken from the libcurl in use, so the tests do not depend on the wording of one release.
    return QString::fromUtf8(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
}

class RefusedSchemeTest : public PageFetchTest, public testing::WithParamInterface<const char*>
{
protected:
    // The port and the file name exist only at run time, so the parameters carry the words PORT
    // and FILE in their place. PORT becomes the port of the running server, where a wrongly
    // allowed connection would be accepted rather than refused.
    QByteArray target() const
    {
        QByteArray location(GetParam());
        location.replace("PORT", QByteArray::number(server.port()));
        location.replace("FILE", secret.fileName().toUtf8());
        return location;
    }

    void SetUp() override
    {
        // The file has no name until it is opened, and target() needs that name. A failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(secret.open());
        secret.write("a local secret that must never become a page");
        // Puts the text on disk, so that a fetch which did read the file would return a body and
        // be noticed.
        secret.flush();
    }

    QTemporaryFile secret;
};

TEST_P(RefusedSchemeTest, RefusesARedirectToIt)
{
    server.serve("/", LoopbackHttpServer::redirect(target()));

    const FetchResult result = get(server.url("/"));

    expectFailure(result, unsupportedProtocol());
    // The redirect itself is the one request; its target is not contacted.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_P(RefusedSchemeTest, RefusesItAsAnAddress)
{
    const FetchResult result = get(target());

    expectFailure(result, unsupportedProtocol());
    EXPECT_EQ(server.requestCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, RefusedSchemeTest,
                         testing::Values("ftp://127.0.0.1:PORT/page", "file://FILE",
                                         "dict://127.0.0.1:PORT/d", "gopher://127.0.0.1:PORT/1",
                                         "telnet://127.0.0.1:PORT"));

// The status line is given without the HTTP version, and its first three characters are also the
// status expected in the result. The defaults describe an answer that is final at the first try
// and is not taken as a block.
struct StatusCase {
    QByteArray statusLine;
    const char* reason;
    int tries = 1;
    bool blocked = false;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.statusLine.toStdString();
}

class StatusTest : public PageFetchTest, public testing::WithParamInterface<StatusCase>
{ };

TEST_P(StatusTest, FailsOutside2xx)
{
    server.serve("/page", LoopbackHttpServer::status(GetParam().statusLine));

    const FetchResult result = fetchField("/page");

    expectFailure(result, QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(result.httpStatus, GetParam().statusLine.left(3).toLong());
    // The fetcher's own count and the server's must agree: a retry that was counted but not sent,
    // or sent but not counted, fails one of the two.
    EXPECT_EQ(result.tries, GetParam().tries);
    EXPECT_EQ(server.requestCount(), GetParam().tries);
    EXPECT_EQ(result.blocked, GetParam().blocked);
}

// Among these statuses 429 and the 5xx ones are tried three times, the others once; 401, 403, 429
// and 503 are reported as blocked. The odd phrases in "403 Verboten" and "599 Odd" do not appear
// in the expected reasons, so the wording must not be copied from the server: 599 is named by its
// number alone.
INSTANTIATE_TEST_SUITE_P(
        Statuses, StatusTest,
        testing::Values(StatusCase{"404 Not Found", "HTTP 404 Not Found"},
                        StatusCase{"410 Gone", "HTTP 410 Gone"},
                        StatusCase{"500 Internal Server Error",
                                   "HTTP 500 Internal Server Error after 3 tries", 3},
                        StatusCase{"502 Bad Gateway", "HTTP 502 Bad Gateway after 3 tries", 3},
                        StatusCase{"401 Unauthorized",
                                   "blocked by the server (401): it may refuse automated checks; "
                                   "try another user agent",
                                   1, true},
                        StatusCase{"403 Verboten",
                                   "blocked by the server (403): it may refuse automated checks; "
                                   "try another user agent",
                                   1, true},
                        StatusCase{"429 Too Many Requests",
                                   "blocked by the server (429) after 3 tries: it may refuse "
                                   "automated checks; try another user agent",
                                   3, true},
                        StatusCase{"503 Service Unavailable",
                                   "blocked by the server (503) after 3 tries: it may refuse "
                                   "automated checks; try another user agent",
                                   3, true},
                        StatusCase{"599 Odd", "HTTP 599 after 3 tries", 3},
                        StatusCase{"304 Not Modified", "HTTP 304 Not Modified"},
                        StatusCase{"300 Multiple Choices", "HTTP 300 Multiple Choices"}));

// One try, so that the test shows the run's own limit on silence without waiting for it three
// times; the retries of a silent server are shown with a shorter limit below.
TEST_F(PageFetchTest, GivesUpOnASilentServerAfterTenSeconds)
{
    // Limits not named here keep their defaults, so the 10 s in the expected reason are the
    // default silence limit.
    ConcurrentFetcher once(1, FetchLimits{.tries = 1});
    Reply silent;
    silent.silent = true;
    server.serve("/silent", silent);

    // Written out because fetchField() would use the fixture's fetcher, which makes three tries.
    const FetchResult result
            = fetchPage(once, partnerAddress(QString::fromUtf8(server.partnerField("/silent"))));

    expectFailure(result, u"timed out after 10 s without data"_s);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(PageFetchTest, GivesUpOnASilenceInTheMiddleOfAPage)
{
    ConcurrentFetcher impatient(1, quickRetries(FetchLimits{.silenceTimeout = 300ms}));
    Reply stalling;
    // Announces 27 bytes and sends 6. As the connection is then held open, neither the end of the
    // page nor a closed connection can end the read, and the silence limit has to.
    stalling.raw = "HTTP/1.0 200 OK\r\nContent-Length: 27\r\n\r\n<html>";
    stalling.holdOpen = true;
    server.serve("/stall", stalling);

    expectFailure(fetchPage(impatient, server.url("/stall")),
                  u"timed out after 300 ms without data after 3 tries"_s);
    // The silence is measured anew for each try, so the test takes about three times 300 ms and
    // the short pauses between.
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(PageFetchTest, WaitsForASlowButSteadyServer)
{
    // Silence is measured between header lines and body chunks, so the longest header line
    // (20 bytes, 0.4 s) must arrive well within the limit while the whole answer takes longer.
    ConcurrentFetcher patient(1, FetchLimits{.silenceTimeout = 3000ms});
    Reply trickling;
    // The body has 6 + 200 + 7 = 213 bytes, which at 20 ms a byte take over 4 s: longer than the 3
    // s allowed for silence, though no single gap comes near that limit.
    trickling.body = "<html>" + QByteArray(200, 's') + "</html>";
    trickling.trickle = 20ms;
    server.serve("/trickle", trickling);

    const FetchResult result = fetchPage(patient, server.url("/trickle"));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, trickling.body);
}

TEST_F(PageFetchTest, GivesUpOnAPageThatTakesTooLong)
{
    ConcurrentFetcher impatient(1, FetchLimits{.totalTimeout = 500ms});
    // 400 bytes at 20 ms each would take 8 s, far beyond the 500 ms allowed.
    Reply trickling = LoopbackHttpServer::page(QByteArray(400, 'x'));
    trickling.trickle = 20ms; // steady data, so only the overall limit can end it
    server.serve("/slow", trickling);

    // The reason has no count of tries: the total limit ends the fetch for good, whereas a silence
    // is tried again.
    expectFailure(fetchPage(impatient, server.url("/slow")), u"timed out after 500 ms"_s);
}

TEST_F(PageFetchTest, WaitsForALateAnswer)
{
    // The delay of 300 ms before the answer is a tenth of the silence allowed, so a busy machine
    // has room to spare.
    ConcurrentFetcher patient(1, FetchLimits{.silenceTimeout = 3000ms});
    Reply late = LoopbackHttpServer::page("<html>worth the wait</html>");
    late.delay = 300ms;
    server.serve("/late", late);

    const FetchResult result = fetchPage(patient, server.url("/late"));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, "<html>worth the wait</html>");
}

TEST_F(PageFetchTest, ReportsARefusedConnection)
{
    const ClosedPort closed;

    // No count of tries in the reason here either: a refused connection is reported after the
    // first one.
    expectFailure(get(closed.url()), u"connection refused"_s);
}

struct SizeCase {
    const char* name;
    Reply reply;
    bool ok;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SizeLimitTest : public PageFetchTest, public testing::WithParamInterface<SizeCase>
{ };

TEST_P(SizeLimitTest, RefusesPagesOverTheLimit)
{
    // The limit is inclusive: 4000 bytes pass and 4001 fail.
    ConcurrentFetcher limited(1, FetchLimits{.maxPageBytes = 4000});
    server.serve("/page", GetParam().reply);
    server.serve("/small", LoopbackHttpServer::page("<html>small page</html>"));

    const FetchResult result = fetchPage(limited, server.url("/page"));

    if (GetParam().ok) {
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.body, GetParam().reply.body);
    } else {
        // The body must be empty here, although thousands of bytes may have been read before the
        // limit was passed.
        expectFailure(result, u"page too large"_s);
    }
    // The next fetch on the same fetcher starts afresh.
    const FetchResult next = fetchPage(limited, server.url("/small"));
    EXPECT_TRUE(next.ok) << next.error.toStdString();
    EXPECT_EQ(next.body, "<html>small page</html>");
}

// The cases without a length can be caught only by counting bytes as they arrive. One passes the
// limit by a single byte, the other by many times its size.
INSTANTIATE_TEST_SUITE_P(
        Sizes, SizeLimitTest,
        testing::Values(
                SizeCase{"AtTheLimit", LoopbackHttpServer::page(QByteArray(4000, 'a')), true},
                SizeCase{"OneOver", LoopbackHttpServer::page(QByteArray(4001, 'a')), false},
                SizeCase{"OneOverWithoutLength", withoutLength(QByteArray(4001, 'a')), false},
                SizeCase{"FarOverWithoutLength", withoutLength(QByteArray(300000, 'a')), false}),
        [](const testing::TestParamInfo<SizeCase>& instance) {
            return std::string(instance.param.name);
        });

struct BrokenCase {
    const char* name;
    Reply reply;
    const char* reason = nullptr; // nullptr: any reason libcurl gives
};

void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.name;
}

// The bytes are the whole answer, so a status line, headers or blank line are there only if the
// caller writes them.
Reply rawReply(const QByteArray& bytes)
{
    Reply reply;
    reply.raw = bytes;
    return reply;
}

// The page's headers take 64 bytes, its body 29.
Reply cutReply(qsizetype bytes)
{
    Reply reply = LoopbackHttpServer::page("<html>a page cut short</html>");
    // Counted from the start of the status line: 7 ends inside that line, 30 inside the headers,
    // and 70 leaves the first 70 - 64 = 6 bytes of the body, "<html>". A change to the page's
    // headers moves these points.
    reply.cutAfter = bytes;
    return reply;
}

class BrokenAnswerTest : public PageFetchTest, public testing::WithParamInterface<BrokenCase>
{ };

TEST_P(BrokenAnswerTest, FailsWithAReason)
{
    server.serve("/page", GetParam().reply);

    const FetchResult result = get(server.url("/page"));

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
    // Rows without a reason leave the wording to libcurl and ask only that there is one.
    if (GetParam().reason)
        EXPECT_EQ(result.error, QString::fromUtf8(GetParam().reason));
    else
        EXPECT_FALSE(result.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
        Answers, BrokenAnswerTest,
        testing::Values(BrokenCase{"Nothing", cutReply(0)},
                        BrokenCase{"HalfAStatusLine", cutReply(7)},
                        BrokenCase{"HeadersCutShort", cutReply(30),
                                   "response headers cut short after 3 tries"},
                        BrokenCase{"HeadersWithoutBlankLine",
                                   rawReply("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"),
                                   "response headers cut short after 3 tries"},
                        BrokenCase{"HalfAPage", cutReply(70)},
                        BrokenCase{"NotHttp", rawReply("garbage garbage\r\n\r\nmore garbage")},
                        BrokenCase{"BadStatusLine",
                                   rawReply("HTTP/1.0 abc\r\n\r\n<html>0123456789</html>")},
                        BrokenCase{"BinaryNoise",
                                   rawReply(QByteArray("\x00\x01\x02\xFF\xFE\r\n\r\n", 8))}),
        [](const testing::TestParamInfo<BrokenCase>& instance) {
            return std::string(instance.param.name);
        });

// The suffix is a QByteArray rather than a C string so that it can hold a zero byte.
struct ForbiddenCase {
    const char* name;
    QByteArray suffix;
};

void PrintTo(const ForbiddenCase& c, std::ostream* out)
{
    *out << c.name;
}

class ForbiddenCharacterTest : public PageFetchTest,
                               public testing::WithParamInterface<ForbiddenCase>
{ };

TEST_P(ForbiddenCharacterTest, NeverReachesTheServer)
{
    server.serve("/ok", LoopbackHttpServer::page("<html>the good page</html>"));

    // The character follows "/a", so an address cut off at it would still be a valid request for
    // /a and would show up in the server's list.
    const FetchResult bad = fetchField("/a" + GetParam().suffix);
    // A good fetch afterwards shows the server was listening all along.
    const FetchResult good = fetchField("/ok");

    expectFailure(bad, u"address contains control characters or blanks"_s);
    ASSERT_TRUE(good.ok) << good.error.toStdString();
    const QList<QByteArray> requests = server.requests();
    // The request for /ok is the only one: the bad address was refused before anything was sent,
    // not shortened or escaped and then fetched.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.constFirst().startsWith("GET /ok HTTP/1.0\r\n"));
}

// The Nul case gives its length of 2, since a C string would end at once and leave an empty
// suffix. Sent as it stands, the HeaderInjection suffix would end the request line and add a
// header line of its own.
INSTANTIATE_TEST_SUITE_P(Characters, ForbiddenCharacterTest,
                         testing::Values(ForbiddenCase{"Blank", " b"}, ForbiddenCase{"Tab", "\tb"},
                                         ForbiddenCase{"HeaderInjection", "\r\nX-Injected: 1"},
                                         ForbiddenCase{"LineFeed", "\n"},
                                         ForbiddenCase{"Delete", "\x7F"},
                                         ForbiddenCase{"StartOfHeading", "\x01"},
                                         ForbiddenCase{"Escape", "\x1B[2J"},
                                         ForbiddenCase{"Nul", QByteArray("\0b", 2)}),
                         [](const testing::TestParamInfo<ForbiddenCase>& instance) {
                             return std::string(instance.param.name);
                         });

} // namespace
