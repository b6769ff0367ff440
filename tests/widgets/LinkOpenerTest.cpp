/*
 * Checks which addresses LinkOpener::open accepts and what it passes on. A recording handler takes
 * the place of the real opening for the length of each test, so both the return value and the
 * number of addresses handed over can be compared.
 */
#include "widgets/LinkOpener.h"

#include <QList>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

class LinkOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LinkOpener::setHandlerForTests([this](const QUrl& url) { opened.append(url); });
    }
    // Removes the handler, which points into this fixture and must not outlive it.
    void TearDown() override { LinkOpener::setHandlerForTests({}); }

    QList<QUrl> opened;
};

} // namespace

TEST_F(LinkOpenerTest, OpensOnlyWebAndMailAddresses)
{
    struct Case {
        const char16_t* address;
        bool opens;
    };
    const Case cases[] = {
            {u"http://www.example.com/links.html", true},
            {u"https://example.com/a?b=1", true},
            {u"HTTP://Example.com/", true},
            {u"mailto:owner@example.com", true},
            {u"http://www.example.com/a page", true},
            {u"javascript:alert(1)", false},
            {u"file:///etc/passwd", false},
            {u"ftp://example.com/", false},
            {u"data:text/html,<b>x</b>", false},
            {u"http://", false},
            {u"mailto:", false},
            {u"www.example.com", false},
            {u"", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        const QString address = QString::fromUtf16(c.address);
        EXPECT_EQ(LinkOpener::open(address), c.opens) << address.toStdString();
        // A refusal must be real: returning false after calling the handler would fail here.
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << address.toStdString();
    }
}

TEST_F(LinkOpenerTest, HandsOnTheAddressItWasGiven)
{
    ASSERT_TRUE(LinkOpener::open(u"http://www.example.com/partner/page.html"_s));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(u"http://www.example.com/partner/page.html"_s));
    EXPECT_EQ(opened.first().host(), u"www.example.com"_s);
}
