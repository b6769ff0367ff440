/*
 * Runs SiteSearch against small sites on loopback servers and checks both what it reports and
 * which requests the servers saw. A test sets up pages on the partner server, builds a target and
 * options through the fixture, calls run() and reads the outcome: pages found, stop reason,
 * request count and a sentence for the user. The exact list of requested paths is often the real
 * check, since it shows the order of the search and that nothing was read twice. Pages have to be
 * served before run(), which returns with the finished outcome. The robots.txt refusals share one
 * parameterised test driven by a table.
 */
#include "checker/find/SiteSearch.h"
#include "FindSites.h"
#include "checker/fetch/PartnerAddress.h"
#include "fixtures/LoopbackHttpServer.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture object for every test, so both servers start with no pages from
// another test and with request counts at zero.
class SiteSearchTest : public testing::Test
{
protected:
    // The old path is turned into the partner field of the running server and then into an
    // address, so the search begins from the same form of input in each test. A page counts as
    // found through the text "Acme Widgets" or a link to my.localhost; agreedText and myLink tell
    // the two apart.
    SiteSearch::Target target(const QByteArray& oldPath) const
    {
        return {partnerAddress(QString::fromUtf8(partner.partnerField(oldPath))),
                u"Acme Widgets"_s,
                {u"my.localhost"_s}};
    }
    // The default of 300 requests is meant to lie well above what these small sites need, so a
    // search ends for the reason under test and not at the limit. The 20 ms pause keeps the tests
    // quick.
    SiteSearch::Options options(int pages = 300, std::chrono::milliseconds pause = 20ms) const
    {
        SiteSearch::Options options;
        options.maxRequests = pages;
        options.pause = pause;
        return options;
    }
    QByteArray at(const QByteArray& path) const { return FindSites::base(partner) + path; }

    LoopbackHttpServer partner;
    // Stands for a foreign site. Tests hand it to the walk-only site, and a request arriving here
    // would show that the search left the partner's host.
    LoopbackHttpServer elsewhere;
};

TEST_F(SiteSearchTest, FindsTheMovedPageThroughAGzippedSitemapBehindAnIndex)
{
    FindSites::serveMovedLinkSite(partner);
    const SiteSearch::Outcome outcome = SiteSearch(target("/links.html"), options()).run();
    // This has to be an assertion that ends the test, because at(0) below may not be called on an
    // empty list.
    ASSERT_EQ(outcome.found.size(), 1) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.found.at(0).address, at("/partners/2.html"));
    EXPECT_TRUE(outcome.found.at(0).agreedText);
    EXPECT_TRUE(outcome.found.at(0).myLink);
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::Found);
    EXPECT_TRUE(outcome.reason.contains(u"found on "_s + QString::fromUtf8(at("/partners/2.html"))))
            << outcome.reason.toStdString();
    // The page listed with a link word is read right after the sitemaps, before the home page.
    EXPECT_EQ(FindSites::paths(partner),
              (QList<QByteArray>{"/robots.txt", "/sitemap_index.xml", "/sitemaps/pages.xml.gz",
                                 "/partners/2.html"}));
    // The request for robots.txt counts too: robots.txt, the index, the gzipped sitemap and the
    // page make 4.
    EXPECT_EQ(outcome.requests, 4);
}

TEST_F(SiteSearchTest, AllListsEveryPageAndNeverFetchesWhatRobotsTxtForbids)
{
    FindSites::serveMovedLinkSite(partner);
    SiteSearch::Options all = options();
    // With this set, a hit no longer ends the search. The same site that stopped after four
    // requests in the test before is now read on to its end.
    all.all = true;
    const SiteSearch::Outcome outcome = SiteSearch(target("/links.html"), all).run();
    ASSERT_EQ(outcome.found.size(), 2) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.found.at(0).address, at("/partners/2.html"));
    // The agreed text without a link is enough for a page to be listed, so callers have to look at
    // myLink before treating a result as the moved link.
    EXPECT_EQ(outcome.found.at(1).address, at("/about.html"));
    EXPECT_TRUE(outcome.found.at(1).agreedText);
    EXPECT_FALSE(outcome.found.at(1).myLink);
    // The stop value tells how the search ended, not whether the list is empty: having run out of
    // pages it gives NothingFound here, beside two results.
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::NothingFound);
    const QList<QByteArray> paths = FindSites::paths(partner);
    EXPECT_TRUE(paths.contains("/contact.html"));
    EXPECT_FALSE(paths.contains("/private/links.html"));
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_TRUE(outcome.reason.contains(u"robots.txt kept 1 address"_s))
            << outcome.reason.toStdString();
    // Each address once.
    EXPECT_EQ(QSet<QByteArray>(paths.begin(), paths.end()).size(), paths.size());
}

TEST_F(SiteSearchTest, WalksFromTheHomePageLinkWordsFirstAndStaysOnTheHost)
{
    FindSites::serveWalkOnlySite(partner, elsewhere);
    // Whatever path is asked for, this server answers with a link to my.localhost. A search that
    // strayed here could therefore report a hit at a wrong address, besides raising the request
    // count checked at the end.
    elsewhere.serveByDefault(LoopbackHttpServer::page("<a href=\"http://my.localhost/\">x</a>"));
    const SiteSearch::Outcome outcome = SiteSearch(target("/old-links.html"), options()).run();
    ASSERT_EQ(outcome.found.size(), 1) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.found.at(0).address, at("/resources/web-friends.html"));
    EXPECT_FALSE(outcome.found.at(0).agreedText);
    EXPECT_TRUE(outcome.found.at(0).myLink);
    EXPECT_EQ(FindSites::paths(partner),
              (QList<QByteArray>{"/robots.txt", "/sitemap.xml", "/", "/partner-program.html",
                                 "/resources.html", "/resources/web-friends.html"}));
    // Neither a link nor a redirect led the search to another server.
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(SiteSearchTest, PausesBetweenRequestsAndMakesOneAtATime)
{
    FindSites::serveWalkOnlySite(partner, elsewhere);
    constexpr auto pause = 300ms;
    SiteSearch::Outcome outcome = SiteSearch(target("/"), options(300, pause)).run();
    // The timing means something only for a search that ran to its hit, so any other end stops the
    // test here.
    ASSERT_EQ(outcome.stop, SiteSearch::Stop::Found);
    const auto times = partner.requestTimes();
    // Five times give at least four gaps to measure; with fewer than two the loop below would pass
    // without checking anything.
    ASSERT_GE(times.size(), 5);
    // The pause is a floor: each request came at least about that long after the one before
    // (half of it, for the time a request takes to reach the server).
    for (qsizetype i = 1; i < times.size(); ++i)
        EXPECT_GE(times.at(i) - times.at(i - 1), pause / 2) << "request " << i;
    EXPECT_EQ(partner.mostPendingRequests(), 1);
}

TEST_F(SiteSearchTest, StopsAtTheLimitOfRequests)
{
    FindSites::serveWalkOnlySite(partner, elsewhere);
    const SiteSearch::Outcome outcome = SiteSearch(target("/"), options(3)).run();
    // On this site the walk test above reaches the linking page with its sixth request, so a limit
    // of 3 ends the search before it.
    EXPECT_TRUE(outcome.found.isEmpty());
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::LimitReached);
    EXPECT_EQ(outcome.requests, 3);
    // The search's own count and the server's must agree, which shows that robots.txt and the
    // sitemap request are charged against the limit as well.
    EXPECT_EQ(partner.requestCount(), 3);
    EXPECT_TRUE(outcome.reason.contains(u"limit of 3 requests"_s)) << outcome.reason.toStdString();
}

TEST_F(SiteSearchTest, SaysNothingWasFoundWhenEveryPageWasRead)
{
    // Nothing is set up at /robots.txt or /sitemap.xml, yet the search asks for both and then goes
    // on to the home page. The link back from /a.html must not cause a second read of "/".
    partner.serve("/", LoopbackHttpServer::page("<a href=\"/a.html\">a</a>"));
    partner.serve("/a.html", LoopbackHttpServer::page("<a href=\"/\">home</a> nothing here"));
    const SiteSearch::Outcome outcome = SiteSearch(target("/"), options()).run();
    EXPECT_TRUE(outcome.found.isEmpty());
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::NothingFound);
    EXPECT_TRUE(outcome.reason.startsWith(u"nothing found"_s)) << outcome.reason.toStdString();
    EXPECT_EQ(FindSites::paths(partner),
              (QList<QByteArray>{"/robots.txt", "/sitemap.xml", "/", "/a.html"}));
}

// A folder's index page is the folder: "/", "/index.html" and "/links/index.php" against
// "/links/" are read once each.
TEST_F(SiteSearchTest, ReadsAFoldersIndexPageAndTheFolderAsOnePage)
{
    // Of the four links only /links/ leads to a new request. /INDEX.HTM shows that the index name
    // is matched regardless of case, and /links/index.php that the rule holds below the root too.
    partner.serve("/",
                  LoopbackHttpServer::page("<a href=\"/index.html\">home</a> <a "
                                           "href=\"/links/\">links</a> <a "
                                           "href=\"/links/index.php\">links again</a> <a "
                                           "href=\"/INDEX.HTM\">home again</a>"));
    partner.serve("/links/", LoopbackHttpServer::page("<a href=\"/\">home</a> nothing here"));
    const SiteSearch::Outcome outcome = SiteSearch(target("/"), options()).run();
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::NothingFound) << outcome.reason.toStdString();
    EXPECT_EQ(FindSites::paths(partner),
              (QList<QByteArray>{"/robots.txt", "/sitemap.xml", "/", "/links/"}));
}

struct RobotsCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    LoopbackHttpServer::Reply robots;
    QString userAgent;
    SiteSearch::Stop stop;
    // A piece of the expected reason, looked for anywhere in the sentence, so the rest of the
    // wording may change.
    const char* reason;
};

// TEST_P needs a class that is both a test fixture and a source of parameters; deriving from
// SiteSearchTest brings the servers and helpers along.
class SiteSearchRobots : public SiteSearchTest, public testing::WithParamInterface<RobotsCase>
{ };

TEST_P(SiteSearchRobots, FetchesNothingMoreWhenRobotsTxtSaysNo)
{
    const RobotsCase& row = GetParam();
    FindSites::serveWalkOnlySite(partner, elsewhere);
    partner.serve("/robots.txt", row.robots);
    SiteSearch::Options search = options();
    search.limits.client.userAgent = row.userAgent;
    // One try is needed for the ServerError row: a repeated request would put /robots.txt into the
    // path list twice and fail the exact comparison below.
    search.limits.tries = 1;
    const SiteSearch::Outcome outcome = SiteSearch(target("/"), search).run();
    EXPECT_EQ(outcome.stop, row.stop);
    EXPECT_TRUE(outcome.reason.contains(QString::fromUtf8(row.reason)))
            << outcome.reason.toStdString();
    EXPECT_EQ(FindSites::paths(partner), QList<QByteArray>{"/robots.txt"});
}

// The second row allows everyone and forbids only the agent's own group, so it passes only if the
// more specific group wins over "*". The third shows that a robots.txt answered with an error
// counts as a refusal, not as a missing file.
const RobotsCase kRobotsCases[] = {
        {"DisallowAll", LoopbackHttpServer::page("User-agent: *\nDisallow: /\n"),
         ClientSettings::kClassicUserAgent.toString(), SiteSearch::Stop::Robots, "forbids"},
        {"OwnGroupForTheProgramsAgent",
         LoopbackHttpServer::page("User-agent: *\nAllow: /\n\nUser-agent: quorvane\nDisallow: /\n"),
         ClientSettings::ownUserAgent(), SiteSearch::Stop::Robots, "forbids Quorvane"},
        {"ServerError", LoopbackHttpServer::status("500 Internal Server Error"),
         ClientSettings::kClassicUserAgent.toString(), SiteSearch::Stop::Robots,
         "could not be read"},
};

INSTANTIATE_TEST_SUITE_P(Robots, SiteSearchRobots, testing::ValuesIn(kRobotsCases),
                         [](const testing::TestParamInfo<RobotsCase>& row) {
                             // Gives names such as
                             // Robots/SiteSearchRobots.FetchesNothingMoreWhenRobotsTxtSaysNo/ServerError
                             // in place of a bare index.
                             return std::string(row.param.name);
                         });

TEST_F(SiteSearchTest, AnotherAgentsGroupDoesNotStopTheSearch)
{
    FindSites::serveWalkOnlySite(partner, elsewhere);
    // The counterpart to the OwnGroupForTheProgramsAgent row: the same group, but the search keeps
    // the default agent of its options, which the group does not name.
    partner.serve("/robots.txt", LoopbackHttpServer::page("User-agent: quorvane\nDisallow: /\n"));
    const SiteSearch::Outcome outcome = SiteSearch(target("/"), options()).run();
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::Found) << outcome.reason.toStdString();
}

TEST_F(SiteSearchTest, StopsWhenAsked)
{
    FindSites::serveWalkOnlySite(partner, elsewhere);
    int calls = 0;
    // The first callback counts progress reports and the second is asked whether to stop, so the
    // search is told to end from the second report on.
    const SiteSearch::Outcome outcome = SiteSearch(target("/"), options())
                                                .run([&](int, int, const QByteArray&) { ++calls; },
                                                     [&] { return calls >= 2; });
    EXPECT_EQ(outcome.stop, SiteSearch::Stop::Aborted);
    EXPECT_TRUE(outcome.found.isEmpty());
    // An upper bound, not an exact number, because the test does not fix whether a report comes
    // before or after its request.
    EXPECT_LE(partner.requestCount(), 2);
}

} // namespace
