/*
 * Compares ByteText::stripTags with expected texts written by hand and with
 * ReferenceText::stripTags, a second implementation. The table holds both to the same answers,
 * which lets the random tests use the reference as their measure, on short texts full of brackets
 * and on long ones at each block width. Where QV_BYTE_KERNELS is defined, the 64-bit mask step is
 * also checked alone against a bit-by-bit loop.
 */
#include "text/ByteKernels.h"
#include "text/ByteText.h"

#include "ReferenceText.h"
#include "Widths.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Quorvane;

namespace {

std::string shown(const QByteArray& text)
{
    return QByteArray(text).replace('\0', "\\0").toStdString();
}

struct Strip {
    QByteArray text;
    QByteArray expected;
};

void PrintTo(const Strip& c, std::ostream* os)
{
    *os << shown(c.text);
}

class StripTagsTable : public testing::TestWithParam<Strip>
{ };

TEST_P(StripTagsTable, RemovesTags)
{
    const Strip& c = GetParam();
    EXPECT_EQ(shown(ByteText::stripTags(c.text)), shown(c.expected));
    EXPECT_EQ(shown(ReferenceText::stripTags(c.text)), shown(c.expected));
}

// The size is given because the constructor from a plain pointer would stop at the first NUL.
QByteArray nul(const char* text, qsizetype size)
{
    return QByteArray(text, size);
}

// A tag runs from an opening bracket to the next closing one, inner opening brackets included. A
// closing bracket with an opening one still to come is dropped by itself, as in a>b<c>d, which
// gives abd; once no opening bracket follows, the rest stays, so >a>b is unchanged.
INSTANTIATE_TEST_SUITE_P(
        Cases, StripTagsTable,
        testing::Values(Strip{"a<b>c", "ac"}, Strip{"a>b<c>d", "abd"}, Strip{"<a<b>c>", "c>"},
                        Strip{"x<y", "x<y"}, Strip{"plain text > here", "plain text > here"},
                        Strip{"", ""}, Strip{"<>", ""}, Strip{">>a<", "a<"}, Strip{">a>b", ">a>b"},
                        Strip{"<p class=x>Hi</p> there", "Hi there"}, Strip{"a<b>c<d", "ac<d"},
                        Strip{"a<b>c>d<e>f", "acdf"},
                        // A NUL byte hides the rest: no ">" behind it closes a tag.
                        Strip{nul("a<b\0>c", 6), nul("a<b\0>c", 6)},
                        Strip{nul("a<b>c\0<d>", 9), nul("ac\0<d>", 6)},
                        Strip{nul(">a\0<b>", 6), nul(">a\0<b>", 6)},
                        Strip{nul("a>b<c\0>", 7), nul("ab<c\0>", 6)},
                        Strip{nul("\0<a>", 4), nul("\0<a>", 4)}));

TEST(StripTags, MatchesTheLiteralAlgorithmOnRandomTexts)
{
    static const char alphabet[] = {'<', '>', 'a', '\0'};
    QRandomGenerator random(20240611);
    for (int round = 0; round < 5000; ++round) {
        QByteArray text(random.bounded(0, 24), Qt::Uninitialized);
        for (char& c : text)
            c = alphabet[random.bounded(4)];
        ASSERT_EQ(shown(ByteText::stripTags(text)), shown(ReferenceText::stripTags(text)))
                << "input: " << shown(text);
    }
}

#if defined(QV_BYTE_KERNELS)
// Bit i tells the state after byte i: an opening bracket counts as inside, a closing one as
// outside. With open at bit 2, close at bit 5 and false before, bits 2 to 4 are set, which is
// 0x1C.
TEST(StripTags, InsideMaskFollowsTheLastAngleBracket)
{
    QRandomGenerator random(77);
    for (int round = 0; round < 20000; ++round) {
        // Sparse and dense brackets, runs without any, both states coming in.
        const int density = round % 4;
        quint64 open = random.generate64();
        quint64 close = random.generate64();
        // Each pass halves the expected number of set bits, from one in two at density 0 to one in
        // sixteen at density 3.
        for (int i = 0; i < density; ++i) {
            open &= random.generate64();
            close &= random.generate64();
        }
        // One byte cannot be both brackets, so the masks must not overlap.
        close &= ~open;
        if (round % 7 == 0)
            open = close = 0;
        const bool insideBefore = round % 2 == 0;
        quint64 expected = 0;
        bool inside = insideBefore;
        for (int bit = 0; bit < 64; ++bit) {
            if (open >> bit & 1)
                inside = true;
            else if (close >> bit & 1)
                inside = false;
            expected |= quint64(inside) << bit;
        }
        ASSERT_EQ(ByteKernels::insideTags(open, close, insideBefore), expected)
                << std::hex << "open " << open << " close " << close << " before " << insideBefore;
    }
}
#endif

TEST(StripTags, MatchesTheLiteralAlgorithmOnLongTexts)
{
    // Long enough for the loops that take 64 bytes at a time, with tags spanning their chunks.
    static const char* const pieces[] = {"<", ">", "a", "bc", "defghij", "klmnopqrstuvwxyz0123"};
    forEachWidth([] {
        QRandomGenerator random(913);
        for (int round = 0; round < 500; ++round) {
            QByteArray text;
            const int count = int(random.bounded(1, 120));
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(int(std::size(pieces)))];
            // At least one piece was added, so text is not empty and the bound stays above zero.
            if (random.bounded(4) == 0)
                text.insert(random.bounded(text.size()), '\0');
            ASSERT_EQ(shown(ByteText::stripTags(text)), shown(ReferenceText::stripTags(text)))
                    << "input: " << shown(text);
        }
    });
}

} // namespace
