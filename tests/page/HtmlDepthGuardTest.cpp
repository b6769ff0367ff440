#include "checker/HtmlDepthGuard.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace Quorvane;

TEST(HtmlDepthGuard, RealShapesPassWhole)
{
    // Elements closed implicitly, void elements, self-closed tags, comments and script text
    // with "<" in it do not deepen the page.
    const QByteArray page = "<html><head><meta charset=utf-8><script>if (a<b && c<d) x();</script>"
                            "</head><body><!-- <div><div> -->"
            + QByteArray("<ul><li>one<li>two<br><img src=x><p>para<span/>text</ul>").repeated(5000)
            + "</body></html>";
    EXPECT_EQ(HtmlDepthGuard::parseableLength(page), page.size());
}

TEST(HtmlDepthGuard, DeepNestingEndsThePartToParse)
{
    const QByteArray head = "<html><body><p>text</p>";
    const QByteArray page = head + QByteArray("<div>").repeated(100000);
    const qsizetype length = HtmlDepthGuard::parseableLength(page);
    // html and body are two levels: the part ends at the div that opens one level too many.
    EXPECT_EQ(length, head.size() + 5 * (HtmlDepthGuard::kMaxDepth - 2));
    // Closed again in time, the same tags pass.
    const QByteArray balanced
            = QByteArray("<div>").repeated(400) + QByteArray("</div>").repeated(400);
    EXPECT_EQ(HtmlDepthGuard::parseableLength(balanced.repeated(20)), 20 * balanced.size());
}

TEST(HtmlDepthGuard, WorkSummedOverTagsIsBounded)
{
    // Never deeper than the limit, but every tag at depth 500: the total ends the part.
    const QByteArray nest = QByteArray("<b>").repeated(500);
    const QByteArray page = nest + QByteArray("<i></i>").repeated(200000);
    const qsizetype length = HtmlDepthGuard::parseableLength(page);
    EXPECT_LT(length, page.size());
    EXPECT_GT(length, nest.size());
}
