#include "store/history/TradeBalance.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
struct NewsCase {
    const char* label;
    const char16_t* before;
    const char16_t* after;
    const char16_t* said; // empty: nothing to tell
};

class TradeNews : public testing::TestWithParam<NewsCase>
{ };
} // namespace

// What a notification says of a partner whose trade changed: the partner's side first, the
// user's second, a side without a link on either check left out, and nothing for a balance that
// is not known on both checks.
TEST_P(TradeNews, SaysWhatChangedOnEachSide)
{
    const NewsCase& c = GetParam();
    EXPECT_EQ(TradeBalance::news(u"Acme"_s, c.before, c.after), QString::fromUtf16(c.said));
}

INSTANTIATE_TEST_SUITE_P(
        Balances, TradeNews,
        testing::Values(NewsCase{"TheyDroppedMe", u"both", u"only_mine",
                                 u"Acme no longer links to you; you still link to Acme"},
                        NewsCase{"IDroppedThem", u"both", u"only_theirs",
                                 u"You no longer link to Acme; Acme still links to you"},
                        NewsCase{"BothDropped", u"both", u"neither",
                                 u"Acme no longer links to you; you no longer link to Acme"},
                        NewsCase{"TheyCameBack", u"only_mine", u"both",
                                 u"Acme now links to you; you still link to Acme"},
                        NewsCase{"ILinkNow", u"neither", u"only_mine", u"You now link to Acme"},
                        NewsCase{"SidesSwapped", u"only_mine", u"only_theirs",
                                 u"Acme now links to you; you no longer link to Acme"},
                        NewsCase{"Unchanged", u"both", u"both", u""},
                        NewsCase{"NowUnknown", u"both", u"unknown", u""},
                        NewsCase{"NothingKnownBefore", u"", u"only_mine", u""}),
        [](const testing::TestParamInfo<NewsCase>& row) { return row.param.label; });

// A partner's name is kept as written, also at the start of a sentence.
TEST(TradeBalance, ANameIsNeverCapitalised)
{
    EXPECT_EQ(TradeBalance::news(u"acme.example"_s, u"both", u"only_mine"),
              u"acme.example no longer links to you; you still link to acme.example"_s);
    EXPECT_EQ(TradeBalance::news(u"acme.example"_s, u"both", u"only_theirs"),
              u"You no longer link to acme.example; acme.example still links to you"_s);
}

// The balance from the two sides, the user's side as the run words it.
TEST(TradeBalance, OfBothSides)
{
    EXPECT_EQ(TradeBalance::of(u"followed"_s, true), u"both"_s);
    EXPECT_EQ(TradeBalance::of(u"nofollow"_s, false), u"only_mine"_s);
    EXPECT_EQ(TradeBalance::of(u"none"_s, true), u"only_theirs"_s);
    EXPECT_EQ(TradeBalance::of(u"none"_s, false), u"neither"_s);
    EXPECT_EQ(TradeBalance::of(u"unknown"_s, true), u"unknown"_s);
    EXPECT_EQ(TradeBalance::of(u"followed"_s, std::nullopt), u"unknown"_s);
}

TEST(TradeBalance, TheTooltipLineGivesTheLocalDateOnlyForAKnownBalance)
{
    const QDateTime since(QDate(2027, 1, 2), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(TradeBalance::line(u"only_mine", since),
              u"Trade: only you link to them, since 2027-01-02"_s);
    EXPECT_EQ(TradeBalance::line(u"unknown", since),
              u"Trade: not known: a page could not be read"_s);
    EXPECT_EQ(TradeBalance::line(u"both", QDateTime()), u"Trade: you link to each other"_s);
}
