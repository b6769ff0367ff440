#pragma once

#include <QtGlobal>

namespace Quorvane {

// The x86 vector loops behind ByteScan. Each one works through whole blocks (16 bytes for the
// SSE ones, 64 for the AVX-512 ones) from the start and says how far it got; ByteScan finishes
// the rest byte by byte, and chooses the loops by what the processor offers.
//
// Where a loop writes to dst, dst may be src itself: every block is read before anything of it
// is written, and nothing is written past the block being done.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define QV_BYTE_KERNELS 1

namespace ByteKernels {

struct Progress {
    qsizetype read = 0;
    qsizetype written = 0;
};

bool haveSsse3();
bool haveAvx512(); // with the byte instructions (BW) and byte packing (VBMI2)

// For 64 bytes with the "<" at the bits of open and the ">" at those of close: bit i set when
// byte i is inside a tag, that is when the last "<" or ">" at or before it is a "<" (or there
// is none and the byte before the 64 was inside).
quint64 insideTags(quint64 open, quint64 close, bool insideBefore);

// Copying without every byte c; stops at the first block that holds a NUL byte.
Progress copyWithoutSsse3(const char* src, qsizetype n, char c, char* dst);
Progress copyWithoutAvx512(const char* src, qsizetype n, char c, char* dst);

// Copying without tags as ByteScan::copyWithoutTags; inside carries the state from block to
// block and is left as it is after the last one done.
Progress copyWithoutTagsSsse3(const char* src, qsizetype n, char* dst, bool& inside);
Progress copyWithoutTagsAvx512(const char* src, qsizetype n, char* dst, bool& inside);

// Length of the leading run of ASCII bytes, lower-cased into dst on the way (the block holding
// the first byte that is not ASCII is written too, its bytes copied or lower-cased).
qsizetype lowerAsciiRunSse2(const uchar* src, const uchar* end, uchar* dst);
qsizetype lowerAsciiRunAvx512(const uchar* src, const uchar* end, uchar* dst);

// Length of the leading run of ASCII bytes that are not upper-case letters.
qsizetype unchangedAsciiRunSse2(const uchar* src, const uchar* end);
qsizetype unchangedAsciiRunAvx512(const uchar* src, const uchar* end);

// Stops at the first c or NUL: its offset, or how far it got without finding either.
qsizetype findByteOrNulSse2(const char* p, const char* end, char c);

// The candidates for a pattern of m >= 2 bytes are the places where its first and its last
// byte fit; the first whose middle fits too is returned. Gives up when checking candidates has
// cost more than a few times the length looked at. *stop receives where the search ended (no
// hit: the caller goes on from there, with a search linear whatever the pattern).
const char* findByEndsSse2(const char* p, const char* end, const char* pattern, qsizetype m,
                           const char** stop);

} // namespace ByteKernels

#endif

} // namespace Quorvane
