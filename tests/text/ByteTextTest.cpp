/*
 * Checks lower-casing and searching of UTF-8 bytes in two ways. Tables pair hand-picked inputs
 * with fixed results, while longer texts are built by repetition or from seeded random numbers.
 * For the random texts the expected result comes from folding each piece alone or from
 * ReferenceText, and those checks run inside forEachWidth().
 */
#include "text/ByteText.h"

#include "ReferenceText.h"
#include "Widths.h"

#include <QRandomGenerator>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Quorvane;

namespace {

std::string hex(const QByteArray& text)
{
    return text.toHex(' ').toStdString();
}

struct LowerCase {
    QByteArray text;
    QByteArray expected;
};

// gtest picks this up by argument-dependent lookup; hex keeps NUL and invalid bytes visible in the
// output.
void PrintTo(const LowerCase& c, std::ostream* os)
{
    *os << c.text.toHex(' ').toStdString();
}

class LowerCaseTable : public testing::TestWithParam<LowerCase>
{ };

TEST_P(LowerCaseTable, FoldsLettersOnly)
{
    const LowerCase& c = GetParam();
    EXPECT_EQ(ByteText::lowerCase(c.text).toHex(' ').toStdString(),
              c.expected.toHex(' ').toStdString());
}

// Some literals are split because a hex escape takes in every hex digit that follows: unsplit,
// "\xBA" and "A" would become the single escape \xBAA. The length may change in both directions:
// the Kelvin sign goes from three bytes to one, Ⱥ from two to three. The NUL case passes its size,
// as the constructor from a plain literal stops at the first NUL.
INSTANTIATE_TEST_SUITE_P(
        Cases, LowerCaseTable,
        testing::Values(
                LowerCase{"", ""}, LowerCase{"already lower 123 <a>", "already lower 123 <a>"},
                LowerCase{"ABC xyz @[`{", "abc xyz @[`{"},
                // Long enough for the word-at-a-time path, with a letter in the tail.
                LowerCase{"HELLO WORLD, THIS IS A PAGE Z", "hello world, this is a page z"},
                LowerCase{"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"}, // ÄÖÜ
                LowerCase{"ABCDEFG\xC3\x84HIJKLMNOP", "abcdefg\xC3\xA4hijklmnop"}, // mid-word
                LowerCase{"\xCE\xA3\xCE\x91\xCE\x92", "\xCF\x83\xCE\xB1\xCE\xB2"}, // ΣΑΒ
                LowerCase{"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"}, // ПРИ
                LowerCase{"\xE2\x84\xAA", "k"},                                    // Kelvin sign
                LowerCase{"\xC8\xBA"
                          "A",
                          "\xE2\xB1\xA5"
                          "a"},                                    // Ⱥ grows
                LowerCase{"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"}, // Deseret
                LowerCase{"\xC3\xA4\xC3\x9F", "\xC3\xA4\xC3\x9F"}, // äß stay
                // Invalid bytes stay: lone lead, stray continuation, overlong, surrogate, cut off.
                LowerCase{"\xC3"
                          "A\x84"
                          "B",
                          "\xC3"
                          "a\x84"
                          "b"},
                LowerCase{"\xC1\x81\xC0\x80Q", "\xC1\x81\xC0\x80q"},
                LowerCase{"\xED\xA0\x80Q\xFF", "\xED\xA0\x80q\xFF"},
                LowerCase{"Q\xE2\x84", "q\xE2\x84"},
                LowerCase{QByteArray("A\0B", 3), QByteArray("a\0b", 3)}));

// One unit has 2 + 3 + 3 = 8 bytes in upper case and 3 + 4 = 7 in lower case, so 4000 bytes become
// 3500. Within a unit the output first gains a byte at Ⱥ, then loses two at the Kelvin sign.
TEST(LowerCase, GrowsAndShrinksOverLongTexts)
{
    const QByteArray upper = QByteArray("\xC8\xBA"
                                        "ABC\xE2\x84\xAA")
                                     .repeated(500);
    const QByteArray lower = QByteArray("\xE2\xB1\xA5"
                                        "abck")
                                     .repeated(500);
    EXPECT_EQ(ByteText::lowerCase(upper), lower);
    EXPECT_EQ(ByteText::lowerCase(lower), lower);
}

// The piece with the lone lead byte \xC3 has an A behind it, so that a \x84 picked next cannot
// complete it to Ä. Without the A, folding the whole text would differ from folding its pieces.
TEST(LowerCase, LongTextsFoldLikeTheirCharacters)
{
    // Characters that stand on their own: lower-casing the text is lower-casing each of them.
    // Long texts go through the loops that take 16 or 64 bytes at a time.
    static const char* const pieces[] = {"A",
                                         "b",
                                         " ",
                                         "0123456789abcdefghijklmnopqrstuvwxyz",
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{",
                                         "<a>",
                                         "\xC3\x84",
                                         "\xC3\xA4",
                                         "\xCE\xA3",
                                         "\xE2\x84\xAA",
                                         "\xC8\xBA",
                                         "\xF0\x90\x90\x80",
                                         "\xFF",
                                         "\xC3"
                                         "A",
                                         "\x84"};
    forEachWidth([] {
        // Seeded inside the lambda, so each run of it sees the same texts.
        QRandomGenerator random(2718);
        for (int round = 0; round < 300; ++round) {
            QByteArray text;
            QByteArray expected;
            const int count = int(random.bounded(1, 120));
            // Some texts of ASCII only, some with letters that keep their length, some with all.
            const int choices = round % 3 == 0 ? 5 : round % 3 == 1 ? 9 : int(std::size(pieces));
            // The choices count from the front of the table, so its order matters: the first 5
            // pieces are ASCII, the first 9 add two-byte letters that keep their length, and all
            // 15 bring in letters that grow or shrink and invalid bytes.
            for (int i = 0; i < count; ++i) {
                const QByteArray piece = pieces[random.bounded(choices)];
                text += piece;
                expected += ByteText::lowerCase(piece);
            }
            // A failing ASSERT_ returns from the lambda only, not from the test function.
            ASSERT_EQ(hex(ByteText::lowerCase(text)), hex(expected));
            ASSERT_EQ(hex(ByteText::lowerCase(QByteArray(text.constData(), text.size()))),
                      hex(expected));
        }
    });
}

struct Search {
    QByteArray needle;
    QByteArray haystack;
    // One-based byte position of the first occurrence, or 0 when there is none or either text is
    // empty.
    qsizetype expected;
};

// The haystack is cut to 20 bytes, as one case has more than 600.
void PrintTo(const Search& c, std::ostream* os)
{
    *os << c.needle.toHex(' ').toStdString() << " in "
        << c.haystack.left(20).toHex(' ').toStdString();
}

class SearchTable : public testing::TestWithParam<Search>
{ };

TEST_P(SearchTable, GivesOneBasedPosition)
{
    const Search& c = GetParam();
    EXPECT_EQ(ByteText::searchPosition(c.needle, c.haystack), c.expected);
}

// A NUL ends either text. "c" behind the NUL in the haystack is not found, the needle "b\0x"
// counts as "b" and is found at 2, and a needle that starts with NUL counts as empty and gives 0.
// In the last case 600 bytes stand before the needle, hence 601.
INSTANTIATE_TEST_SUITE_P(
        Cases, SearchTable,
        testing::Values(Search{"b", "abc", 2}, Search{"abc", "abc", 1}, Search{"bc", "abcbc", 2},
                        Search{"abcd", "abc", 0}, Search{"x", "abc", 0}, Search{"", "abc", 0},
                        Search{"a", "", 0}, Search{"", "", 0},
                        Search{"c", QByteArray("ab\0c", 4), 0},
                        Search{QByteArray("b\0x", 3), "abc", 2},
                        Search{QByteArray("\0b", 2), "abc", 0},
                        Search{"a", QByteArray("\0a", 2), 0},
                        Search{"long needle", QByteArray(600, 'n') + "long needle", 601}));

TEST(SearchPosition, LongTextsAgreeWithThePlainLoop)
{
    forEachWidth([] {
        QRandomGenerator random(1618);
        for (int round = 0; round < 300; ++round) {
            // Two letters make many places where the first and the last byte fit.
            QByteArray haystack(random.bounded(0, 300), Qt::Uninitialized);
            for (char& c : haystack)
                c = "ab"[random.bounded(2)];
            const qsizetype start = haystack.isEmpty() ? 0 : random.bounded(haystack.size());
            QByteArray needle = haystack.mid(start, random.bounded(1, 12));
            // Cut from the haystack, the needle is bound to occur in it. The haystack never holds
            // a 'c', so putting one at the end makes every third round a miss, often one that fits
            // up to the last byte.
            if (round % 3 == 0 && !needle.isEmpty())
                needle[needle.size() - 1] = 'c';
            // Placed after the needle was cut, so the NUL can fall before or inside the occurrence
            // and hide it.
            if (round % 5 == 0 && !haystack.isEmpty())
                haystack[random.bounded(haystack.size())] = '\0';
            ASSERT_EQ(ByteText::searchPosition(needle, haystack),
                      ReferenceText::searchPosition(needle, haystack))
                    << needle.toStdString() << " in " << hex(haystack);
        }
    });
}

TEST(SearchPosition, ManyNearMissesStillFindTheLastPlace)
{
    // Every place fits at both ends and fails only near the middle: the search changes its
    // method part of the way through and must still give the right place.
    const QByteArray needle = QByteArray(200, 'a') + "b" + QByteArray(200, 'a');
    // The only b lies at index 300000 + 200, and the needle has 200 bytes before its own b. The
    // match therefore starts at index 300000, which is position 300001.
    const QByteArray haystack = QByteArray(300000, 'a') + needle + "tail";
    forEachWidth([&] { EXPECT_EQ(ByteText::searchPosition(needle, haystack), 300001); });
}

} // namespace
