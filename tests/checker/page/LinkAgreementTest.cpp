/*
 * Compares the link agreed with a partner to the one found on the partner's page, and checks the
 * verdict on three points: target, anchor and follow. The table test runs the whole path: the
 * preferred code supplies both the sites to look for and the agreed link, the page is parsed into
 * a report, and comparing the two gives a state for each point and a list of texts. Another test
 * reads the agreed link on its own. The last two fill a LinkReport by hand, so they exercise the
 * comparison without parsing a page.
 */
#include "checker/page/LinkAgreement.h"
#include "checker/page/AgreedLink.h"
#include "checker/page/PageLinks.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// The agreed link, read from the preferred code, against the link a partner's page carries: the
// page is parsed as the check parses it, so the table holds what users write and pages show.
namespace {
const QString kAgreed
        = u"<p>Friends: <a href=\"https://me.example/widgets\">Blue Widgets</a></p>"_s;

// One agreement and one page with the expected outcome. A point that is as agreed or unknown adds
// nothing to the differences, so the states are listed separately to tell those two apart.
struct AgreementCase {
    const char* name;
    QString agreed; // the preferred code
    QByteArray page;
    QStringList differences;
    const char* target; // the states of target, anchor and follow
    const char* anchor;
    const char* follow;
};

// Lets GoogleTest show a failing row by its name; it is found through the namespace of
// AgreementCase and must stay there.
void PrintTo(const AgreementCase& row, std::ostream* out)
{
    *out << row.name;
}

// Wraps a link in a page that has no robots meta and hides nothing, so a difference found can only
// come from the link markup passed in. The row about a robots meta needs its own head and
// therefore writes out its page in full.
QByteArray pageWith(const QByteArray& link)
{
    return "<html><head><title>Partner</title></head><body><p>Our friends</p>" + link
            + "</body></html>";
}

// Turns a state into the word used in the table, so that a failure shows words instead of
// enumerator numbers. The result points to a string literal and stays valid after the call.
const char* stateOf(const LinkAgreement::Point& point)
{
    // There is no default label, so compilers that check enum switches can warn when a state is
    // added without a word for it.
    switch (point.state) {
    case LinkAgreement::State::AsAgreed:
        return "as_agreed";
    case LinkAgreement::State::Differs:
        return "differs";
    case LinkAgreement::State::Unknown:
        break;
    }
    return "unknown";
}

class FoundAgainstAgreed : public ::testing::TestWithParam<AgreementCase>
{ };
} // namespace

TEST_P(FoundAgainstAgreed, SaysHowTheFoundLinkDiffersFromTheAgreedOne)
{
    const AgreementCase& row = GetParam();
    const QStringList sites = PageLinks::sitesIn(row.agreed);
    const LinkReport report
            = PageLinks::parsedReport(row.page, QUrl(u"http://partner.example/links"_s), sites, {});
    const LinkAgreement agreement = LinkAgreement::compare(AgreedLink::of(row.agreed), report);
    // The whole list is compared, so an additional text or another order fails as well. The
    // expected order is target, anchor, follow.
    EXPECT_EQ(agreement.differences(), row.differences);
    EXPECT_STREQ(stateOf(agreement.target), row.target);
    EXPECT_STREQ(stateOf(agreement.anchor), row.anchor);
    EXPECT_STREQ(stateOf(agreement.follow), row.follow);
}

INSTANTIATE_TEST_SUITE_P(
        Links, FoundAgainstAgreed,
        ::testing::Values(
                AgreementCase{"as_agreed",
                              kAgreed,
                              pageWith("<a href=\"https://me.example/widgets\">Blue Widgets</a>"),
                              {},
                              "as_agreed",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"trailing_slash_fragment_and_host_case_are_the_same_target",
                              u"<a href=\"https://me.example\">Me</a>"_s,
                              pageWith("<a href=\"https://ME.example/#top\">Me</a>"),
                              {},
                              "as_agreed",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"http_for_https",
                              kAgreed,
                              pageWith("<a href=\"http://me.example/widgets\">Blue Widgets</a>"),
                              {u"wrong target (http for https)"_s},
                              "differs",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"www_added",
                              kAgreed,
                              pageWith("<a href=\"https://www.me.example/widgets\">Blue "
                                       "Widgets</a>"),
                              {u"wrong target (www. added)"_s},
                              "differs",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"without_www",
                              u"<a href=\"https://www.me.example/widgets\">Blue Widgets</a>"_s,
                              pageWith("<a href=\"https://me.example/widgets\">Blue Widgets</a>"),
                              {u"wrong target (without www.)"_s},
                              "differs",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"another_page_of_my_site",
                              kAgreed,
                              pageWith("<a href=\"https://me.example/\">Blue Widgets</a>"),
                              {u"wrong target (another page of the site)"_s},
                              "differs",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"another_query",
                              kAgreed,
                              pageWith("<a href=\"https://me.example/widgets?ref=x\">Blue "
                                       "Widgets</a>"),
                              {u"wrong target (another page of the site)"_s},
                              "differs",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"anchor_case_and_blanks_aside",
                              kAgreed,
                              pageWith("<a href=\"https://me.example/widgets\">\n  blue\t"
                                       "WIDGETS </a>"),
                              {},
                              "as_agreed",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"wrong_anchor",
                              kAgreed,
                              pageWith("<a href=\"https://me.example/widgets\">Click here</a>"),
                              {u"wrong anchor"_s},
                              "as_agreed",
                              "differs",
                              "as_agreed"},
                AgreementCase{"image_alt_as_anchor",
                              u"<a href=\"https://me.example/\"><img src=\"b.png\" "
                              u"alt=\"Me\"></a>"_s,
                              pageWith("<a href=\"https://me.example/\"><img src=\"c.png\" "
                                       "alt=\"me\"></a>"),
                              {},
                              "as_agreed",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"nofollow_added",
                              kAgreed,
                              pageWith("<a rel=\"nofollow\" href=\"https://me.example/widgets\">"
                                       "Blue Widgets</a>"),
                              {u"nofollow added"_s},
                              "as_agreed",
                              "as_agreed",
                              "differs"},
                AgreementCase{"sponsored_added",
                              kAgreed,
                              pageWith("<a rel=\"Sponsored noopener\" "
                                       "href=\"https://me.example/widgets\">Blue Widgets</a>"),
                              {u"sponsored added"_s},
                              "as_agreed",
                              "as_agreed",
                              "differs"},
                AgreementCase{"ugc_added",
                              kAgreed,
                              pageWith("<a rel=\"ugc\" href=\"https://me.example/widgets\">Blue "
                                       "Widgets</a>"),
                              {u"ugc added"_s},
                              "as_agreed",
                              "as_agreed",
                              "differs"},
                AgreementCase{"agreed_sponsored_kept",
                              u"<a rel=\"sponsored\" href=\"https://me.example/\">Me</a>"_s,
                              pageWith("<a rel=\"sponsored\" href=\"https://me.example/\">Me</a>"),
                              {},
                              "as_agreed",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"agreed_sponsored_replaced_by_nofollow",
                              u"<a rel=\"sponsored\" href=\"https://me.example/\">Me</a>"_s,
                              pageWith("<a rel=\"nofollow\" href=\"https://me.example/\">Me</a>"),
                              {u"nofollow added, sponsored removed"_s},
                              "as_agreed",
                              "as_agreed",
                              "differs"},
                AgreementCase{"robots_meta_nofollow",
                              kAgreed,
                              "<html><head><meta name=\"robots\" content=\"nofollow\"></head>"
                              "<body><a href=\"https://me.example/widgets\">Blue Widgets</a>"
                              "</body></html>",
                              {u"nofollow added for the whole page"_s},
                              "as_agreed",
                              "as_agreed",
                              "differs"},
                AgreementCase{"link_now_hidden",
                              kAgreed,
                              pageWith("<div style=\"display:none\"><a "
                                       "href=\"https://me.example/widgets\">Blue Widgets</a>"
                                       "</div>"),
                              {u"link hidden (display:none on <div>)"_s},
                              "as_agreed",
                              "as_agreed",
                              "differs"},
                AgreementCase{"everything_at_once",
                              kAgreed,
                              pageWith("<a rel=\"nofollow\" href=\"http://www.me.example/\">"
                                       "Home</a>"),
                              {u"wrong target (another page of the site)"_s, u"wrong anchor"_s,
                               u"nofollow added"_s},
                              "differs",
                              "differs",
                              "differs"},
                AgreementCase{"no_link_found_is_left_to_the_status_code",
                              kAgreed,
                              pageWith("<a href=\"https://other.example/\">Blue Widgets</a>"),
                              {},
                              "unknown",
                              "unknown",
                              "unknown"},
                AgreementCase{"a_relative_agreed_link_leaves_the_target_unknown",
                              u"<a href=\"/widgets\">Blue Widgets</a> at "
                              u"<a href=\"https://me.example/\">Me</a>"_s,
                              pageWith("<a href=\"https://me.example/x\">Blue Widgets</a>"),
                              {},
                              "unknown",
                              "as_agreed",
                              "as_agreed"},
                AgreementCase{"a_link_in_a_comment_is_not_the_agreed_one",
                              u"<!-- <a href=\"https://old.example/\">Old</a> -->"
                              u"<a href=\"https://me.example/widgets\">Blue Widgets</a>"_s,
                              pageWith("<a href=\"https://me.example/widgets\">Blue Widgets</a>"),
                              {},
                              "as_agreed",
                              "as_agreed",
                              "as_agreed"}),
        [](const ::testing::TestParamInfo<AgreementCase>& row) { return row.param.name; });

// The agreed link is the first one in the code; the second link, to /b, must not influence any
// field.
TEST(AgreedLinkOf, ReadsTheFirstLinkOfThePreferredCodeAndNothingFromCodeWithoutOne)
{
    // The input packs several normalisations into one link: a repeated rel value, a fragment, an
    // entity, a double blank and a nested element.
    const std::optional<AgreedLink> link = AgreedLink::of(
            u"<b>Thanks</b> <a rel=\"nofollow ugc nofollow\" href=\"https://me.example/a#x\">"
            u"Caf&eacute;  <em>Bar</em></a><a href=\"https://me.example/b\">B</a>"_s);
    // The checks below dereference the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(link.has_value());
    // The fragment #x is dropped, since it names a place within the same page. The table relies on
    // this too, where a found address ending in #top still matches.
    EXPECT_EQ(link->target, u"https://me.example/a"_s);
    // The entity is decoded, the two blanks shrink to one and the text of the nested element is
    // joined on: "Caf&eacute;  <em>Bar</em>" becomes "Café Bar".
    EXPECT_EQ(link->anchor, u"Café Bar"_s);
    // The second nofollow is dropped, so each value appears once.
    EXPECT_EQ(link->rel, (QStringList{u"nofollow"_s, u"ugc"_s}));
    // Code that merely mentions a host name holds no link, and an a element without href is none
    // either. Both give an empty optional, not an AgreedLink with empty fields.
    EXPECT_FALSE(AgreedLink::of(u"Visit me.example, the best widgets"_s).has_value());
    EXPECT_FALSE(AgreedLink::of(u"<a name=\"top\">no address</a>"_s).has_value());
}

// The report is filled so that only the anchor differs from the agreement, which puts both shapes
// of a point into one JSON object.
TEST(LinkAgreementJson, GivesEachPointItsStateAndWhatWasFoundWhereItDiffers)
{
    LinkReport report;
    report.made = true;
    report.count = 1;
    report.anchor = u"Click"_s;
    // Same address as in the agreed code, and rel is left unset as it is there, so target and
    // follow come out as agreed.
    report.target = u"https://me.example/widgets"_s;
    const QJsonObject json = LinkAgreement::compare(AgreedLink::of(kAgreed), report).toJson();
    // Comparing the complete object also proves that a point as agreed carries no "found" or "how"
    // key.
    EXPECT_EQ(json[u"target"_s].toObject(), (QJsonObject{{u"state"_s, u"as_agreed"_s}}));
    // A differing point has exactly these three keys: its state, the value from the page, and the
    // same wording that the list of differences uses.
    EXPECT_EQ(json[u"anchor"_s].toObject(),
              (QJsonObject{{u"state"_s, u"differs"_s},
                           {u"found"_s, u"Click"_s},
                           {u"how"_s, u"wrong anchor"_s}}));
    // Only the state is read here, so further keys in this point would not fail the test.
    EXPECT_EQ(json[u"follow"_s].toObject()[u"state"_s].toString(), u"as_agreed"_s);
}

// A target counts as redirecting when exactly one of the found address and the address it arrived
// at is the agreed one. The first row finds short.example/x, which arrives at the agreed page; the
// second finds the agreed address, which now leads to /gadgets. In the last row neither matches,
// so the found address is judged by itself: /old is on the agreed host, hence another page of the
// site, and the arrival at parked.example plays no part.
TEST(LinkAgreementTarget, AnAddressThatRedirectsToOrFromTheAgreedOneIsARedirectingAddress)
{
    struct Row {
        const char* name;
        QString found;
        QString arrived; // where the found address's answer came from, empty: its own
        const char* how; // empty: as agreed
    } rows[] = {
            {"through a short address", u"https://short.example/x"_s,
             u"https://me.example/widgets"_s, "wrong target (a redirecting address)"},
            {"the agreed address now redirects", u"https://me.example/widgets"_s,
             u"https://me.example/gadgets"_s, "wrong target (a redirecting address)"},
            {"agreed and answering at its own address", u"https://me.example/widgets"_s, {}, ""},
            {"elsewhere and redirecting elsewhere", u"https://me.example/old"_s,
             u"https://parked.example/"_s, "wrong target (another page of the site)"},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure in this pass of the loop, which would otherwise not
        // tell which row it came from.
        SCOPED_TRACE(row.name);
        LinkReport report;
        report.made = true;
        report.count = 1;
        // Equal to the agreed anchor, so the rows differ in their addresses alone.
        report.anchor = u"Blue Widgets"_s;
        report.target = row.found;
        // Left empty when the address answered by itself; the third row depends on that to come
        // out as agreed and not as redirecting.
        report.targetArrived = row.arrived;
        const LinkAgreement agreement = LinkAgreement::compare(AgreedLink::of(kAgreed), report);
        EXPECT_EQ(agreement.target.how, QString::fromUtf8(row.how));
    }
}
