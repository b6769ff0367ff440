/*
 * Checks how the text of a robots.txt file is turned into rules and how those rules decide whether
 * an agent may fetch a path. The rows of kCases feed one parameterized test, which parses the
 * row's file afresh and asks it one question, so no row depends on another. The plain tests after
 * it cover what the table cannot express: a file that could not be fetched, the token cut from a
 * User-Agent string, sitemap lines, and a pattern with thousands of stars. In all of them true
 * from allows() means the path may be fetched.
 */
#include "checker/page/RobotsTxt.h"
#include "store/settings/ClientSettings.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

// The examples of RFC 9309, section 5.1, as one file.
constexpr char kRfcExample[] = "User-Agent: *\n"
                               "Disallow: *.gif$\n"
                               "Disallow: /example/\n"
                               "Allow: /publications/\n"
                               "\n"
                               "User-Agent: foobot\n"
                               "Disallow:/\n"
                               "Allow:/example/page.html\n"
                               "Allow:/example/allowed.gif\n"
                               "\n"
                               "User-Agent: barbot\n"
                               "User-Agent: bazbot\n"
                               "Disallow: /example/page.html\n"
                               "\n"
                               "User-Agent: quxbot\n"
                               "\n";

// A row holds pointers to string literals or to kRfcExample, which live as long as the program, so
// GoogleTest can copy rows freely. The name becomes the end of a test name, so it must be unique
// in the table and made of letters, digits and underscores.
struct RobotsCase {
    const char* name;
    const char* file;
    const char* agent;
    const char* path;
    bool allowed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RobotsCase. Without it a failing row would be printed as the raw bytes of its pointers.
void PrintTo(const RobotsCase& row, std::ostream* out)
{
    *out << row.name;
}

class RobotsMatching : public testing::TestWithParam<RobotsCase>
{ };

TEST_P(RobotsMatching, DecidesAsTheRfcSays)
{
    const RobotsCase& row = GetParam();
    const RobotsTxt robots = RobotsTxt::parse(row.file);
    // The message repeats the agent, the path and the whole file, since the two booleans compared
    // say nothing about which rule decided.
    EXPECT_EQ(robots.allows(row.agent, row.path), row.allowed)
            << row.agent << " " << row.path << " in:\n"
            << row.file;
}

// An agent that no group names, such as "x" here, falls back to the star group. In
// LongerDisallowBeatsShorterAllow both rules match, and the Disallow of 28 characters beats the
// Allow of 14; the next row asks for a path that just the Allow matches. Escapes compare by
// meaning where that is harmless: %62%61%7A equals baz, yet %2F stays apart from a plain slash, so
// "/a%2Fb" leaves "/a/b" allowed. A new row whose text follows a \x escape must not begin with a
// hex digit, or the escape would swallow it.
const RobotsCase kCases[] = {
        // RFC 9309, 5.1: the groups of several crawlers.
        {"FoobotMayFetchTheAllowedPage", kRfcExample, "foobot", "/example/page.html", true},
        {"FoobotMayFetchTheAllowedGif", kRfcExample, "foobot", "/example/allowed.gif", true},
        {"FoobotMayFetchNothingElse", kRfcExample, "foobot", "/publications/", false},
        {"FoobotMayNotFetchTheHomePage", kRfcExample, "foobot", "/", false},
        {"TokenMatchesWithoutRegardToCase", kRfcExample, "FooBot", "/example/other.html", false},
        {"BarbotSharesItsGroupWithBazbot", kRfcExample, "bazbot", "/example/page.html", false},
        {"BarbotMayFetchTheRest", kRfcExample, "barbot", "/example/other.html", true},
        {"QuxbotsEmptyGroupAllowsAll", kRfcExample, "quxbot", "/example/page.gif", true},
        {"OthersGetTheStarGroup", kRfcExample, "otherbot", "/example/page.html", false},
        {"StarGroupDollarEndsAGifPattern", kRfcExample, "otherbot", "/images/a.gif", false},
        {"StarGroupGifOnlyAtTheEnd", kRfcExample, "otherbot", "/images/a.gif.html", true},
        {"StarGroupAllowsPublications", kRfcExample, "otherbot", "/publications/x", true},
        // RFC 9309, 5.2: the longest match wins.
        {"LongerDisallowBeatsShorterAllow",
         "User-Agent: foobot\nAllow: /example/page/\nDisallow: /example/page/disallowed.gif\n",
         "foobot", "/example/page/disallowed.gif", false},
        {"ShorterAllowHoldsElsewhere",
         "User-Agent: foobot\nAllow: /example/page/\nDisallow: /example/page/disallowed.gif\n",
         "foobot", "/example/page/", true},
        {"AllowWinsATie", "User-agent: *\nDisallow: /page\nAllow: /page\n", "x", "/page", true},
        {"AllowWinsATieInEitherOrder", "User-agent: *\nAllow: /page\nDisallow: /page\n", "x",
         "/page", true},
        // RFC 9309, 2.2.2: paths are compared percent-encoded.
        {"QueryIsPartOfThePath", "User-agent: *\nDisallow: /foo/bar?baz=quz\n", "x",
         "/foo/bar?baz=quz", false},
        {"NonAsciiPatternMatchesEncodedPath", "User-agent: *\nDisallow: /foo/bar/\xE3\x83\x84\n",
         "x", "/foo/bar/%E3%83%84", false},
        {"EncodedPatternMatchesEncodedPath", "User-agent: *\nDisallow: /foo/bar/%E3%83%84\n", "x",
         "/foo/bar/%E3%83%84", false},
        {"EscapeCaseDoesNotMatter", "User-agent: *\nDisallow: /foo/bar/%e3%83%84\n", "x",
         "/foo/bar/%E3%83%84", false},
        {"EscapedUnreservedMatchesPlain", "User-agent: *\nDisallow: /foo/bar/%62%61%7A\n", "x",
         "/foo/bar/baz", false},
        {"PlainMatchesEscapedUnreserved", "User-agent: *\nDisallow: /foo/bar/baz\n", "x",
         "/foo/bar/%62%61%7A", false},
        {"EscapedSlashIsNoSlash", "User-agent: *\nDisallow: /a%2Fb\n", "x", "/a/b", true},
        // RFC 9309, 2.2.3: '*' and '$', and their escapes as plain characters.
        {"StarMatchesAnyRun", "User-agent: *\nDisallow: /foo/*/qux\n", "x", "/foo/bar/baz/qux",
         false},
        {"StarMatchesNothingToo", "User-agent: *\nDisallow: /foo/*/qux\n", "x", "/foo//qux", false},
        {"DollarAnchorsTheEnd", "User-agent: *\nDisallow: /foo$\n", "x", "/foo/", true},
        {"DollarMatchesTheEnd", "User-agent: *\nDisallow: /foo$\n", "x", "/foo", false},
        {"EscapedStarIsAPlainStar", "User-agent: *\nDisallow: /path/file-with-a-%2A.html\n", "x",
         "/path/file-with-a-*.html", false},
        {"EscapedStarIsNoWildcard", "User-agent: *\nDisallow: /path/file-with-a-%2A.html\n", "x",
         "/path/file-with-a-b.html", true},
        {"EscapedDollarIsAPlainDollar", "User-agent: *\nDisallow: /path/foo-%24\n", "x",
         "/path/foo-$", false},
        // Groups, records and what is no rule.
        {"NamedGroupsOfOneAgentCombine",
         "User-agent: a\nDisallow: /x\n\nUser-agent: b\nDisallow: /\n\nUser-agent: a\n"
         "Disallow: /y\n",
         "a", "/y", false},
        {"NamedGroupReplacesTheStarGroup",
         "User-agent: *\nDisallow: /\n\nUser-agent: a\n"
         "Disallow: /private\n",
         "a", "/public", true},
        {"NoMatchingGroupAllowsAll", "User-agent: other\nDisallow: /\n", "a", "/page", true},
        {"RulesBeforeAnyAgentBelongToNoGroup", "Disallow: /\nUser-agent: *\nDisallow: /x\n", "a",
         "/page", true},
        {"EmptyDisallowForbidsNothing", "User-agent: *\nDisallow:\n", "a", "/page", true},
        {"CommentsAreNoPartOfTheRule", "User-agent: * # all\nDisallow: /x # not /y\n", "a", "/y",
         true},
        {"CrLfLinesRead", "User-agent: *\r\nDisallow: /x\r\n", "a", "/x/y", false},
        // A byte-order mark, as Windows editors save UTF-8, is not part of the first line.
        {"ByteOrderMarkBeforeTheFirstGroup", "\xEF\xBB\xBFUser-agent: *\nDisallow: /x\n", "a",
         "/x/y", false},
        {"RobotsTxtIsAlwaysAllowed", "User-agent: *\nDisallow: /\n", "a", "/robots.txt", true},
        {"ProductTokenNotItsPrefix", "User-agent: Quorvane\nDisallow: /\n", "Quorvan", "/x", true},
};

// The generator runs the one test body once per row and names each run after its row, as in
// Rfc9309/RobotsMatching.DecidesAsTheRfcSays/AllowWinsATie, so a single case can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Rfc9309, RobotsMatching, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RobotsCase>& row) {
                             return std::string(row.param.name);
                         });

// A 4xx answer, even 403, counts as having no rules and allows the page. A 5xx answer leaves the
// rules unknown, and so does 0, which is no HTTP status; both then refuse the page. The two
// outcomes are told apart by availability(), because allows() alone cannot tell a refusal by rule
// from one for want of a file.
TEST(RobotsTxt, FailedFetchesMeanAllowAllOrUnknown)
{
    struct Row {
        long status;
        bool allowed;
        RobotsTxt::Availability availability;
    } rows[] = {{404, true, RobotsTxt::Availability::AllAllowed},
                {410, true, RobotsTxt::Availability::AllAllowed},
                {403, true, RobotsTxt::Availability::AllAllowed},
                {500, false, RobotsTxt::Availability::Unknown},
                {503, false, RobotsTxt::Availability::Unknown},
                {0, false, RobotsTxt::Availability::Unknown}};
    for (const Row& row : rows) {
        const RobotsTxt robots = RobotsTxt::unavailable(row.status);
        // The status is added to the message because the rows share one test and a failure would
        // not otherwise say which row it was.
        EXPECT_EQ(robots.availability(), row.availability) << row.status;
        EXPECT_EQ(robots.allows("Quorvane", "/page"), row.allowed) << row.status;
    }
}

TEST(RobotsTxt, ProductTokenIsTheUserAgentsFirstWord)
{
    EXPECT_EQ(RobotsTxt::productToken(ClientSettings::ownUserAgent()), "Quorvane");
    EXPECT_EQ(RobotsTxt::productToken(ClientSettings::kClassicUserAgent.toString()), "Mozilla");
    // The slash ends the token, while the hyphen, the underscore and the digit stay in it.
    EXPECT_EQ(RobotsTxt::productToken(u"Example-Bot_2/1.1 (+https://x)"_s), "Example-Bot_2");
    // A null string gives an empty token rather than an error.
    EXPECT_EQ(RobotsTxt::productToken(QString()), "");
}

TEST(RobotsTxt, SitemapLinesAreKeptInOrderOutsideTheGroups)
{
    // The first sitemap line stands before any group, the second inside one, in lower case and
    // without a space after the colon. Both must be read, so neither position, case nor spacing
    // may matter.
    const RobotsTxt robots = RobotsTxt::parse("Sitemap: http://a.example/one.xml\n"
                                              "User-agent: *\n"
                                              "sitemap:http://a.example/two.xml.gz\n"
                                              "Disallow: /x\n");
    EXPECT_EQ(robots.sitemaps(),
              (QList<QByteArray>{"http://a.example/one.xml", "http://a.example/two.xml.gz"}));
    // The sitemap line did not end the group: its rule still applies.
    EXPECT_FALSE(robots.allows("a", "/x"));
}

TEST(RobotsTxt, HostilePatternsStayLinear)
{
    // A pattern of many stars against a long path that never matches must end (the greedy
    // matcher backtracks to the last star only).
    const QByteArray pattern = "/" + QByteArray("a*").repeated(2000) + "b";
    // The pattern has 4002 characters: the slash, 2000 pairs of "a*" and the final b. Trying each
    // way to share the path out among the stars would take practically forever, so a matcher that
    // does so shows up here as a test that does not end.
    const RobotsTxt robots = RobotsTxt::parse("User-agent: *\nDisallow: " + pattern + "\n");
    // The path has no b, so the rule cannot match and the page is allowed. This is the costly
    // direction, as a matcher has to run out of possibilities before it can say no.
    EXPECT_TRUE(robots.allows("x", "/" + QByteArray(5000, 'a')));
    // With a b at the end the same rule matches: 2000 of the 5000 letters pair with the pattern's
    // own, the last star takes the other 3000, and the b meets the b. This shows that the answer
    // above came from matching and not from giving up on a long pattern.
    EXPECT_FALSE(robots.allows("x", "/" + QByteArray(5000, 'a') + "b"));
}

} // namespace
