#include "text/ByteText.h"

#include "text/ByteScan.h"
#include "text/Utf8.h"

#include <QByteArrayView>
#include <QChar>

#include <cstring>

namespace {

constexpr qsizetype kBlock = 16;

bool isAsciiUpper(uchar c)
{
    return c >= 'A' && c <= 'Z';
}

// Offset of the first character that lower-casing changes (at a character boundary), or the
// text's length when there is none.
qsizetype firstChange(const uchar* begin, const uchar* end)
{
    const uchar* p = begin;
    while (p < end) {
        p += ByteScan::lowerAsciiPrefix(p, end);
        // Look at the block that stopped the fast scan character by character.
        for (const uchar* stop = qMin(p + kBlock, end); p < stop;) {
            if (*p < 0x80) {
                if (isAsciiUpper(*p))
                    return p - begin;
                ++p;
                continue;
            }
            const int length = Utf8::validLength(p, end);
            if (length == 0) {
                ++p;
                continue;
            }
            const char32_t c = Utf8::decode(p, length);
            if (QChar::toLower(c) != c)
                return p - begin;
            p += length;
        }
    }
    return end - begin;
}

// Lower-cases [p, end) into result from offset written on, growing result when a lower-case
// letter needs more bytes than its upper case had. Returns the bytes written in all.
qsizetype lowerInto(const uchar* p, const uchar* end, QByteArray& result, qsizetype written)
{
    auto* out = reinterpret_cast<uchar*>(result.data()) + written;
    while (p < end) {
        const qsizetype ascii = ByteScan::lowerAsciiBlocks(p, end, out);
        p += ascii;
        out += ascii;
        for (const uchar* stop = qMin(p + kBlock, end); p < stop;) {
            if (*p < 0x80) {
                *out++ = isAsciiUpper(*p) ? *p + ('a' - 'A') : *p;
                ++p;
                continue;
            }
            const int length = Utf8::validLength(p, end);
            if (length == 0) {
                *out++ = *p++;
                continue;
            }
            const char32_t lower = QChar::toLower(Utf8::decode(p, length));
            const int lowerLength = Utf8::encodedLength(lower);
            // Keep room for the rest of the input copied one to one.
            const qsizetype at = out - reinterpret_cast<uchar*>(result.data());
            if (lowerLength > length && result.size() - at - lowerLength < end - p - length) {
                result.resize(result.size() + result.size() / 2 + 4);
                out = reinterpret_cast<uchar*>(result.data()) + at;
            }
            out += Utf8::encode(lower, out);
            p += length;
        }
    }
    return out - reinterpret_cast<uchar*>(result.data());
}

} // namespace

namespace ByteText {

QByteArray lowerCase(const QByteArray& text)
{
    const auto* begin = reinterpret_cast<const uchar*>(text.constData());
    const uchar* end = begin + text.size();
    const qsizetype first = firstChange(begin, end);
    if (first == text.size())
        return text;
    QByteArray result(text.size(), Qt::Uninitialized);
    std::memcpy(result.data(), begin, size_t(first));
    const qsizetype written = lowerInto(begin + first, end, result, first);
    result.resize(written);
    return result;
}

qsizetype searchPosition(const QByteArray& needle, const QByteArray& haystack)
{
    const qsizetype needleLength = ByteScan::lengthBeforeNul(needle);
    if (needleLength == 0 || haystack.isEmpty())
        return 0;
    const QByteArrayView visibleNeedle(needle.constData(), needleLength);
    const qsizetype at = QByteArrayView(haystack).indexOf(visibleNeedle);
    // A NUL byte before the end of the first occurrence hides it, and every later one too.
    if (at < 0 || std::memchr(haystack.constData(), '\0', size_t(at + needleLength)))
        return 0;
    return at + 1;
}

QByteArray stripTags(const QByteArray& text)
{
    const char* src = text.constData();
    const char* end = src + text.size();
    const char* firstOpen = ByteScan::findFirstOf(src, end, '<', '\0', '\0');
    if (!firstOpen || *firstOpen == '\0')
        return text;

    QByteArray result(text.size(), Qt::Uninitialized);
    char* out = result.data();
    const char* p = src;
    // The text since the last tag and where it went: its ">" characters were dropped in the
    // belief that a "<" follows; when none does, that text is copied again as it is.
    const char* tail = src;
    char* tailOut = out;
    for (;;) {
        const char* q = ByteScan::findFirstOf(p, end, '<', '>', '\0');
        if (!q || *q == '\0') {
            out = tailOut;
            p = tail;
            break;
        }
        std::memcpy(out, p, size_t(q - p));
        out += q - p;
        p = q;
        if (*q == '>') {
            ++p;
            continue;
        }
        const char* close = ByteScan::findFirstOf(q + 1, end, '>', '\0', '\0');
        if (!close || *close == '\0')
            break; // a "<" without a ">" after it stays, with everything after it
        p = close + 1;
        tail = p;
        tailOut = out;
    }
    std::memcpy(out, p, size_t(end - p));
    out += end - p;
    result.resize(out - result.constData());
    result.squeeze();
    return result;
}

} // namespace ByteText
