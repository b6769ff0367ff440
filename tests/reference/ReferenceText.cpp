/*
 * Slow byte-level text routines that serve as a yardstick in tests. Nearly all UTF-8 decisions
 * rest on characterLength, which validates a sequence with the help of decode; the case mappings
 * step by its result, and replace uses it to refuse matches that begin inside a character.
 * Replacing, deleting, tag stripping, searching and line splitting stop at the first NUL, whereas
 * case mapping runs through it. No state is kept between calls.
 */
#include "ReferenceText.h"

#include <QChar>

namespace ReferenceText {

namespace {

// Plain char may be signed, which would make bytes from 0x80 up negative and break the range
// comparisons.
uchar byteAt(const QByteArray& text, qsizetype at)
{
    return uchar(text.at(at));
}

qsizetype nulOrEnd(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text.size() : nul;
}

} // namespace

int characterLength(const QByteArray& text, qsizetype at, qsizetype end)
{
    const uchar lead = byteAt(text, at);
    int length = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC0 && lead < 0xE0)
        length = 2;
    else if (lead >= 0xE0 && lead < 0xF0)
        length = 3;
    else if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    // Length is still 0 for a continuation byte or a lead from 0xF8 up. The bounds test must
    // precede the loop, which reads the following bytes.
    if (length == 0 || end - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byteAt(text, at + i) & 0xC0) != 0x80)
            return 0;
    }
    const char32_t c = decode(text, at, length);
    // Indexed by length, to reject overlong forms: C0 80 has length 2 but decodes to 0, below
    // 0x80. Entries 0 and 1 are never reached.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Expects a length already validated by characterLength. For E2 82 AC the mask is 0x0F, and the
// value grows from 0x2 to 0x82 to 0x20AC.
char32_t decode(const QByteArray& text, qsizetype at, int length)
{
    if (length == 1)
        return byteAt(text, at);
    const uchar leadBits = uchar(0x7F >> length);
    char32_t c = byteAt(text, at) & leadBits;
    for (int i = 1; i < length; ++i)
        c = c << 6 | (byteAt(text, at + i) & 0x3F);
    return c;
}

QByteArray encode(char32_t c)
{
    QByteArray out;
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | c >> 6)).append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | c >> 12)).append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | c >> 18)).append(char(0x80 | (c >> 12 & 0x3F)));
        out.append(char(0x80 | (c >> 6 & 0x3F))).append(char(0x80 | (c & 0x3F)));
    }
    return out;
}

bool isInsideCharacter(const QByteArray& text, qsizetype at, qsizetype end)
{
    // Three bytes back is enough because a character has at most four. For the last byte of E2 82
    // AC, start 1 gives length 0, then start 0 gives 3, which is more than the distance 2.
    for (qsizetype start = at - 1; start >= 0 && start >= at - 3; --start) {
        if (characterLength(text, start, end) > at - start)
            return true;
    }
    return false;
}

// Maps every valid UTF-8 character through map (given the code point and its bytes); invalid
// bytes pass unchanged.
template <typename Map>
QByteArray mapCharacters(const QByteArray& text, Map map)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const int length = characterLength(text, i, text.size());
        if (length == 0) {
            // Advancing a single byte lets a valid character right after a broken one still be
            // recognised.
            out.append(text.at(i++));
            continue;
        }
        out.append(map(decode(text, i, length), text.mid(i, length)));
        i += length;
    }
    return out;
}

QByteArray upperFold(const QByteArray& text)
{
    return mapCharacters(text, [](char32_t character, const QByteArray& bytes) {
        const QByteArray upper = encode(QChar::toUpper(character));
        // Keeping the length keeps offsets aligned, which replace relies on. Dotless i (U+0131)
        // takes two bytes but its upper case "I" one, so it stays as it is.
        return upper.size() == bytes.size() ? upper : bytes;
    });
}

QByteArray lowerCase(const QByteArray& text)
{
    return mapCharacters(text, [](char32_t character, const QByteArray&) {
        return encode(QChar::toLower(character));
    });
}

QByteArray replace(const QByteArray& source, const QByteArray& oldPattern,
                   const QByteArray& newPattern, int flags)
{
    if (source.isEmpty() || oldPattern.isEmpty() || oldPattern.size() > source.size())
        return source;
    const bool ignoreCase = flags & 2;
    const QByteArray text = ignoreCase ? upperFold(source) : source;
    const QByteArray pattern = ignoreCase ? upperFold(oldPattern) : oldPattern;
    const qsizetype limit = nulOrEnd(text);
    const qsizetype m = pattern.size();

    QByteArray result;
    qsizetype scan = 0;
    for (;;) {
        qsizetype at = scan;
        // Without the second test, a pattern of the lone byte A9 would match the second half of C3
        // A9.
        while (at + m <= limit
               && (text.mid(at, m) != pattern || isInsideCharacter(text, at, limit)))
            ++at;
        if (at + m > limit)
            break;
        // Matches are found in the folded text but copied from the source, so unmatched parts keep
        // their case. Inserted text is not scanned again: replacing all "a" with "aa" in "aba"
        // gives "aabaa".
        result += source.mid(scan, at - scan);
        result += newPattern;
        scan = at + m;
        if (!(flags & 1) || source.size() - scan < m)
            break;
    }
    result += source.mid(scan);
    return result;
}

QByteArray removeAll(const QByteArray& text, char c)
{
    const qsizetype limit = nulOrEnd(text);
    QByteArray head = text.left(limit);
    head.replace(QByteArray(1, c), QByteArray());
    return head + text.mid(limit);
}

QByteArray stripTags(const QByteArray& text)
{
    const qsizetype limit = nulOrEnd(text);
    QByteArray head = text.left(limit);
    for (;;) {
        const qsizetype open = head.indexOf('<');
        const qsizetype close = head.indexOf('>');
        if (open < 0 || close < 0)
            break;
        // A ">" ahead of the first "<" is dropped alone: "a>b<c>d" becomes "ab<c>d", then "abd".
        // Once either sign is missing, the other stays in the text.
        if (close < open)
            head.remove(close, 1);
        else
            head.remove(open, close - open + 1);
    }
    return head + text.mid(limit);
}

qsizetype searchPosition(const QByteArray& needle, const QByteArray& haystack)
{
    const QByteArray n = needle.left(nulOrEnd(needle));
    const QByteArray h = haystack.left(nulOrEnd(haystack));
    if (n.isEmpty() || h.isEmpty())
        return 0;
    // A failed search returns -1, which the addition turns into 0.
    return h.indexOf(n) + 1;
}

QStringList lines(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    QString body = nul < 0 ? text : text.left(nul);
    if (body.isEmpty())
        return {};
    // CR LF must go first, or each pair would become two breaks. Only one final break is chopped,
    // so "a\r\n\r\n" gives "a" and an empty line.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    return body.split(QLatin1Char('\n'));
}

} // namespace ReferenceText
