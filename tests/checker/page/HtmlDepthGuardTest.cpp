#include "checker/page/HtmlPrepass.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

using namespace Quorvane;

namespace {

qsizetype parseableLength(const QByteArray& page)
{
    return HtmlPrepass::prepare(page).readBytes;
}

} // namespace

TEST(HtmlDepthGuard, RealShapesPassWhole)
{
    // Elements closed implicitly, void elements, self-closed tags, comments and script text
    // with "<" in it do not deepen the page.
    const QByteArray page = "<html><head><meta charset=utf-8><script>if (a<b && c<d) x();</script>"
                            "</head><body><!-- <div><div> -->"
            + QByteArray("<ul><li>one<li>two<br><img src=x><p>para<span/>text</ul>").repeated(5000)
            + "</body></html>";
    const HtmlPrepass::Result result = HtmlPrepass::prepare(page);
    EXPECT_EQ(result.readBytes, page.size());
    EXPECT_EQ(result.cut, HtmlPrepass::Cut::None);
    EXPECT_EQ(result.html, page);
}

TEST(HtmlDepthGuard, DeepForeignNestingEndsThePartToParse)
{
    const QByteArray head = "<html><body><p>text</p><svg>";
    const QByteArray page = head + QByteArray("<g>").repeated(100000);
    const HtmlPrepass::Result result = HtmlPrepass::prepare(page);
    // html and body are never levels of their own, svg is the first: the part ends at the g
    // that opens one level too many.
    EXPECT_EQ(result.readBytes, head.size() + 3 * (HtmlDepthGuard::kMaxDepth - 1));
    EXPECT_EQ(result.cut, HtmlPrepass::Cut::Depth);
    EXPECT_EQ(HtmlPrepass::cutText(result),
              QStringLiteral("page cut after 2 KiB (nested too deep)"));
    // Closed again in time, the same tags pass.
    const QByteArray balanced
            = QByteArray("<div>").repeated(400) + QByteArray("</div>").repeated(400);
    EXPECT_EQ(parseableLength(balanced.repeated(20)), 20 * balanced.size());
}

// As browsers do, an element that would open deeper than their limit is attached at the limit:
// written closed where it opens, its end tag dropped, and the page read on to its end.
TEST(HtmlDepthGuard, HtmlNestedDeeperThanBrowsersGoIsAttachedAtTheirLimitAndReadOn)
{
    const int limit = HtmlDepthGuard::kBrowserDepth;
    const QByteArray head = "<html><body>";
    const QByteArray page = head + QByteArray("<div class=x>").repeated(1500) + "text"
            + QByteArray("</div>").repeated(1500) + "<p>after</p>";
    const HtmlPrepass::Result result = HtmlPrepass::prepare(page);
    EXPECT_EQ(result.cut, HtmlPrepass::Cut::None);
    EXPECT_EQ(result.readBytes, page.size());
    EXPECT_EQ(result.html,
              head + QByteArray("<div class=x>").repeated(limit)
                      + QByteArray("<div class=x></div>").repeated(1500 - limit) + "text"
                      + QByteArray("</div>").repeated(limit) + "<p>after</p>");
    // Links keep their text: they never nest, so they are written as they are.
    const QByteArray link = "<a href=x><b>Me</b> Example</a>";
    const HtmlPrepass::Result linked
            = HtmlPrepass::prepare(QByteArray("<div>").repeated(limit) + link);
    EXPECT_TRUE(linked.html.endsWith("<a href=x><b></b>Me Example</a>")
                || linked.html.endsWith(link))
            << linked.html.right(60).constData();
    EXPECT_EQ(linked.cut, HtmlPrepass::Cut::None);
}

TEST(HtmlDepthGuard, WorkSummedOverTagsIsBounded)
{
    // Never deeper than the limit, but every tag at depth 500: the total ends the part.
    const QByteArray nest = QByteArray("<b>").repeated(500);
    const QByteArray page = nest + QByteArray("<i></i>").repeated(200000);
    const HtmlPrepass::Result result = HtmlPrepass::prepare(page);
    EXPECT_LT(result.readBytes, page.size());
    EXPECT_GT(result.readBytes, nest.size());
    EXPECT_EQ(result.cut, HtmlPrepass::Cut::Work);
}
