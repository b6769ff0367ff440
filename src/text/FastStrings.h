#pragma once

#include <QByteArray>
#include <QFlags>

namespace Quorvane {

enum ReplaceFlag : quint8 {
    rfReplaceAll = 1, // replace every occurrence, not only the first
    rfIgnoreCase = 2, // compare without regard to letter case
};
Q_DECLARE_FLAGS(ReplaceFlags, ReplaceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ReplaceFlags)

// One-pass replacement of oldPattern in source by newPattern (the first occurrence, or every
// one with rfReplaceAll); an empty newPattern deletes. Texts are UTF-8 bytes:
// - the search ends at the first NUL byte of source; the bytes from there on are copied as they
//   are. A pattern holding a NUL byte therefore never matches;
// - a place that begins on a continuation byte of a valid UTF-8 sequence is not an occurrence;
// - rfIgnoreCase folds ASCII letters and those UTF-8 letters whose upper case has the same
//   encoded length; the output is always copied from source, so it keeps its own case;
// - occurrences never overlap and the replacement is never searched again.
QByteArray FastAnsiReplace(const QByteArray& source, const QByteArray& oldPattern,
                           const QByteArray& newPattern, ReplaceFlags flags);

// The same result. Deleting every occurrence of one byte is done in the source's own buffer when
// the source is not shared with another QByteArray (the result then keeps the buffer's
// capacity); any other replacement, or a shared source, works as the copying overload does.
QByteArray FastAnsiReplace(QByteArray&& source, const QByteArray& oldPattern,
                           const QByteArray& newPattern, ReplaceFlags flags);

namespace FastStringsDetail {

// Room reserved for the result before the first occurrence is found.
qsizetype initialReservation(qsizetype sourceLength, qsizetype oldLength, qsizetype newLength);

// Room after growing when `needed` bytes (written so far + gap + replacement) do not fit.
qsizetype grownReservation(qsizetype needed);

// The upper-case search copy used for rfIgnoreCase: same length, same UTF-8 structure.
QByteArray upperFold(const QByteArray& text);

} // namespace FastStringsDetail

} // namespace Quorvane
