/*
 * Runs the find command on a partner site served over loopback and checks its output, its exit
 * code, the requests it made and what it left in the table. The fixture gives each test a new
 * folder with one partner, 'Acme', whose URL field names a page that has since moved. Effects of
 * an update are read back both through SQL and through the history command, so the two have to
 * agree. The exit codes tell the outcomes apart: 0 for a page found, 1 for a search without a
 * result, 2 for arguments that are refused.
 */
#include "FindSites.h"
#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FindCommand : public testing::Test
{
protected:
    // The table has to exist before the partner is added. The URL field contains the server's
    // port, so it is built at run time.
    void SetUp() override
    {
        folder.createTable();
        FindSites::serveMovedLinkSite(partner);
        TableSql::addPartner(
                folder.path(), u"Acme"_s, QString::fromUtf8(partner.partnerField("/links.html")),
                u"Acme Widgets"_s, u"<a href=\"http://www.my.localhost/\">My Example</a>"_s);
    }
    // If the row is missing this gives an empty string, which shows up as a plain mismatch in the
    // comparison.
    QString url() const
    {
        return TableSql::column(folder.path(), u"SELECT URL FROM Pellora WHERE Name = 'Acme'"_s)
                .value(0)
                .toString();
    }

    TestFolder folder;
    LoopbackHttpServer partner;
};

TEST_F(FindCommand, UpdatePutsTheFoundPageIntoTheUrlAndKeepsTheMove)
{
    const CliRun run = CliRun::in(
            folder.path(), {u"find"_s, u"Acme"_s, u"--update"_s, u"--host-pause"_s, u"0.01"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // found is the full address, as printed for the page; the two fields are the short form that
    // the table holds and the "Moved" line quotes.
    const QByteArray found = FindSites::base(partner) + "/partners/2.html";
    const QString oldField = QString::fromUtf8(partner.partnerField("/links.html"));
    const QString newField = QString::fromUtf8(partner.partnerField("/partners/2.html"));
    EXPECT_EQ(run.out,
              found + "\tagreed text, link to my site\n"
                      + u"Moved 'Acme' from %1 to %2\n"_s.arg(oldField, newField).toUtf8());
    EXPECT_TRUE(run.err.contains("found on " + found)) << run.err.toStdString();
    // Written as the user wrote the old address: without "http://www.".
    EXPECT_EQ(url(), newField);
    const QVariantList moves = TableSql::column(
            folder.path(),
            u"SELECT kind || ' ' || old_value || ' ' || new_value FROM PartnerEvent "
            u"WHERE name = 'Acme'"_s);
    // Comparing the whole list also proves that the move was recorded once.
    EXPECT_EQ(moves, QVariantList{u"moved %1 %2"_s.arg(oldField, newField)});
    const CliRun history = CliRun::in(folder.path(), {u"history"_s, u"--name"_s, u"Acme"_s});
    EXPECT_TRUE(history.out.endsWith(
            u"\tAcme\tmoved from %1 to %2\n"_s.arg(oldField, newField).toUtf8()))
            << history.out.toStdString();
}

TEST_F(FindCommand, AllListsEveryPageAndChangesNothingWithoutUpdate)
{
    const CliRun run = CliRun::in(folder.path(),
                                  {u"find"_s, u"Acme"_s, u"--all"_s, u"--host-pause"_s, u"0"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray site = FindSites::base(partner);
    // /partners/2.html comes first although the sitemap lists /about.html before it. The home page
    // is absent because it says "Acme", not "Acme Widgets".
    EXPECT_EQ(run.out,
              site + "/partners/2.html\tagreed text, link to my site\n" + site
                      + "/about.html\tagreed text\n");
    EXPECT_EQ(url(), QString::fromUtf8(partner.partnerField("/links.html")));
    EXPECT_FALSE(FindSites::paths(partner).contains("/private/links.html"));
}

TEST_F(FindCommand, TheSettingsFileBoundsTheRequests)
{
    // Two requests cannot reach the moved page: robots.txt, the sitemap index and the packed
    // sitemap come before it, which makes it the fourth at best.
    folder.writeFile(u"quorvane.ini"_s, "[find]\npages=2\npause=0\n");
    const CliRun run = CliRun::in(folder.path(), {u"find"_s, u"Acme"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("Acme: stopped at the limit of 2 requests"))
            << run.err.toStdString();
    EXPECT_EQ(partner.requestCount(), 2);
}

TEST_F(FindCommand, NothingFoundExitsWithOne)
{
    // The same site as Acme's, but with a text that no page holds and no link code to look for.
    TableSql::addPartner(folder.path(), u"Other"_s,
                         QString::fromUtf8(partner.partnerField("/links.html")),
                         u"Nowhere to be seen"_s);
    const CliRun run
            = CliRun::in(folder.path(), {u"find"_s, u"Other"_s, u"--host-pause"_s, u"0"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("Other: nothing found: read every page")) << run.err.toStdString();
}

TEST_F(FindCommand, RefusesWhatItCannotUse)
{
    struct Row {
        const char* name;
        QStringList arguments;
        const char* error;
    } rows[] = {
            {"unknown partner", {u"find"_s, u"Nobody"_s}, "No partner is named 'Nobody'"},
            {"no name", {u"find"_s}, "missing NAME"},
            {"pages out of range",
             {u"find"_s, u"Acme"_s, u"--pages"_s, u"0"_s},
             "--pages takes a number from 1 to 10000"},
            {"pause not a number",
             {u"find"_s, u"Acme"_s, u"--host-pause"_s, u"soon"_s},
             "--host-pause takes a number of seconds"},
            {"option of another command",
             {u"find"_s, u"Acme"_s, u"--jobs"_s, u"2"_s},
             "unknown option '--jobs'"},
    };
    for (const Row& row : rows) {
        const CliRun run = CliRun::in(folder.path(), row.arguments);
        // 2 marks a refusal, as opposed to the 1 of a search that found nothing.
        EXPECT_EQ(run.exitCode, 2) << row.name;
        EXPECT_TRUE(run.err.contains(row.error)) << row.name << ": " << run.err.toStdString();
    }
    // Counted after all the rows: each was refused before a request went out.
    EXPECT_EQ(partner.requestCount(), 0);
}

} // namespace
