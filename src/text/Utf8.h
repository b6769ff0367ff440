#pragma once

#include <QtGlobal>

namespace Quorvane {

// Small UTF-8 helpers for the byte-text routines. A "valid sequence" is one well-formed UTF-8
// character (no overlong forms, no surrogates, nothing above U+10FFFF); any other byte stands
// for itself.
namespace Utf8 {

inline bool isContinuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// Length (1 to 4) of the valid sequence starting at p, or 0 when the bytes from p up to end do
// not form one.
inline int validLength(const uchar* p, const uchar* end)
{
    const uchar b = *p;
    if (b < 0x80)
        return 1;
    const qsizetype room = end - p;
    auto inRange = [](uchar c, uchar lo, uchar hi) { return c >= lo && c <= hi; };
    if (inRange(b, 0xC2, 0xDF))
        return room >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (inRange(b, 0xE0, 0xEF)) {
        if (room < 3 || !isContinuation(p[2]))
            return 0;
        const uchar lo = b == 0xE0 ? 0xA0 : 0x80;
        const uchar hi = b == 0xED ? 0x9F : 0xBF;
        return inRange(p[1], lo, hi) ? 3 : 0;
    }
    if (inRange(b, 0xF0, 0xF4)) {
        if (room < 4 || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        const uchar lo = b == 0xF0 ? 0x90 : 0x80;
        const uchar hi = b == 0xF4 ? 0x8F : 0xBF;
        return inRange(p[1], lo, hi) ? 4 : 0;
    }
    return 0;
}

// The code point of a valid sequence of the given length.
inline char32_t decode(const uchar* p, int length)
{
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12
                | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    }
}

inline int encodedLength(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes c at out and returns the number of bytes written.
int encode(char32_t c, uchar* out);

// Whether the byte at p is a continuation byte of a valid sequence that begins before it
// (begin is the start of the text, end its end).
bool isInsideSequence(const uchar* begin, const uchar* p, const uchar* end);

} // namespace Utf8

} // namespace Quorvane
