#pragma once

#include <QByteArray>

namespace Quorvane {

// Raw scanning loops shared by the byte-text routines; they work on plain memory so that the
// callers decide about copies and sharing. On x86 they look at 16 or 64 bytes at a time.
//
// Where a function writes to dst, dst may be src itself (the loop then works in place: it
// never writes ahead of what it has read) but must not overlap src otherwise.
namespace ByteScan {

// The widest blocks the loops may use: they take the widest the processor offers up to this
// (all of them unless told otherwise). Lets the tests and the benchmark run every path.
enum class Width {
    Bytes,
    Sse,
    Avx512
};
void limitWidth(Width widest);

// Number of bytes before the first NUL byte (the whole size when there is none).
qsizetype lengthBeforeNul(const char* text, qsizetype n);
qsizetype lengthBeforeNul(const QByteArray& text);

// Copies n bytes from src to dst leaving out every byte equal to c that stands before the first
// NUL byte; from the NUL on, everything is copied. Returns the bytes written; dst needs room for
// n bytes.
qsizetype copyWithoutBeforeNul(const char* src, qsizetype n, char c, char* dst);

// First c in [p, end) before the first NUL byte, or nullptr. c must not be NUL.
const char* findByteBeforeNul(const char* p, const char* end, char c);

// Copies n bytes from src to dst leaving out tags and every ">": a "<" opens a tag, which runs
// through the next ">". src must hold no NUL byte. Returns the bytes written; dst needs room for
// n bytes.
qsizetype copyWithoutTags(const char* src, qsizetype n, char* dst);

// First occurrence of the m bytes at pattern in [p, end), or nullptr; an empty pattern is found
// at p. Linear in the length of the text whatever the pattern.
const char* find(const char* p, const char* end, const char* pattern, qsizetype m);

// Lower-cases the characters of [src, end) into dst (ASCII letters and valid UTF-8 letters by
// their simple mapping; any other byte stands for itself and is copied) for as long as each
// character's lower case has the length of the character itself. Returns the number of bytes
// done: end - src, or the offset of the first character whose lower case is shorter or longer.
// dst needs room for end - src bytes.
qsizetype lowerSameLength(const uchar* src, const uchar* end, uchar* dst);

// Offset of the first character in [p, end) that lower-casing changes, or end - p.
qsizetype firstLowerChange(const uchar* p, const uchar* end);

} // namespace ByteScan

} // namespace Quorvane
