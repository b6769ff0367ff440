/*
 * Feeds small hand-written pages to PageLinks::report and compares the LinkReport that comes back.
 * A table of rows covers which links count, which one is reported, and how rel, robots rules, base
 * and canonical change the result; one parameterised body checks every row. Separate tests cover
 * the reduction of addresses to sites, the wording that the report derives from its findings, and
 * very deep or very long pages. Everything runs on bytes in memory, with the page's address passed
 * in beside them, so nothing is fetched.
 */
#include "checker/PageLinks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

const QString kPage = u"http://www.partner.example/links/page.html"_s;

// Rows fill these fields by position, so a new field belongs at the end with a default. A row that
// sets noindex but has no header must still pass {} for robotsHeader to reach it.
struct LinkCase {
    const char* what;
    QByteArray html;
    // Counts links to the site whether followed or not: one sponsored and one free link give 2.
    int count;
    // Text of the reported link with runs of white space made one, so "Me  Example" is expected as
    // "Me Example".
    QString anchor;
    // Lower-case tokens of the reported link alone, limited to those that bear on its worth:
    // "External  NoFollow\tUGC" gives nofollow and ugc, and noopener gives nothing.
    QStringList rel;
    // False without a link, with a nofollow on the link, or with one on the page by meta or
    // header. A page that is only noindex leaves it true.
    bool followed;
    // The X-Robots-Tag values, with a line feed between separate header lines.
    QByteArray robotsHeader = {};
    bool noindex = false;
    // Empty also when the page's canonical names the page itself; a different scheme, www, host
    // case or fragment does not make it another page.
    QString canonical = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkCase. Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const LinkCase& row, std::ostream* os)
{
    *os << row.what;
}

class LinkTable : public ::testing::TestWithParam<LinkCase>
{ };

} // namespace

TEST_P(LinkTable, ReportsTheLinksToTheCounterpartSite)
{
    const LinkCase& row = GetParam();
    const LinkReport report
            = PageLinks::report(row.html, QUrl(kPage), {u"me.example"_s}, row.robotsHeader);
    // Holds for rows without a link too, so made does not tell whether a link was found.
    EXPECT_TRUE(report.made);
    EXPECT_EQ(report.count, row.count);
    EXPECT_EQ(report.anchor, row.anchor);
    EXPECT_EQ(report.rel, row.rel);
    EXPECT_EQ(report.followed(), row.followed);
    EXPECT_EQ(report.noindex, row.noindex);
    EXPECT_EQ(report.canonical, row.canonical);
}

// In the header rows a crawler's name governs the directives after it until another name or the
// end of the line. "otherbot: noindex, googlebot: nofollow" therefore leaves noindex false but
// makes the link not followed. In "bingbot: nofollow\nnoindex" the second line starts without a
// name and applies to everyone, so the page is noindex while the link stays followed. In the
// malformed row, "<p unclosed" has no closing bracket, so the following "<a" and its href become
// attributes of the p, and only the first link counts.
INSTANTIATE_TEST_SUITE_P(
        HandMade, LinkTable,
        ::testing::Values(
                LinkCase{"plain",
                         "<p><a href=\"http://me.example/\">Me  Example</a>",
                         1,
                         u"Me Example"_s,
                         {},
                         true},
                LinkCase{"www, scheme, case and path do not matter",
                         "<a href='HTTPS://WWW.Me.Example'>one</a><a href=http://me.example/x/>two"
                         "</a><a href=\"http://notme.example/\">other</a>",
                         2,
                         u"one"_s,
                         {},
                         true},
                LinkCase{"several rel tokens in odd case",
                         "<a rel=\"External  NoFollow\tUGC\" href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {u"nofollow"_s, u"ugc"_s},
                         false},
                LinkCase{"the first followed link is the one reported",
                         "<a rel=sponsored href=http://me.example/a>paid</a>"
                         "<a rel=noopener href=http://me.example/b>free</a>",
                         2,
                         u"free"_s,
                         {},
                         true},
                LinkCase{"a link in a comment is no link",
                         "<!-- <a href=\"http://me.example/\">old</a> --><p>text</p>",
                         0,
                         {},
                         {},
                         false},
                LinkCase{"a link in noscript counts, as crawlers read it",
                         "<noscript><a href=\"http://me.example/\">ns</a></noscript>",
                         1,
                         u"ns"_s,
                         {},
                         true},
                LinkCase{"an a without href is no link",
                         "<a name=\"me.example\">anchor</a><a>me.example</a>",
                         0,
                         {},
                         {},
                         false},
                LinkCase{"relative links resolve against the page",
                         "<a href=\"//me.example/x\">protocol-relative</a>",
                         1,
                         u"protocol-relative"_s,
                         {},
                         true},
                LinkCase{"a relative link on the partner's own host is not to us",
                         "<a href=\"/me.example\">local</a><a href=\"me.example\">local</a>",
                         0,
                         {},
                         {},
                         false},
                LinkCase{"base href moves relative links",
                         "<head><base href=\"http://me.example/dir/\"></head>"
                         "<a href=\"page.html\">via base</a>",
                         1,
                         u"via base"_s,
                         {},
                         true},
                LinkCase{"entities in attributes and text are decoded",
                         "<a href=\"http&#58;//me&#46;example/?a=1&amp;b=2\" "
                         "rel=\"&#110;ofollow\">Caf&eacute; &amp; Co</a>",
                         1,
                         u"Café & Co"_s,
                         {u"nofollow"_s},
                         false},
                LinkCase{"malformed markup is read as browsers read it: an unclosed tag swallows "
                         "the next",
                         "<table><tr><td><a href=http://me.example/><b>bold<i>both</b> italic"
                         "</a></td><p unclosed <a href=\"http://me.example/2\">second",
                         1,
                         u"bold both italic"_s,
                         {},
                         true},
                LinkCase{"an image link is named by its alt text",
                         "<a href=\"http://me.example/\"><img src=\"b.png\" alt=\"Banner\"></a>",
                         1,
                         u"Banner"_s,
                         {},
                         true},
                LinkCase{"a javascript or mailto address is no link",
                         "<a href=\"mailto:me@me.example\">m</a><a href=\"javascript:me.example\">"
                         "j</a>",
                         0,
                         {},
                         {},
                         false},
                LinkCase{"robots meta noindex",
                         "<meta name=\"ROBOTS\" content=\"NOINDEX, follow\">"
                         "<a href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {},
                         true,
                         {},
                         true},
                LinkCase{"googlebot meta none is noindex and nofollow",
                         "<meta name=googlebot content=none><a href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {},
                         false,
                         {},
                         true},
                LinkCase{"another crawler's meta does not count",
                         "<meta name=bingbot content=noindex><a href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {},
                         true},
                LinkCase{"X-Robots-Tag header",
                         "<a href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {},
                         false,
                         "otherbot: noindex, googlebot: nofollow"},
                LinkCase{"each X-Robots-Tag line is its own crawler scope",
                         "<a href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {},
                         true,
                         "bingbot: nofollow\nnoindex",
                         true},
                LinkCase{"another crawler's scope ends with its line",
                         "<a href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {},
                         false,
                         "otherbot: noindex\nnofollow"},
                LinkCase{"X-Robots-Tag noindex",
                         "<a href=\"http://me.example/\">x</a>",
                         1,
                         u"x"_s,
                         {},
                         true,
                         "noindex",
                         true},
                LinkCase{"a canonical naming another page",
                         "<link rel=\"Canonical\" href=\"/other.html\"><a href=http://me.example>x"
                         "</a>",
                         1,
                         u"x"_s,
                         {},
                         true,
                         {},
                         false,
                         u"http://www.partner.example/other.html"_s},
                LinkCase{"a canonical naming this page",
                         "<link rel=canonical href=\"https://PARTNER.example/links/page.html#top\">"
                         "<a href=http://me.example>x</a>",
                         1,
                         u"x"_s,
                         {},
                         true}));

TEST(PageLinks, SitesAreHostsWithoutWwwCaseOrScheme)
{
    EXPECT_EQ(PageLinks::site(u"WWW.Example.COM."_s), u"example.com"_s);
    EXPECT_EQ(PageLinks::site(u"https://www.example.com/path/"_s), u"example.com"_s);
    EXPECT_EQ(PageLinks::site(u"example.com/"_s), u"example.com"_s);
    // Four links give two sites: the first two differ in scheme, www, case and quotes but are both
    // me.example, and rel/x has no host to give. The comparison is exact, so a repeated site would
    // fail it.
    EXPECT_EQ(PageLinks::sitesIn(u"<a href=\"http://www.Me.example/\">a</a>\r\n"
                                 u"<A HREF='https://me.example/x'>b</A><a href=\"rel/x\">c</a>"
                                 u"<a href=\"http://two.example\">d</a>"_s),
              QStringList({u"me.example"_s, u"two.example"_s}));
}

TEST(PageLinks, NoLinkNamesTheSitesLookedFor)
{
    const LinkReport report = PageLinks::report("<p>nothing</p>", QUrl(kPage),
                                                {u"me.example"_s, u"two.example"_s}, {});
    // line() takes no arguments: the sites it names are the ones the report was asked for, joined
    // by a comma and a space.
    EXPECT_EQ(report.line(), u"Link: none to me.example, two.example"_s);
    EXPECT_EQ(report.word(), u"none"_s);
    EXPECT_TRUE(report.worthless());
}

TEST(PageLinks, TheLineSaysWhatTheLinkIsWorth)
{
    // Passes an empty robots header, so page-wide rules can come only from the meta tags in the
    // given HTML.
    const auto lineOf = [](const QByteArray& html) {
        return PageLinks::report(html, QUrl(kPage), {u"me.example"_s}, {}).line();
    };
    EXPECT_EQ(lineOf("<a href=http://me.example>Example</a>"),
              u"Link: followed, anchor \"Example\""_s);
    // The anchor appears only in the line for a followed link; here it is left out although the
    // link has one.
    EXPECT_EQ(lineOf("<a rel=nofollow href=http://me.example>Example</a>"), u"Link: nofollow"_s);
    // The link itself has no nofollow, and followed() stays true on such a page, yet the line puts
    // noindex ahead of the anchor.
    EXPECT_EQ(lineOf("<meta name=robots content=noindex><a href=http://me.example>E</a>"),
              u"Link: page is noindex"_s);
    // Both this and a rel of nofollow make followed() false; the wording is what tells a rule for
    // the whole page from one on the link.
    EXPECT_EQ(lineOf("<meta name=robots content=nofollow><a href=http://me.example>E</a>"),
              u"Link: page is nofollow"_s);
}

TEST(PageLinks, HostilePagesNeitherCrashNorGrowWithoutBound)
{
    // Nesting far deeper than a stack survives when the tree is walked or freed by recursion,
    // and deeper than the parser builds in reasonable time: the page is read up to where its
    // nesting passes the guard's depth, so the link before counts and the one after does not.
    const QByteArray deep = "<a href=\"http://me.example/\">before</a>"
            + QByteArray("<div><b>").repeated(200000) + "<a href=\"http://me.example/\">deep</a>";
    const LinkReport deepReport = PageLinks::report(deep, QUrl(kPage), {u"me.example"_s}, {});
    // The page holds two matching links, with 400000 unclosed tags between them; a count of 2
    // would mean that the nesting had not ended the reading.
    EXPECT_EQ(deepReport.count, 1);
    EXPECT_EQ(deepReport.anchor, u"before"_s);
    const QByteArray many = QByteArray("<a href=http://me.example/ rel=ugc>").repeated(50000);
    const LinkReport report = PageLinks::report(many, QUrl(kPage), {u"me.example"_s}, {});
    // A lower bound, because the exact number follows from the guard's depth limit and would
    // change with it.
    EXPECT_GE(report.count, 500); // unclosed links nest, so the depth guard ends the page
    // One token, not one for each link counted: rel describes the reported link and is not
    // gathered over the page.
    EXPECT_EQ(report.rel, QStringList{u"ugc"_s});
    // The counterpart to the nested pages: each link is closed and each li ends where the next
    // begins, so the depth stays small however long the page is. All 50000 links must count, which
    // shows that length alone does not cut a page of this size.
    const QByteArray closed = QByteArray("<li><a href=http://me.example/>x</a>").repeated(50000);
    EXPECT_EQ(PageLinks::report(closed, QUrl(kPage), {u"me.example"_s}, {}).count, 50000);
    EXPECT_LE(report.anchor.size(), PageLinks::kMaxAnchor);
}
