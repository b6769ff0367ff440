#include "text/ByteKernels.h"

#if defined(QV_BYTE_KERNELS)

#include <immintrin.h>

#include <array>
#include <cstring>

#define QV_TARGET_SSSE3 __attribute__((target("ssse3")))
#define QV_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))

namespace Quorvane {
namespace ByteKernels {

namespace {

constexpr qsizetype kBlock = 16;
constexpr qsizetype kChunk = 64;

__m128i load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

void store(void* p, __m128i block)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), block);
}

// Bit i set when byte i of the block is c.
unsigned matches(__m128i block, char c)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}

// Bit i set when byte i of the 64 bytes in blocks is c.
quint64 matches(const __m128i (&blocks)[4], char c)
{
    return quint64(matches(blocks[0], c)) | quint64(matches(blocks[1], c)) << 16
            | quint64(matches(blocks[2], c)) << 32 | quint64(matches(blocks[3], c)) << 48;
}

// Bit i set when byte i of the block is not ASCII.
unsigned highBytes(__m128i block)
{
    return unsigned(_mm_movemask_epi8(block));
}

// 0xFF in every byte that is 'A'..'Z'; bytes that are not ASCII compare as negative and never
// count.
__m128i upperCaseBytes(__m128i block)
{
    return _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('A' - 1)),
                         _mm_cmplt_epi8(block, _mm_set1_epi8('Z' + 1)));
}

// For each 8-bit mask of bytes to drop: the positions of the kept bytes, in order, for the low
// and for the high half of a block, and their count; a byte shuffle with these positions packs
// the kept bytes to the front.
struct PackTable {
    std::array<std::array<quint8, 8>, 256> low{};
    std::array<std::array<quint8, 8>, 256> high{};
    std::array<quint8, 256> kept{};
};

constexpr PackTable makePackTable()
{
    PackTable table;
    for (unsigned drop = 0; drop < 256; ++drop) {
        quint8 count = 0;
        for (quint8 bit = 0; bit < 8; ++bit) {
            if (!(drop & 1u << bit)) {
                table.low[drop][count] = bit;
                table.high[drop][count] = quint8(bit + 8);
                ++count;
            }
        }
        table.kept[drop] = count;
    }
    return table;
}

constexpr PackTable kPackTable = makePackTable();

QV_TARGET_SSSE3 __m128i shuffle(__m128i block, const std::array<quint8, 8>& positions)
{
    return _mm_shuffle_epi8(block,
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(positions.data())));
}

// Stores the bytes of the block whose bit in drop (16 bits) is clear, packed, at dst and returns
// their number. Up to 16 bytes are written; only the kept ones count. Without branches, as
// blocks with and without bytes to drop come in no foreseeable order.
QV_TARGET_SSSE3 unsigned packBlock(__m128i block, unsigned drop, char* dst)
{
    const unsigned lowDrop = drop & 0xFF;
    const unsigned highDrop = drop >> 8;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), shuffle(block, kPackTable.low[lowDrop]));
    const unsigned low = kPackTable.kept[lowDrop];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + low),
                     shuffle(block, kPackTable.high[highDrop]));
    return low + kPackTable.kept[highDrop];
}

// Stores the bytes of the chunk whose bit in keep is set, packed, at dst (64 bytes are written;
// only the kept ones count) and returns their number.
QV_TARGET_AVX512 qsizetype storePacked(__m512i chunk, quint64 keep, char* dst)
{
    _mm512_storeu_si512(dst, _mm512_maskz_compress_epi8(keep, chunk));
    return qsizetype(_mm_popcnt_u64(keep));
}

QV_TARGET_AVX512 quint64 upperCaseBytes(__m512i chunk)
{
    // Bytes below 'A' wrap around to large values; bytes that are not ASCII are large anyway.
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(chunk, _mm512_set1_epi8('A')),
                                  _mm512_set1_epi8('Z' - 'A'));
}

// One round of the parallel prefix below: a byte inside a tag makes the one shift places later
// inside too when no ">" stands in between (keeps says so for spans of shift bytes).
inline void spread(quint64& inside, quint64& keeps, int shift)
{
    inside |= (inside << shift) & keeps;
    keeps &= keeps << shift;
}

inline quint64 insideTagsOf(quint64 open, quint64 close, bool insideBefore)
{
    // A parallel prefix in 6 rounds, written out so that they compile without a loop: after the
    // round with shift s, a byte is inside when a "<" stands at most 2s - 1 places before it
    // with no ">" after that one.
    quint64 keeps = ~close; // bytes that keep the state of the one before
    quint64 inside = open;
    spread(inside, keeps, 1);
    spread(inside, keeps, 2);
    spread(inside, keeps, 4);
    spread(inside, keeps, 8);
    spread(inside, keeps, 16);
    spread(inside, keeps, 32);
    // Inside before: so are the bytes before the first "<" or ">" (all of them if there is
    // none). Adding this last, without a branch, keeps the chunks independent of each other but
    // for this step.
    const quint64 events = open | close;
    return inside | (((events & (0 - events)) - 1) & (0 - quint64(insideBefore)));
}

} // namespace

bool haveSsse3()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

bool haveAvx512()
{
    static const bool supported = __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
    return supported;
}

quint64 insideTags(quint64 open, quint64 close, bool insideBefore)
{
    return insideTagsOf(open, close, insideBefore);
}

QV_TARGET_SSSE3 Progress copyWithoutSsse3(const char* src, qsizetype n, char c, char* dst)
{
    Progress done;
    for (; n - done.read >= kBlock; done.read += kBlock) {
        const __m128i block = load(src + done.read);
        if (matches(block, '\0') != 0)
            break;
        done.written += packBlock(block, matches(block, c), dst + done.written);
    }
    return done;
}

QV_TARGET_AVX512 Progress copyWithoutAvx512(const char* src, qsizetype n, char c, char* dst)
{
    Progress done;
    const __m512i pattern = _mm512_set1_epi8(c);
    for (; n - done.read >= kChunk; done.read += kChunk) {
        const __m512i chunk = _mm512_loadu_si512(src + done.read);
        if (_mm512_test_epi8_mask(chunk, chunk) != ~quint64(0))
            break; // holds a NUL
        done.written
                += storePacked(chunk, _mm512_cmpneq_epi8_mask(chunk, pattern), dst + done.written);
    }
    return done;
}

QV_TARGET_SSSE3 Progress copyWithoutTagsSsse3(const char* src, qsizetype n, char* dst, bool& inside)
{
    Progress done;
    for (; n - done.read >= kChunk; done.read += kChunk) {
        const char* p = src + done.read;
        const __m128i blocks[4] = {load(p), load(p + 16), load(p + 32), load(p + 48)};
        const quint64 open = matches(blocks, '<');
        const quint64 close = matches(blocks, '>');
        const quint64 insideMask = insideTagsOf(open, close, inside);
        inside = insideMask >> 63;
        const quint64 drop = insideMask | close;
        for (int i = 0; i < 4; ++i)
            done.written += packBlock(blocks[i], unsigned(drop >> (16 * i)) & 0xFFFF,
                                      dst + done.written);
    }
    return done;
}

QV_TARGET_AVX512 Progress copyWithoutTagsAvx512(const char* src, qsizetype n, char* dst,
                                                bool& inside)
{
    Progress done;
    const __m512i openByte = _mm512_set1_epi8('<');
    const __m512i closeByte = _mm512_set1_epi8('>');
    for (; n - done.read >= kChunk; done.read += kChunk) {
        const __m512i chunk = _mm512_loadu_si512(src + done.read);
        const quint64 open = _mm512_cmpeq_epi8_mask(chunk, openByte);
        const quint64 close = _mm512_cmpeq_epi8_mask(chunk, closeByte);
        const quint64 insideMask = insideTagsOf(open, close, inside);
        inside = insideMask >> 63;
        done.written += storePacked(chunk, ~(insideMask | close), dst + done.written);
    }
    return done;
}

qsizetype lowerAsciiRunSse2(const uchar* src, const uchar* end, uchar* dst)
{
    qsizetype done = 0;
    for (; end - src - done >= kBlock; done += kBlock) {
        const __m128i block = load(src + done);
        const __m128i lowered
                = _mm_or_si128(block, _mm_and_si128(upperCaseBytes(block), _mm_set1_epi8(0x20)));
        store(dst + done, lowered);
        if (const unsigned high = highBytes(block))
            return done + __builtin_ctz(high);
    }
    return done;
}

QV_TARGET_AVX512 qsizetype lowerAsciiRunAvx512(const uchar* src, const uchar* end, uchar* dst)
{
    qsizetype done = 0;
    for (; end - src - done >= kChunk; done += kChunk) {
        const __m512i chunk = _mm512_loadu_si512(src + done);
        const __m512i lowered
                = _mm512_mask_add_epi8(chunk, upperCaseBytes(chunk), chunk, _mm512_set1_epi8(0x20));
        _mm512_storeu_si512(dst + done, lowered);
        if (const quint64 high = _mm512_movepi8_mask(chunk))
            return done + __builtin_ctzll(high);
    }
    return done;
}

qsizetype unchangedAsciiRunSse2(const uchar* src, const uchar* end)
{
    qsizetype done = 0;
    for (; end - src - done >= kBlock; done += kBlock) {
        const __m128i block = load(src + done);
        if (const unsigned stop
            = unsigned(_mm_movemask_epi8(upperCaseBytes(block))) | highBytes(block))
            return done + __builtin_ctz(stop);
    }
    return done;
}

QV_TARGET_AVX512 qsizetype unchangedAsciiRunAvx512(const uchar* src, const uchar* end)
{
    qsizetype done = 0;
    for (; end - src - done >= kChunk; done += kChunk) {
        const __m512i chunk = _mm512_loadu_si512(src + done);
        if (const quint64 stop = upperCaseBytes(chunk) | _mm512_movepi8_mask(chunk))
            return done + __builtin_ctzll(stop);
    }
    return done;
}

qsizetype findByteOrNulSse2(const char* p, const char* end, char c)
{
    qsizetype done = 0;
    for (; end - p - done >= kBlock; done += kBlock) {
        const __m128i block = load(p + done);
        if (const unsigned bits = matches(block, c) | matches(block, '\0'))
            return done + __builtin_ctz(bits);
    }
    return done;
}

const char* findByEndsSse2(const char* p, const char* end, const char* pattern, qsizetype m,
                           const char** stop)
{
    const char* start = p;
    const __m128i first = _mm_set1_epi8(pattern[0]);
    const __m128i last = _mm_set1_epi8(pattern[m - 1]);
    const char* lastPlace = end - m;
    qsizetype work = 0;
    for (; lastPlace - p >= kBlock - 1; p += kBlock) {
        const __m128i fits = _mm_and_si128(_mm_cmpeq_epi8(load(p), first),
                                           _mm_cmpeq_epi8(load(p + m - 1), last));
        for (auto bits = unsigned(_mm_movemask_epi8(fits)); bits != 0; bits &= bits - 1) {
            const int i = __builtin_ctz(bits);
            if (std::memcmp(p + i + 1, pattern + 1, size_t(m - 2)) == 0)
                return p + i;
            work += m;
        }
        if (work > 4 * (p - start) + 65536)
            break;
    }
    *stop = p;
    return nullptr;
}

} // namespace ByteKernels
} // namespace Quorvane

#endif // QV_BYTE_KERNELS
