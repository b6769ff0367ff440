#include "text/FastStrings.h"

#include "text/ByteScan.h"
#include "text/Utf8.h"

#include <QChar>

#include <cstring>

namespace FastStringsDetail {

qsizetype initialReservation(qsizetype sourceLength, qsizetype oldLength, qsizetype newLength)
{
    if (newLength <= oldLength)
        return sourceLength;
    const qsizetype cap = 10 * sourceLength;
    qsizetype product = 0;
    if (qMulOverflow(sourceLength, newLength, &product))
        return cap;
    return qMin(product / oldLength, cap);
}

qsizetype grownReservation(qsizetype needed)
{
    return needed + needed / 2;
}

QByteArray upperFold(const QByteArray& text)
{
    QByteArray folded = text;
    auto* begin = reinterpret_cast<uchar*>(folded.data());
    const uchar* end = begin + folded.size();
    for (uchar* p = begin; p < end;) {
        if (*p < 0x80) {
            if (*p >= 'a' && *p <= 'z')
                *p -= 'a' - 'A';
            ++p;
            continue;
        }
        const int length = Utf8::validLength(p, end);
        if (length == 0) {
            ++p;
            continue;
        }
        // Only letters whose upper case keeps the encoded length are folded, so that positions
        // in the search copy are positions in the source.
        const char32_t upper = QChar::toUpper(Utf8::decode(p, length));
        if (Utf8::encodedLength(upper) == length)
            Utf8::encode(upper, p);
        p += length;
    }
    return folded;
}

} // namespace FastStringsDetail

namespace {

using namespace FastStringsDetail;

bool isAsciiLetter(uchar c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// The program's own use: delete every occurrence of one byte. The byte is neither NUL nor a
// UTF-8 continuation byte, so every occurrence before the first NUL counts.
bool isSingleByteDeletion(const QByteArray& oldPattern, const QByteArray& newPattern,
                          ReplaceFlags flags)
{
    if (oldPattern.size() != 1 || !newPattern.isEmpty() || !(flags & rfReplaceAll))
        return false;
    const auto c = uchar(oldPattern.front());
    if (Utf8::isContinuation(c))
        return false;
    return !(flags & rfIgnoreCase) || (c < 0x80 && !isAsciiLetter(c));
}

QByteArray deleteByte(const QByteArray& source, char c)
{
    const char* src = source.constData();
    const char* end = src + source.size();
    const char* first = ByteScan::findFirstOf(src, end, c, '\0', '\0');
    if (!first || *first == '\0')
        return source;
    // The reservation is the source's length: nothing is ever added.
    QByteArray result(source.size(), Qt::Uninitialized);
    char* out = result.data();
    const qsizetype head = first - src;
    std::memcpy(out, src, size_t(head));
    const qsizetype written =
        head + ByteScan::copyWithoutBeforeNul(first + 1, end - first - 1, c, out + head);
    result.resize(written);
    result.squeeze();
    return result;
}

// Leftmost occurrence of pattern in text[from, limit) that does not begin on a continuation
// byte of a valid UTF-8 sequence, or -1.
qsizetype findOccurrence(const QByteArray& text, qsizetype from, qsizetype limit,
                         const QByteArray& pattern)
{
    const auto* begin = reinterpret_cast<const uchar*>(text.constData());
    const uchar* end = begin + limit;
    while (limit - from >= pattern.size()) {
        const auto* hit = static_cast<const uchar*>(
            memmem(begin + from, size_t(limit - from), pattern.constData(), size_t(pattern.size())));
        if (!hit)
            return -1;
        if (!Utf8::isInsideSequence(begin, hit, end))
            return hit - begin;
        from = hit - begin + 1;
    }
    return -1;
}

// Appends n bytes to result at written, growing the reservation by half again of what is
// needed whenever it runs short.
void appendBytes(QByteArray& result, qsizetype& written, const char* bytes, qsizetype n)
{
    if (result.size() - written < n)
        result.resize(grownReservation(written + n));
    std::memcpy(result.data() + written, bytes, size_t(n));
    written += n;
}

} // namespace

QByteArray FastAnsiReplace(const QByteArray& source, const QByteArray& oldPattern,
                           const QByteArray& newPattern, ReplaceFlags flags)
{
    if (source.isEmpty() || oldPattern.isEmpty() || oldPattern.size() > source.size())
        return source;
    // The search text ends at its first NUL, so a pattern holding one cannot occur.
    if (oldPattern.contains('\0'))
        return source;
    if (isSingleByteDeletion(oldPattern, newPattern, flags))
        return deleteByte(source, oldPattern.front());

    const bool ignoreCase = flags.testFlag(rfIgnoreCase);
    const QByteArray text = ignoreCase ? upperFold(source) : source;
    const QByteArray pattern = ignoreCase ? upperFold(oldPattern) : oldPattern;
    const qsizetype limit = ByteScan::lengthBeforeNul(text);

    QByteArray result(initialReservation(source.size(), oldPattern.size(), newPattern.size()),
                      Qt::Uninitialized);
    qsizetype written = 0;
    qsizetype scan = 0;
    for (;;) {
        const qsizetype at = findOccurrence(text, scan, limit, pattern);
        if (at < 0)
            break;
        const qsizetype gap = at - scan;
        if (result.size() - written < gap + newPattern.size())
            result.resize(grownReservation(written + gap + newPattern.size()));
        appendBytes(result, written, source.constData() + scan, gap);
        appendBytes(result, written, newPattern.constData(), newPattern.size());
        scan = at + oldPattern.size();
        if (!(flags & rfReplaceAll) || source.size() - scan < oldPattern.size())
            break;
    }
    appendBytes(result, written, source.constData() + scan, source.size() - scan);
    result.resize(written);
    result.squeeze();
    return result;
}
