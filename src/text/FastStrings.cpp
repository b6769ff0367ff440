#include "text/FastStrings.h"

#include "text/ByteScan.h"
#include "text/Utf8.h"

#include <QChar>

#include <cstring>
#include <utility>

namespace Quorvane {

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

// Offset of the first c before the first NUL of source, or -1.
qsizetype firstToDelete(const QByteArray& source, char c)
{
    const char* begin = source.constData();
    const char* first = ByteScan::findByteBeforeNul(begin, begin + source.size(), c);
    return first ? first - begin : -1;
}

QByteArray deleteByte(const QByteArray& source, char c)
{
    const qsizetype head = firstToDelete(source, c);
    if (head < 0)
        return source;
    // The reservation is the source's length: nothing is ever added.
    QByteArray result(source.size(), Qt::Uninitialized);
    char* out = result.data();
    std::memcpy(out, source.constData(), size_t(head));
    const qsizetype written = head
            + ByteScan::copyWithoutBeforeNul(source.constData() + head + 1,
                                             source.size() - head - 1, c, out + head);
    result.resize(written);
    result.squeeze();
    return result;
}

// The same in the source's own buffer, which must not be shared.
QByteArray deleteByteInPlace(QByteArray&& source, char c)
{
    const qsizetype head = firstToDelete(source, c);
    if (head < 0)
        return std::move(source);
    char* data = source.data();
    const qsizetype written = head
            + ByteScan::copyWithoutBeforeNul(data + head + 1, source.size() - head - 1, c,
                                             data + head);
    source.resize(written);
    return std::move(source);
}

// Leftmost occurrence of pattern in text[from, limit) that does not begin on a continuation
// byte of a valid UTF-8 sequence, or -1.
qsizetype findOccurrence(const QByteArray& text, qsizetype from, qsizetype limit,
                         const QByteArray& pattern)
{
    const char* begin = text.constData();
    const char* end = begin + limit;
    while (limit - from >= pattern.size()) {
        const char* hit = ByteScan::find(begin + from, end, pattern.constData(), pattern.size());
        if (!hit)
            return -1;
        if (!Utf8::isInsideSequence(reinterpret_cast<const uchar*>(begin),
                                    reinterpret_cast<const uchar*>(hit),
                                    reinterpret_cast<const uchar*>(end)))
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

QByteArray FastAnsiReplace(QByteArray&& source, const QByteArray& oldPattern,
                           const QByteArray& newPattern, ReplaceFlags flags)
{
    // isSingleByteDeletion needs a pattern of one byte that is not NUL (a NUL never matches).
    const bool inPlace = source.isDetached() && oldPattern.size() == 1 && oldPattern.front() != '\0'
            && isSingleByteDeletion(oldPattern, newPattern, flags);
    if (!inPlace)
        return FastAnsiReplace(std::as_const(source), oldPattern, newPattern, flags);
    return deleteByteInPlace(std::move(source), oldPattern.front());
}

} // namespace Quorvane
