/*
 * Runs the check command over a table of five partners and compares the crawler field of its JSON
 * lines with what each page served. The fixture gives every page one answer for people and one for
 * the crawler, chosen by the request's User-Agent. A test writes its settings first, then runs the
 * check through crawlerWords(), and only then counts the crawler's requests from the server's
 * record.
 */
#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The crawler's second look, against a server that answers by user agent: a link shown to
// people and not to search engines, or the other way, and a site that refuses crawlers.
namespace {
const QByteArray kLink = "<a href=\"http://me.localhost/\">Me Example</a>";
// Built from kLink during static initialization, so kLink must stay defined above it.
const QByteArray kWithLink = "<html><body>Partner of " + kLink + "</body></html>";
const QByteArray kNofollowed
        = "<html><body>Partner of <a rel=\"nofollow\" href=\"http://me.localhost/\">Me "
          "Example</a></body></html>";
const QByteArray kWithout = "<html><body>Partner of Me Example, no link</body></html>";

// Both picks the answer and counts the requests, so the two agree on who is a crawler. The leading
// line break ties the match to the start of a header line.
bool fromCrawler(const QByteArray& request)
{
    return request.contains("\r\nUser-Agent: Mozilla/5.0 (compatible; Googlebot/2.1;");
}

struct Page {
    const char* path;
    QByteArray forPeople;
    QByteArray forCrawler; // empty: the crawler is refused
};

class CrawlerLookRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        // Listed in name order, which the tests' indexes into crawlerWords() rely on: a page added
        // here shifts them and changes the expected counts.
        const QList<Page> pages{
                {"/cloaked", kWithLink, kWithout},   {"/nofollowed", kWithLink, kNofollowed},
                {"/only-bots", kWithout, kWithLink}, {"/refuses", kWithLink, {}},
                {"/same", kWithLink, kWithLink},
        };
        for (const Page& page : pages) {
            // The page is captured by copy, because the list is gone once SetUp() returns and
            // requests come later.
            server.respond(page.path, [page](const QByteArray& request) {
                if (!fromCrawler(request))
                    return LoopbackHttpServer::page(page.forPeople);
                return page.forCrawler.isEmpty() ? LoopbackHttpServer::status("403 Forbidden")
                                                 : LoopbackHttpServer::page(page.forCrawler);
            });
            // Skipping the slash makes the path the partner's name: "/only-bots" becomes
            // "only-bots".
            TableSql::addPartner(folder.path(), QString::fromLatin1(page.path + 1),
                                 QString::fromUtf8(server.partnerField(page.path)), u"Me Example"_s,
                                 QString::fromUtf8(kLink));
        }
    }

    // Each partner's crawler word, "-" for none, in name order.
    QStringList crawlerWords()
    {
        const CliRun run = CliRun::in(folder.path(), {u"check"_s, u"--format"_s, u"json"_s});
        QStringList said;
        for (const QJsonObject& line : run.jsonLines())
            said.append(line.contains(u"crawler"_s) ? line[u"crawler"_s].toString() : u"-"_s);
        return said;
    }

    qsizetype crawlerRequests() const
    {
        const QList<QByteArray> requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), fromCrawler);
    }

    TestFolder folder;
    LoopbackHttpServer server;
};
} // namespace

TEST_F(CrawlerLookRun, IsOffByDefaultAndThenAsksNothingAsACrawler)
{
    // The run has to come before the count, which would otherwise be zero whatever the check does.
    EXPECT_EQ(crawlerWords(), (QStringList{u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s}));
    EXPECT_EQ(crawlerRequests(), 0);
}

TEST_F(CrawlerLookRun, TellsALinkShownOnlyToPeopleOrOnlyToSearchEnginesAndARefusedCrawler)
{
    folder.writeFile(u"quorvane.ini"_s, "[crawler]\nlook=true\n");
    const QStringList said = crawlerWords();
    // Stops the test here if a line is missing, before the indexes below reach past the end.
    ASSERT_EQ(said.size(), 5);
    EXPECT_EQ(said[0], u"hidden from search engines"_s);                            // cloaked
    EXPECT_EQ(said[1], u"hidden from search engines (nofollow for the crawler)"_s); // nofollowed
    EXPECT_EQ(said[2], u"shown only to search engines"_s);                          // only-bots
    EXPECT_TRUE(said[3].startsWith(u"crawler blocked ("_s)) << said[3].toStdString();
    EXPECT_EQ(said[4], u"-"_s); // the same for both
    // One look a page, each on a connection of its own.
    EXPECT_EQ(crawlerRequests(), 5);
}
