/*
 * Pins down how a page is searched for a minimum (short) text and a preferred (long) text, and
 * which status follows. The status table is checked first by itself, then through evaluate(),
 * whose rows cover crunch, line breaks, letter case and NUL bytes. Separate tables cover the line
 * ends of memo text and the recognition of addresses among minimum texts. The last test joins the
 * two subjects: an address that stands only in a link's tag is lost once crunch strips the tags.
 */
#include "checker/page/MatchEvaluation.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// The arguments are minimum found, preferred found and has preferred, in that order. The third
// decides only when the preferred text was not found: it separates OnlyMinimumFound from
// MinimumFound, and NeitherFound from MinimumMissing.
TEST(StatusCode, FollowsTheTable)
{
    using MatchEvaluation::statusCodeFor;
    EXPECT_EQ(statusCodeFor(true, true, true), StatusCode::BothFound);
    EXPECT_EQ(statusCodeFor(false, true, true), StatusCode::OnlyPreferredFound);
    EXPECT_EQ(statusCodeFor(true, false, true), StatusCode::OnlyMinimumFound);
    EXPECT_EQ(statusCodeFor(true, false, false), StatusCode::MinimumFound);
    EXPECT_EQ(statusCodeFor(false, false, true), StatusCode::NeitherFound);
    EXPECT_EQ(statusCodeFor(false, false, false), StatusCode::MinimumMissing);
    // A found preferred code means there is one.
    EXPECT_EQ(statusCodeFor(true, true, false), StatusCode::BothFound);
    EXPECT_EQ(statusCodeFor(false, true, false), StatusCode::OnlyPreferredFound);
}

struct MemoCase {
    QString memo;
    QByteArray expected;
};

// Prints the bytes in hex, because CR, LF and NUL, which tell these cases apart, would be
// unreadable in a failure message: "a\r\nb" shows as 61 0d 0a 62.
void PrintTo(const MemoCase& c, std::ostream* os)
{
    *os << c.memo.toUtf8().toHex(' ').toStdString();
}

class MemoListText : public testing::TestWithParam<MemoCase>
{ };

TEST_P(MemoListText, EndsEveryLineWithCrLf)
{
    EXPECT_EQ(MatchEvaluation::memoListText(GetParam().memo), GetParam().expected);
}

// CRLF, a lone CR and a lone LF each end one line, so "\r\r\n" is two ends (CR, then CRLF) and
// "\n\r" is two as well. A last line without an end gets one, while empty text stays empty. A NUL
// cuts the memo: "a", NUL, "b\nc" gives just "a\r\n".
INSTANTIATE_TEST_SUITE_P(
        Cases, MemoListText,
        testing::Values(MemoCase{u""_s, ""}, MemoCase{u"a"_s, "a\r\n"},
                        MemoCase{u"a\r\nb"_s, "a\r\nb\r\n"},
                        MemoCase{u"a\rb\nc\r\n"_s, "a\r\nb\r\nc\r\n"}, MemoCase{u"\r\n"_s, "\r\n"},
                        MemoCase{u"\n\n"_s, "\r\n\r\n"}, MemoCase{u"\r\r\n"_s, "\r\n\r\n"},
                        MemoCase{u"\n\r"_s, "\r\n\r\n"}, MemoCase{u"\u00C4 x"_s, "\xC3\x84 x\r\n"},
                        MemoCase{QStringView(u"a\0b\nc", 5).toString(), "a\r\n"}));

struct Evaluation {
    const char* name;
    QByteArray page;
    // The minimum text; longCheck is the preferred one. Either may be empty, which counts as not
    // found rather than as a match everywhere.
    QString shortCheck;
    QString longCheck;
    // With crunch, tags and blanks are dropped from page and check texts before the search.
    // Without it they count, but line breaks are still dropped and case is still ignored.
    bool crunch;
    bool shortFound;
    bool longFound;
    // The number behind the StatusCode: 1 neither found, 2 both, 3 only preferred, 4 only minimum;
    // without a preferred text, 6 minimum missing and 7 minimum found.
    int statusCode;
};

void PrintTo(const Evaluation& c, std::ostream* os)
{
    *os << c.name;
}

// This and link must stay above the table: its rows copy them during static initialisation, which
// runs in order of definition within a file.
const QByteArray page = "<html>\r\n<body>\r\n<p>Visit <a href=\"http://www.example.com/\">"
                        "Example Site</a>\r\nfor widgets.</p>\r\n</body></html>\r\n";
const QString link = u"<a href=\"http://www.example.com/\">Example Site</a>"_s;

// Crunch turns the link into "examplesite", which "<p>EXAMPLE  site</p>" also becomes, hence
// status 3. Pages holding a NUL are given an explicit length, as QByteArray would otherwise stop
// at the NUL. In "a b\0c d" only "ab" is found, since the search ends there. In the row joined by
// stripping, removing <b> brings the bytes C3 and 84 together as a capital Ä, so lower-casing has
// to take effect after the tags are gone too.
const Evaluation evaluations[] = {
        {"nothing to look for", page, u""_s, u""_s, true, false, false, 6},
        {"both found", page, u"for widgets"_s, link, true, true, true, 2},
        {"only preferred found", page, u"gadgets"_s, link, true, false, true, 3},
        {"only minimum found, has preferred", page, u"Visit"_s, u"<b>other</b>"_s, true, true,
         false, 4},
        {"only minimum found, no preferred", page, u"Visit"_s, u""_s, true, true, false, 7},
        {"neither found, has preferred", page, u"gadgets"_s, u"other"_s, true, false, false, 1},
        {"neither found, no preferred", page, u"gadgets"_s, u""_s, false, false, false, 6},
        {"crunch: minimum of blanks, breaks and tags is empty", page, u" \r\n<b> </b>\n"_s, u""_s,
         true, false, false, 6},
        {"crunch: link reduced to its text", "<p>EXAMPLE  site</p>", u""_s, link, true, false, true,
         3},
        {"crunch off: other blanks in the link",
         "<a  href=\"http://www.example.com/\">Example Site</a>", u""_s, link, false, false, false,
         1},
        {"crunch off: other case and a line break",
         "<A HREF=\"http://www.example.com/\">\r\nEXAMPLE"
         " SITE</A>",
         u""_s, link, false, false, true, 3},
        {"crunch off: blanks count", "exampleSite", u"Example Site"_s, u""_s, false, false, false,
         6},
        {"crunch on: blanks do not count", "exampleSite", u"Example Site"_s, u""_s, true, true,
         false, 7},
        {"minimum over two lines", "one two\nthree", u"two\r\nthree"_s, u""_s, false, true, false,
         7},
        {"page lines joined", "abc\r\ndef", u"cd"_s, u""_s, false, true, false, 7},
        {"preferred over lines", "abcdef", u""_s, u"ab\r\ncd\ref"_s, false, false, true, 3},
        {"preferred normalises to nothing", page, u"Visit"_s, u"<br>"_s, true, true, false, 4},
        {"preferred of one line break", page, u"nothing"_s, u"\r\n"_s, true, false, false, 1},
        {"preferred of blanks", page, u"nothing"_s, u"   "_s, false, false, false, 1},
        {"NUL hides the rest of the page", QByteArray("Visit us\0 today", 15), u"today"_s, u""_s,
         false, false, false, 6},
        {"before the NUL is searched", QByteArray("Visit us\0 today", 15), u"Visit"_s, u""_s, false,
         true, false, 7},
        {"NUL stops the removal of blanks", QByteArray("a b\0c d", 7), u"cd"_s, u"ab"_s, true,
         false, true, 3},
        {"NUL stops the tag stripping", QByteArray("a<b\0>c", 6), u"ac"_s, u"a<b"_s, true, false,
         true, 3},
        {"upper-case page letters", "\xC3\x84\xC3\x96\xC3\x9C", u"\u00E4\u00F6\u00FC"_s, u""_s,
         false, true, false, 7},
        {"upper-case check letters",
         "stra\xC3\x9F"
         "e \xC3\xA4\xC3\xB6\xC3\xBC",
         u"\u00C4\u00D6\u00DC"_s, u"STRA\u00DFE"_s, false, true, true, 2},
        {"letter joined by stripping", "x\xC3<b>\x84y", u"x\u00E4y"_s, u""_s, true, true, false, 7},
        {"tab and entity stay", "a\tb&nbsp;c", u"a b"_s, u"b&nbsp;c"_s, true, false, true, 3},
};

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique,
// so two rows may not differ in punctuation alone. "both found" becomes "both_found".
std::string evaluationName(const testing::TestParamInfo<Evaluation>& info)
{
    std::string name = info.param.name;
    // The cast matters because isalnum() is undefined for negative values, which a plain char can
    // hold.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class EvaluationTable : public testing::TestWithParam<Evaluation>
{ };

TEST_P(EvaluationTable, ChoosesStatus)
{
    const Evaluation& c = GetParam();
    const MatchResult result
            = MatchEvaluation::evaluate(c.page, c.shortCheck, c.longCheck, c.crunch);
    EXPECT_EQ(result.shortFound, c.shortFound);
    EXPECT_EQ(result.longFound, c.longFound);
    // Judged by the text as given, not as normalised: a preferred text of "<br>" crunches to
    // nothing yet still counts as present, giving 4 instead of 7.
    EXPECT_EQ(result.hasPreferred, !c.longCheck.isEmpty());
    EXPECT_EQ(Status::toInt(result.statusCode), c.statusCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, EvaluationTable, testing::ValuesIn(evaluations), evaluationName);

TEST(Evaluation, LeavesThePageAsItWas)
{
    // A page without capitals comes back from the first lower-casing still shared with the
    // caller's; the later steps must copy it rather than work in its buffer.
    for (const QByteArray& text : {QByteArray("lower <b>page</b>\r\n with blanks"),
                                   QByteArray("MIXED <B>Page</B>\r\n With Blanks")}) {
        // Copying a QByteArray only shares its buffer, so evaluate() receives an array that has
        // another holder.
        const QByteArray shared = text;
        // Both check texts match only if page and checks are crunched alike: the first page
        // becomes "lowerpagewithblanks", and "page with" becomes "pagewith".
        const MatchResult result
                = MatchEvaluation::evaluate(shared, u"withblanks"_s, u"page with"_s, true);
        EXPECT_TRUE(result.shortFound);
        EXPECT_TRUE(result.longFound);
        EXPECT_EQ(shared, text);
        EXPECT_EQ(shared.constData(), text.constData());
    }
}

} // namespace

// Which minimum texts are addresses that crunch may hide: an address is found only where the
// page shows it as text, since the addresses in its links go with its tags.
struct AddressCase {
    // Used unchanged as the test's name, so it must be made of letters, digits and underscores.
    const char* name;
    const char* minimumText;
    bool address;
};

// A dot alone does not make an address: the rows with a blank after the dot, or with a single
// letter as the ending, are words. A bare host needs neither scheme nor www, and its case does not
// matter.
const AddressCase addressCases[] = {
        {"www_host", "www.bluewidgets.example", true},
        {"full_address", "https://bluewidgets.example/links", true},
        {"host_with_path", "bluewidgets.example/partners.html", true},
        {"bare_host", "BlueWidgets.Example", true},
        {"words", "Blue Widgets", false},
        {"sentence_with_a_dot", "Partner of Blue Widgets. Thanks", false},
        {"abbreviation", "e.g. widgets", false},
        {"one_letter_ending", "version 2.x", false},
        {"empty", "", false},
};

class MinimumIsAddress : public testing::TestWithParam<AddressCase>
{ };

TEST_P(MinimumIsAddress, TellsAnAddressFromWords)
{
    EXPECT_EQ(MatchEvaluation::minimumIsAddress(QString::fromUtf8(GetParam().minimumText)),
              GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Cases, MinimumIsAddress, testing::ValuesIn(addressCases),
                         [](const testing::TestParamInfo<AddressCase>& instance) {
                             return std::string(instance.param.name);
                         });

// The trap itself: an address in a link only, crunched away with the tags.
TEST(MinimumIsAddress, IsNotFoundInALinkWithCrunchAndIsFoundWithout)
{
    // Crunched, this page is just "friends:blue", so the host in the href is gone; without crunch
    // the tag stays and the host is found.
    const QByteArray page = "<p>Friends: <a href=\"http://www.bluewidgets.example/\">Blue</a></p>";
    EXPECT_FALSE(
            MatchEvaluation::evaluate(page, u"www.bluewidgets.example"_s, {}, true).shortFound);
    EXPECT_TRUE(
            MatchEvaluation::evaluate(page, u"www.bluewidgets.example"_s, {}, false).shortFound);
}
