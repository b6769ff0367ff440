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

TEST(HtmlDepthGuard, DeepNestingEndsThePartToParse)
{
    const QByteArray head = "<html><body><p>text</p>";
    const QByteArray page = head + QByteArray("<div>").repeated(100000);
    const HtmlPrepass::Result result = HtmlPrepass::prepare(page);
    // html and body are never levels of their own: the part ends at the div that opens one
    // level too many.
    EXPECT_EQ(result.readBytes, head.size() + 5 * HtmlDepthGuard::kMaxDepth);
    EXPECT_EQ(result.cut, HtmlPrepass::Cut::Depth);
    EXPECT_EQ(HtmlPrepass::cutText(result),
              QStringLiteral("page cut after 4 KiB (nested too deep)"));
    // Closed again in time, the same tags pass.
    const QByteArray balanced
            = QByteArray("<div>").repeated(400) + QByteArray("</div>").repeated(400);
    EXPECT_EQ(parseableLength(balanced.repeated(20)), 20 * balanced.size());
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
