#include "text/ByteScan.h"

#include "text/ByteKernels.h"
#include "text/Utf8.h"

#include <QChar>

#include <atomic>
#include <cstring>

namespace Quorvane {

namespace ByteScan {

namespace {

std::atomic<Width> widthLimit{Width::Avx512};

bool mayUse(Width width)
{
    return widthLimit.load(std::memory_order_relaxed) >= width;
}

#if defined(QV_BYTE_KERNELS)
bool useAvx512()
{
    return mayUse(Width::Avx512) && ByteKernels::haveAvx512();
}

bool useSsse3()
{
    return mayUse(Width::Sse) && ByteKernels::haveSsse3();
}
#endif

bool isAsciiUpper(uchar c)
{
    return c >= 'A' && c <= 'Z';
}

// Lower-cases the one character at p into out if that keeps its length and returns its length;
// returns 0 and writes nothing when the lower case is shorter or longer.
int lowerCharSameLength(const uchar* p, const uchar* end, uchar* out)
{
    if (*p < 0x80) {
        *out = isAsciiUpper(*p) ? uchar(*p + ('a' - 'A')) : *p;
        return 1;
    }
    const int length = Utf8::validLength(p, end);
    if (length == 0) {
        *out = *p;
        return 1;
    }
    const char32_t lower = QChar::toLower(Utf8::decode(p, length));
    if (Utf8::encodedLength(lower) != length)
        return 0;
    Utf8::encode(lower, out);
    return length;
}

// Whether lower-casing changes the one character at p; *length receives its length.
bool lowerChanges(const uchar* p, const uchar* end, int* length)
{
    *length = 1;
    if (*p < 0x80)
        return isAsciiUpper(*p);
    const int valid = Utf8::validLength(p, end);
    if (valid == 0)
        return false;
    *length = valid;
    const char32_t c = Utf8::decode(p, valid);
    return QChar::toLower(c) != c;
}

// Leading run of ASCII bytes of [src, end), lower-cased into dst on the way; 0 when only the
// byte loop may be used.
qsizetype lowerAsciiRun(const uchar* src, const uchar* end, uchar* dst)
{
    qsizetype done = 0;
#if defined(QV_BYTE_KERNELS)
    if (useAvx512())
        done = ByteKernels::lowerAsciiRunAvx512(src, end, dst);
    if (mayUse(Width::Sse))
        done += ByteKernels::lowerAsciiRunSse2(src + done, end, dst + done);
#else
    Q_UNUSED(src);
    Q_UNUSED(end);
    Q_UNUSED(dst);
#endif
    return done;
}

// Leading run of ASCII bytes of [src, end) that are not upper-case letters, as above.
qsizetype unchangedAsciiRun(const uchar* src, const uchar* end)
{
    qsizetype done = 0;
#if defined(QV_BYTE_KERNELS)
    if (useAvx512())
        done = ByteKernels::unchangedAsciiRunAvx512(src, end);
    if (mayUse(Width::Sse))
        done += ByteKernels::unchangedAsciiRunSse2(src + done, end);
#else
    Q_UNUSED(src);
    Q_UNUSED(end);
#endif
    return done;
}

} // namespace

void limitWidth(Width widest)
{
    widthLimit.store(widest, std::memory_order_relaxed);
}

qsizetype lengthBeforeNul(const char* text, qsizetype n)
{
    const void* nul = std::memchr(text, '\0', size_t(n));
    return nul ? static_cast<const char*>(nul) - text : n;
}

qsizetype lengthBeforeNul(const QByteArray& text)
{
    return lengthBeforeNul(text.constData(), text.size());
}

qsizetype copyWithoutBeforeNul(const char* src, qsizetype n, char c, char* dst)
{
    qsizetype read = 0;
    qsizetype written = 0;
#if defined(QV_BYTE_KERNELS)
    ByteKernels::Progress done;
    if (useAvx512())
        done = ByteKernels::copyWithoutAvx512(src, n, c, dst);
    else if (useSsse3())
        done = ByteKernels::copyWithoutSsse3(src, n, c, dst);
    read = done.read;
    written = done.written;
#endif
    // Branch-free: every byte is stored, and the write position only moves past the kept ones.
    for (; read < n && src[read] != '\0'; ++read) {
        dst[written] = src[read];
        written += src[read] != c;
    }
    std::memmove(dst + written, src + read, size_t(n - read));
    return written + n - read;
}

const char* findByteBeforeNul(const char* p, const char* end, char c)
{
#if defined(QV_BYTE_KERNELS)
    if (mayUse(Width::Sse))
        p += ByteKernels::findByteOrNulSse2(p, end, c);
#endif
    for (; p < end && *p != '\0'; ++p)
        if (*p == c)
            return p;
    return nullptr;
}

qsizetype copyWithoutTags(const char* src, qsizetype n, char* dst)
{
    qsizetype read = 0;
    qsizetype written = 0;
    bool inside = false;
#if defined(QV_BYTE_KERNELS)
    ByteKernels::Progress done;
    if (useAvx512())
        done = ByteKernels::copyWithoutTagsAvx512(src, n, dst, inside);
    else if (useSsse3())
        done = ByteKernels::copyWithoutTagsSsse3(src, n, dst, inside);
    read = done.read;
    written = done.written;
#endif
    for (; read < n; ++read) {
        const char b = src[read];
        inside = b == '<' || (inside && b != '>');
        dst[written] = b;
        written += !inside && b != '>';
    }
    return written;
}

const char* find(const char* p, const char* end, const char* pattern, qsizetype m)
{
    if (m == 0)
        return p;
    if (end - p < m)
        return nullptr;
    if (m == 1)
        return static_cast<const char*>(std::memchr(p, pattern[0], size_t(end - p)));
#if defined(QV_BYTE_KERNELS)
    if (mayUse(Width::Sse)) {
        if (const char* hit = ByteKernels::findByEndsSse2(p, end, pattern, m, &p))
            return hit;
    }
#endif
    // glibc's memmem is linear (two-way) and does well on what is left.
    return static_cast<const char*>(memmem(p, size_t(end - p), pattern, size_t(m)));
}

qsizetype lowerSameLength(const uchar* src, const uchar* end, uchar* dst)
{
    const uchar* p = src;
    uchar* out = dst;
    while (p < end) {
        // ASCII letters go whole blocks at a time, the rest character by character.
        const qsizetype ascii = lowerAsciiRun(p, end, out);
        p += ascii;
        out += ascii;
        if (p == end)
            break;
        const int length = lowerCharSameLength(p, end, out);
        if (length == 0)
            break;
        p += length;
        out += length;
    }
    return p - src;
}

qsizetype firstLowerChange(const uchar* begin, const uchar* end)
{
    const uchar* p = begin;
    while (p < end) {
        p += unchangedAsciiRun(p, end);
        if (p == end)
            break;
        int length = 1;
        if (lowerChanges(p, end, &length))
            return p - begin;
        p += length;
    }
    return end - begin;
}

} // namespace ByteScan

} // namespace Quorvane
