#pragma once

#include <QByteArray>

namespace Quorvane {

// Byte-text helpers of the link check. Texts are UTF-8 bytes as received; bytes that are not
// valid UTF-8 are kept as they are.
//
// The overloads taking a QByteArray&& give the same result as the copying ones. When the text
// they are given is not shared with another QByteArray they work in its own buffer instead of a
// new one (the result then keeps the buffer's capacity); a shared text is left as it is and
// copied.
namespace ByteText {

// ASCII letters and every valid UTF-8 letter lower-cased by its Unicode simple mapping (the
// encoded length may change); all other bytes unchanged.
QByteArray lowerCase(const QByteArray& text);
QByteArray lowerCase(QByteArray&& text);

// 1-based position of the first occurrence of needle in haystack, or 0. Only the part of
// either text before its first NUL byte counts, and an empty text is never found nor searched.
qsizetype searchPosition(const QByteArray& needle, const QByteArray& haystack);

// Removes tags: while the text holds a "<" and a ">", a ">" before the first "<" is dropped,
// otherwise everything from the first "<" through the first ">" after it. Only the part before
// the first NUL byte takes part; the rest is kept as it is. Linear in the length of the text.
QByteArray stripTags(const QByteArray& text);
QByteArray stripTags(QByteArray&& text);

} // namespace ByteText

} // namespace Quorvane
