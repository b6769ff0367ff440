/*
 * Checks the texts that say what changed between two reports on a partner's link, with the earlier
 * report given first. The rows make their reports by altering one common baseline, so each shows
 * just the fields it is about, and a parameterised test compares the complete list of changes. A
 * plain test then covers how such a list is joined into one line.
 */
#include "checker/page/LinkChanges.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {
// A report of a page with one followed, visible link to the target.
LinkReport linked(const QString& anchor = u"Blue Widgets"_s)
{
    LinkReport report;
    report.made = true;
    report.count = 1;
    report.anchor = anchor;
    report.target = u"http://me.example/widgets"_s;
    return report;
}

// The expected changes are complete and in order; an empty list means that nothing may be
// reported.
struct ChangeCase {
    const char* name;
    LinkReport before;
    LinkReport now;
    QStringList changes;
};

// Names the row in failure messages; GoogleTest finds it through the namespace of ChangeCase.
void PrintTo(const ChangeCase& row, std::ostream* out)
{
    *out << row.name;
}

// Applies the given change to a fresh baseline report and returns the result by value, so no row
// can affect another.
template <typename Change>
LinkReport with(Change change)
{
    LinkReport report = linked();
    change(report);
    return report;
}

// The check was made and found no link: made keeps the true it got from linked(). This is what
// separates it from kNotMade, since going from here to a link reports "link back".
const LinkReport kNoLink = with([](LinkReport& r) {
    r.count = 0;
    r.anchor.clear();
    r.target.clear();
});
// Left as constructed, it stands for there being no earlier check. Comparing a link against it
// must report nothing, not a link that came back.
const LinkReport kNotMade;

class LinkChangesTable : public ::testing::TestWithParam<ChangeCase>
{ };
} // namespace

TEST_P(LinkChangesTable, SaysWhatChangedBeforeAndAfter)
{
    const ChangeCase& row = GetParam();
    EXPECT_EQ(LinkChanges::between(row.before, row.now), row.changes);
}

// A field is compared only if both sides know it: an unreadable robots.txt, an unanswered target
// or an earlier report without a target gives no change. When the link itself goes or returns,
// that is the one text, although anchor and target differ as well. In the row with several changes
// hidden is set first but listed last, because the order follows the fields.
INSTANTIATE_TEST_SUITE_P(
        Fields, LinkChangesTable,
        ::testing::Values(
                ChangeCase{"same", linked(), linked(), {}},
                ChangeCase{"anchor",
                           linked(),
                           linked(u"click here"_s),
                           {u"anchor 'Blue Widgets' \u2192 'click here'"_s}},
                ChangeCase{"rel",
                           linked(),
                           with([](LinkReport& r) {
                               r.rel = {u"nofollow"_s, u"ugc"_s};
                           }),
                           {u"rel none \u2192 nofollow,ugc"_s}},
                ChangeCase{"target address",
                           linked(),
                           with([](LinkReport& r) { r.target = u"http://me.example/"_s; }),
                           {u"target http://me.example/widgets \u2192 http://me.example/"_s}},
                ChangeCase{"target dies",
                           linked(),
                           with([](LinkReport& r) { r.targetDead = u"HTTP 404 Not Found"_s; }),
                           {u"target live \u2192 dead (HTTP 404 Not Found)"_s}},
                ChangeCase{"a target that said nothing is not compared",
                           linked(),
                           with([](LinkReport& r) { r.targetUnknown = u"HTTP 503"_s; }),
                           {}},
                ChangeCase{"robots",
                           linked(),
                           with([](LinkReport& r) {
                               r.robots = u"blocked by robots.txt (Disallow: /links/)"_s;
                           }),
                           {u"robots allowed \u2192 blocked by robots.txt (Disallow: /links/)"_s}},
                ChangeCase{"an unreadable robots.txt is not compared",
                           with([](LinkReport& r) {
                               r.robots = u"blocked by robots.txt (Disallow: /)"_s;
                           }),
                           with([](LinkReport& r) { r.robots = u"robots.txt unknown (x)"_s; }),
                           {}},
                ChangeCase{"hidden",
                           linked(),
                           with([](LinkReport& r) { r.hidden = u"display:none on <div>"_s; }),
                           {u"hidden no \u2192 display:none on <div>"_s}},
                ChangeCase{"several, in field order",
                           linked(),
                           with([](LinkReport& r) {
                               r.hidden = u"hidden attribute on <a>"_s;
                               r.anchor = u"x"_s;
                               r.rel = {u"sponsored"_s};
                           }),
                           {u"anchor 'Blue Widgets' \u2192 'x'"_s, u"rel none \u2192 sponsored"_s,
                            u"hidden no \u2192 hidden attribute on <a>"_s}},
                ChangeCase{"gone", linked(), kNoLink, {u"link gone"_s}},
                ChangeCase{"back", kNoLink, linked(u"other"_s), {u"link back"_s}},
                ChangeCase{"still none", kNoLink, kNoLink, {}},
                ChangeCase{"a check kept before targets were read",
                           with([](LinkReport& r) { r.target.clear(); }),
                           with([](LinkReport& r) { r.target = u"http://me.example/"_s; }),
                           {}},
                ChangeCase{"no report to compare with", kNotMade, linked(), {}}),
        [](const auto& row) {
            // GoogleTest accepts only letters, digits and underscores in test names, so "target
            // address" becomes "target_address". Two rows whose names differ only in punctuation
            // would end up with the same name, which it rejects.
            std::string name = row.param.name;
            for (char& c : name)
                c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            return name;
        });

// Without changes the line has no "Changed: " prefix either. The separator is a semicolon because
// a single change may contain commas, as in "nofollow,ugc".
TEST(LinkChanges, LineJoinsTheChangesAndIsEmptyWithoutAny)
{
    EXPECT_EQ(LinkChanges::line({}), QString());
    EXPECT_EQ(LinkChanges::line({u"link gone"_s}), u"Changed: link gone"_s);
    EXPECT_EQ(LinkChanges::line({u"a"_s, u"b"_s}), u"Changed: a; b"_s);
}
