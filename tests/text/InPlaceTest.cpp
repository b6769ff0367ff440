// The overloads taking a QByteArray&& against the copying ones: the same result always, the own
// buffer reused when it is not shared, and a shared text left as it was.

#include "text/ByteText.h"
#include "text/FastStrings.h"

#include "Widths.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace Quorvane;

namespace {

// Hex keeps NUL bytes and broken UTF-8 readable in a failure message, and comparing the hex still
// compares every byte and the length.
std::string shown(const QByteArray& text)
{
    return text.toHex(' ').toStdString();
}

// One operation in its two forms. Each function type fixes how the argument arrives, so a test
// picks the overload by calling copying or moving.
struct Operation {
    const char* name;
    std::function<QByteArray(const QByteArray&)> copying;
    std::function<QByteArray(QByteArray&&)> moving;
    // Whether an unshared text is always worked on in its own buffer (lower-casing leaves it
    // when a letter changes its length).
    bool alwaysInPlace;
};

// The lambdas capture the patterns and flags by value, because they are called long after this
// function has returned.
Operation replacement(const char* name, QByteArray oldPattern, QByteArray newPattern,
                      ReplaceFlags flags, bool inPlace)
{
    return {name,
            [=](const QByteArray& text) {
                return FastAnsiReplace(text, oldPattern, newPattern, flags);
            },
            [=](QByteArray&& text) {
                // Inside the lambda text is a named variable and so an lvalue; without std::move
                // the copying overload would be picked and compared with itself.
                return FastAnsiReplace(std::move(text), oldPattern, newPattern, flags);
            },
            inPlace};
}

void PrintTo(const Operation& operation, std::ostream* os)
{
    *os << operation.name;
}

// Each entry runs as a test case of its own, and the random test goes through them all. With false
// in the last field only the result is compared, not the buffer.
const Operation operations[] = {
        {"lowerCase", [](const QByteArray& t) { return ByteText::lowerCase(t); },
         [](QByteArray&& t) { return ByteText::lowerCase(std::move(t)); }, false},
        {"stripTags", [](const QByteArray& t) { return ByteText::stripTags(t); },
         [](QByteArray&& t) { return ByteText::stripTags(std::move(t)); }, true},
        replacement("deleteBlank", " ", "", rfReplaceAll, true),
        replacement("deleteCr", "\r", "", rfReplaceAll, true),
        replacement("deleteLf", "\n", "", rfReplaceAll, true),
        replacement("deleteDotIgnoringCase", ".", "", rfReplaceAll | rfIgnoreCase, true),
        // Not single-byte deletions: these work as the copying overload does.
        replacement("deleteLetterIgnoringCase", "a", "", rfReplaceAll | rfIgnoreCase, false),
        replacement("deleteFirstBlank", " ", "", {}, false),
        replacement("replaceBlank", " ", "_", rfReplaceAll, false),
        replacement("deletePair", "ab", "", rfReplaceAll, false),
        replacement("deleteContinuation", "\x84", "", rfReplaceAll, false),
        replacement("deleteNul", QByteArray(1, '\0'), "", rfReplaceAll, false),
};

// One repeat is 65 bytes, so the page has 325, and each repeat starts one byte further along in a
// 64-byte block. Its tags, blanks and multi-byte letters thus meet the block borders at shifting
// places.
const QByteArray longPage
        = QByteArray("<P Class=\"x\">Visit  Our\r\nPARTNER\t<a href=\"/\xC3\x84\">Caf\xC3\x89 > "
                     "\xE2\x84\xAA</a>.\r\n")
                  .repeated(5);

// Lower-casing changes the length of some letters: E2 84 AA shrinks from three bytes to one, C8 BA
// grows from two to three. Texts holding a NUL need an explicit size, as the plain constructor
// stops there. left(70) ends five bytes into the second repeat, so that NUL falls inside an open
// tag.
const QByteArray texts[] = {
        "",
        "x",
        "plain lower text",
        "a b\r\nc\rd\ne .",
        "ABC <b>Bold</b> > tail",
        "<unclosed a b",
        "x> y <open",
        "\xC3\x84 \xC3\xA4 \xCE\xA3 \xE2\x84\xAA \xC8\xBA \xF0\x90\x90\x80",
        "\xC3"
        "A\x84 \xFF<\xED\xA0\x80>",
        QByteArray("A b\0C d<e>", 10),
        QByteArray("\0 <a> B", 7),
        longPage,
        longPage + QByteArray(1, '\0') + longPage,
        longPage.left(70) + QByteArray(1, '\0') + longPage.mid(70),
        QByteArray(200, ' '),
        QByteArray(130, 'A') + "\xC8\xBA" + QByteArray(130, 'b'),
};

class InPlace : public testing::TestWithParam<Operation>
{ };

std::string caseName(const testing::TestParamInfo<Operation>& info)
{
    return info.param.name;
}

TEST_P(InPlace, UnsharedTextGivesTheSameResultInItsOwnBuffer)
{
    const Operation& operation = GetParam();
    forEachWidth([&] {
        for (const QByteArray& text : texts) {
            SCOPED_TRACE(shown(text));
            const QByteArray expected = operation.copying(text);
            QByteArray own(text.constData(), text.size()); // a buffer of its own, not shared
            const char* buffer = own.constData();
            const QByteArray result = operation.moving(std::move(own));
            EXPECT_EQ(shown(result), shown(expected));
            // An empty text has no allocated buffer to keep, so its address says nothing.
            if (operation.alwaysInPlace && !text.isEmpty()) {
                EXPECT_EQ(result.constData(), buffer);
            }
        }
    });
}

TEST_P(InPlace, SharedTextStaysUnchanged)
{
    const Operation& operation = GetParam();
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(shown(text));
        const QByteArray expected = operation.copying(text);
        QByteArray moved(text.constData(), text.size());
        // With a second reference the operation must leave the buffer alone: other has to keep
        // both its bytes and its address.
        const QByteArray other = moved; // now shared
        const char* otherBuffer = other.constData();
        const QByteArray result = operation.moving(std::move(moved));
        EXPECT_EQ(shown(result), shown(expected));
        EXPECT_EQ(shown(other), shown(text));
        EXPECT_EQ(other.constData(), otherBuffer);
    }
}

TEST_P(InPlace, RawDataIsNeverWritten)
{
    const Operation& operation = GetParam();
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(shown(text));
        const QByteArray expected = operation.copying(text);
        // A deep copy, so that a write through raw would change storage and show up against text.
        // It must outlive raw, which only points at its bytes.
        const QByteArray storage(text.constData(), text.size());
        const QByteArray raw = QByteArray::fromRawData(storage.constData(), storage.size());
        const QByteArray result = operation.moving(QByteArray(raw));
        EXPECT_EQ(shown(result), shown(expected));
        EXPECT_EQ(shown(storage), shown(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, InPlace, testing::ValuesIn(operations), caseName);

TEST(InPlace, RandomTextsGiveTheSameResults)
{
    // Bytes that each operation reacts to, so that long texts mix them densely.
    static const char* const pieces[]
            = {"<", ">", " ",        "\r",           "\n",       "a",    "b",
               "A", ".", "\xC3\x84", "\xE2\x84\xAA", "\xC8\xBA", "\x84", "xyzw"};
    forEachWidth([] {
        // The fixed seed gives each width the same texts and makes a failure repeatable.
        QRandomGenerator random(7031);
        for (int round = 0; round < 200; ++round) {
            QByteArray text;
            const int count = int(random.bounded(1, 300));
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(int(std::size(pieces)))];
            // Every piece has at least one byte and count is at least one, so the bound is above
            // zero. The NUL lands before an existing byte, never at the end.
            if (random.bounded(4) == 0)
                text.insert(random.bounded(text.size()), '\0');
            for (const Operation& operation : operations) {
                QByteArray own(text.constData(), text.size());
                ASSERT_EQ(shown(operation.moving(std::move(own))), shown(operation.copying(text)))
                        << operation.name << " of " << shown(text);
            }
        }
    });
}

} // namespace
