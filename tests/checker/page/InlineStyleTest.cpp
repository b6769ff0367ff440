/*
 * Pins down how the text of a style attribute is split into declarations and how single values are
 * judged. Each row of a table goes through one parameterised test, which builds an InlineStyle
 * from the text and asks it for one property. Two plain tests call the static helpers that turn a
 * length into pixels and recognise zero. Those helpers take a bare value instead of a declaration,
 * so no InlineStyle object is needed for them.
 */
#include "checker/page/InlineStyle.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

struct StyleCase {
    const char* what;
    QString style;
    QString property;
    QString value; // empty: not declared
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StyleCase; without it a failing row would be printed as raw bytes.
void PrintTo(const StyleCase& row, std::ostream* os)
{
    *os << row.what;
}

class StyleTable : public ::testing::TestWithParam<StyleCase>
{ };

} // namespace

TEST_P(StyleTable, ReadsTheDeclaredValue)
{
    const StyleCase& row = GetParam();
    const InlineStyle style(row.style);
    EXPECT_EQ(style.value(row.property), row.value);
    // One expected value drives both checks, so a row cannot ask for a property that is declared
    // but empty: "display: ;" has to give an empty value and count as not declared.
    EXPECT_EQ(style.declares(row.property), !row.value.isEmpty());
}

// Priority is settled before order: with "display:none !important; display:block" the earlier none
// stays, while two important declarations fall back to the later one. The expected values show
// that the importance mark is not part of the value, and that the case of a value is kept although
// the property name is matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
        Declarations, StyleTable,
        ::testing::Values(
                StyleCase{"one declaration", u"display:none"_s, u"display"_s, u"none"_s},
                StyleCase{"blanks everywhere", u"  display :\t none ; "_s, u"display"_s, u"none"_s},
                StyleCase{"upper-case property", u"DISPLAY: NONE"_s, u"display"_s, u"NONE"_s},
                StyleCase{"several declarations", u"color:red;display:none;margin:0"_s,
                          u"display"_s, u"none"_s},
                StyleCase{"the last of a property wins", u"display:none; display:block"_s,
                          u"display"_s, u"block"_s},
                StyleCase{"an important one outweighs a later plain one",
                          u"display:none !important; display:block"_s, u"display"_s, u"none"_s},
                StyleCase{"a later important one wins",
                          u"display:none!IMPORTANT;display:block "
                          u"! important"_s,
                          u"display"_s, u"block"_s},
                StyleCase{"comments are blanks", u"/* hide */display:/**/none/* end"_s,
                          u"display"_s, u"none"_s},
                StyleCase{"a commented-out declaration is none",
                          u"color:red; /* display:none; */"_s,
                          u"display"_s,
                          {}},
                StyleCase{"a semicolon in quotes does not end the declaration",
                          u"font-family:\"a;display:none\"; color:red"_s,
                          u"display"_s,
                          {}},
                StyleCase{"a semicolon in parentheses does not end the declaration",
                          u"background:url(data:x;display:none)"_s,
                          u"display"_s,
                          {}},
                StyleCase{"a value without property is dropped",
                          u":none; display"_s,
                          u"display"_s,
                          {}},
                StyleCase{"an empty value is no declaration", u"display: ;"_s, u"display"_s, {}},
                StyleCase{"a property name is one word", u"dis play:none"_s, u"display"_s, {}},
                StyleCase{"a comment inside a value keeps its parts apart", u"font-size:0/**/px"_s,
                          u"font-size"_s, u"0 px"_s}));

TEST(InlineStyle, LengthsAreReadInPixels)
{
    // An em counts as 16 pixels, so -63em is -1008; a point is 96/72 of a pixel, so -750pt is
    // -1000. A number without a unit is read as pixels. What depends on layout or is not a single
    // number with its unit attached gives no value at all, which is different from giving 0.
    const struct {
        QString length;
        std::optional<double> pixels;
    } cases[] = {
            {u"-9999px"_s, -9999}, {u"-1000PX"_s, -1000},    {u"-63em"_s, -1008},
            {u"-750pt"_s, -1000},  {u"-1in"_s, -96},         {u"-5000"_s, -5000},
            {u".5px"_s, 0.5},      {u"-1e4px"_s, -10000},    {u"-50%"_s, {}},
            {u"auto"_s, {}},       {u"calc(-9999px)"_s, {}}, {u"-9999 px"_s, {}},
            {u""_s, {}},
    };
    for (const auto& c : cases) {
        const std::optional<double> pixels = InlineStyle::pixels(c.length);
        // Ends the test on a mismatch, so the expected value below is only dereferenced when both
        // sides hold one.
        ASSERT_EQ(pixels.has_value(), c.pixels.has_value()) << c.length.toStdString();
        if (pixels) {
            EXPECT_NEAR(*pixels, *c.pixels, 0.001) << c.length.toStdString();
        }
    }
}

TEST(InlineStyle, ZeroIsZeroInAnyUnit)
{
    // A zero percentage counts as zero although pixels() gives nothing for a percentage such as
    // -50%. Blanks around the value are accepted.
    for (const QString& zero :
         {u"0"_s, u"0px"_s, u"0em"_s, u"0pt"_s, u"0%"_s, u"0.0rem"_s, u".0px"_s, u" 0PX "_s})
        EXPECT_TRUE(InlineStyle::isZero(zero)) << zero.toStdString();
    for (const QString& other : {u"1px"_s, u"0.1em"_s, u"10"_s, u"small"_s, u"0 px"_s, u""_s})
        EXPECT_FALSE(InlineStyle::isZero(other)) << other.toStdString();
}
