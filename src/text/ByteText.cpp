#include "text/ByteText.h"

#include "text/ByteScan.h"
#include "text/Utf8.h"

#include <QChar>

#include <cstring>
#include <utility>

namespace Quorvane {

namespace {

uchar* bytes(QByteArray& text)
{
    return reinterpret_cast<uchar*>(text.data());
}

// Lower-cases [p, end) into result from offset written on and returns the bytes written in all.
// result must have room for end - p bytes from written on; it grows when a lower-case letter
// needs more bytes than its upper case had.
qsizetype lowerInto(const uchar* p, const uchar* end, QByteArray& result, qsizetype written)
{
    for (;;) {
        const qsizetype done = ByteScan::lowerSameLength(p, end, bytes(result) + written);
        p += done;
        written += done;
        if (p == end)
            return written;
        // Only a valid sequence of two or more bytes can change its length.
        const int length = Utf8::validLength(p, end);
        const char32_t lower = QChar::toLower(Utf8::decode(p, length));
        const qsizetype needed = written + Utf8::encodedLength(lower) + (end - p - length);
        if (needed > result.size())
            result.resize(needed + needed / 2);
        written += Utf8::encode(lower, bytes(result) + written);
        p += length;
    }
}

// Where the tag removal ends, or -1 when it changes nothing: the bytes before it go through the
// tag loop, the rest is kept as it is.
//
// A ">" outside a tag is dropped when some "<" follows it, so the last "<" (before the NUL)
// decides the end: if a ">" follows it, the tag it is in closes there and nothing after that is
// touched; if none does, the tag it is in stays open and is kept, from its "<" on.
qsizetype tagRegion(const char* text, qsizetype size)
{
    const qsizetype limit = ByteScan::lengthBeforeNul(text, size);
    const auto* lastOpen = static_cast<const char*>(memrchr(text, '<', size_t(limit)));
    if (!lastOpen)
        return -1;
    const char* afterOpen = lastOpen + 1;
    if (const auto* close
        = static_cast<const char*>(std::memchr(afterOpen, '>', size_t(text + limit - afterOpen))))
        return close + 1 - text;
    const auto* lastClose = static_cast<const char*>(memrchr(text, '>', size_t(lastOpen - text)));
    if (!lastClose)
        return -1; // no ">" at all
    // The open tag begins at the first "<" after the last ">".
    const auto* tagStart = static_cast<const char*>(
            std::memchr(lastClose + 1, '<', size_t(lastOpen - lastClose)));
    return tagStart - text;
}

} // namespace

namespace ByteText {

QByteArray lowerCase(const QByteArray& text)
{
    const auto* begin = reinterpret_cast<const uchar*>(text.constData());
    const uchar* end = begin + text.size();
    const qsizetype first = ByteScan::firstLowerChange(begin, end);
    if (first == text.size())
        return text;
    QByteArray result(text.size(), Qt::Uninitialized);
    std::memcpy(result.data(), begin, size_t(first));
    result.resize(lowerInto(begin + first, end, result, first));
    return result;
}

QByteArray lowerCase(QByteArray&& text)
{
    if (!text.isDetached())
        return lowerCase(std::as_const(text));
    uchar* begin = bytes(text);
    const uchar* end = begin + text.size();
    // Looking first keeps an unchanged text from being written at all.
    qsizetype done = ByteScan::firstLowerChange(begin, end);
    if (done < text.size())
        done += ByteScan::lowerSameLength(begin + done, end, begin + done);
    if (done == text.size())
        return std::move(text);
    // A letter whose lower case is shorter or longer: the rest goes to a new buffer.
    QByteArray result(text.size(), Qt::Uninitialized);
    std::memcpy(result.data(), begin, size_t(done));
    result.resize(lowerInto(begin + done, end, result, done));
    return result;
}

qsizetype searchPosition(const QByteArray& needle, const QByteArray& haystack)
{
    const qsizetype needleLength = ByteScan::lengthBeforeNul(needle);
    if (needleLength == 0 || haystack.isEmpty())
        return 0;
    const char* begin = haystack.constData();
    const char* hit
            = ByteScan::find(begin, begin + haystack.size(), needle.constData(), needleLength);
    // A NUL byte before the end of the first occurrence hides it, and every later one too.
    if (!hit || std::memchr(begin, '\0', size_t(hit - begin + needleLength)))
        return 0;
    return hit - begin + 1;
}

QByteArray stripTags(const QByteArray& text)
{
    const qsizetype region = tagRegion(text.constData(), text.size());
    if (region < 0)
        return text;
    const qsizetype rest = text.size() - region;
    QByteArray result(text.size(), Qt::Uninitialized);
    const qsizetype written = ByteScan::copyWithoutTags(text.constData(), region, result.data());
    std::memcpy(result.data() + written, text.constData() + region, size_t(rest));
    result.resize(written + rest);
    result.squeeze();
    return result;
}

QByteArray stripTags(QByteArray&& text)
{
    if (!text.isDetached())
        return stripTags(std::as_const(text));
    const qsizetype region = tagRegion(text.constData(), text.size());
    if (region < 0)
        return std::move(text);
    const qsizetype rest = text.size() - region;
    char* data = text.data();
    const qsizetype written = ByteScan::copyWithoutTags(data, region, data);
    std::memmove(data + written, data + region, size_t(rest));
    text.resize(written + rest);
    return std::move(text);
}

} // namespace ByteText

} // namespace Quorvane
