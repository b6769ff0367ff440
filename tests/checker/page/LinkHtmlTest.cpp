/*
 * Runs the link parser over small pages that each link, or do not link, to my.example and checks
 * which stretch of markup ends up in the report. Each row goes through the parse and then through
 * the report's JSON form.
 */
#include "checker/page/PageLinks.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

// The link report keeps the link's HTML as the page wrote it, which a reminder quotes.
TEST(LinkHtml, IsTheFirstLinksMarkupAsWritten)
{
    // With this much link text the expected HTML shrinks to the start tag, where the short rows
    // keep everything up to the closing tag.
    const QByteArray longText(3000, 'x');
    struct Row {
        const char* name;
        QByteArray page;
        QString html;
    } rows[] = {
            {"as written, entities and all",
             "<p>See <A class=x HREF='http://www.my.example/?a=1&amp;b=2'>My &amp; \"co\"</A>!</p>",
             u"<A class=x HREF='http://www.my.example/?a=1&amp;b=2'>My &amp; \"co\"</A>"_s},
            {"the one that passes, not a nofollow one before it",
             "<a rel=nofollow href=\"http://my.example/\">a</a> <a "
             "href=\"http://my.example/b\">b</a>",
             u"<a href=\"http://my.example/b\">b</a>"_s},
            {"too long: the start tag alone", "<a href=\"http://my.example/\">" + longText + "</a>",
             u"<a href=\"http://my.example/\">"_s},
            {"non-ASCII kept", "<a href=\"http://my.example/\">Zoë</a>",
             u"<a href=\"http://my.example/\">Zoë</a>"_s},
            {"no link to the site", "<a href=\"http://other.example/\">x</a>", QString()},
            {"in a comment is no link", "<!-- <a href=\"http://my.example/\">x</a> -->", QString()},
    };
    for (const Row& row : rows) {
        const LinkReport report = PageLinks::parsedReport(
                row.page, QUrl(u"http://partner.example/links"_s), {u"my.example"_s}, {});
        EXPECT_EQ(report.html, row.html) << row.name;
        // The same markup must survive toJson() and fromJson(), quotes and non-ASCII letters
        // included. QString's == treats null and empty alike, so the rows without a link accept
        // either.
        EXPECT_EQ(LinkReport::fromJson(report.toJson()).html, row.html) << row.name;
    }
}

} // namespace
