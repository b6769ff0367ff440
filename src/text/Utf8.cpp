#include "text/Utf8.h"

namespace Quorvane {

namespace Utf8 {

int encode(char32_t c, uchar* out)
{
    switch (encodedLength(c)) {
    case 1:
        out[0] = uchar(c);
        return 1;
    case 2:
        out[0] = uchar(0xC0 | c >> 6);
        out[1] = uchar(0x80 | (c & 0x3F));
        return 2;
    case 3:
        out[0] = uchar(0xE0 | c >> 12);
        out[1] = uchar(0x80 | (c >> 6 & 0x3F));
        out[2] = uchar(0x80 | (c & 0x3F));
        return 3;
    default:
        out[0] = uchar(0xF0 | c >> 18);
        out[1] = uchar(0x80 | (c >> 12 & 0x3F));
        out[2] = uchar(0x80 | (c >> 6 & 0x3F));
        out[3] = uchar(0x80 | (c & 0x3F));
        return 4;
    }
}

bool isInsideSequence(const uchar* begin, const uchar* p, const uchar* end)
{
    if (!isContinuation(*p))
        return false;
    // A sequence starts at the nearest byte before p that is not a continuation byte; reading
    // left to right always re-synchronises there, so looking back is enough.
    for (int back = 1; back <= 3 && p - back >= begin; ++back) {
        const uchar* lead = p - back;
        if (!isContinuation(*lead))
            return validLength(lead, end) > back;
    }
    return false;
}

} // namespace Utf8

} // namespace Quorvane
