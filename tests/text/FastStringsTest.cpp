/*
 * Checks FastAnsiReplace(), which replaces bytes but respects the borders of UTF-8 letters, along
 * with the helpers that size its buffer and fold case. A table of named cases fixes the matching
 * rules. Separate tests cover NUL bytes, shared data, the capacity of the result and random texts
 * compared with ReferenceText.
 */
#include "text/FastStrings.h"

#include "ReferenceText.h"
#include "Widths.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Quorvane;

namespace {

struct ReplaceCase {
    // Also becomes part of the test's name through caseName(), so names must still differ once
    // blanks and punctuation have turned into underscores.
    const char* name;
    QByteArray source;
    QByteArray oldPattern;
    QByteArray newPattern;
    ReplaceFlags flags;
    QByteArray expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReplaceFlags all = rfReplaceAll;
// Without rfReplaceAll only the first occurrence is replaced.
const ReplaceFlags first = {};
const ReplaceFlags allNoCase = rfReplaceAll | rfIgnoreCase;

// QByteArrayLiteral stops at nothing, so NUL bytes inside the literals are kept.
const ReplaceCase replaceCases[] = {
        {"empty source", "", "a", "b", all, ""},
        {"empty pattern", "abc", "", "x", all, "abc"},
        {"pattern longer than source", "ab", "abc", "x", all, "ab"},
        {"pairs replaced", "aaaa", "aa", "b", all, "bb"},
        {"short rest stays", "aaa", "aa", "b", all, "ba"},
        {"first only", "a.b.c", ".", "-", first, "a-b.c"},
        {"longer replacement", "a.b.c", ".", "--", all, "a--b--c"},
        {"no overlap", "ababa", "aba", "x", all, "xba"},
        {"replacement not searched again", "ab", "a", "aa", all, "aab"},
        {"nothing found", "abc", "x", "", all, "abc"},
        {"delete every byte", "....", ".", "", all, ""},
        {"delete at both ends", ".a.b.", ".", "", all, "ab"},
        {"delete first only", ".a.b.", ".", "", first, "a.b."},
        {"CR removed", "a\r\nb\r\n", "\r", "", all, "a\nb\n"},
        {"LF removed", "a\nb\n", "\n", "", all, "ab"},
        {"ignore case", "Abc aBC", "abc", "x", allNoCase, "x x"},
        {"ignore case keeps own case", "Abc-q", "abc", "x", allNoCase, "x-q"},
        {"ignore case first only", "ABC abc", "abc", "x", rfIgnoreCase, "x abc"},
        {"case matters without flag", "Abc abc", "abc", "x", all, "Abc x"},
        {"ignore case non-letter byte", "A.b.C", ".", "", allNoCase, "AbC"},
        {"ignore case single letter", "aAbA", "a", "", allNoCase, "b"},
        {"ignore case UTF-8 letters",
         "\xC3\xA4"
         "b \xC3\x84"
         "B",
         "\xC3\x84"
         "b",
         "x", allNoCase, "x x"},
        {"ignore case y diaeresis", "\xC5\xB8", "\xC3\xBF", "y", allNoCase, "y"},
        {"dotless i does not fold to I", "\xC4\xB1I", "i", "x", allNoCase, "\xC4\xB1x"},
        {"continuation byte of a letter", "\xC3\x84", "\x84", "-", all, "\xC3\x84"},
        {"continuation byte of a euro sign", "\xE2\x82\xAC", "\x82\xAC", "-", all, "\xE2\x82\xAC"},
        {"stray continuation byte",
         "a\x84"
         "b",
         "\x84", "-", all, "a-b"},
        {"stray after a letter", "\xC3\x84\x84", "\x84", "", all, "\xC3\x84"},
        {"search goes on after a continuation", "\xC3\x84x\x84x", "\x84x", "-", all, "\xC3\x84x-"},
        {"lead byte may begin an occurrence", "\xC3\x84", "\xC3", "", all, "\x84"},
};

std::string caseName(const testing::TestParamInfo<ReplaceCase>& info)
{
    std::string name = info.param.name;
    // gtest accepts only ASCII letters, digits and underscores here: "CR removed" becomes
    // "CR_removed". The cast is needed because isalnum() is undefined for negative values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The cases on continuation bytes share one rule: an occurrence may not begin inside a complete
// letter. In "\xC3\x84\x84" the first \x84 belongs to Ä and stays, while the second stands alone
// and is deleted. A lead byte may begin an occurrence, so deleting \xC3 from Ä leaves a bare \x84.
class FastAnsiReplaceTable : public testing::TestWithParam<ReplaceCase>
{ };

TEST_P(FastAnsiReplaceTable, GivesExpectedText)
{
    const ReplaceCase& c = GetParam();
    const QByteArray result = FastAnsiReplace(c.source, c.oldPattern, c.newPattern, c.flags);
    EXPECT_EQ(result.toHex(' ').toStdString(), c.expected.toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, FastAnsiReplaceTable, testing::ValuesIn(replaceCases), caseName);

// Takes the size because the constructor would otherwise stop at the first NUL.
QByteArray bytes(const char* data, qsizetype size)
{
    return QByteArray(data, size);
}

TEST(FastAnsiReplace, NulEndsTheSearchAndTheRestIsKept)
{
    const QByteArray source = bytes("a b\0c d", 7);
    // The blank before the NUL goes and the one behind it stays, so 7 bytes become 6.
    EXPECT_EQ(FastAnsiReplace(source, " ", "", rfReplaceAll), bytes("ab\0c d", 6));
    EXPECT_EQ(FastAnsiReplace(bytes("xaax\0aa", 7), "aa", "b", rfReplaceAll), bytes("xbx\0aa", 6));
    EXPECT_EQ(FastAnsiReplace(bytes("\0abc", 4), "b", "", rfReplaceAll), bytes("\0abc", 4));
    EXPECT_EQ(FastAnsiReplace(bytes("AB\0ab", 5), "b", "", rfReplaceAll | rfIgnoreCase),
              bytes("A\0ab", 4));
}

// The search ends at the first NUL of the source, so such a pattern cannot match even a source
// equal to it. Nor is the pattern cut at its NUL.
TEST(FastAnsiReplace, PatternHoldingNulNeverMatches)
{
    const QByteArray source = bytes("a\0b", 3);
    EXPECT_EQ(FastAnsiReplace(source, bytes("a\0b", 3), "x", rfReplaceAll), source);
    EXPECT_EQ(FastAnsiReplace(source, bytes("\0", 1), "", rfReplaceAll), source);
    EXPECT_EQ(FastAnsiReplace("abc", bytes("\0", 1), "x", rfReplaceAll), QByteArray("abc"));
}

TEST(FastAnsiReplace, InputsAreLeftAlone)
{
    QByteArray source("x y z");
    // Shares its bytes with source until source is written to, so a replacement made in the shared
    // buffer would show here.
    const QByteArray copy = source;
    const QByteArray result = FastAnsiReplace(source, " ", "", rfReplaceAll);
    source[0] = 'q';
    EXPECT_EQ(result, QByteArray("xyz"));
    EXPECT_EQ(copy, QByteArray("x y z"));
}

TEST(FastAnsiReplace, ResultIsCutToSize)
{
    const QByteArray source(1000, '.');
    // The three replacements make the result shrink to nothing, keep its 1000 bytes or grow to
    // 37000.
    for (const QByteArray& replacement : {QByteArray(), QByteArray("-"), QByteArray(37, '-')}) {
        const QByteArray result = FastAnsiReplace(source, ".", replacement, rfReplaceAll);
        EXPECT_EQ(result, replacement.repeated(1000));
        // Equal values mean that no spare room from the reservation stays with the result.
        EXPECT_EQ(result.capacity(), result.size());
    }
}

TEST(FastAnsiReplace, GrowsBeyondTheTenfoldReservation)
{
    // 100 bytes for each of 50 dots: 100x the source, the reservation stops at 10x.
    const QByteArray source = QByteArray("a.").repeated(50);
    const QByteArray replacement(100, 'r');
    // The source has 100 bytes, so the reservation is 1000, while the result needs 50 * 101 =
    // 5050. The buffer has to grow on the way.
    const QByteArray result = FastAnsiReplace(source, ".", replacement, rfReplaceAll);
    EXPECT_EQ(result, (QByteArray("a") + replacement).repeated(50));
}

TEST(FastAnsiReplace, DeletesBytesOfLongTextsLikeTheByteLoop)
{
    // Long texts go through the loops that take 16 or 64 bytes at a time.
    static const char alphabet[] = {' ', ' ', '\r', '\n', 'a', 'b', '<', '\xC3', '\x84', '\0'};
    forEachWidth([] {
        QRandomGenerator random(4242);
        for (int round = 0; round < 300; ++round) {
            QByteArray text(random.bounded(0, 400), Qt::Uninitialized);
            // NUL stands last in the alphabet: even rounds draw from all 10 entries, odd rounds
            // from the first 9 and so without NUL. The blank is listed twice and comes up twice as
            // often as any other byte.
            for (char& c : text)
                c = alphabet[random.bounded(int(std::size(alphabet)) - (round % 2))];
            // All three are ASCII and cannot be part of a longer UTF-8 letter, so a plain byte
            // loop gives the same answer.
            for (const char c : {' ', '\r', 'a'}) {
                ASSERT_EQ(FastAnsiReplace(text, QByteArray(1, c), "", rfReplaceAll),
                          ReferenceText::removeAll(text, c))
                        << "deleting " << int(c) << " from " << text.toHex().toStdString();
            }
        }
    });
}

TEST(FastAnsiReplaceReservation, FollowsTheRatioOfThePatterns)
{
    using namespace FastStringsDetail;
    // The source size is scaled by new length over old, but never below the source size nor above
    // ten times it. Patterns of 3 and 4 bytes give 10 * 4 / 3 = 13, rounded down; 1 and 50 would
    // give 500 and stop at 100.
    EXPECT_EQ(initialReservation(10, 1, 0), 10);
    EXPECT_EQ(initialReservation(10, 2, 2), 10);
    EXPECT_EQ(initialReservation(10, 1, 3), 30);
    EXPECT_EQ(initialReservation(10, 3, 4), 13);
    EXPECT_EQ(initialReservation(10, 1, 50), 100);
    // Grows by half, rounded down: 3 becomes 4.
    EXPECT_EQ(grownReservation(10), 15);
    EXPECT_EQ(grownReservation(3), 4);
}

// As the length is kept, a position in the folded text is the same position in the original.
TEST(FastAnsiReplaceUpperFold, KeepsLengthAndStructure)
{
    using FastStringsDetail::upperFold;
    EXPECT_EQ(upperFold("abc-XYZ"), QByteArray("ABC-XYZ"));
    // ÿ turns into Ÿ, which has a different lead byte but also takes two bytes.
    EXPECT_EQ(upperFold("\xC3\xA4\xC3\xBF"), QByteArray("\xC3\x84\xC5\xB8"));
    // Dotless i and long s grow shorter in upper case; ß has no simple upper case.
    EXPECT_EQ(upperFold("\xC4\xB1\xC5\xBF\xC3\x9F"), QByteArray("\xC4\xB1\xC5\xBF\xC3\x9F"));
    // \xFF cannot follow \xC3, and \xA4 then stands alone, so these three bytes stay and only the
    // z is folded.
    EXPECT_EQ(upperFold("\xC3\xFF\xA4z"), QByteArray("\xC3\xFF\xA4Z"));
}

} // namespace
