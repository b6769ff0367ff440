#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/TinyProxy.h"
#include "store/history/CheckHistory.h"
#include "store/settings/Settings.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using Reply = LoopbackHttpServer::Reply;

// The tool's check on the real web: retries, bot walls, the client settings of quorvane.ini and
// the options that override them.
namespace {
// My site is a loopback address where nothing listens, so that the proxy, which looks names up
// itself, has none to look up.
const QByteArray kFoundPage
        = "<html><body>Partner of <a href=\"http://127.0.0.1:9/\">Me Example</a></body></html>";
const QString kBlocked
        = u"blocked by the server (403): it may refuse automated checks; try another user agent"_s;
const QByteArray kClassicAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT\r\n";

// The requests the server read for one path.
qsizetype requestsFor(const LoopbackHttpServer& server, const QByteArray& path)
{
    const QList<QByteArray> requests = server.requests();
    return std::ranges::count_if(requests, [&](const QByteArray& request) {
        return request.startsWith("GET " + path + " ");
    });
}

// A site that turns the classic user agent away and serves every other one.
Reply wallAgainstTheClassicAgent(const QByteArray& request)
{
    if (request.contains(kClassicAgent))
        return LoopbackHttpServer::status("403 Forbidden");
    return LoopbackHttpServer::page(kFoundPage);
}

class CliWebCheck : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }

    void add(const QString& name, const QByteArray& path)
    {
        TableSql::addPartner(folder.path(), name, QString::fromUtf8(server.url(path)),
                             u"Me Example"_s, u"<a href=\"http://127.0.0.1:9/\">Me Example</a>"_s);
    }

    CliRun check(const QStringList& options = {})
    {
        return CliRun::in(folder.path(),
                          QStringList{u"check"_s, u"--format"_s, u"json"_s} + options);
    }

    void saveSettings(const std::function<void(ClientSettings&)>& change)
    {
        ClientSettings client;
        change(client);
        Settings::save(folder.path(), client);
    }

    TestFolder folder;
    LoopbackHttpServer server;
};

TEST_F(CliWebCheck, ABotWallIsBlockedWithTheClassicAgentAndPassedWithAnother)
{
    server.respond("/walled", wallAgainstTheClassicAgent);
    add(u"walled"_s, "/walled");

    const CliRun classic = check();
    ASSERT_EQ(classic.jsonLines().size(), 1) << classic.err.toStdString();
    const QJsonObject blocked = classic.jsonLines().first();
    EXPECT_EQ(blocked[u"status"_s].toInt(), 6);
    EXPECT_TRUE(blocked[u"blocked"_s].toBool());
    EXPECT_EQ(blocked[u"error"_s].toString(), kBlocked);
    EXPECT_EQ(classic.exitCode, 1);

    // Through the option, and through the settings file.
    const CliRun option = check({u"--user-agent"_s, u"browser"_s});
    ASSERT_EQ(option.exitCode, 0) << option.err.toStdString();
    EXPECT_FALSE(option.jsonLines().value(0)[u"blocked"_s].toBool());
    EXPECT_EQ(option.jsonLines().value(0)[u"status"_s].toInt(), 2);

    saveSettings([](ClientSettings& client) { client.userAgent = ClientSettings::ownUserAgent(); });
    const CliRun file = check();
    ASSERT_EQ(file.exitCode, 0) << file.err.toStdString();
    EXPECT_EQ(file.jsonLines().value(0)[u"status"_s].toInt(), 2);
    // The option overrides the file for one run.
    const CliRun overridden = check({u"--user-agent"_s, u"classic"_s});
    EXPECT_TRUE(overridden.jsonLines().value(0)[u"blocked"_s].toBool());

    const QList<QByteArray> requests = server.pageRequests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_TRUE(requests.at(1).contains("User-Agent: Mozilla/5.0 (X11; Linux x86_64"));
    EXPECT_TRUE(requests.at(2).contains("User-Agent: Quorvane/1.6\r\n"));
    EXPECT_TRUE(requests.at(3).contains(kClassicAgent));
}

// A partner whose link was there and whose page is now behind a wall is not lost: nothing is
// missing, nothing is notified, and the report counts it apart.
TEST_F(CliWebCheck, ABlockedPartnerIsNeverLost)
{
    server.serve("/walled", LoopbackHttpServer::page(kFoundPage));
    server.serve("/gone", LoopbackHttpServer::status("404 Not Found"));
    add(u"a walled"_s, "/walled");
    add(u"b gone"_s, "/gone");
    ASSERT_EQ(check().jsonLines().value(0)[u"status"_s].toInt(), 2);

    server.serve("/walled", LoopbackHttpServer::status("403 Forbidden"));
    // No session bus: a notification would have to be tried, and its failure said on stderr.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus");
    const CliRun walled = check({u"--notify"_s});
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    const QJsonObject line = walled.jsonLines().value(0);
    EXPECT_TRUE(line[u"blocked"_s].toBool());
    EXPECT_EQ(line[u"previous_status"_s].toInt(), 2);
    EXPECT_TRUE(line[u"lost_since"_s].isNull());
    EXPECT_FALSE(walled.jsonLines().value(1)[u"blocked"_s].toBool());
    EXPECT_TRUE(walled.err.isEmpty()) << walled.err.toStdString();
    const QList<HistoryEntry> kept
            = CheckHistory(folder.path(), CheckHistory::Mode::Read).recent(u"a walled"_s, 5);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_FALSE(kept.last().found.has_value());
    EXPECT_EQ(kept.last().reason, kBlocked);

    const QString file = folder.filePath(u"links.html"_s);
    ASSERT_EQ(CliRun::in(folder.path(), {u"report"_s, file}).exitCode, 0);
    const QByteArray page = folder.readFile(u"links.html"_s);
    for (const char* count : {"id=\"blocked-count\">1<", "id=\"failed-count\">1<",
                              "id=\"missing-count\">0<", "id=\"newly-lost-count\">0<"})
        EXPECT_TRUE(page.contains(count)) << count;
    EXPECT_TRUE(page.contains("could not be checked: blocked"));
}

// Walls that answer with a success status: their pages are told by what they carry.
struct SuccessWall {
    const char* name;
    Reply reply;
};

void PrintTo(const SuccessWall& wall, std::ostream* out)
{
    *out << wall.name;
}

Reply wallReply(const QByteArray& status, const QByteArray& body, const QByteArray& header = {})
{
    Reply reply = LoopbackHttpServer::page(body);
    reply.status = status;
    if (!header.isEmpty())
        reply.headers.append(header);
    return reply;
}

class CliSuccessWallCheck : public CliWebCheck, public ::testing::WithParamInterface<SuccessWall>
{ };

// The partner found on the run before meets the wall: it is blocked, with one request and no
// second look, and neither lost nor newly lost.
TEST_P(CliSuccessWallCheck, AWallThatAnswersWithSuccessIsBlockedNotLost)
{
    server.serve("/links", LoopbackHttpServer::page(kFoundPage));
    add(u"walled"_s, "/links");
    ASSERT_EQ(check().jsonLines().value(0)[u"status"_s].toInt(), 2);

    server.serve("/links", GetParam().reply);
    const CliRun walled = check();

    const QJsonObject line = walled.jsonLines().value(0);
    EXPECT_TRUE(line[u"blocked"_s].toBool()) << walled.out.toStdString();
    EXPECT_EQ(line[u"status"_s].toInt(), 6);
    EXPECT_TRUE(line[u"lost_since"_s].isNull());
    EXPECT_EQ(server.pageRequests().size(), 2);
    const QList<HistoryEntry> kept
            = CheckHistory(folder.path(), CheckHistory::Mode::Read).recent(u"walled"_s, 5);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_FALSE(kept.last().found.has_value());
}

INSTANTIATE_TEST_SUITE_P(
        Walls, CliSuccessWallCheck,
        testing::Values(
                SuccessWall{"CaptchaForm",
                            wallReply("200 OK",
                                      "<html><head><title>Are you a robot?</title></head><body>"
                                      "<p>Please verify you are human.</p><form><div "
                                      "class=\"g-recaptcha\" data-sitekey=\"6Le\"></div><input "
                                      "type=\"submit\"></form></body></html>")},
                SuccessWall{"JustAMoment",
                            wallReply("200 OK",
                                      "<html><head><title>Just a moment...</title></head><body>"
                                      "<noscript>Enable JavaScript and cookies to continue"
                                      "</noscript><script>window._cf_chl_opt={cType:'managed'};"
                                      "</script></body></html>")},
                SuccessWall{"IncapsulaRequestUnsuccessful",
                            wallReply("200 OK",
                                      "<html><body><iframe src=\"/_Incapsula_Resource?CWUDNSAI=24"
                                      "\">Request unsuccessful. Incapsula incident ID: 0-1"
                                      "</iframe></body></html>")},
                SuccessWall{"AwsWafChallenge",
                            wallReply("202 Accepted",
                                      "<html><head><script src=\"/challenge.js\"></script></head>"
                                      "<body></body></html>",
                                      "x-amzn-waf-action: challenge")}),
        [](const testing::TestParamInfo<SuccessWall>& instance) {
            return std::string(instance.param.name);
        });

// Ways a links page goes away, each with the words its loss is told in.
struct GoneCase {
    const char* name;
    std::function<Reply(const LoopbackHttpServer&)> reply;
    QString words;
};

void PrintTo(const GoneCase& gone, std::ostream* out)
{
    *out << gone.name;
}

class CliGonePage : public CliWebCheck, public ::testing::WithParamInterface<GoneCase>
{ };

// Found, then gone twice: the second run looks again on a fresh connection and tells the loss
// in its own words, in the verdict, the history and the report; the third run keeps it lost,
// since the same time, and not newly.
TEST_P(CliGonePage, AGonePageIsLostAfterASecondLookAndStaysLost)
{
    server.serve("/", LoopbackHttpServer::page("<html><body>Welcome home</body></html>"));
    server.serve("/links", LoopbackHttpServer::page(kFoundPage));
    add(u"moved away"_s, "/links");
    ASSERT_EQ(check().jsonLines().value(0)[u"status"_s].toInt(), 2);

    server.serve("/links", GetParam().reply(server));
    const CliRun second = check();
    const QJsonObject lost = second.jsonLines().value(0);
    EXPECT_EQ(lost[u"status"_s].toInt(), 1) << second.out.toStdString();
    EXPECT_TRUE(lost[u"error"_s].isNull());
    EXPECT_FALSE(lost[u"blocked"_s].toBool());
    EXPECT_EQ(lost[u"gone"_s].toString(), GetParam().words);
    EXPECT_FALSE(lost[u"lost_since"_s].isNull());
    EXPECT_EQ(requestsFor(server, "/links"), 3); // the first run's, and two in the second
    const QList<HistoryEntry> kept
            = CheckHistory(folder.path(), CheckHistory::Mode::Read).recent(u"moved away"_s, 5);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.last().found, false);
    EXPECT_TRUE(kept.last().confirmed);
    EXPECT_EQ(kept.last().reason, GetParam().words);
    const QString file = folder.filePath(u"links.html"_s);
    ASSERT_EQ(CliRun::in(folder.path(), {u"report"_s, file}).exitCode, 0);
    const QByteArray page = folder.readFile(u"links.html"_s);
    for (const char* count :
         {"id=\"newly-lost-count\">1<", "id=\"missing-count\">1<", "id=\"failed-count\">0<"})
        EXPECT_TRUE(page.contains(count)) << count;
    // The words up to an apostrophe, which the report writes as a character reference.
    EXPECT_TRUE(page.contains(GetParam().words.section(u'\'', 0, 0).toUtf8()));

    const CliRun third = check();
    const QJsonObject still = third.jsonLines().value(0);
    EXPECT_EQ(still[u"status"_s].toInt(), 1) << third.out.toStdString();
    EXPECT_EQ(still[u"gone"_s].toString(), GetParam().words);
    EXPECT_EQ(still[u"lost_since"_s], lost[u"lost_since"_s]);
    ASSERT_EQ(CliRun::in(folder.path(), {u"report"_s, file}).exitCode, 0);
    EXPECT_TRUE(folder.readFile(u"links.html"_s).contains("id=\"newly-lost-count\">0<"));
}

INSTANTIATE_TEST_SUITE_P(
        Ways, CliGonePage,
        testing::Values(GoneCase{"NotFound",
                                 [](const LoopbackHttpServer&) {
                                     return LoopbackHttpServer::status("404 Not Found");
                                 },
                                 u"the page is gone: 404"_s},
                        GoneCase{"Gone",
                                 [](const LoopbackHttpServer&) {
                                     return LoopbackHttpServer::status("410 Gone");
                                 },
                                 u"the page is gone: 410"_s},
                        GoneCase{"RedirectToTheHomePage",
                                 [](const LoopbackHttpServer& site) {
                                     return LoopbackHttpServer::redirect(site.url("/"));
                                 },
                                 u"the page is gone: it leads to the site's home page"_s}),
        [](const testing::TestParamInfo<GoneCase>& instance) {
            return std::string(instance.param.name);
        });

// A page gone on the first look and back on the second is found: one look is not a loss.
TEST_F(CliWebCheck, APageGoneOnceAndBackOnTheSecondLookIsFound)
{
    server.serve("/links", LoopbackHttpServer::page(kFoundPage));
    add(u"flapping"_s, "/links");
    ASSERT_EQ(check().jsonLines().value(0)[u"status"_s].toInt(), 2);

    server.serveInTurn(
            "/links",
            {LoopbackHttpServer::status("404 Not Found"), LoopbackHttpServer::page(kFoundPage)});
    const QJsonObject line = check().jsonLines().value(0);

    EXPECT_EQ(line[u"status"_s].toInt(), 2);
    EXPECT_TRUE(line[u"gone"_s].isNull());
    EXPECT_TRUE(line[u"lost_since"_s].isNull());
}

// A server error after a find is no page gone: it could not be read, and nothing is lost.
TEST_F(CliWebCheck, AServerErrorAfterAFindIsOnlyNotRead)
{
    server.serve("/links", LoopbackHttpServer::page(kFoundPage));
    add(u"troubled"_s, "/links");
    ASSERT_EQ(check().jsonLines().value(0)[u"status"_s].toInt(), 2);

    server.serve("/links", LoopbackHttpServer::status("500 Internal Server Error"));
    const QJsonObject line = check().jsonLines().value(0);

    EXPECT_EQ(line[u"status"_s].toInt(), 6);
    EXPECT_TRUE(line[u"error"_s].toString().startsWith(u"HTTP 500 Internal Server Error"_s))
            << line[u"error"_s].toString().toStdString();
    EXPECT_TRUE(line[u"gone"_s].isNull());
    EXPECT_TRUE(line[u"lost_since"_s].isNull());
}

// A partner never judged whose page answers 404 could not be read: its link may never have been
// there, and its address may be mistyped.
TEST_F(CliWebCheck, APageGoneAtTheFirstCheckIsOnlyNotRead)
{
    server.serve("/links", LoopbackHttpServer::status("404 Not Found"));
    add(u"new"_s, "/links");

    const QJsonObject line = check().jsonLines().value(0);

    EXPECT_EQ(line[u"status"_s].toInt(), 6);
    EXPECT_EQ(line[u"error"_s].toString(), u"HTTP 404 Not Found"_s);
    EXPECT_TRUE(line[u"gone"_s].isNull());
    EXPECT_EQ(requestsFor(server, "/links"), 1);
}

// A page that fails twice and then answers is found, and the verdicts stay in table order.
TEST_F(CliWebCheck, AFlappingPageIsFoundInItsTurn)
{
    server.serveInTurn("/b",
                       {LoopbackHttpServer::status("503 Service Unavailable"),
                        LoopbackHttpServer::status("502 Bad Gateway"),
                        LoopbackHttpServer::page(kFoundPage)});
    server.serve("/a", LoopbackHttpServer::page(kFoundPage));
    server.serve("/c", LoopbackHttpServer::page(kFoundPage));
    add(u"a steady"_s, "/a");
    add(u"b flapping"_s, "/b");
    add(u"c steady"_s, "/c");

    const CliRun run = check();

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList names;
    for (const QJsonObject& line : run.jsonLines()) {
        names.append(line[u"name"_s].toString());
        EXPECT_EQ(line[u"status"_s].toInt(), 2) << line[u"name"_s].toString().toStdString();
    }
    EXPECT_EQ(names, (QStringList{u"a steady"_s, u"b flapping"_s, u"c steady"_s}));
    EXPECT_EQ(server.pageRequestCount(), 5);
}

TEST_F(CliWebCheck, TheProxyOptionSendsEveryRequestThroughTheProxyAndNeverShowsThePassword)
{
    TinyProxy proxy(u"alice"_s, u"pr0xy-Secret"_s);
    if (!proxy.available())
        GTEST_SKIP() << proxy.error().toStdString();
    server.serveByDefault(LoopbackHttpServer::page(kFoundPage));
    add(u"a partner"_s, "/a");
    add(u"b partner"_s, "/b");
    const QString withCredentials = u"http://alice:pr0xy-Secret@127.0.0.1:%1"_s.arg(proxy.port());

    const CliRun run = check({u"--proxy"_s, withCredentials});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList logged = proxy.loggedRequests();
    const qsizetype firstRun = logged.size();
    // robots.txt, read once for the host, and the page the partners' link points to (which the
    // proxy cannot reach, so it answers with a server error and the fetch tries again) go
    // through the proxy like the pages.
    const QString target = u"GET http://127.0.0.1:9/ HTTP/1.0"_s;
    EXPECT_TRUE(logged.contains(target)) << logged.join(u'\n').toStdString();
    logged.removeAll(target);
    logged.sort();
    EXPECT_EQ(logged,
              (QStringList{u"GET "_s + QString::fromUtf8(server.url("/a")) + u" HTTP/1.0"_s,
                           u"GET "_s + QString::fromUtf8(server.url("/b")) + u" HTTP/1.0"_s,
                           u"GET "_s + QString::fromUtf8(server.url("/robots.txt"))
                                   + u" HTTP/1.0"_s}));
    EXPECT_FALSE(run.out.contains("pr0xy-Secret"));
    EXPECT_FALSE(run.err.contains("pr0xy-Secret"));

    // The same from the settings file; a wrong password is not shown either.
    saveSettings([&](ClientSettings& client) {
        client.proxy = ClientSettings::Proxy::Given;
        client.proxyUrl = proxy.url();
        client.proxyUser = u"alice"_s;
        client.proxyPassword = u"pr0xy-Secret"_s;
    });
    const CliRun fromFile = check();
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_EQ(proxy.loggedRequests().size(), 2 * firstRun);
    const CliRun wrong
            = check({u"--proxy"_s, u"http://alice:Wrong-Secret@127.0.0.1:%1"_s.arg(proxy.port())});
    // The proxy refused every page: nothing was checked, which is a failure, not a result.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("no partner's page could be read")) << wrong.err.toStdString();
    EXPECT_EQ(server.requestCount(), 6);
    for (const QByteArray& output : {wrong.out, wrong.err}) {
        EXPECT_FALSE(output.contains("Wrong-Secret"));
        EXPECT_FALSE(output.contains("pr0xy-Secret"));
    }
    // The proxy refused the credentials: no wall of the site's, and no user agent to change.
    const QJsonObject refused = wrong.jsonLines().value(0);
    EXPECT_FALSE(refused[u"blocked"_s].toBool());
    EXPECT_TRUE(refused[u"error"_s].toString().startsWith(u"the proxy refused the credentials"_s))
            << refused[u"error"_s].toString().toStdString();
}

// quorvane.ini takes the proxy's credentials in its address, as --proxy does, and keeps the file
// its owner's alone.
TEST_F(CliWebCheck, ASettingsFileWithTheCredentialsInTheProxyAddressIsUsedAndKeptPrivate)
{
    TinyProxy proxy(u"alice"_s, u"pr0xy-Secret"_s);
    if (!proxy.available())
        GTEST_SKIP() << proxy.error().toStdString();
    server.serveByDefault(LoopbackHttpServer::page(kFoundPage));
    add(u"a partner"_s, "/a");
    folder.writeFile(u"quorvane.ini"_s,
                     u"[client]\nproxy=http://alice:pr0xy-Secret@127.0.0.1:%1\n"_s.arg(proxy.port())
                             .toUtf8());
    QFile file(folder.filePath(u"quorvane.ini"_s));
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    | QFile::ReadOther));

    const CliRun run = check();

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(proxy.loggedRequests().contains(u"GET "_s + QString::fromUtf8(server.url("/a"))
                                                + u" HTTP/1.0"_s));
    EXPECT_FALSE(run.out.contains("pr0xy-Secret"));
    EXPECT_FALSE(run.err.contains("pr0xy-Secret"));
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

struct UsageCase {
    const char* name;
    QStringList options;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.name;
}

class CliClientOptions : public CliWebCheck, public ::testing::WithParamInterface<UsageCase>
{ };

TEST_P(CliClientOptions, RefusesAValueThatCannotBeUsed)
{
    add(u"a partner"_s, "/a");

    const CliRun run = check(GetParam().options);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(GetParam().message)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("t0p-secret")) << run.err.toStdString();
    EXPECT_EQ(server.requestCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
        Options, CliClientOptions,
        testing::Values(
                UsageCase{"PerHostZero", {u"--per-host"_s, u"0"_s}, "--per-host takes a number"},
                UsageCase{"PerHostWord", {u"--per-host"_s, u"two"_s}, "--per-host takes a number"},
                UsageCase{"PauseNegative", {u"--host-pause"_s, u"-1"_s}, "--host-pause takes"},
                UsageCase{"PauseTooLong", {u"--host-pause"_s, u"61"_s}, "--host-pause takes"},
                UsageCase{"HeaderWithoutColon",
                          {u"--header"_s, u"Accept-Language de"_s},
                          "--header: 'Accept-Language de' is not a header line"},
                UsageCase{"HeaderHost",
                          {u"--header"_s, u"Host: elsewhere.example"_s},
                          "--header: the Host header cannot be set"},
                UsageCase{"ProxyScheme",
                          {u"--proxy"_s, u"ftp://proxy.example:21"_s},
                          "--proxy: the proxy address must begin with"},
                UsageCase{"ProxyWithoutHost",
                          {u"--proxy"_s, u"http://user:t0p-secret@"_s},
                          "--proxy: the proxy address is not of the form"},
                UsageCase{"EmptyUserAgent",
                          {u"--user-agent"_s, u" "_s},
                          "--user-agent: the user agent is empty"}),
        [](const testing::TestParamInfo<UsageCase>& instance) {
            return std::string(instance.param.name);
        });

TEST_F(CliWebCheck, ASettingsFileWithAFaultStopsTheCheck)
{
    add(u"a partner"_s, "/a");
    folder.writeFile(u"quorvane.ini"_s, "[client]\nper_host=100\nhttp_version=3\n");

    const CliRun run = check();

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("quorvane.ini: per_host: '100' is not a number from 1 to 16; "
                                 "http_version: '3' is neither 1.0 nor newest"))
            << run.err.toStdString();
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
