#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Plain, obviously correct versions of the byte-text rules, written the slow way (character by
// character, one deletion per round) so that the tests and the fuzz targets can hold the fast
// code against them. Each takes and returns UTF-8 bytes like the code it mirrors; none shares code with it.
namespace ReferenceText {

// Length of the well-formed UTF-8 character starting at text[at] that ends at or before end
// (ASCII counts, with length 1), or 0: overlong forms, surrogates and code points above U+10FFFF
// are not characters.
int characterLength(const QByteArray& text, qsizetype at, qsizetype end);
char32_t decode(const QByteArray& text, qsizetype at, int length);
QByteArray encode(char32_t c);

// Whether text[at] continues a character that begins before it (text counted up to end).
bool isInsideCharacter(const QByteArray& text, qsizetype at, qsizetype end);

// Every character's upper case when it encodes to the same length; other bytes unchanged.
QByteArray upperFold(const QByteArray& text);
// Every character's simple lower case; other bytes unchanged.
QByteArray lowerCase(const QByteArray& text);

// The replacement as its contract states it (flags: 1 replace all, 2 ignore case).
QByteArray replace(const QByteArray& source, const QByteArray& oldPattern,
                   const QByteArray& newPattern, int flags);

// Deletes every c before the first NUL byte.
QByteArray removeAll(const QByteArray& text, char c);

// The tag loop, one deletion per round, on the part before the first NUL byte.
QByteArray stripTags(const QByteArray& text);

// 1-based position of needle in haystack, both cut at their first NUL byte; 0 when either is
// empty or there is no occurrence.
qsizetype searchPosition(const QByteArray& needle, const QByteArray& haystack);

// The line rules: cut at the first NUL, split at CR LF, CR and LF, no empty line for a break at
// the very end, none at all for an empty text.
QStringList lines(const QString& text);

} // namespace ReferenceText
