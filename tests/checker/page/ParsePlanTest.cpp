// The link report built from the tree of the page up to its last link that may count, with the
// links after it only counted, against the report from the tree of the whole page: both must be
// the same on real pages (libxml2's and Python's manuals, with the link early, in the middle and
// at the end) and on pages written to break the stop: links in comments, scripts, templates and
// svg, attributes that run over where the parse would stop, tags left open, <base href>,
// <noscript>, misnested formatting elements, tables around an open link.
#include "checker/page/ParsePlan.h"
#include "checker/page/HtmlPrepass.h"
#include "checker/page/PageLinks.h"
#include "support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

const QUrl kAddress(u"http://www.partner.localhost/links/page.html"_s);
const QStringList kSites{u"me.localhost"_s};
const QByteArray kLink = "<a href=\"http://me.localhost/\">Me <b>Example</b></a>";

QByteArray json(const LinkReport& report)
{
    return QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact);
}

ParsePlan::Plan planOf(const QByteArray& page)
{
    const HtmlPrepass::Result prepared = HtmlPrepass::prepare(page);
    return ParsePlan::plan(prepared.html, [](QByteArrayView href) {
        const QUrl url = kAddress.resolved(QUrl(QString::fromUtf8(href).trimmed()));
        const QString site = PageLinks::site(url.host());
        return ParsePlan::Target{site == u"me.localhost"_s, site != u"partner.localhost"_s};
    });
}

// Whether the plan stops the parse before the page's end, for the pages the stop is to be
// shown on.
bool stopsEarly(const QByteArray& page)
{
    return planOf(page).stopped;
}

// The planned parse gives the whole tree's report, and so does the report with its shortcuts
// (the pre-check skipped where a link's tag points to a site) wherever there is a link.
void expectSameReport(const QByteArray& page, const std::string& what)
{
    const LinkReport cut = PageLinks::parsedReport(page, kAddress, kSites, {});
    const LinkReport whole = PageLinks::wholeTreeReport(page, kAddress, kSites, {});
    EXPECT_EQ(json(cut), json(whole)) << what << "\n" << page.left(3000).toStdString();
    if (whole.count > 0) {
        EXPECT_EQ(json(PageLinks::report(page, kAddress, kSites, {})), json(whole)) << what;
    }
}

QList<QByteArray> manualPages(const QString& folder)
{
    QList<QByteArray> pages;
    QDirIterator it(folder, {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            pages.append(file.readAll());
    }
    return pages;
}

// A real page with the link put in after the first "<body", in the middle or before "</body>".
QByteArray withLink(QByteArray page, int where)
{
    qsizetype at = page.size() / 2;
    if (where == 0) {
        const qsizetype body = page.indexOf("<body");
        at = body < 0 ? 0 : page.indexOf('>', body) + 1;
    } else if (where == 2) {
        const qsizetype end = page.lastIndexOf("</body>");
        at = end < 0 ? page.size() : end;
    } else {
        // Between two tags, as a page's author would put it.
        at = qMax<qsizetype>(0, page.indexOf("\n<", at) + 1);
    }
    return page.insert(at, kLink);
}

// Every shards-th page from the shard-th on, so that a large manual is compared in tests the
// suite can run side by side.
void expectSameOnManual(const QString& folder, int minimumPages, int shard = 0, int shards = 1)
{
    const QList<QByteArray> pages = manualPages(folder);
    ASSERT_GE(pages.size(), minimumPages)
            << folder.toStdString() << " is missing (scripts/install-deps)";
    int early = 0;
    int compared = 0;
    qint64 pageBytes = 0;
    qint64 parsedBytes = 0;
    for (qsizetype i = shard; i < pages.size(); i += shards) {
        ++compared;
        for (int where = 0; where < 3; ++where) {
            const QByteArray page = withLink(pages.at(i), where);
            expectSameReport(page, "page " + std::to_string(i) + " where " + std::to_string(where));
            const ParsePlan::Plan plan = planOf(page);
            if (where == 0 && plan.stopped)
                ++early;
            if (where == 2) {
                pageBytes += page.size();
                parsedBytes += plan.parseBytes;
            }
        }
    }
    // A link at the top of the body leaves most of a real page to be counted only.
    EXPECT_GE(early, compared * 3 / 4) << "pages parsed only in part: " << early;
    // With the link at the end the whole page is parsed, its text outside the link cut short.
    EXPECT_LT(parsedBytes, pageBytes * 9 / 10) << parsedBytes << " of " << pageBytes;
}

TEST(ParsePlan, LibxmlManualGivesTheSameReportAsTheWholeTree)
{
    expectSameOnManual(u"/usr/share/doc/libxml2/html"_s, 50);
}

// Python's manual is large: compared in six shards.
class PythonManualShard : public testing::TestWithParam<int>
{ };

TEST_P(PythonManualShard, GivesTheSameReportAsTheWholeTree)
{
    expectSameOnManual(u"/usr/share/doc/python3.11/html"_s, 300, GetParam(), 6);
}

INSTANTIATE_TEST_SUITE_P(ParsePlan, PythonManualShard, testing::Range(0, 6));

struct Case {
    const char* what;
    QByteArray html;
    bool stops; // whether the parse may stop before the end
};

const QByteArray kHead = "<!DOCTYPE html><html><head><title>t</title></head><body>";
const QByteArray kOther = "<a href=\"http://other.localhost/x\">other</a>";

TEST(ParsePlan, HostilePagesGiveTheSameReportAsTheWholeTree)
{
    const QList<Case> cases{
            {"plain tail", kHead + kLink + kOther + kOther + "</body></html>", true},
            {"link in a comment after",
             kHead + kLink + "<!-- <a href=http://me.localhost/>c</a> -->" + kOther, true},
            {"comment ending --!>", kHead + kLink + "<!-- x --!>" + kOther, true},
            {"short comment", kHead + kLink + "<!--><a href=http://me.localhost/>y</a>", false},
            {"link in a script after",
             kHead + kLink
                     + "<script>document.write('<a href=\"http://me.localhost/\">s</a>')</script>"
                     + kOther,
             true},
            {"escaped script",
             kHead + kLink + "<script><!--<script></script>"
                     + "<a href=http://me.localhost/>z</a>--></script>" + kOther,
             false},
            {"link in a template after",
             kHead + kLink + "<template><a href=http://me.localhost/>t</a></template>" + kOther,
             false},
            {"link in a template before",
             kHead + "<template><a href=http://other.localhost/>t</a>" + kLink + "</template>"
                     + kOther,
             false},
            {"attribute over the stop",
             kHead + kLink + "<div title=\"</a><a href=http://me.localhost/>\">" + kOther
                     + "</div>",
             true},
            {"unclosed link", kHead + "<p><a href=http://me.localhost/>open</p><p>more " + kOther,
             false},
            {"unclosed link before the last",
             kHead + "<p><a href=http://other.localhost/>o</p>" + kLink + "<p>x</p>" + kOther,
             true},
            {"open link in the tail",
             kHead + kLink + "<p><a href=http://other.localhost/>o</p>" + "<p>copied", false},
            {"open link in the tail with inline",
             kHead + kLink + "<a href=http://other.localhost/><span>o</span> t</a>", true},
            {"base before",
             kHead + "<base href=\"http://me.localhost/\">" + "<a href=/x>r</a>" + kOther, false},
            {"base after",
             kHead + kLink + kOther + "<base href=\"http://me.localhost/dir/\">"
                     + "<a href=y>r</a>",
             false},
            {"noscript",
             kHead + "<noscript>" + kLink + "</noscript><noscript>" + kOther + "</noscript>", true},
            {"robots meta after", kHead + kLink + "<meta name=robots content=nofollow>" + kOther,
             false},
            {"canonical after", kHead + kLink + "<link rel=canonical href=http://other.localhost/>",
             false},
            {"formatting misnested",
             kHead + "<b style=\"display:none\"><div>" + kLink + "</b>" + kOther, false},
            {"font around", kHead + "<font><div>" + kLink + "</div></font>" + kOther, false},
            {"formatting open over the stop", kHead + "<b>" + kLink + "</b>" + kOther + "<b>x</b>",
             false},
            {"formatting closed before", kHead + "<b>x</b>" + kLink + kOther + "<b>y</b>", true},
            {"link open around a table",
             kHead + "<a href=http://other.localhost/o><table><tr><td>" + kLink
                     + "</td></tr></table>after " + kOther,
             false},
            {"svg link after",
             kHead + kLink + "<svg><a xlink:href=\"http://other.localhost/s\">"
                     + "<text>s</text></a></svg>" + kOther,
             true},
            {"svg link to the site after",
             kHead + kLink
                     + "<svg><a xlink:href=\"http://me.localhost/s\"><text>s</text></a></svg>",
             false},
            {"cdata in svg",
             kHead + kLink + "<svg><![CDATA[<a href=http://me.localhost/>c</a>]]>" + "</svg>"
                     + kOther,
             true},
            {"cdata in html", kHead + kLink + "<![CDATA[<a href=http://other.localhost/>c</a>]]>",
             true},
            {"svg style",
             kHead + kLink + "<svg><style><a href=http://other.localhost/>q</a>" + "</style></svg>",
             true},
            {"html in svg", kHead + kLink + "<svg><p><a href=http://me.localhost/>p</a></svg>",
             false},
            {"entity host", kHead + kLink + "<a href=\"http://me&#46;localhost/\">e</a>", false},
            {"entity in the query",
             kHead + kLink + "<a href=\"http://other.localhost/?a=1&amp;b=2\">" + "q</a>", true},
            {"textarea",
             kHead + kLink + "<textarea><a href=http://me.localhost/>x</a></textarea>" + kOther,
             true},
            {"title in body",
             kHead + kLink + "<title><a href=http://me.localhost/></title>" + kOther, true},
            {"select", kHead + kLink + "<select><a href=http://other.localhost/>s</a></select>",
             false},
            {"frameset", "<html><head></head>" + kLink + "<frameset><frame></frameset>", false},
            {"plaintext", kHead + kLink + "<plaintext><a href=http://other.localhost/>", false},
            {"page ends in a tag", kHead + kLink + kOther + "<a href=\"http://other.localhost/",
             true},
            {"relative links on the site", kHead + kLink + "<a href=/here>h</a>" + kOther, true},
            {"hidden link then visible", kHead + "<div hidden>" + kLink + "</div>" + kLink + kOther,
             true},
            {"rel", kHead + "<a rel=nofollow href=http://me.localhost/>n</a>" + kOther, true},
            {"end tag in uppercase", kHead + "<A HREF=http://me.localhost/>u</A>" + kOther, true},
            {"after the html end", kHead + kLink + "</body></html>" + kOther, true},
            {"body attributes after", kHead + kLink + "<body style=\"display:none\">" + kOther,
             true},
    };
    int stopped = 0;
    for (const Case& each : cases) {
        expectSameReport(each.html, each.what);
        if (each.stops) {
            EXPECT_TRUE(stopsEarly(each.html)) << each.what;
            ++stopped;
        }
    }
    EXPECT_GT(stopped, 10);
}

// Random markup from pieces that test the stop: links to the site and elsewhere, open and
// misnested elements, comments, scripts, templates, tables, svg.
TEST(ParsePlan, RandomHostileMarkupGivesTheSameReportAsTheWholeTree)
{
    const QList<QByteArray> pieces{
            kLink,
            kOther,
            "<a href=http://me.localhost/x rel=ugc>",
            "<a href=http://other.localhost/y>",
            "<a href=/relative>",
            "</a>",
            "<b>",
            "</b>",
            "<font color=red>",
            "</font>",
            "<i>",
            "</i>",
            "<nobr>",
            "<div>",
            "</div>",
            "<p>",
            "</p>",
            "<span style=\"display:none\">",
            "</span>",
            "<table>",
            "<td>",
            "</table>",
            "<!-- <a href=http://me.localhost/> -->",
            "<script>var a='<a href=\"http://other.localhost/\">';</script>",
            "<template>",
            "</template>",
            "<svg>",
            "</svg>",
            "<noscript>",
            "</noscript>",
            "<ul><li>",
            "<li>",
            "<div title='",
            "'>",
            "<img alt=x>",
            "text ",
            "<object>",
            "</object>",
            "<button>",
            "<h1>",
            "</h1>",
            "<em>",
            "</em>",
            "  ",
            "\n\t",
            "&nbsp;",
            "&#32;",
            "a&amp;b",
            "<tr>",
            "</td>",
            "<caption>",
            "<colgroup>",
            "<pre>\n",
            "</pre>",
            "</body>",
            "<head>",
            "</html> x",
            QByteArray("\0 z", 3),
            "\r\n",
            "<textarea>\n",
            "</textarea>",
            "long text with words that the tree builder reads one at a time ",
            "<b class=a>",
            "<b class=b>",
            "<b class=\"c\" id=d>",
            "<i title='x' style=\"display:none\">",
            "<span class=\"n\">",
            "<br class=x/>",
            "<img class=i alt=pic/>",
            "<input type=hidden class=h>",
            "<p/class=q>",
            "<a class=k href=http://other.localhost/k>",
            "<div class=\"c\"style=\"display:none\">",
            "<div hidden class=c>",
            "<span class=o>x</span>",
            "<span>",
            "<span></span>",
            "<span> </span>",
            "<span hidden>h</span>",
            "<code class=c>c</code>",
            "<em>e</em>",
            "<span class=a><span class=b>n</span></span>",
            "<code><span>cs</span></code>",
            "<strong><!--c--></strong>",
            "<code>",
            "</code>",
            "<a href=\"#here\">h</a>",
            "<a href=/own class=o>o</a>",
            "<a href=/own style=\"display:none\">s</a>",
            "<a href=../up><span>u</span></a>",
    };
    QRandomGenerator seeded(20270104); // the same pages on every run
    QRandomGenerator* random = &seeded;
    int stopped = 0;
    for (int page = 0; page < 6000; ++page) {
        QByteArray html = kHead;
        const int length = 5 + random->bounded(30);
        for (int i = 0; i < length; ++i)
            html += pieces.at(random->bounded(int(pieces.size())));
        expectSameReport(html, "random page " + std::to_string(page));
        stopped += stopsEarly(html) ? 1 : 0;
    }
    // The stop is taken on enough of them to be tested.
    EXPECT_GT(stopped, 200);
}

} // namespace
