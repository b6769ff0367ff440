#include "checker/page/CaselessFind.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Quorvane {

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalAt(const char* at, QByteArrayView word)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (asciiLower(at[i]) != word[i])
            return false;
    }
    return true;
}

bool special(char c)
{
    return uchar(c) >= 0x80 || c == '&' || c == '%';
}

} // namespace

bool CaselessFind::contains(QByteArrayView text, QByteArrayView word)
{
    const qsizetype m = word.size();
    if (m == 0 || m > text.size())
        return m == 0;
    const char* p = text.data();
    const char* const last = p + (text.size() - m); // the last place the word can begin
#if defined(__SSE2__)
    // Setting the case bit maps an upper-case letter to its lower case (and a few control bytes
    // onto '.', '-' and the digits, which the check byte by byte then refuses).
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i first = _mm_set1_epi8(char(word[0] | 0x20));
    const __m128i final = _mm_set1_epi8(char(word[m - 1] | 0x20));
    for (; p + 16 <= last + 1; p += 16) {
        const __m128i head
                = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), caseBit);
        const __m128i tail = _mm_or_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1)), caseBit);
        auto fits = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, final))));
        while (fits != 0) {
            if (equalAt(p + __builtin_ctz(fits), word))
                return true;
            fits &= fits - 1;
        }
    }
#endif
    for (; p <= last; ++p) {
        if (asciiLower(*p) == word[0] && equalAt(p, word))
            return true;
    }
    return false;
}

qsizetype CaselessFind::nextSpecial(QByteArrayView text, qsizetype from)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + qMin(from, text.size());
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i percent = _mm_set1_epi8('%');
    for (; p + 16 <= end; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i marks
                = _mm_or_si128(_mm_cmpeq_epi8(block, amp), _mm_cmpeq_epi8(block, percent));
        // The high bit of a byte that is not ASCII, and those of the marks.
        if (const int found = _mm_movemask_epi8(_mm_or_si128(block, marks)); found != 0)
            return (p - begin) + __builtin_ctz(unsigned(found));
    }
#endif
    for (; p < end; ++p) {
        if (special(*p))
            return p - begin;
    }
    return text.size();
}

} // namespace Quorvane
