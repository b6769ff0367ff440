#pragma once

#include <QByteArray>

// Raw scanning loops shared by the byte-text routines; they work on plain memory so that the
// callers decide about copies and sharing. On x86-64 they look at 16 bytes at a time.
namespace ByteScan {

// Number of bytes before the first NUL byte of text (its whole size when it holds none).
qsizetype lengthBeforeNul(const QByteArray& text);

// Copies n bytes from src to dst leaving out every byte equal to c that stands before the first
// NUL byte; from the NUL on, everything is copied. Returns the bytes written. dst must have
// room for n bytes and must not overlap src.
qsizetype copyWithoutBeforeNul(const char* src, qsizetype n, char c, char* dst);

// First byte in [p, end) equal to a, b or c, or nullptr.
const char* findFirstOf(const char* p, const char* end, char a, char b, char c);

// Length of the leading part of [p, end) made of ASCII bytes that are not upper-case letters,
// rounded down to whole blocks (the rest is left to the caller to look at byte by byte).
qsizetype lowerAsciiPrefix(const uchar* p, const uchar* end);

// Lower-cases the leading ASCII part of [p, end) into out, in whole blocks; returns its length.
qsizetype lowerAsciiBlocks(const uchar* p, const uchar* end, uchar* out);

} // namespace ByteScan
