#include "checker/run/MySide.h"
#include "checker/page/HtmlDepthGuard.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
QByteArray anchorTo(const char* site, const char* rel = "")
{
    return "<a rel=\"" + QByteArray(rel) + "\" href=\"https://" + site + "/\">" + site + "</a>";
}
} // namespace

// What my links pages say of each site: a link anywhere is followed or nofollow, and a site not
// linked is "none" only when every page was read whole. A page cut before its end (nested too
// deep here) may link to any site after the cut, so those it does not link to before it are not
// known, and neither are they when a page could not be fetched.
TEST(MySide, ASiteNotLinkedIsNoneOnlyWhenEveryPageWasReadWhole)
{
    MySide whole;
    whole.take("https://me.localhost/a",
               FetchResult::page("<html><body>" + anchorTo("acme.example")
                                         + anchorTo("bolt.example", "ugc") + "</body></html>",
                                 200));
    EXPECT_EQ(whole.myLink(u"acme.example"_s), u"followed"_s);
    EXPECT_EQ(whole.myLink(u"bolt.example"_s), u"nofollow"_s);
    EXPECT_EQ(whole.myLink(u"cogs.example"_s), u"none"_s);

    MySide cut;
    cut.take("https://me.localhost/deep",
             FetchResult::page("<html><body>" + anchorTo("acme.example") + "<svg>"
                                       + QByteArray("<g>").repeated(HtmlDepthGuard::kMaxDepth + 10)
                                       + anchorTo("bolt.example") + "</body></html>",
                               200));
    EXPECT_EQ(cut.myLink(u"acme.example"_s), u"followed"_s);
    EXPECT_EQ(cut.myLink(u"bolt.example"_s), u"unknown"_s);
    EXPECT_EQ(cut.myLink(u"cogs.example"_s), u"unknown"_s);
    ASSERT_EQ(cut.unreadable().size(), 1);
    EXPECT_TRUE(cut.unreadable().first().startsWith(u"https://me.localhost/deep: page cut after"_s))
            << cut.unreadable().first().toStdString();

    MySide failed;
    failed.take("https://me.localhost/gone", FetchResult::failed(u"HTTP 404 Not Found"_s));
    EXPECT_EQ(failed.myLink(u"acme.example"_s), u"unknown"_s);
}
