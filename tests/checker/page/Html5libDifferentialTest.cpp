// The link report against a second HTML5 parser: html5lib (python3-html5lib) builds the tree by
// the same rules, so on every page that is not cut both must find the same links and the same
// anchor text, and count the same links to other sites. The pages are sloppy markup as people
// write it, nesting as deep as pages go, and real pages nobody here wrote.
#include "checker/page/HtmlDepthGuard.h"
#include "checker/page/PageLinks.h"
#include "support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <gumbo.h>
#include <iostream>
#include <vector>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

const QString kAddress = u"http://www.partner.example/links/page.html"_s;
const QByteArray kLink = "<a href=\"http://www.me.example/\">Me <b>Example</b></a>";

// One input for both parsers: "what" labels a failure in the test output, "html" is the raw bytes,
// handed over unchanged.
struct Page {
    QString what;
    QByteArray html;
};

// Every capital N in a row is replaced by the row's number, counted from 0, so a row's text must
// hold no other capital N. The link follows row linkAt: with 600 rows and 589 it comes after
// "Partner 589", the 590th row. A linkAt of -1 matches no row and leaves the link out.
QByteArray rows(int count, const QByteArray& row, int linkAt, const QByteArray& link = kLink)
{
    QByteArray html;
    for (int i = 0; i < count; ++i) {
        // replace() changes its object in place, so it works on a copy and the pattern keeps its N
        // for the next round.
        html += QByteArray(row).replace("N", QByteArray::number(i));
        if (i == linkAt)
            html += link;
    }
    return html;
}

// Pages in this list must be parsed whole, since expectSameLinks() demands an empty cut even for
// the 2000 nested divs. A page meant to be cut belongs in the last test instead.
QList<Page> sloppyPages()
{
    // The first page must stay first, because a test below takes it by index. Several pairs show
    // rules that are easy to confuse: "<div/>" does not close a div, so 300 of them nest, while
    // "<g/>" inside svg does close. The hundred attributes are d0 to d99 because a repeated name
    // would be dropped, and then there would be only one attribute before href.
    return {
            {u"font in cells, never closed"_s,
             "<table>"
                     + rows(600, "<tr><td><font face=\"Arial\" size=\"2\">Partner N</td></tr>", 589)
                     + "</table>"},
            {u"named anchors never closed in headings"_s,
             rows(600, "<h3><a name=\"pN\">Partner</h3>", 599)},
            {u"spans never closed in list items"_s, "<ul>" + rows(600, "<li><span>Partner", 599)},
            {u"font re-opened in every paragraph"_s,
             rows(600, "<p><font color=red>Partner N", 599)},
            {u"bold, italic and underline left open across paragraphs"_s,
             rows(600, "<p><b><i><u>Partner N</p>", 599)},
            {u"definitions never closed"_s, "<dl>" + rows(600, "<dt><b>N<dd><i>Partner", 599)},
            {u"options and cells without ends"_s,
             "<table>" + rows(600, "<td><select><option>N<option>M</select>", 599) + "</table>"},
            {u"links inside links"_s,
             rows(600, "<a href=\"http://other.example/N\">x <a name=N>y", 300)},
            {u"link in a table without cell"_s, "<table><tr>" + kLink + "<td>x</td></tr></table>"},
            {u"paragraphs in formatting in cells"_s,
             "<table>" + rows(300, "<tr><td><b><p>N<td><i>x</i>", 299) + "</table>"},
            {u"div soup with stray end tags"_s,
             rows(600, "<div><span>N</div></span></b></p></li>", 599)},
            {u"three hundred nested divs"_s,
             QByteArray("<div>").repeated(300) + kLink + QByteArray("</div>").repeated(300)},
            {u"nine hundred nested spans"_s, QByteArray("<span>").repeated(900) + kLink},
            {u"seven hundred sloppy blocks between a nofollow link and a followed one"_s,
             "<a href=\"http://me.example/n\" rel=nofollow>n</a>"
                     + rows(700, "<div><p><span class=sN>Partner N", -1) + kLink},
            {u"two thousand nested divs, closed again"_s,
             QByteArray("<div>").repeated(2000) + kLink + QByteArray("</div>").repeated(2000)
                     + "<a href=\"http://other.example/\">after</a>"},
            {u"three hundred self-closed divs, which do not close"_s,
             QByteArray("<div/>").repeated(300) + kLink},
            {u"svg holds self-closed elements"_s,
             "<svg>" + QByteArray("<g/>").repeated(2000) + "<a href=\"http://me.example/svg\">s</a>"
                     + "</svg>" + kLink},
            {u"forty nested tables"_s,
             QByteArray("<table><tr><td>").repeated(40) + kLink
                     + QByteArray("</td></tr></table>").repeated(40)},
            {u"comments end at --!>"_s, "<!-- <a href=http://me.example/x> --!>" + kLink + "<!-->"},
            {u"script text with tags"_s,
             "<script>document.write('<a href=\"http://me.example/s\">')</script>" + kLink},
            {u"textarea and title hold text"_s,
             "<title><a href=http://me.example/t></title><textarea><a href=http://me.example/a>"
             "</textarea>"
                     + kLink},
            {u"template content is inert"_s,
             "<template><a href=http://me.example/t>t</a></template>" + kLink},
            {u"links in select are dropped"_s,
             "<select><a href=http://me.example/s>s</a></select>" + kLink},
            {u"noscript is read as markup"_s,
             "<noscript><a href=http://me.example/n>n</a></noscript>" + kLink},
            {u"attribute soup"_s,
             "<a href=\"http://other.example/\" href=\"http://me.example/\">first wins</a>"
             "<a title=\"x>y\" href='http://me.example/q'>quoted</a><a href=//me.example/p "
             "rel=nofollow/>pr</a>"},
            {u"a hundred attributes before href"_s,
             "<a " + rows(100, "dN=x ", -1) + "href=http://me.example/late>late</a>"},
            {u"plaintext swallows the rest"_s, kLink + "<plaintext><a href=http://me.example/p>"},
    };
}

// Random sloppy markup: tags from a vocabulary, opened and closed at random, links between.
QByteArray randomPage(QRandomGenerator& random)
{
    // Some of these, such as dd, dt, option, form, blockquote, small and u, have no end tag in the
    // list below. They stay open until the parser closes them by its own rules, which is where
    // parsers are most likely to differ.
    static const QList<QByteArray> opens{"<div>",      "<span>",       "<font face=Arial>",
                                         "<b>",        "<i>",          "<p>",
                                         "<li>",       "<ul>",         "<table>",
                                         "<tr>",       "<td>",         "<h3>",
                                         "<a name=x>", "<br>",         "<img alt=pic src=x>",
                                         "<em>",       "<center>",     "<small>",
                                         "<dd>",       "<dt>",         "<option>",
                                         "<form>",     "<blockquote>", "<u>"};
    static const QList<QByteArray> closes{"</div>", "</span>", "</font>", "</b>",     "</i>",
                                          "</p>",   "</li>",   "</ul>",   "</table>", "</tr>",
                                          "</td>",  "</h3>",   "</a>",    "</em>",    "</center>"};
    // Two of the four go to me.example. The last one has a capitalised host, no scheme and a rel
    // value, so resolving the address and folding case are tested along with the nesting.
    static const QList<QByteArray> links{kLink, "<a href=\"http://other.example/\">other</a>",
                                         "<a href=\"/local\">local</a>",
                                         "<a href=\"//ME.example/x\" rel=ugc>proto</a>"};
    QByteArray html;
    // Gives 200 to 1999 tokens, since the upper bound of bounded() is excluded.
    const int tokens = 200 + int(random.bounded(1800));
    for (int i = 0; i < tokens; ++i) {
        // Of 100 values, 45 open a tag, 30 close one, 5 add a link and 20 add text; a 77, for
        // instance, gives a link. More tags open than close, so nesting tends to grow along the
        // page. The number and order of draws matter: one draw more here changes everything
        // generated after it from the same seed.
        const quint32 kind = random.bounded(100);
        if (kind < 45)
            html += opens.at(random.bounded(int(opens.size())));
        else if (kind < 75)
            html += closes.at(random.bounded(int(closes.size())));
        else if (kind < 80)
            html += links.at(random.bounded(int(links.size())));
        else
            html += "text " + QByteArray::number(i) + ' ';
    }
    return html;
}

QList<Page> realPages()
{
    QList<Page> pages;
    // If the folder does not exist the iterator yields nothing and the list is empty; the caller
    // checks the number of pages, so that does not pass as success.
    QDirIterator it(u"/usr/share/doc/libxml2/html"_s, {u"*.html"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray html = file.readAll();
        // The middle is counted in bytes and may fall inside a tag, an attribute or a word. That
        // does no harm to the comparison, because both parsers read the same bytes and have to
        // make the same thing of them.
        html.insert(html.size() / 2, kLink);
        pages.append({path, html});
    }
    return pages;
}

// html5lib's view of each page, one JSON object a page.
QList<QJsonObject> html5libReports(const QList<Page>& pages, const QString& sites)
{
    // The folder and its files are deleted when this function returns, so the Python process has
    // to be finished with them by then.
    QTemporaryDir folder;
    // The script expects its arguments in this order: the page address, the sites joined by
    // commas, then one file for each page. Reports are matched to pages by position alone, so
    // files must be added in the order of the list.
    QStringList args{QStringLiteral(QV_HTML5LIB_LINKS), kAddress, sites};
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Being local to the loop body, the file is flushed and closed at the end of each round,
        // before Python is started.
        QFile file(folder.filePath(QString::number(i) + u".html"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(pages.at(i).html) < 0)
            return {};
        args.append(file.fileName());
    }
    QProcess python;
    python.start(u"/usr/bin/python3"_s, args);
    // One process reads the whole batch and has 240 seconds for it. A Python that cannot be
    // started also ends up here, since waitForFinished() then returns false.
    if (!python.waitForFinished(240000) || python.exitCode() != 0) {
        // ADD_FAILURE records the failure without returning; ASSERT_ and FAIL cannot be used in a
        // function that returns a value. The empty list then fails the size check in the caller.
        ADD_FAILURE() << "html5lib_links.py failed (python3-html5lib is installed by "
                         "scripts/install-deps): "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    QList<QJsonObject> reports;
    // The split leaves an empty piece after the last newline; appended, it would make one report
    // too many. A line that is not JSON still gives an empty object, which keeps the later reports
    // at their right positions.
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            reports.append(QJsonDocument::fromJson(line).object());
    }
    return reports;
}

void expectSameLinks(const QList<Page>& pages, const QStringList& sites)
{
    const QList<QJsonObject> expected = html5libReports(pages, sites.join(u','));
    // Reports are read by index below, so a missing one has to end the comparison here. The
    // assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(expected.size(), pages.size());
    int outbound = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages.at(i).what.toStdString());
        // report() may answer without a full parse when a page cannot link to the sites, so it is
        // compared only on the links themselves; the counts that need the whole tree come from
        // parsedReport() further down.
        const LinkReport report = PageLinks::report(pages.at(i).html, QUrl(kAddress), sites, {});
        EXPECT_EQ(report.cut, QString());
        EXPECT_EQ(report.count, expected.at(i)[u"count"_s].toInt());
        EXPECT_EQ(report.anchor, expected.at(i)[u"anchor"_s].toString());
        // Outbound links are counted on every parsed page, with or without a link to the sites.
        const LinkReport parsed
                = PageLinks::parsedReport(pages.at(i).html, QUrl(kAddress), sites, {});
        EXPECT_EQ(parsed.outbound, expected.at(i)[u"outbound"_s].toInt());
        EXPECT_EQ(parsed.position, expected.at(i)[u"position"_s].toInt());
        outbound += parsed.outbound;
    }
    std::cout << "  " << outbound << " outbound links on " << pages.size()
              << " pages, as html5lib counts them\n";
    // Keeps the comparison from being empty: if both sides counted no outbound link on any page,
    // the equalities above would hold without proving much.
    EXPECT_GT(outbound, 0);
}

// How many links to me.example gumbo finds in the whole page, without the pre-pass.
int plainGumboCount(const QByteArray& html)
{
    // The tree belongs to this function and has to be released with the same options it was made
    // with. Attribute values point into it, so they are read before gumbo_destroy_output().
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(),
                                                   size_t(html.size()));
    int count = 0;
    // An explicit stack replaces recursion, so the depth of the page does not use up the call
    // stack. Nodes come out last child first, which does not matter for a count.
    std::vector<const GumboNode*> stack{output->document};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        // The node's data is a union, so the type decides which member may be read. Text and
        // comments have no children, and gumbo gives a template a node type of its own, so its
        // content is left out here as well.
        const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children
                : node->type == GUMBO_NODE_ELEMENT                      ? &node->v.element.children
                                                                        : nullptr;
        if (!children)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_A) {
            const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href");
            const QUrl target = QUrl(kAddress).resolved(
                    QUrl(QString::fromUtf8(href ? href->value : "").trimmed()));
            count += href && PageLinks::site(target.host()) == u"me.example"_s;
        }
        for (unsigned int i = 0; i < children->length; ++i)
            stack.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return count;
}

} // namespace

TEST(Html5libDifferential, SloppyAndDeepPagesGiveTheLinksAnotherParserFinds)
{
    const QList<Page> pages = sloppyPages();
    expectSameLinks(pages, {u"me.example"_s});
    // The case that was reported: the link in row 590 of 600 is found.
    const LinkReport rows
            = PageLinks::report(pages.at(0).html, QUrl(kAddress), {u"me.example"_s}, {});
    EXPECT_EQ(rows.count, 1);
    EXPECT_EQ(rows.word(), u"followed"_s);
}

TEST(Html5libDifferential, RandomSloppyMarkupGivesTheLinksAnotherParserFinds)
{
    // The fixed seed makes the same 300 pages on each run, so "random page 17" in a failure can be
    // generated again.
    QRandomGenerator random(20260);
    QList<Page> pages;
    for (int i = 0; i < 300; ++i)
        pages.append({u"random page %1"_s.arg(i), randomPage(random)});
    // expectSameLinks() is not used here, since it would fail on pages where the two parsers
    // rightly differ.
    const QList<QJsonObject> expected = html5libReports(pages, u"me.example"_s);
    ASSERT_EQ(expected.size(), pages.size());
    // gumbo 0.10.1 predates some later changes to the tree builder's rules (form and table
    // soup), so on some of these pages the two parsers disagree whatever is put before the parse:
    // there the report must be what gumbo finds in the whole page.
    int agreeing = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages.at(i).what.toStdString());
        const LinkReport report
                = PageLinks::report(pages.at(i).html, QUrl(kAddress), {u"me.example"_s}, {});
        EXPECT_EQ(report.cut, QString());
        const int html5lib = expected.at(i)[u"count"_s].toInt();
        const int gumbo = plainGumboCount(pages.at(i).html);
        EXPECT_TRUE(report.count == html5lib || report.count == gumbo)
                << report.count << " links, html5lib " << html5lib << ", gumbo " << gumbo;
        // This is the strict rule: whatever is done to a page before the parse must not change the
        // number of links gumbo finds in it. The check before it prints all three counts, which
        // shows whether html5lib agrees with either side.
        EXPECT_EQ(report.count, gumbo);
        agreeing += report.count == html5lib;
    }
    std::cout << "  " << agreeing << " of " << pages.size()
              << " random pages have the links html5lib finds, the rest those of gumbo\n";
    // At least 100 of the 300 pages must match html5lib. Without this floor the test could pass on
    // gumbo agreeing with itself, and the second parser would prove nothing.
    EXPECT_GE(agreeing, pages.size() / 3);
}

TEST(Html5libDifferential, RealPagesGiveTheLinksAnotherParserFinds)
{
    const QList<Page> pages = realPages();
    // Checked before Python is started, so a missing package gives this message and not a
    // comparison of empty lists.
    ASSERT_GE(pages.size(), 50) << "libxml2-doc is not installed (scripts/install-deps)";
    // The two further sites bring in any links to them that the pages already hold, beside the one
    // inserted in the middle.
    expectSameLinks(pages, {u"me.example"_s, u"xmlsoft.org"_s, u"w3.org"_s});
}

TEST(Html5libDifferential, ACutPageSaysSoInsteadOfNone)
{
    // Ten levels more than the limit, opened inside svg and not closed, put the link beyond the
    // point where reading stops. Tying the count to kMaxDepth keeps the page too deep if the limit
    // is raised.
    const QByteArray deep
            = "<svg>" + QByteArray("<g>").repeated(HtmlDepthGuard::kMaxDepth + 10) + kLink;
    const LinkReport report = PageLinks::report(deep, QUrl(kAddress), {u"me.example"_s}, {});
    EXPECT_EQ(report.count, 0);
    EXPECT_EQ(report.word(), u"cut"_s);
    EXPECT_EQ(report.line(),
              u"Link: page cut after 2 KiB (nested too deep): no link in the part read"_s);
    // A paragraph is 3 + 1020 + 4 = 1027 bytes, and 9 * 1024 of them make 9,464,832, a little over
    // 9 MiB. Anything placed after them therefore lies past the 8 MiB cut, and anything before
    // them well within it.
    const QByteArray paragraph = "<p>" + QByteArray(1020, 'x') + "</p>";
    const QByteArray large = paragraph.repeated(9 * 1024) + kLink;
    const LinkReport cutBySize = PageLinks::report(large, QUrl(kAddress), {u"me.example"_s}, {});
    EXPECT_EQ(cutBySize.line(), u"Link: page cut after 8 MiB: no link in the part read"_s);
    // The cut has to survive being stored: a report read back from JSON must not turn into a plain
    // "no link".
    EXPECT_EQ(LinkReport::fromJson(cutBySize.toJson()).line(), cutBySize.line());
    // Without a link anywhere the part read is all that is known of it: cut, not none.
    const LinkReport unlinked = PageLinks::report(paragraph.repeated(9 * 1024), QUrl(kAddress),
                                                  {u"me.example"_s}, {});
    EXPECT_EQ(unlinked.line(), u"Link: page cut after 8 MiB: no link in the part read"_s);
    // A link within the part read is found in a page of any length.
    const QByteArray early = kLink + paragraph.repeated(9 * 1024);
    EXPECT_EQ(PageLinks::report(early, QUrl(kAddress), {u"me.example"_s}, {}).count, 1);
    // What lies beyond the cut is unknown: a nofollow link before it says nothing of whether a
    // followed one comes after.
    const QByteArray nofollowFirst = "<a href=\"http://me.example/\" rel=nofollow>n</a>"
            + paragraph.repeated(9 * 1024) + kLink;
    const LinkReport unknown
            = PageLinks::report(nofollowFirst, QUrl(kAddress), {u"me.example"_s}, {});
    // Only the nofollow link before the paragraphs is counted; the followed one after them lies
    // past the cut.
    EXPECT_EQ(unknown.count, 1);
    EXPECT_TRUE(unknown.beyondTheCut());
    // Null stands for "not known", apart from false for "no followed link". The key has to be
    // present, because a missing one reads as undefined and isNull() would be false.
    EXPECT_TRUE(unknown.toJson()[u"followed"_s].isNull());
    EXPECT_EQ(unknown.word(), u"cut"_s);
    EXPECT_EQ(unknown.line(),
              u"Link: page cut after 8 MiB: 1 link in the part read, none followed and visible"_s);
    EXPECT_EQ(LinkReport::fromJson(unknown.toJson()).line(), unknown.line());
    // A followed link before the cut is known to be there.
    const LinkReport known = PageLinks::report(early, QUrl(kAddress), {u"me.example"_s}, {});
    // The page is cut here too, but a followed link already seen settles the question, so the word
    // is "followed" and not "cut".
    EXPECT_FALSE(known.beyondTheCut());
    EXPECT_EQ(known.toJson()[u"followed"_s].toBool(), true);
    EXPECT_EQ(known.word(), u"followed"_s);
}
