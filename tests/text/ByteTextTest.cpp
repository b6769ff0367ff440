#include "text/ByteText.h"

#include <gtest/gtest.h>

namespace {

struct LowerCase
{
    QByteArray text;
    QByteArray expected;
};

void PrintTo(const LowerCase& c, std::ostream* os)
{
    *os << c.text.toHex(' ').toStdString();
}

class LowerCaseTable : public testing::TestWithParam<LowerCase>
{
};

TEST_P(LowerCaseTable, FoldsLettersOnly)
{
    const LowerCase& c = GetParam();
    EXPECT_EQ(ByteText::lowerCase(c.text).toHex(' ').toStdString(),
              c.expected.toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LowerCaseTable,
    testing::Values(
        LowerCase{"", ""}, LowerCase{"already lower 123 <a>", "already lower 123 <a>"},
        LowerCase{"ABC xyz @[`{", "abc xyz @[`{"},
        // Long enough for the word-at-a-time path, with a letter in the tail.
        LowerCase{"HELLO WORLD, THIS IS A PAGE Z", "hello world, this is a page z"},
        LowerCase{"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},          // ÄÖÜ
        LowerCase{"ABCDEFG\xC3\x84HIJKLMNOP", "abcdefg\xC3\xA4hijklmnop"},          // mid-word
        LowerCase{"\xCE\xA3\xCE\x91\xCE\x92", "\xCF\x83\xCE\xB1\xCE\xB2"},          // ΣΑΒ
        LowerCase{"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},          // ПРИ
        LowerCase{"\xE2\x84\xAA", "k"},                                              // Kelvin sign
        LowerCase{"\xC8\xBA" "A", "\xE2\xB1\xA5" "a"},                               // Ⱥ grows
        LowerCase{"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                           // Deseret
        LowerCase{"\xC3\xA4\xC3\x9F", "\xC3\xA4\xC3\x9F"},                           // äß stay
        // Invalid bytes stay: lone lead, stray continuation, overlong, surrogate, cut off.
        LowerCase{"\xC3" "A\x84" "B", "\xC3" "a\x84" "b"},
        LowerCase{"\xC1\x81\xC0\x80Q", "\xC1\x81\xC0\x80q"},
        LowerCase{"\xED\xA0\x80Q\xFF", "\xED\xA0\x80q\xFF"},
        LowerCase{"Q\xE2\x84", "q\xE2\x84"},
        LowerCase{QByteArray("A\0B", 3), QByteArray("a\0b", 3)}));

TEST(LowerCase, GrowsAndShrinksOverLongTexts)
{
    const QByteArray upper = QByteArray("\xC8\xBA" "ABC\xE2\x84\xAA").repeated(500);
    const QByteArray lower = QByteArray("\xE2\xB1\xA5" "abck").repeated(500);
    EXPECT_EQ(ByteText::lowerCase(upper), lower);
    EXPECT_EQ(ByteText::lowerCase(lower), lower);
}

struct Search
{
    QByteArray needle;
    QByteArray haystack;
    qsizetype expected;
};

void PrintTo(const Search& c, std::ostream* os)
{
    *os << c.needle.toHex(' ').toStdString() << " in " << c.haystack.left(20).toHex(' ').toStdString();
}

class SearchTable : public testing::TestWithParam<Search>
{
};

TEST_P(SearchTable, GivesOneBasedPosition)
{
    const Search& c = GetParam();
    EXPECT_EQ(ByteText::searchPosition(c.needle, c.haystack), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchTable,
                         testing::Values(Search{"b", "abc", 2}, Search{"abc", "abc", 1},
                                         Search{"bc", "abcbc", 2}, Search{"abcd", "abc", 0},
                                         Search{"x", "abc", 0}, Search{"", "abc", 0},
                                         Search{"a", "", 0}, Search{"", "", 0},
                                         Search{"c", QByteArray("ab\0c", 4), 0},
                                         Search{QByteArray("b\0x", 3), "abc", 2},
                                         Search{QByteArray("\0b", 2), "abc", 0},
                                         Search{"a", QByteArray("\0a", 2), 0},
                                         Search{"long needle", QByteArray(600, 'n') + "long needle", 601}));

} // namespace
