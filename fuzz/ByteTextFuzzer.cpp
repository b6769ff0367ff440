// The byte-text helpers against their plain versions: lower-casing character by character, the
// search on the texts cut at NUL, and the tag loop with one deletion per round.
#include "FuzzCheck.h"
#include "ReferenceText.h"
#include "text/ByteText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <utility>

using namespace Quorvane;

namespace {

QByteArray bytesOf(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Runs f on a copy of text given as const&, unshared &&, shared && and raw-data &&: every
// result must be expected and no text another QByteArray holds may change.
template <typename F>
void checkOverloads(const QByteArray& text, const QByteArray& expected, F f, const char* what)
{
    const QByteArray original(text.constData(), text.size());
    FuzzCheck::requireEqual(f(std::as_const(text)), expected, what);
    FuzzCheck::requireEqual(text, original, "the copying overload leaves its text alone");

    QByteArray own(text.constData(), text.size());
    FuzzCheck::requireEqual(f(std::move(own)), expected, what);

    QByteArray shared = original;
    const QByteArray other = shared;
    FuzzCheck::requireEqual(f(std::move(shared)), expected, what);
    FuzzCheck::requireEqual(other, original, "a shared text is left alone");

    QByteArray raw = QByteArray::fromRawData(original.constData(), original.size());
    FuzzCheck::requireEqual(f(std::move(raw)), expected, what);
    FuzzCheck::requireEqual(other, original, "raw data is left alone");
}

void checkLowerCase(const QByteArray& text)
{
    checkOverloads(
            text, ReferenceText::lowerCase(text),
            [](auto&& t) { return ByteText::lowerCase(std::forward<decltype(t)>(t)); },
            "lowerCase lower-cases every character");
}

void checkStripTags(const QByteArray& text)
{
    checkOverloads(
            text, ReferenceText::stripTags(text),
            [](auto&& t) { return ByteText::stripTags(std::forward<decltype(t)>(t)); },
            "stripTags gives what the tag loop gives");
}

void checkSearch(const QByteArray& needle, const QByteArray& haystack)
{
    FuzzCheck::requireEqual(ByteText::searchPosition(needle, haystack),
                            ReferenceText::searchPosition(needle, haystack),
                            "searchPosition finds the first occurrence before NUL");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto choice = input.ConsumeIntegral<uint8_t>();
    const auto offset = input.ConsumeIntegral<uint16_t>();
    FuzzCheck::limitWidth(choice);
    QByteArray needle = bytesOf(input.ConsumeRandomLengthString(32));
    const QByteArray text = bytesOf(input.ConsumeRemainingBytesAsString());
    // Mostly look for a piece of the text itself, which is the case the search must get right.
    if ((choice & 0x10) && !text.isEmpty())
        needle = text.mid(offset % text.size(), qMax<qsizetype>(needle.size(), 1));

    checkLowerCase(text);
    checkStripTags(text);
    checkSearch(needle, text);
    checkSearch(ByteText::lowerCase(needle), ByteText::lowerCase(text));
    return 0;
}
