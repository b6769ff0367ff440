/*
 * Runs a ConcurrentFetcher against an HTTP server on the loopback interface and checks how a
 * wall's answer comes back: whether it counts as blocked, with what reason, and after how many
 * requests. Each WallCase pairs a reply, built by answer(), with the expected outcome, whose text
 * mostly comes from wall(). The parameterised test serves that reply at one path, fetches it and
 * compares the result and the server's count. A last test takes the same route with an ordinary
 * page, which has to arrive whole.
 */
#include "checker/fetch/ConcurrentFetcher.h"
#include "fixtures/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = LoopbackHttpServer::Reply;

namespace {

// Served under 403, 503, 200 and 404 to show what the status changes: the first three are blocked,
// while the 404 stays a plain HTTP error.
const QByteArray kChallengePage
        = "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>"
          "<noscript>Enable JavaScript and cookies to continue</noscript>"
          "<script src=\"/cdn-cgi/challenge-platform/h/g/orchestrate/chl_page/v1\"></script>"
          "</body></html>";

// Served with 200 and no header of a wall, so the body is the only sign. Its form has nothing to
// fill in but the captcha, unlike the contact form in the last test.
const QByteArray kCaptchaForm
        = "<html><head><title>Security check</title><script src=\"https://js.hcaptcha.com/1/"
          "api.js\"></script></head><body><p>Please verify you are human.</p><form method=\"post"
          "\"><div class=\"h-captcha\" data-sitekey=\"10000000-ffff\"></div><input type=\"submit"
          "\"></form></body></html>";

const QByteArray kIncapsulaPage
        = "<html><head><META NAME=\"ROBOTS\" CONTENT=\"NOINDEX, NOFOLLOW\"></head><body><iframe "
          "id=\"main-iframe\" src=\"/_Incapsula_Resource?CWUDNSAI=24&incident_id=0-123\">Request "
          "unsuccessful. Incapsula incident ID: 0-123456789</iframe></body></html>";

const QByteArray kAwsWafPage
        = "<html><head><script src=\"https://0a1b.token.awswaf.com/0a1b/e4f5/challenge.js\">"
          "</script></head><body><script>window.gokuProps = {\"key\":\"AQID\"};</script>"
          "</body></html>";

// Builds the reply to serve. The optional header is one whole line without its line end, such as
// "cf-mitigated: challenge".
Reply answer(const QByteArray& status, const QByteArray& body, const QByteArray& header = {})
{
    Reply reply;
    reply.status = status;
    reply.headers = {QByteArrayLiteral("Content-Type: text/html")};
    // An empty header means none and is kept out of the list, since a blank line ends the header
    // section in HTTP.
    if (!header.isEmpty())
        reply.headers.append(header);
    reply.body = body;
    return reply;
}

// The reason for a wall that was asked once: wall("403") gives "blocked by the server (403): it
// may refuse ...". It is compared whole with the fetcher's error, so a change of wording there has
// to be made here too.
QString wall(const char* by)
{
    return u"blocked by the server (%1): it may refuse automated checks; try another user agent"_s
            .arg(QLatin1StringView(by));
}

struct WallCase {
    const char* name;
    Reply reply;
    // Expected both of the result's flag and of isBlockedReason, which is given only the error
    // text.
    bool blocked;
    QString reason;
    // Requests the server must have counted, the first included: 1 means no retry, 3 means two
    // retries.
    int tries;
};

void PrintTo(const WallCase& c, std::ostream* out)
{
    *out << c.name;
}

class BotWallTest : public testing::TestWithParam<WallCase>
{ };

// A wall is named as such and not asked again when retrying cannot help: a challenge page wants
// a browser, not a second robot's visit.
TEST_P(BotWallTest, TellsAWallFromAnError)
{
    // Declared before the fetcher, so it is destroyed after it and outlives any use the fetcher
    // makes of it.
    LoopbackHttpServer server;
    server.serve("/page", GetParam().reply);
    FetchLimits limits;
    // Keeps the pauses between tries short for the case that is asked three times.
    limits.retryPause = 20ms;
    ConcurrentFetcher fetcher(1, limits);

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/page")));

    EXPECT_FALSE(result.ok);
    // Holds for the 200 answers too: the wall's page must not be passed on as if it were the page
    // asked for.
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_EQ(result.blocked, GetParam().blocked);
    EXPECT_EQ(isBlockedReason(result.error), GetParam().blocked);
    EXPECT_EQ(result.error, GetParam().reason);
    EXPECT_EQ(server.requestCount(), GetParam().tries);
}

// The status decides the reason and the tries. A 503 with a recognised wall page is asked once,
// but one with 3 MiB of "x" is tried three times and has a reason of its own, while a 403 with the
// same bytes is final at once. Where 200, 202 or 405 comes with a wall, the reason says
// "challenge" in place of the code.
INSTANTIATE_TEST_SUITE_P(
        Answers, BotWallTest,
        testing::Values(
                WallCase{"ForbiddenChallengeHeader",
                         answer("403 Forbidden", kChallengePage, "cf-mitigated: challenge"), true,
                         wall("403"), 1},
                WallCase{"UnavailableChallengePage",
                         answer("503 Service Unavailable", kChallengePage), true, wall("503"), 1},
                WallCase{"OkButChallenge",
                         answer("200 OK", "<html>checking your browser</html>",
                                "CF-Mitigated: Challenge"),
                         true, wall("challenge"), 1},
                WallCase{"ForbiddenHugeBody",
                         answer("403 Forbidden", QByteArray(3 * 1024 * 1024, 'x')), true,
                         wall("403"), 1},
                WallCase{"UnavailableHugeBody",
                         answer("503 Service Unavailable", QByteArray(3 * 1024 * 1024, 'x')), true,
                         u"blocked by the server (503) after 3 tries: it may refuse automated "
                         u"checks; try another user agent"_s,
                         3},
                // A wall's page the stock phrases miss is not asked again either.
                WallCase{"UnavailableIncapsulaPage",
                         answer("503 Service Unavailable", kIncapsulaPage), true, wall("503"), 1},
                WallCase{"OkCaptchaForm", answer("200 OK", kCaptchaForm), true, wall("challenge"),
                         1},
                WallCase{"OkJustAMoment", answer("200 OK", kChallengePage), true, wall("challenge"),
                         1},
                WallCase{"OkIncapsulaRequestUnsuccessful", answer("200 OK", kIncapsulaPage), true,
                         wall("challenge"), 1},
                WallCase{"AcceptedAwsWafChallenge",
                         answer("202 Accepted", kAwsWafPage, "x-amzn-waf-action: challenge"), true,
                         wall("challenge"), 1},
                WallCase{"AwsWafCaptchaAnswer",
                         answer("405 Method Not Allowed", "<html><body></body></html>",
                                "x-amzn-waf-action: captcha"),
                         true, wall("challenge"), 1},
                WallCase{"NotFoundWithChallengeWords", answer("404 Not Found", kChallengePage),
                         false, u"HTTP 404 Not Found"_s, 1},
                WallCase{"Unauthorized", answer("401 Unauthorized", "<html>log in</html>"), true,
                         wall("401"), 1}),
        [](const testing::TestParamInfo<WallCase>& instance) {
            return std::string(instance.param.name);
        });

// A contact page that embeds a captcha among its fields and links is the page asked for.
TEST(BotWallTest, AnOrdinaryPageWithACaptchaInItsContactFormIsAPage)
{
    const QByteArray contact
            = "<html><head><script src=\"https://www.google.com/recaptcha/api.js\"></script>"
              "</head><body><a href=\"/\">Home</a><form><input name=\"name\"><textarea "
              "name=\"message\"></textarea><p>Confirm you are not a robot:</p><div "
              "class=\"g-recaptcha\"></div><input type=\"submit\"></form></body></html>";
    LoopbackHttpServer server;
    server.serve("/contact", answer("200 OK", contact));
    ConcurrentFetcher fetcher(1, FetchLimits());

    const FetchResult result = fetcher.wait(fetcher.start(server.url("/contact")));

    // ASSERT stops here on failure and prints the fetcher's reason, as the checks below mean
    // little without a page.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.blocked);
    EXPECT_EQ(result.body, contact);
}

} // namespace
