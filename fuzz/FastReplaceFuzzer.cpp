// FastAnsiReplace against the contract written out plainly: every overload, every flag, and the
// inputs left as they were.
#include "FuzzCheck.h"
#include "ReferenceText.h"
#include "text/FastStrings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <utility>

using namespace Quorvane;

namespace {

// These take bits 2 and 3 of the choice byte; bits 0 and 1 are the replace flags and the upper
// four pick the block width.
enum Choice : uint8_t {
    PatternFromSource = 0x04, // the pattern is a piece of the source, so that it occurs
    DeleteOneByte = 0x08,     // the program's own use: delete every occurrence of one byte
};

QByteArray bytesOf(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

void checkOverloads(const QByteArray& source, const QByteArray& oldPattern,
                    const QByteArray& newPattern, ReplaceFlags flags)
{
    // Built from pointer and size to get a buffer of its own. A plain QByteArray copy would share
    // the source's buffer, and a write into that buffer would change both sides of the comparison
    // below.
    const QByteArray original(source.constData(), source.size());
    const QByteArray expected = ReferenceText::replace(source, oldPattern, newPattern, int(flags));

    FuzzCheck::requireEqual(FastAnsiReplace(source, oldPattern, newPattern, flags), expected,
                            "copying overload gives the contract's result");
    FuzzCheck::requireEqual(source, original, "copying overload leaves its source alone");

    // Again a deep copy, so that own is the sole holder of its buffer when it is moved in.
    QByteArray own(source.constData(), source.size());
    FuzzCheck::requireEqual(FastAnsiReplace(std::move(own), oldPattern, newPattern, flags),
                            expected, "rvalue overload on an unshared source");

    QByteArray shared = original;
    const QByteArray other = shared;
    FuzzCheck::requireEqual(FastAnsiReplace(std::move(shared), oldPattern, newPattern, flags),
                            expected, "rvalue overload on a shared source");
    FuzzCheck::requireEqual(other, original, "rvalue overload leaves a shared source alone");

    // raw points into original's memory without owning it, so original has to outlive this call.
    QByteArray raw = QByteArray::fromRawData(original.constData(), original.size());
    FuzzCheck::requireEqual(FastAnsiReplace(std::move(raw), oldPattern, newPattern, flags),
                            expected, "rvalue overload on raw data");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The order of the Consume calls decides which input bytes mean what; changing it gives a
    // saved corpus another meaning.
    const auto choice = input.ConsumeIntegral<uint8_t>();
    const auto offset = input.ConsumeIntegral<uint16_t>();
    const auto length = input.ConsumeIntegralInRange<uint8_t>(1, 8);
    FuzzCheck::limitWidth(choice >> 4);
    const ReplaceFlags flags = ReplaceFlags::fromInt(choice & 3);

    const QByteArray newPattern = (choice & DeleteOneByte)
            ? QByteArray()
            : bytesOf(input.ConsumeRandomLengthString(24));
    // A pattern cut from the source has to wait until the source is read, and the source takes all
    // remaining bytes, so it is read last.
    QByteArray oldPattern = (choice & PatternFromSource)
            ? QByteArray()
            : bytesOf(input.ConsumeRandomLengthString((choice & DeleteOneByte) ? 1 : 12));
    const QByteArray source = bytesOf(input.ConsumeRemainingBytesAsString());
    // The empty check also keeps the modulo from dividing by zero. mid() clips at the end: with 10
    // source bytes, offset 23 and length 8, the cut starts at 3 and gives 7 bytes.
    if ((choice & PatternFromSource) && !source.isEmpty())
        oldPattern = source.mid(offset % source.size(), length);
    // Matters when both choice bits are set, since the piece cut from the source can be up to 8
    // bytes long.
    if (choice & DeleteOneByte)
        oldPattern.truncate(1);

    checkOverloads(source, oldPattern, newPattern,
                   (choice & DeleteOneByte) ? flags | rfReplaceAll : flags);
    return 0;
}
