/*
 * Reads partner pages as HTML and checks what PageLinks reports of their links to the sites looked
 * for: how many there are, which one is reported and what it is worth. Markup, page address, sites
 * and robots header go in, and the LinkReport that comes back is compared by field, by its line
 * and word, and after a round trip through JSON. Anchor, rel, hidden reason, target and position
 * belong to the one reported link, while count, outbound and the robots rules cover the page.
 * Three tables hold the markup cases; single tests cover wording, stored reports with missing
 * fields and very large pages.
 */
#include "checker/page/PageLinks.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// Relative links and canonicals resolve against this address, and links to its own host are not
// outbound. Expectations in the tables change with its host or path, for instance in the canonical
// row that has to name this very page.
const QString kPage = u"http://www.partner.example/links/page.html"_s;

struct LinkCase {
    const char* what;
    QByteArray html;
    // Links to the sites looked for, whatever their rel. In the second row me.example is linked
    // twice and notme.example once, which gives 2: a host that merely ends in the same letters is
    // another site.
    int count;
    // Text of the reported link with runs of spaces folded into one, or the alt text where the
    // link holds just an image. Empty when there is no link.
    QString anchor;
    // Not the raw attribute: tokens are split at spaces and tabs, put in lower case and filtered.
    // External, NoFollow and UGC give nofollow and ugc, and a noopener leaves the list empty.
    QStringList rel;
    // False when there is no link, when its rel holds it back or when the page's robots rules say
    // nofollow. A noindex leaves it true and is reported on its own.
    bool followed;
    // Values of X-Robots-Tag, one header line per line. A crawler's name sets whom the directives
    // after it address, up to the next name or the end of the line. In "otherbot: noindex,
    // googlebot: nofollow" only the nofollow counts; in "bingbot: nofollow" followed by a line
    // "noindex" the second line names no crawler, so it counts.
    QByteArray robotsHeader = {};
    bool noindex = false;
    QString canonical = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkCase. Without it a failing row would be printed as the raw bytes of the struct, and as the
// rows have no name generator, this text is what tells them apart.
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
    // Rows without a link expect a report as well, so a count of 0 means that the page was read
    // and held none.
    EXPECT_TRUE(report.made);
    EXPECT_EQ(report.count, row.count);
    EXPECT_EQ(report.anchor, row.anchor);
    EXPECT_EQ(report.rel, row.rel);
    // Weighs the link and the page together: in the googlebot row rel is empty, yet the content
    // "none" makes this false.
    EXPECT_EQ(report.followed(), row.followed);
    EXPECT_EQ(report.noindex, row.noindex);
    EXPECT_EQ(report.canonical, row.canonical);
}

// With several links to the site the first that passes is reported: "paid" is sponsored, so "free"
// gives the anchor although it comes second. Other rows rest on how HTML is parsed. In the
// malformed one the p tag is still open when the second link starts, so that link's tag is taken
// for attributes of the p and the count stays 1. Entities are decoded before an address or a rel
// is judged, which is why a nofollow written with a numeric entity still counts.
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
    EXPECT_EQ(PageLinks::sitesIn(u"<a href=\"http://www.Me.example/\">a</a>\r\n"
                                 u"<A HREF='https://me.example/x'>b</A><a href=\"rel/x\">c</a>"
                                 u"<a href=\"http://two.example\">d</a>"_s),
              QStringList({u"me.example"_s, u"two.example"_s}));
}

TEST(PageLinks, NoLinkNamesTheSitesLookedFor)
{
    const LinkReport report = PageLinks::report("<p>nothing</p>", QUrl(kPage),
                                                {u"me.example"_s, u"two.example"_s}, {});
    // With no link to describe, the line names the sites that were looked for instead.
    EXPECT_EQ(report.line(), u"Link: none to me.example, two.example"_s);
    EXPECT_EQ(report.word(), u"none"_s);
    // A missing link is worthless by itself, with neither a hidden reason nor a dead target set.
    EXPECT_TRUE(report.worthless());
}

TEST(PageLinks, TheLineSaysWhatTheLinkIsWorth)
{
    const auto lineOf = [](const QByteArray& html) {
        return PageLinks::report(html, QUrl(kPage), {u"me.example"_s}, {}).line();
    };
    // Anchor and position are told for a link that passes. The three lines below stop at the one
    // reason why theirs is worth less.
    EXPECT_EQ(lineOf("<a href=http://me.example>Example</a>"),
              u"Link: followed, anchor \"Example\", link 1 of 1 outbound"_s);
    EXPECT_EQ(lineOf("<a rel=nofollow href=http://me.example>Example</a>"), u"Link: nofollow"_s);
    EXPECT_EQ(lineOf("<meta name=robots content=noindex><a href=http://me.example>E</a>"),
              u"Link: page is noindex"_s);
    // Worded apart from the plain nofollow above: here the robots meta covers the whole page,
    // there the rel is the link's own.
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
    // Exactly one: the second link lies below 400,000 opened elements, past the depth at which
    // reading stops. Zero would mean that the guard throws away what was read before it.
    EXPECT_EQ(deepReport.count, 1);
    EXPECT_EQ(deepReport.anchor, u"before"_s);
    const QByteArray many = QByteArray("<a href=http://me.example/ rel=ugc>").repeated(50000);
    const LinkReport report = PageLinks::report(many, QUrl(kPage), {u"me.example"_s}, {});
    EXPECT_GE(report.count, 500); // unclosed links nest, so the depth guard ends the page
    EXPECT_EQ(report.rel, QStringList{u"ugc"_s});
    // As many links as above, but closed, and a new list item ends the one before, so the nesting
    // stays flat. All 50,000 have to count: the guard limits depth, not the number of links.
    const QByteArray closed = QByteArray("<li><a href=http://me.example/>x</a>").repeated(50000);
    EXPECT_EQ(PageLinks::report(closed, QUrl(kPage), {u"me.example"_s}, {}).count, 50000);
    EXPECT_LE(report.anchor.size(), PageLinks::kMaxAnchor);
}

namespace {

struct HiddenCase {
    const char* what;
    QByteArray html;
    // Reads as a reason and the element that causes it. The nearest hiding element is named, in
    // lower case and cut after 32 characters: the made-up name of an x and 5000 y's comes out as
    // x, 31 y's and an ellipsis.
    QString hidden; // empty: the link reported is visible
    // Rows with two links give the one that must not be reported another text, "first" or
    // "visible", so this value also tells which link was picked.
    QString anchor = u"me"_s;
};

void PrintTo(const HiddenCase& row, std::ostream* os)
{
    *os << row.what;
}

class HiddenTable : public ::testing::TestWithParam<HiddenCase>
{ };

} // namespace

TEST_P(HiddenTable, SaysWhyTheLinkIsHidden)
{
    const HiddenCase& row = GetParam();
    const LinkReport report
            = PageLinks::report("<body>" + row.html, QUrl(kPage), {u"me.example"_s}, {});
    // Ends the row here if no link was found, as the checks below would then speak of a link that
    // is not there.
    ASSERT_GE(report.count, 1);
    EXPECT_EQ(report.hidden, row.hidden);
    // Shows the order of choice: a visible link that passes comes first, then a hidden one whose
    // rel passes, and only then a visible one with nofollow.
    EXPECT_EQ(report.anchor, row.anchor);
    // No row has robots rules or a reported link with nofollow, so being hidden is the one thing
    // that can make it worthless here.
    EXPECT_EQ(report.worthless(), !row.hidden.isEmpty());
    EXPECT_EQ(report.word(), row.hidden.isEmpty() ? u"followed"_s : u"hidden"_s);
}

// The rows follow CSS. A later rule does not beat one marked !important, so display none wins
// between two blocks. A font size counts from the nearest element that sets it: 14px inside a zero
// is visible, while 2em of zero stays zero and is put down to the ul. An offset hides only with
// absolute or fixed position and from about a thousand pixels: -1000px at the top does, -999px at
// the left does not. text-indent needs no position, and there -999px and -100em hide while -2em
// does not.
INSTANTIATE_TEST_SUITE_P(
        Ways, HiddenTable,
        ::testing::Values(
                HiddenCase{"a plain link", "<div><a href=http://me.example/>me</a></div>", {}},
                HiddenCase{"hidden attribute on the link",
                           "<a hidden href=http://me.example/>me</a>",
                           u"hidden attribute on <a>"_s},
                HiddenCase{
                        "hidden attribute on an ancestor",
                        "<div hidden><p><span><a href=http://me.example/>me</a></span></p></div>",
                        u"hidden attribute on <div>"_s},
                HiddenCase{"the element's own display undoes its hidden attribute",
                           "<div hidden style=\"display:block\"><a href=http://me.example/>me</a>"
                           "</div>",
                           {}},
                HiddenCase{"display:none on an ancestor",
                           "<div style=\"display:none\"><a href=http://me.example/>me</a></div>",
                           u"display:none on <div>"_s},
                HiddenCase{"display:none on the link itself",
                           "<a style=\"display: none\" href=http://me.example/>me</a>",
                           u"display:none on <a>"_s},
                HiddenCase{"the nearest hiding element is named",
                           "<section style=\"display:none\"><span style=visibility:hidden>"
                           "<a href=http://me.example/>me</a></span></section>",
                           u"visibility:hidden on <span>"_s},
                HiddenCase{"visibility:collapse",
                           "<table><tr style=\"visibility:collapse\"><td>"
                           "<a href=http://me.example/>me</a></table>",
                           u"visibility:collapse on <tr>"_s},
                HiddenCase{"visibility:visible on the link shows it inside a hidden parent",
                           "<div style=\"visibility:hidden\"><a style=\"visibility:visible\" "
                           "href=http://me.example/>me</a></div>",
                           {}},
                HiddenCase{"visibility:inherit takes the parent's",
                           "<div style=\"visibility:hidden\"><a style=\"visibility:inherit\" "
                           "href=http://me.example/>me</a></div>",
                           u"visibility:hidden on <div>"_s},
                HiddenCase{"font-size:0",
                           "<p style=\"font-size:0\"><a href=http://me.example/>me</a>",
                           u"font-size:0 on <p>"_s},
                HiddenCase{"font-size:0px on the link",
                           "<a style=\"FONT-SIZE:0px\" "
                           "href=http://me.example/>me</a>",
                           u"font-size:0 on <a>"_s},
                HiddenCase{"font-size:0em",
                           "<span style=\"font-size: 0em\"><a "
                           "href=http://me.example/>me</a></span>",
                           u"font-size:0 on <span>"_s},
                HiddenCase{"font-size:0pt",
                           "<span style=\"font-size:0pt\"><a "
                           "href=http://me.example/>me</a></span>",
                           u"font-size:0 on <span>"_s},
                HiddenCase{"font-size:0%",
                           "<span style=\"font-size:0%\"><a "
                           "href=http://me.example/>me</a></span>",
                           u"font-size:0 on <span>"_s},
                HiddenCase{"a size set on the link outweighs a zero around it (inline-block "
                           "layouts do this)",
                           "<ul style=\"font-size:0\"><li style=\"font-size:14px\">"
                           "<a href=http://me.example/>me</a></ul>",
                           {}},
                HiddenCase{"a relative size of a zero is zero",
                           "<ul style=\"font-size:0\"><li style=\"font-size:2em\">"
                           "<a href=http://me.example/>me</a></ul>",
                           u"font-size:0 on <ul>"_s},
                HiddenCase{"off-screen to the left",
                           "<div style=\"position:absolute;left:-9999px\"><a "
                           "href=http://me.example/>me</a></div>",
                           u"off-screen on <div>"_s},
                HiddenCase{"off-screen above, fixed",
                           "<a style=\"position:fixed; top:-1000px\" "
                           "href=http://me.example/>me</a>",
                           u"off-screen on <a>"_s},
                HiddenCase{"far left without absolute position is on the screen",
                           "<div style=\"left:-9999px\"><a href=http://me.example/>me</a></div>",
                           {}},
                HiddenCase{"a little left is on the screen",
                           "<div style=\"position:absolute;left:-999px\"><a "
                           "href=http://me.example/>me</a></div>",
                           {}},
                HiddenCase{"text-indent alone",
                           "<p style=\"text-indent:-999px\"><a href=http://me.example/>me</a>",
                           u"off-screen on <p>"_s},
                HiddenCase{"text-indent in em",
                           "<h1 style=\"text-indent:-100em\"><a "
                           "href=http://me.example/>me</a></h1>",
                           u"off-screen on <h1>"_s},
                HiddenCase{"a small text-indent is on the screen",
                           "<p style=\"text-indent:-2em\"><a href=http://me.example/>me</a>",
                           {}},
                HiddenCase{"comments, !important and upper case in the style",
                           "<div style=\"/* x */ DISPLAY : block ; Display: None "
                           "!Important; display:block\"><a href=http://me.example/>me</a></div>",
                           u"display:none on <div>"_s},
                HiddenCase{"a commented-out rule hides nothing",
                           "<div style=\"color:red /* ; display:none */\"><a "
                           "href=http://me.example/>me</a></div>",
                           {}},
                HiddenCase{"a hidden sibling does not hide the link",
                           "<div><span style=\"display:none\">x</span><a "
                           "href=http://me.example/>me</a><p hidden>y</p></div>",
                           {}},
                HiddenCase{"a hidden body hides no link in particular (pages shown by scripts)",
                           "<body hidden style=\"visibility:hidden\"><a "
                           "href=http://me.example/>me</a>",
                           {}},
                HiddenCase{"a visible link is reported before a hidden one",
                           "<div style=\"display:none\"><a href=http://me.example/a>first</a>"
                           "</div><a href=http://me.example/b>me</a>",
                           {}},
                HiddenCase{"a hidden link that passes is reported before a visible nofollow one",
                           "<div style=\"display:none\"><a href=http://me.example/a>me</a>"
                           "</div><a rel=nofollow href=http://me.example/b>visible</a>",
                           u"display:none on <div>"_s},
                HiddenCase{"an unknown element is named as written",
                           "<My-Widget style=\"display:none\"><a href=http://me.example/>me</a>"
                           "</My-Widget>",
                           u"display:none on <my-widget>"_s},
                HiddenCase{"a made-up name of any length is cut",
                           "<x" + QByteArray(5000, 'y')
                                   + " hidden><a href=http://me.example/>me"
                                     "</a>",
                           u"hidden attribute on <x"_s + QString(31, u'y') + u"\u2026>"_s}));

TEST(PageLinks, AHiddenLinkSaysSoInEveryForm)
{
    const LinkReport report = PageLinks::report(
            "<div style=\"display:none\"><a href=http://me.example/>me</a></div>", QUrl(kPage),
            {u"me.example"_s}, {});
    EXPECT_TRUE(report.followed()); // as far as its rel and the page's robots rules go
    // followed() alone does not settle a link's worth: rel and robots let this one pass, and being
    // hidden still makes it worthless.
    EXPECT_TRUE(report.worthless());
    EXPECT_EQ(report.line(), u"Link: hidden (display:none on <div>)"_s);
    const QJsonObject json = report.toJson();
    EXPECT_EQ(json[u"hidden"_s].toString(), u"display:none on <div>"_s);
    EXPECT_EQ(json[u"outbound"_s].toInt(), 1);
    EXPECT_EQ(json[u"position"_s].toInt(), 1);
    const LinkReport back = LinkReport::fromJson(json);
    EXPECT_EQ(back.hidden, report.hidden);
    // The line is built anew from the fields read back, so an equal line shows that the hidden
    // reason came through the JSON whole.
    EXPECT_EQ(back.line(), report.line());
    // A hidden link's line leaves out its place on the page, so that part is checked by itself. It
    // can only be right if outbound and position were both stored.
    EXPECT_EQ(back.placing(), u"link 1 of 1 outbound"_s);

    // noindex outranks hidden in the word and the line.
    const LinkReport noindex = PageLinks::report(
            "<meta name=robots content=noindex><a hidden href=http://me.example/>me</a>",
            QUrl(kPage), {u"me.example"_s}, {});
    // The reason is still recorded; just the word and the line give way to noindex, so neither can
    // be used to tell whether a link is hidden.
    EXPECT_EQ(noindex.hidden, u"hidden attribute on <a>"_s);
    EXPECT_EQ(noindex.word(), u"noindex"_s);
    EXPECT_EQ(noindex.line(), u"Link: page is noindex"_s);
}

TEST(PageLinks, ReportsKeptBeforeHiddenAndOutboundReadAsVisible)
{
    // Has no keys for hidden, outbound, position or the target. Reading it must fill these gaps
    // with values that mean "not known" and leave the link's worth as it was.
    const QJsonObject old{{u"count"_s, 1},       {u"anchor"_s, u"me"_s}, {u"rel"_s, QJsonArray()},
                          {u"followed"_s, true}, {u"noindex"_s, false},  {u"nofollow"_s, false}};
    const LinkReport report = LinkReport::fromJson(old);
    EXPECT_EQ(report.hidden, QString());
    // Zero stands for not recorded, since a page with a reported link to another site has at least
    // link 1 of 1. placing() is then empty, and the line ends after the anchor instead of claiming
    // link 0 of 0.
    EXPECT_EQ(report.outbound, 0);
    EXPECT_EQ(report.position, 0);
    EXPECT_FALSE(report.worthless());
    EXPECT_EQ(report.line(), u"Link: followed, anchor \"me\""_s);
    EXPECT_EQ(report.placing(), QString());
    // Gaps are written as null and not as an empty text or a 0, so saving such a report again does
    // not turn them into real values.
    EXPECT_TRUE(report.toJson()[u"hidden"_s].isNull());
    EXPECT_TRUE(report.toJson()[u"position"_s].isNull());
}

// The reported link's target is its address resolved against the page (and its base), without
// a fragment; a dead one is told in every form, an unknown one only named.
TEST(PageLinks, TheTargetIsTheResolvedAddressAndADeadOneIsToldInEveryForm)
{
    // Not const, because the state of the target is set by hand further down. The report made from
    // the markup alone does not call the target dead, as the checks on its word and JSON show.
    LinkReport report = PageLinks::report(
            "<base href=\"http://me.example/shop/\"><a href=\"../old?x=1#top\">me</a>", QUrl(kPage),
            {u"me.example"_s}, {});
    // The base's directory is /shop/, so ../old climbs to /old. The query stays, as it is part of
    // what is asked for, and #top goes.
    EXPECT_EQ(report.target, u"http://me.example/old?x=1"_s);
    EXPECT_EQ(report.word(), u"followed"_s);
    EXPECT_TRUE(report.toJson()[u"target_dead"_s].isNull());

    report.targetUnknown = u"HTTP 503 Service Unavailable after 3 tries"_s;
    // Not knowing is no verdict: the link keeps its worth and its word, and only the line gets the
    // reason added at its end.
    EXPECT_FALSE(report.worthless());
    EXPECT_EQ(report.word(), u"followed"_s);
    EXPECT_EQ(report.line(),
              u"Link: followed, anchor \"me\", link 1 of 1 outbound, target unknown (HTTP 503 "
              u"Service Unavailable after 3 tries)"_s);

    // Cleared first, so that the dead state is tested by itself.
    report.targetUnknown.clear();
    report.targetDead = u"HTTP 404 Not Found"_s;
    EXPECT_TRUE(report.worthless());
    EXPECT_EQ(report.word(), u"dead"_s);
    // A dead target takes over the whole line: anchor and position go, and the reason and the
    // address stand in their place.
    EXPECT_EQ(report.line(),
              u"Link: target dead (HTTP 404 Not Found): http://me.example/old?x=1"_s);
    const LinkReport back = LinkReport::fromJson(report.toJson());
    EXPECT_EQ(back.target, report.target);
    EXPECT_EQ(back.targetDead, report.targetDead);
    EXPECT_EQ(back.line(), report.line());

    // A page without the link has no target.
    EXPECT_TRUE(PageLinks::report("<p>nothing</p>", QUrl(kPage), {u"me.example"_s}, {})
                        .toJson()[u"target"_s]
                        .isNull());
}

TEST(PageLinks, AmongThousandsOfHiddenLinksAPassingOneIsStillReported)
{
    // Past the first few hidden links the rest are not walked up; a first link that passes
    // after many that do not is still looked at and reported.
    const QByteArray hidden
            = QByteArray("<div hidden><a rel=ugc href=http://me.example/>h</a></div>")
                      .repeated(5000);
    // The last link follows 5000 that are both ugc and hidden, and is itself hidden by its
    // paragraph. It is still the one reported, since its rel is the only one that passes.
    const LinkReport report = PageLinks::report(
            hidden + "<p style=\"display:none\"><a href=http://me.example/>me</a>", QUrl(kPage),
            {u"me.example"_s}, {});
    EXPECT_EQ(report.count, 5001);
    EXPECT_EQ(report.anchor, u"me"_s);
    EXPECT_EQ(report.rel, QStringList());
    // The shortcut for later links must not reach the reported one, or it would pass as visible
    // with an empty reason.
    EXPECT_EQ(report.hidden, u"display:none on <p>"_s);
    // Links that do not pass take up a place too: 5000 of them, and then this one.
    EXPECT_EQ(report.position, 5001);
}

namespace {

struct OutboundCase {
    const char* what;
    QByteArray html;
    // Links over http or https to sites other than the page's own, my link included. Each element
    // counts, even with the same address twice or with nofollow; an address is resolved first, so
    // a protocol-relative one can count and a plain relative one here does not.
    int outbound;
    // Counted from 1 in document order among the outbound links, and 0 when the page has no link
    // to the site.
    int position;
};

void PrintTo(const OutboundCase& row, std::ostream* os)
{
    *os << row.what;
}

class OutboundTable : public ::testing::TestWithParam<OutboundCase>
{ };

} // namespace

TEST_P(OutboundTable, CountsTheLinksToOtherSites)
{
    const OutboundCase& row = GetParam();
    const LinkReport report = PageLinks::parsedReport(row.html, QUrl(kPage), {u"me.example"_s}, {});
    EXPECT_EQ(report.outbound, row.outbound);
    EXPECT_EQ(report.position, row.position);
}

// The position belongs to the reported link and not to the first one to the site: with a nofollow
// link to me.example, one to a.example and a followed one to me.example, the last is reported,
// which gives 3 of 3. HTML keeps the content of a template apart from the document's own tree, so
// links there count as little as those in comments.
INSTANTIATE_TEST_SUITE_P(
        Pages, OutboundTable,
        ::testing::Values(
                OutboundCase{"only my link", "<a href=http://me.example/>me</a>", 1, 1},
                OutboundCase{"the position is in document order",
                             "<a href=http://a.example/>a</a><a href=https://b.example/x>b</a>"
                             "<a href=http://me.example/>me</a><a href=http://c.example/>c</a>",
                             4, 3},
                OutboundCase{"same-site links do not count, www. and case folded",
                             "<a href=http://partner.example/>home</a>"
                             "<a href=https://WWW.Partner.Example/about>about</a>"
                             "<a href=http://a.example/>a</a><a href=http://me.example/>me</a>",
                             2, 2},
                OutboundCase{"relative links do not count",
                             "<a href=/x>x</a><a href=y.html>y</a><a href=?q=1>q</a><a href=#top>t"
                             "</a><a href=http://me.example/>me</a>",
                             1, 1},
                OutboundCase{"a protocol-relative link to another site counts",
                             "<a href=//a.example/>a</a><a href=http://me.example/>me</a>", 2, 2},
                OutboundCase{
                        "each link element counts, the same address twice as well, nofollow "
                        "or not",
                        "<a href=http://a.example/>a</a><a rel=nofollow href=http://a.example/>"
                        "a</a><a rel=sponsored href=http://b.example/>b</a>"
                        "<a href=http://me.example/>me</a>",
                        4, 4},
                OutboundCase{"mailto, javascript and ftp links do not count",
                             "<a href=mailto:x@a.example>m</a><a href=javascript:void(0)>j</a>"
                             "<a href=ftp://a.example/>f</a><a href=http://me.example/>me</a>",
                             1, 1},
                OutboundCase{"the position is the reported link's: the first followed one",
                             "<a rel=nofollow href=http://me.example/1>1</a><a "
                             "href=http://a.example/>a</a><a href=http://me.example/2>2</a>",
                             3, 3},
                OutboundCase{"a page without my link has no position",
                             "<a href=http://a.example/>a</a><a href=http://b.example/>b</a>", 2,
                             0},
                OutboundCase{"links in comments and templates are no links",
                             "<!-- <a href=http://a.example/>a</a> --><template><a "
                             "href=http://b.example/>b</a></template><a href=http://me.example/>"
                             "me</a>",
                             1, 1}));

TEST(PageLinks, AFollowedLinksLineSaysWhereItStands)
{
    const LinkReport report = PageLinks::report(
            "<a href=http://a.example/>a</a><a href=http://me.example/>Example</a>"
            "<a href=http://b.example/>b</a><a href=http://me.example/2>again</a>",
            QUrl(kPage), {u"me.example"_s}, {});
    // Four links leave the page, two of them to me.example. The first of these two is reported, so
    // it stands at 2, and the part in brackets gives their count; with a single link that part is
    // left out, as in the lines tested above.
    EXPECT_EQ(report.line(),
              u"Link: followed, anchor \"Example\" (2 links), link 2 of 4 outbound"_s);
    // The count has to come through the JSON as well, or the part in brackets would be lost.
    EXPECT_EQ(LinkReport::fromJson(report.toJson()).line(), report.line());
}
