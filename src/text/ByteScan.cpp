#include "text/ByteScan.h"

#include <cstring>

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define QV_HAVE_SSSE3_PATH 1
#endif

namespace ByteScan {

namespace {

qsizetype copyWithoutScalar(const char* src, qsizetype n, char c, char* dst)
{
    qsizetype written = 0;
    qsizetype i = 0;
    // Branch-free: every byte is stored, and the write position only moves past the kept ones.
    for (; i < n && src[i] != '\0'; ++i) {
        dst[written] = src[i];
        written += src[i] != c;
    }
    std::memcpy(dst + written, src + i, size_t(n - i));
    return written + n - i;
}

#if defined(__SSE2__)
constexpr qsizetype kBlock = 16;

__m128i load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

bool holdsNul(__m128i block)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())) != 0;
}

// Bit i set when byte i of the block at p is c.
unsigned matches(const void* p, char c)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(p), _mm_set1_epi8(c))));
}
#endif

#if defined(QV_HAVE_SSSE3_PATH)
// For each 8-bit mask of bytes to drop: the positions of the kept bytes, in order, and their
// count; a byte shuffle with these positions packs the kept bytes to the front.
struct PackTable
{
    std::array<std::array<quint8, 8>, 256> positions{};
    std::array<quint8, 256> kept{};
};

constexpr PackTable makePackTable()
{
    PackTable table;
    for (unsigned drop = 0; drop < 256; ++drop) {
        quint8 count = 0;
        for (quint8 bit = 0; bit < 8; ++bit)
            if (!(drop & 1u << bit))
                table.positions[drop][count++] = bit;
        table.kept[drop] = count;
    }
    return table;
}

constexpr PackTable kPackTable = makePackTable();

// Packs the bytes of one half of a block that are not dropped and stores them (8 bytes are
// written; only the kept ones count). Returns the number kept.
__attribute__((target("ssse3"))) unsigned packHalf(__m128i block, unsigned drop, int offset,
                                                   char* dst)
{
    __m128i positions = _mm_loadl_epi64(
        reinterpret_cast<const __m128i*>(kPackTable.positions[drop].data()));
    positions = _mm_add_epi8(positions, _mm_set1_epi8(char(offset)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(block, positions));
    return kPackTable.kept[drop];
}

// Dense occurrences (blanks in text) make the byte loop the bottleneck; packing with a byte
// shuffle handles 16 bytes in a few instructions whatever their number.
__attribute__((target("ssse3"))) qsizetype copyWithoutSsse3(const char* src, qsizetype n, char c,
                                                              char* dst, qsizetype& read)
{
    qsizetype written = 0;
    const __m128i pattern = _mm_set1_epi8(c);
    for (; n - read >= kBlock; read += kBlock) {
        const __m128i block = load(src + read);
        if (holdsNul(block))
            break;
        const auto drop = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
        if (drop == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + written), block);
            written += kBlock;
            continue;
        }
        written += packHalf(block, drop & 0xFF, 0, dst + written);
        written += packHalf(block, drop >> 8, 8, dst + written);
    }
    return written;
}

bool hasSsse3()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

} // namespace

qsizetype lengthBeforeNul(const QByteArray& text)
{
    return qsizetype(strnlen(text.constData(), size_t(text.size())));
}

qsizetype copyWithoutBeforeNul(const char* src, qsizetype n, char c, char* dst)
{
    qsizetype read = 0;
    qsizetype written = 0;
#if defined(QV_HAVE_SSSE3_PATH)
    if (hasSsse3()) {
        written = copyWithoutSsse3(src, n, c, dst, read);
        return written + copyWithoutScalar(src + read, n - read, c, dst + written);
    }
#endif
#if defined(__SSE2__)
    // Blocks without c are copied whole; the others byte by byte.
    for (; n - read >= kBlock; read += kBlock) {
        if (holdsNul(load(src + read)))
            break;
        if (matches(src + read, c) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + written), load(src + read));
            written += kBlock;
        } else {
            written += copyWithoutScalar(src + read, kBlock, c, dst + written);
        }
    }
#endif
    return written + copyWithoutScalar(src + read, n - read, c, dst + written);
}

const char* findFirstOf(const char* p, const char* end, char a, char b, char c)
{
#if defined(__SSE2__)
    for (; end - p >= kBlock; p += kBlock) {
        if (const unsigned bits = matches(p, a) | matches(p, b) | matches(p, c))
            return p + __builtin_ctz(bits);
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b || *p == c)
            return p;
    return nullptr;
}

#if defined(__SSE2__)
namespace {

// 0xFF in every byte of an all-ASCII block that is 'A'..'Z' (ASCII bytes compare as positive).
__m128i upperCaseBytes(__m128i block)
{
    return _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('A' - 1)),
                         _mm_cmplt_epi8(block, _mm_set1_epi8('Z' + 1)));
}

} // namespace

qsizetype lowerAsciiPrefix(const uchar* p, const uchar* end)
{
    const uchar* start = p;
    for (; end - p >= kBlock; p += kBlock) {
        const __m128i block = load(p);
        if (_mm_movemask_epi8(block) != 0 || _mm_movemask_epi8(upperCaseBytes(block)) != 0)
            break;
    }
    return p - start;
}

qsizetype lowerAsciiBlocks(const uchar* p, const uchar* end, uchar* out)
{
    const uchar* start = p;
    for (; end - p >= kBlock; p += kBlock, out += kBlock) {
        const __m128i block = load(p);
        if (_mm_movemask_epi8(block) != 0)
            break;
        const __m128i lowered =
            _mm_or_si128(block, _mm_and_si128(upperCaseBytes(block), _mm_set1_epi8(0x20)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lowered);
    }
    return p - start;
}
#else
qsizetype lowerAsciiPrefix(const uchar*, const uchar*)
{
    return 0;
}

qsizetype lowerAsciiBlocks(const uchar*, const uchar*, uchar*)
{
    return 0;
}
#endif

} // namespace ByteScan
