/*
 * Feeds texts with control characters, line ends and bidirectional marks to visibleText and
 * compares the result with the expected spelling, one table row per test.
 */
#include "text/VisibleText.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
struct Shown {
    const char* name;
    QString text;
    QString shown;

    // GoogleTest finds this by argument lookup and prints the row's name instead of the bytes of
    // the struct.
    friend void PrintTo(const Shown& shown, std::ostream* os) { *os << shown.name; }
};

class VisibleText : public ::testing::TestWithParam<Shown>
{ };
} // namespace

TEST_P(VisibleText, WritesControlCharactersOutAndKeepsEverythingElse)
{
    EXPECT_EQ(visibleText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, VisibleText,
        ::testing::Values(
                Shown{"PlainText", u"Café Müller 日本 😀 \\ \"'"_s, u"Café Müller 日本 😀 \\ \"'"_s},
                Shown{"Empty", QString(), QString()},
                Shown{"Colour", u"\x1b[31mred\x1b[0m"_s, u"\\x1b[31mred\\x1b[0m"_s},
                Shown{"WindowTitle", u"\x1b]0;title\x07"_s, u"\\x1b]0;title\\x07"_s},
                Shown{"LineEndsAndTab", u"a\tb\nc\rd"_s, u"a\\tb\\nc\\rd"_s},
                Shown{"NulAndDelete", QString(u"a\0b\x7f"_s), u"a\\x00b\\x7f"_s},
                Shown{"C1Controls", u"\u0080\u009b1m\u009f"_s, u"\\x80\\x9b1m\\x9f"_s},
                Shown{"NoBreakSpaceIsNoControl", u"a\u00a0b"_s, u"a\u00a0b"_s},
                Shown{"BidiOverrideAndIsolates", u"exe.\u202etxt \u2066x\u2069 \u202a\u202c"_s,
                      u"exe.\\u202etxt \\u2066x\\u2069 \\u202a\\u202c"_s},
                Shown{"MarksThatReorderNothingStay", u"a\u200eb\u200fc"_s, u"a\u200eb\u200fc"_s}),
        [](const ::testing::TestParamInfo<Shown>& instance) {
            // GoogleTest accepts only letters, digits and underscores here, and names must differ.
            return std::string(instance.param.name);
        });
