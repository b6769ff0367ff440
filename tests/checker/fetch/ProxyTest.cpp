/*
 * Fetches pages from a local HTTP server, through tinyproxy or past it, to check when the proxy is
 * used and whose refusal a failed fetch reports. Each test hands ClientSettings to fetchAll, which
 * runs a ConcurrentFetcher and returns the results in the order of the paths. What happened is
 * then read from up to three places: the results, the proxy's log and the requests the server
 * received. Environment variables have to be set before fetchAll is called.
 */
#include "checker/fetch/ConcurrentFetcher.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/TinyProxy.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

const QString kUser = u"alice"_s;
const QString kPassword = u"s3cret-Pa55"_s;

// Sets environment variables for the length of a test and restores them after.
class Environment
{
public:
    void set(const char* name, const QByteArray& value)
    {
        // Only the pointer to the name is kept, so it must outlive this object; string literals
        // do. The old value has to be read before qputenv replaces it.
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~Environment()
    {
        // Undoing in reverse order makes the oldest saved state win when a variable was set twice:
        // unset, then "a", then "b" goes back to "a" and then to unset.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        // qgetenv returns an empty array both for an unset variable and for an empty one; this
        // flag tells them apart.
        bool wasSet;
    };
    QList<Saved> saved_;
};

bool viaTinyproxy(const QByteArray& request)
{
    // The leading line break ties "via: " to the start of a header line, and lower-casing is
    // needed because header names may come in any case.
    return request.toLower().contains("\r\nvia: ") && request.toLower().contains("tinyproxy");
}

// GoogleTest builds a new fixture for each test, so the exact request counts below cover one
// test's traffic.
class ProxyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, so a machine without a
        // usable proxy reports a skip, not a failure.
        if (!proxy.available())
            GTEST_SKIP() << proxy.error().toStdString();
        server.serveByDefault(LoopbackHttpServer::page("<html>a page behind the proxy</html>"));
    }

    QList<FetchResult> fetchAll(const ClientSettings& client, const QList<QByteArray>& paths)
    {
        FetchLimits limits;
        limits.client = client;
        // A single try keeps the counts exact; a repeated request would add a second line to the
        // proxy's log.
        limits.tries = 1;
        ConcurrentFetcher fetcher(4, limits);
        // All fetches are started before the first wait, so they can overlap. Waiting in ticket
        // order keeps result i with path i, whichever finishes first.
        QList<ConcurrentFetcher::Ticket> tickets;
        for (const QByteArray& path : paths)
            tickets.append(fetcher.start(server.url(path)));
        QList<FetchResult> results;
        for (const ConcurrentFetcher::Ticket ticket : tickets)
            results.append(fetcher.wait(ticket));
        return results;
    }

    ClientSettings givenProxy(const QString& password) const
    {
        ClientSettings client;
        client.proxy = ClientSettings::Proxy::Given;
        client.proxyUrl = proxy.url();
        client.proxyUser = kUser;
        client.proxyPassword = password;
        return client;
    }

    TinyProxy proxy{kUser, kPassword};
    LoopbackHttpServer server;
};

TEST_F(ProxyTest, EveryRequestGoesThroughTheGivenProxy)
{
    const QList<QByteArray> paths = {"/one", "/two", "/three"};

    const QList<FetchResult> results = fetchAll(givenProxy(kPassword), paths);

    for (const FetchResult& result : results) {
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.body, "<html>a page behind the proxy</html>");
    }
    // A client asks a proxy with the full URL in the request line, not just the path, so the log
    // is expected to show server.url(path).
    QStringList expected;
    for (const QByteArray& path : paths)
        expected.append(u"GET "_s + QString::fromUtf8(server.url(path)) + u" HTTP/1.0"_s);
    QStringList logged = proxy.loggedRequests();
    // Overlapping fetches can reach the proxy in any order, so both lists are sorted. Comparing
    // whole lists also catches an extra or repeated request.
    logged.sort();
    expected.sort();
    EXPECT_EQ(logged, expected);
    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    for (const QByteArray& request : requests)
        EXPECT_TRUE(viaTinyproxy(request)) << request.toStdString();
}

TEST_F(ProxyTest, WithoutCredentialsTheProxyRefuses)
{
    ClientSettings client = givenProxy({});
    // With the user name cleared as well as the password, no credentials are left in the settings.
    client.proxyUser.clear();

    const QList<FetchResult> results = fetchAll(client, {"/page"});

    // value(0) yields a default FetchResult if the list is empty, where an index would be out of
    // range.
    EXPECT_FALSE(results.value(0).ok);
    EXPECT_FALSE(results.value(0).blocked);
    EXPECT_EQ(results.value(0).error.toStdString(),
              "the proxy asks for a user name and password (HTTP 407 Proxy Authentication "
              "Required): set proxy_user and proxy_password");
    // One request in the proxy's log and none at the server show that the refusal came from the
    // proxy itself.
    EXPECT_EQ(proxy.loggedRequests().size(), 1);
    EXPECT_EQ(server.requestCount(), 0);
}

// tinyproxy answers a wrong password with 401 rather than 407; either way the site is not asked.
TEST_F(ProxyTest, AWrongPasswordNeverReachesTheSite)
{
    const QList<FetchResult> results = fetchAll(givenProxy(u"wrong"_s), {"/page"});

    EXPECT_FALSE(results.value(0).ok);
    // The proxy's refusal is no wall of the site's.
    EXPECT_FALSE(results.value(0).blocked);
    // The status alone does not decide: this 401 comes from the proxy and is not blocked, while
    // the site's 401 in the next test is.
    EXPECT_EQ(results.value(0).error.toStdString(),
              "the proxy refused the credentials (HTTP 401 Unauthorized): check proxy_user and "
              "proxy_password");
    EXPECT_EQ(proxy.loggedRequests().size(), 1);
    EXPECT_EQ(server.requestCount(), 0);
}

// The site's own 401, relayed by the proxy, is the site's wall.
TEST_F(ProxyTest, TheSitesOwnRefusalThroughTheProxyIsTheSitesWall)
{
    server.serve("/members", LoopbackHttpServer::status("401 Unauthorized"));

    const QList<FetchResult> results = fetchAll(givenProxy(kPassword), {"/members"});

    EXPECT_TRUE(results.value(0).blocked) << results.value(0).error.toStdString();
    // The error text alone must also be recognised as a block, in agreement with the flag.
    EXPECT_TRUE(isBlockedReason(results.value(0).error));
    EXPECT_EQ(server.requestCount(), 1);
}

// The environment names the proxy, the settings its user name and password.
TEST_F(ProxyTest, TheEnvironmentsProxyGetsTheSettingsCredentials)
{
    Environment environment;
    environment.set("http_proxy", proxy.url().toUtf8());
    // Both spellings are overridden, since a value inherited from the shell could exempt the
    // server's address and send the fetch straight to it.
    environment.set("no_proxy", "");
    environment.set("NO_PROXY", "");
    ClientSettings client;
    client.proxy = ClientSettings::Proxy::Environment;
    client.proxyUser = kUser;
    client.proxyPassword = kPassword;

    const QList<FetchResult> results = fetchAll(client, {"/env"});

    ASSERT_TRUE(results.value(0).ok) << results.value(0).error.toStdString();
    EXPECT_TRUE(viaTinyproxy(server.requests().value(0)));
}

TEST_F(ProxyTest, TheEnvironmentsProxyIsUsedWhenAskedFor)
{
    Environment environment;
    const QByteArray withCredentials = "http://" + kUser.toUtf8() + ':' + kPassword.toUtf8() + '@'
            + proxy.url().mid(7).toUtf8();
    environment.set("http_proxy", withCredentials);
    environment.set("no_proxy", "");
    environment.set("NO_PROXY", "");
    ClientSettings client;
    client.proxy = ClientSettings::Proxy::Environment;

    const QList<FetchResult> results = fetchAll(client, {"/env"});

    ASSERT_TRUE(results.value(0).ok) << results.value(0).error.toStdString();
    EXPECT_EQ(proxy.loggedRequests(),
              QStringList{u"GET "_s + QString::fromUtf8(server.url("/env")) + u" HTTP/1.0"_s});
    EXPECT_TRUE(viaTinyproxy(server.requests().value(0)));
}

TEST_F(ProxyTest, TheEnvironmentsNoProxyGoesStraight)
{
    Environment environment;
    environment.set("http_proxy", proxy.url().toUtf8());
    // This matches the server's host, so the proxy named just above is passed over.
    environment.set("no_proxy", "127.0.0.1");
    ClientSettings client;
    client.proxy = ClientSettings::Proxy::Environment;

    const QList<FetchResult> results = fetchAll(client, {"/straight"});

    ASSERT_TRUE(results.value(0).ok) << results.value(0).error.toStdString();
    EXPECT_TRUE(proxy.loggedRequests().isEmpty());
    EXPECT_FALSE(viaTinyproxy(server.requests().value(0)));
}

// Without a proxy in the settings the environment's is not used: the proxy sees nothing.
TEST_F(ProxyTest, NoProxyIgnoresTheEnvironment)
{
    Environment environment;
    // A working proxy is named here, so the empty log below shows that default settings leave it
    // unused.
    environment.set("http_proxy", proxy.url().toUtf8());

    const QList<FetchResult> results = fetchAll(ClientSettings(), {"/direct"});

    ASSERT_TRUE(results.value(0).ok) << results.value(0).error.toStdString();
    EXPECT_TRUE(proxy.loggedRequests().isEmpty());
    EXPECT_FALSE(viaTinyproxy(server.requests().value(0)));
}

} // namespace
